// Fuzz target of the key-value reader: GetSectionValue and GetValue on any
// text, with the section and the key drawn from the text itself (so that
// they are found). The results are checked against what the lookup rules
// promise of them, not against a second copy of the lookup:
// - a missing section or key gives the empty value (and GetValue succeeds);
// - a value holds no comma and no blank at either end, and no byte 0..13
//   (GetSectionValue) or no CR (GetValue);
// - where the value begins (after the first "=" at or after the key's first
//   occurrence, else at the start of the text), the text with its commas
//   turned into points reads: blanks, the value, blanks, and then the end
//   of the value: a byte 0..13 or the end of the text (GetSectionValue), a
//   CR (GetValue);
// - GetValue fails iff the key occurs and no CR follows the value's start;
// - the two lookups agree on a value without bytes 0..13, and a line
//   appended to the text changes no value found after an "=";
// - the key index (CKeyIndex) gives the plain lookups' values.
//
// Input: two bytes placing the section, two placing the key, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/KeyValue.h"
#include "fuzz/FuzzSupport.h"

namespace {

using kolvar::fuzz::Violation;
constexpr size_t npos = std::string_view::npos;

std::string_view Piece(std::string_view text, uint8_t at, uint8_t len) {
  if (text.empty()) return text;
  size_t start = (static_cast<size_t>(at) * text.size()) / 256;
  return text.substr(start, 1 + len % 12);
}

// Where the value of a key whose first occurrence is at `k` begins.
size_t ValueStart(std::string_view text, size_t k) {
  size_t e = text.find('=', k);
  return e == npos ? 0 : e + 1;
}

bool Control(char c) { return static_cast<unsigned char>(c) <= 13; }

// The shape every value has: no comma, no blank at either end, and no byte
// that `forbidden` names.
template <class Forbidden>
void CheckShape(const std::string& v, Forbidden forbidden, const char* what) {
  for (char c : v)
    if (c == ',' || forbidden(c)) Violation(what, v);
  if (!v.empty() && (v.front() == ' ' || v.back() == ' ')) Violation(what, v);
}

// True iff `points` (the text with commas turned into points) reads, from
// `b`: blanks, `v`, blanks, then a byte for which `ends` holds, or the end
// of the text when `endOfText` allows it.
template <class Ends>
bool SitsAt(std::string_view points, size_t b, const std::string& v, Ends ends, bool endOfText) {
  size_t p = b;
  while (p < points.size() && points[p] == ' ') ++p;
  if (points.compare(p, v.size(), v) != 0) return false;
  p += v.size();
  while (p < points.size() && points[p] == ' ') ++p;
  return p < points.size() ? ends(points[p]) : endOfText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  // A file's text ends at its first zero byte, as read into a zero-ended buffer.
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return 0;
  const std::string section(Piece(text, data[0], data[1]));
  const std::string key(Piece(text, data[2], data[3]));
  std::string points(text);
  for (char& c : points)
    if (c == ',') c = '.';
  // The text with a second line after it: nothing there may change a value
  // that ended before it.
  const std::string longer = std::string(text) + "\r" + std::string(text);

  // GetSectionValue.
  const std::string got = kolvar::GetSectionValue(text, section, key);
  CheckShape(got, Control, "GetSectionValue: byte 0..13, comma or blank at an end");
  const size_t s = text.find(section);
  const size_t k = s == npos ? npos : text.find(key, s);
  if (k == npos) {
    if (!got.empty()) Violation("GetSectionValue: value of a missing section or key", got);
  } else {
    const size_t b = ValueStart(text, k);
    if (!SitsAt(points, b, got, Control, true))
      Violation("GetSectionValue: value is not the text at its start", got);
    if (text.find('=', k) != npos &&
        kolvar::GetSectionValue(longer, section, key) != got)
      Violation("GetSectionValue: text after the value changed it", got);
  }

  // The index that the catalogue readers look keys up through gives the
  // same values, looked up in either order.
  {
    const kolvar::CKeyIndex index(text);
    std::string viaIndex;
    const bool indexOk = index.Value(key, viaIndex);
    if (index.SectionValue(section, key) != got) Violation("CKeyIndex: section value differs", got);
    std::string plainValue;
    if (indexOk != kolvar::GetValue(text, key, plainValue) || viaIndex != plainValue)
      Violation("CKeyIndex: value differs", viaIndex);
    if (index.Find(key, s == npos ? 0 : s) != text.find(key, s == npos ? 0 : s))
      Violation("CKeyIndex: first occurrence differs", key);
  }

  // GetValue.
  std::string value = "previous";
  const bool ok = kolvar::GetValue(text, key, value);
  CheckShape(value, [](char c) { return c == '\r'; }, "GetValue: CR, comma or blank at an end");
  const size_t first = text.find(key);
  if (first == npos) {
    if (!ok || !value.empty()) Violation("GetValue: missing key not empty and true", value);
    return 0;
  }
  const size_t b = ValueStart(text, first);
  if (ok != (text.find('\r', b) != npos)) Violation("GetValue: success flag", key);
  if (!ok) return 0;
  if (!SitsAt(points, b, value, [](char c) { return c == '\r'; }, false))
    Violation("GetValue: value is not the text at its start", value);
  std::string again;
  if (text.find('=', first) != npos && (!kolvar::GetValue(longer, key, again) || again != value))
    Violation("GetValue: text after the value changed it", again);
  // Without bytes 0..13 in it, the value ends at the same CR for both.
  bool plain = true;
  for (char c : value) plain = plain && !Control(c);
  if (plain && kolvar::GetSectionValue(text, "", key) != value)
    Violation("GetValue and GetSectionValue disagree", value);
  return 0;
}
