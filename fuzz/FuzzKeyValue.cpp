// Fuzz target of the key-value reader: GetSectionValue and GetValue on any
// text, with the section and the key drawn from the text itself (so that
// they are found), against a plain transcription of the two lookups.
//
// Input: two bytes placing the section, two placing the key, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/KeyValue.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Commas become points, then the blanks (0x20) around the value go.
std::string Finish(std::string_view raw) {
  std::string v(raw);
  for (char& c : v)
    if (c == ',') c = '.';
  size_t b = v.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = v.find_last_not_of(' ');
  return v.substr(b, e - b + 1);
}

// Where the value of a key found at `k` begins: after the first "=" at or
// after it, else at the start of the text.
size_t ValueStart(std::string_view text, size_t k) {
  size_t e = text.find('=', k);
  return e == std::string_view::npos ? 0 : e + 1;
}

std::string ReferenceSectionValue(std::string_view text, std::string_view section, std::string_view key) {
  size_t s = text.find(section);
  if (s == std::string_view::npos) return {};
  size_t k = text.find(key, s);
  if (k == std::string_view::npos) return {};
  size_t b = ValueStart(text, k);
  size_t e = b;
  while (e < text.size() && static_cast<unsigned char>(text[e]) > 13) ++e;
  return Finish(text.substr(b, e - b));
}

bool ReferenceValue(std::string_view text, std::string_view key, std::string& value) {
  value.clear();
  size_t k = text.find(key);
  if (k == std::string_view::npos) return true;
  size_t b = ValueStart(text, k);
  size_t cr = text.find('\r', b);
  if (cr == std::string_view::npos) return false;
  value = Finish(text.substr(b, cr - b));
  return true;
}

std::string_view Piece(std::string_view text, uint8_t at, uint8_t len) {
  if (text.empty()) return text;
  size_t start = (static_cast<size_t>(at) * text.size()) / 256;
  return text.substr(start, 1 + len % 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kolvar::fuzz::Violation;
  if (size < 5) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  // A file's text ends at its first zero byte, as read into a zero-ended buffer.
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return 0;
  const std::string section(Piece(text, data[0], data[1]));
  const std::string key(Piece(text, data[2], data[3]));

  const std::string got = kolvar::GetSectionValue(text, section, key);
  if (got != ReferenceSectionValue(text, section, key)) Violation("GetSectionValue", got);
  for (char c : got) {
    if (static_cast<unsigned char>(c) <= 13 || c == ',') Violation("GetSectionValue: control byte or comma", got);
  }

  std::string value, expected;
  const bool ok = kolvar::GetValue(text, key, value);
  const bool expectedOk = ReferenceValue(text, key, expected);
  if (ok != expectedOk) Violation("GetValue: success flag", key);
  if (ok && value != expected) Violation("GetValue", value);
  return 0;
}
