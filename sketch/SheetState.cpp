// The sheet's own state file.
#include "SheetState.h"

#include <algorithm>
#include <cmath>

#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {

constexpr size_t kMaxText = 200;   // characters of a title text
// Bounds three things: the file read, bytes handed straight to ParseSheetState, and the number of
// lines it takes.
constexpr size_t kMaxBytes = 64 * 1024;

// One line: no line breaks, at most kMaxText characters (UTF-8 kept whole).
std::string OneLine(const std::string& s) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r' || c == '\n') break;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
    // Cyrillic letter counts once. The 201st character stops the loop at its lead byte, before any
    // of it is copied.
    if ((c & 0xC0) != 0x80 && ++chars > kMaxText) break;
    out += s[i];
  }
  return out;
}

double Clamp(double v, double lo, double hi, double fallback) {
  // Must come first: a NaN would pass through max and min as `lo`. An infinity also gives the
  // fallback, not the nearer bound.
  if (!std::isfinite(v)) return fallback;
  return std::min(hi, std::max(lo, v));
}

}  // namespace

std::string FormatSheetState(const CSheetState& st) {
  const CBuildSettings& s = st.settings;
  // The section's name is data: the same whatever the language.
  std::string text = std::string(TextIn(Language::Russian, TextId::SheetStateSection)) + "\r\n";
  // Every text goes through OneLine, so a line break inside it cannot start a second key line.
  text += "name=" + OneLine(st.title.designName) + "\r\n";
  text += "number=" + OneLine(st.title.drawingNumber) + "\r\n";
  text += "revision=" + OneLine(st.title.revision) + "\r\n";
  text += "date=" + OneLine(st.title.date) + "\r\n";
  text += "designer=" + OneLine(st.title.designer) + "\r\n";
  text += "checker=" + OneLine(st.title.checker) + "\r\n";
  text += Format("tape=%.3f\r\n", s.tapeMm);
  text += Format("wraps=%i\r\n", s.wrapsBetween);
  text += Format("core_wraps=%i\r\n", s.wrapsOverCore);
  // The lead is kept in whole millimetres: 12.6 is written as 13 and read back as 13.
  text += Format("lead=%.0f\r\n", s.leadMm);
  text += "grade=" + OneLine(s.grade) + "\r\n";
  text += Format("sector=%i\r\n", s.sectorPartial ? 1 : 0);
  return Utf8ToCp1251(text);
}

void SetSheetKey(CSheetState& st, const std::string& key, const std::string& text) {
  const std::string value = OneLine(text);
  CBuildSettings& s = st.settings;
  if (key == "name") st.title.designName = value;
  if (key == "number") st.title.drawingNumber = value;
  if (key == "revision") st.title.revision = value;
  if (key == "date") st.title.date = value;
  if (key == "designer") st.title.designer = value;
  if (key == "checker") st.title.checker = value;
  // An unusable figure leaves the tape as it was; a finite one is held to the range, so 5 becomes
  // 1.
  if (key == "tape") s.tapeMm = Clamp(CAtof(value), 0.01, 1, s.tapeMm);
  if (key == "wraps") s.wrapsBetween = static_cast<int>(Clamp(CAtoi(value), 0, 10, 2));
  if (key == "core_wraps") s.wrapsOverCore = static_cast<int>(Clamp(CAtoi(value), 0, 10, 2));
  if (key == "lead") s.leadMm = Clamp(CAtof(value), 0, 1000, s.leadMm);
  // An empty grade is ignored, while an empty title text is stored, since there it means that the
  // default is printed.
  if (key == "grade" && !value.empty()) s.grade = value;
  if (key == "sector") s.sectorPartial = CAtoi(value) != 0;
}

CSheetState ParseSheetState(const std::string& bytes) {
  CSheetState st;
  // Cut before the conversion: Windows-1251 has one byte per character, so the cut cannot split
  // one.
  const std::string text = Cp1251ToUtf8(bytes.substr(0, std::min(bytes.size(), kMaxBytes)));
  size_t pos = 0;
  // One pass per line; every pass moves past a line break.
  for (size_t lines = 0; pos < text.size() && lines < kMaxBytes; ++lines) {
    size_t end = text.find('\n', pos);
    // A last line without a line feed still counts; `pos` then passes the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only the first '=' divides the line: "name=A=B" gives the name "A=B". Lines without one are
    // skipped, and a repeated title key takes its last value.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    SetSheetKey(st, line.substr(0, eq), line.substr(eq + 1));
  }
  return st;
}

CSheetState LoadSheetState(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, kMaxBytes).ok()) return CSheetState{};
  CutAtNul(bytes);
  return ParseSheetState(bytes);
}

Status SaveSheetState(const std::string& path, const CSheetState& st) {
  return WriteFileAtomic(path, FormatSheetState(st));
}

}  // namespace kolvar::sketch
