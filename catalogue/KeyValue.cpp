#include "KeyValue.h"

#include "TextRules.h"

namespace kolvar {
namespace {

// Start of the value of a key found at `k`: after the first "=" at or after
// it, or the start of the whole text when there is none.
size_t ValueStart(std::string_view text, size_t k) {
  size_t e = text.find('=', k);
  return e == std::string_view::npos ? 0 : e + 1;
}

std::string Finish(std::string_view raw) {
  std::string v(raw);
  ReplaceCommas(v);
  TrimLeft(v);
  TrimRight(v, " ");
  return v;
}

}  // namespace

std::string GetSectionValue(std::string_view text, std::string_view section,
                            std::string_view key) {
  return GetValueInSection(text, text.find(section), key);
}

std::string GetValueInSection(std::string_view text, size_t s, std::string_view key) {
  if (s == std::string_view::npos) return {};
  size_t k = text.find(key, s);
  if (k == std::string_view::npos) return {};
  size_t b = ValueStart(text, k);
  size_t e = b;
  while (e < text.size() && static_cast<unsigned char>(text[e]) > 13) ++e;
  return Finish(text.substr(b, e - b));
}

bool GetValue(std::string_view text, std::string_view key, std::string& value) {
  value.clear();
  size_t k = text.find(key);
  if (k == std::string_view::npos) return true;
  size_t b = ValueStart(text, k);
  size_t e = text.find('\r', b);
  if (e == std::string_view::npos) return false;
  value = Finish(text.substr(b, e - b));
  return true;
}

void TrimRight(std::string& s, std::string_view set) {
  size_t n = s.size();
  while (n > 0 && set.find(s[n - 1]) != std::string_view::npos) --n;
  s.resize(n);
}

void TrimLeft(std::string& s) {
  size_t n = 0;
  while (n < s.size() && s[n] == ' ') ++n;
  s.erase(0, n);
}

}  // namespace kolvar
