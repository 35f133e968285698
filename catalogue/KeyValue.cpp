/*
 * Finds a key by plain substring search, takes the text after the next "=" and cuts it at a line
 * end, either afresh on each call or through an index that remembers positions. Both ways pass the
 * raw value through Finish, so the cleaned values agree. In CKeyIndex the searches end in
 * FirstAtOrAfter, which extends a sorted list of positions as far as the query needs. Those lists
 * are mutable and grow inside const methods, so lookups on one index from several threads need a
 * lock around them.
 */
#include "KeyValue.h"

#include <algorithm>

#include "TextRules.h"

namespace kolvar {
namespace {

// Start of the value of a key found at `k`: after the first "=" at or after
// it, or the start of the whole text when there is none.
size_t ValueStart(std::string_view text, size_t k) {
  // The "=" need not be on the key's own line: in "A\rB=2" the key "A" gets the "=" at 3, and its
  // value starts at 4.
  size_t e = text.find('=', k);
  return e == std::string_view::npos ? 0 : e + 1;
}

// Only blanks are cut from the ends, so " 1,5 " becomes "1.5" while a tab stays.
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
  // Reaching the end of the text also ends the value, so a last line without a line break is read
  // here, where GetValue returns Unterminated.
  size_t e = b;
  while (e < text.size() && static_cast<unsigned char>(text[e]) > 13) ++e;
  return Finish(text.substr(b, e - b));
}

Status GetValue(std::string_view text, std::string_view key, std::string& value) {
  value.clear();
  size_t k = text.find(key);
  if (k == std::string_view::npos) return Status::OK();
  size_t b = ValueStart(text, k);
  size_t e = text.find('\r', b);
  if (e == std::string_view::npos) return Status::Unterminated(std::string(key));
  value = Finish(text.substr(b, e - b));
  return Status::OK();
}

// ---------------------------------------------------------------------------

namespace {
constexpr size_t npos = std::string_view::npos;
}  // namespace

template <class Next>
size_t CKeyIndex::FirstAtOrAfter(Positions& p, size_t from, Next next) const {
  // The list is sorted because scanning only moves forward, and complete below `scanned`, so a
  // listed position at or after `from` is the first in the text.
  auto it = std::lower_bound(p.at.begin(), p.at.end(), from);
  if (it != p.at.end()) return *it;
  // Scan on from where the last scan stopped, so that the list stays
  // complete below `scanned`; each byte is scanned once per pattern.
  while (p.scanned <= text_.size()) {
    size_t q = next(p.scanned);
    if (q == npos) {
      // One past the size marks the list as complete, so later calls skip the loop.
      p.scanned = text_.size() + 1;
      break;
    }
    p.at.push_back(q);
    p.scanned = q + 1;
    // Positions before `from` were listed on the way, so a later query that starts earlier still
    // finds them.
    if (q >= from) return q;
  }
  return npos;
}

size_t CKeyIndex::FindByte(Positions& p, size_t from, char c) const {
  return FirstAtOrAfter(p, from, [&](size_t at) { return text_.find(c, at); });
}

size_t CKeyIndex::Find(std::string_view pattern, size_t from) const {
  if (pattern.empty()) return from <= text_.size() ? from : npos;
  if (from >= text_.size()) return npos;
  auto it = occurrences_.find(pattern);
  if (it == occurrences_.end()) it = occurrences_.emplace(std::string(pattern), Positions{}).first;
  Positions& p = it->second;
  // Overlapping occurrences too: each is a possible first one after some position.
  return FirstAtOrAfter(p, from, [&](size_t at) { return text_.find(pattern, at); });
}

size_t CKeyIndex::FindNumbered(std::string_view prefix, int n) const {
  // Numbers outside the table's range, zero and negatives included, are searched for as a whole
  // key.
  if (n < 1 || n > 999999999) return Find(std::string(prefix) + std::to_string(n));
  // The entry itself, even with an empty table, records that the prefix was scanned.
  auto [it, added] = numbered_.try_emplace(std::string(prefix));
  std::unordered_map<std::string, size_t>& first = it->second;
  if (added && !prefix.empty()) {
    // Each occurrence of the prefix followed by digits is an occurrence of
    // every key whose number those digits begin with; the first one wins.
    constexpr size_t kMaxDigits = 9;
    for (size_t p = Find(prefix); p != npos; p = Find(prefix, p + 1)) {
      size_t d = p + prefix.size();
      size_t run = 0;
      while (run < kMaxDigits && d + run < text_.size() && text_[d + run] >= '0' &&
             text_[d + run] <= '9')
        ++run;
      // With prefix "N", "N12" at 5 and "N1" at 9, numbers 1 and 12 both get 5, and the later 1 is
      // ignored.
      for (size_t len = 1; len <= run; ++len) first.try_emplace(std::string(text_.substr(d, len)), p);
    }
  }
  if (prefix.empty()) return Find(std::to_string(n));
  auto found = first.find(std::to_string(n));
  return found == first.end() ? npos : found->second;
}

size_t CKeyIndex::ValueStart(size_t k) const {
  size_t e = FindByte(equals_, k, '=');
  return e == npos ? 0 : e + 1;
}

std::string CKeyIndex::ValueInSection(size_t s, std::string_view key) const {
  if (s == npos) return {};
  size_t k = Find(key, s);
  if (k == npos) return {};
  size_t b = ValueStart(k);
  // All keys share `controls_`, so this search must depend on the position alone, not on the key
  // or `b`.
  size_t e = FirstAtOrAfter(controls_, b, [&](size_t at) {
    while (at < text_.size() && static_cast<unsigned char>(text_[at]) > 13) ++at;
    return at < text_.size() ? at : npos;
  });
  if (e == npos) e = text_.size();
  return Finish(text_.substr(b, e - b));
}

std::string CKeyIndex::SectionValue(std::string_view section, std::string_view key) const {
  return ValueInSection(Find(section), key);
}

Status CKeyIndex::Value(std::string_view key, std::string& value) const {
  return ValueAt(Find(key), key, value);
}

Status CKeyIndex::ValueAt(size_t k, std::string_view key, std::string& value) const {
  value.clear();
  if (k == npos) return Status::OK();
  size_t b = ValueStart(k);
  // Without an "=" `b` is 0, and the first CR of the whole text ends the value.
  size_t e = FindByte(crs_, b, '\r');
  if (e == npos) return Status::Unterminated(std::string(key));
  value = Finish(text_.substr(b, e - b));
  return Status::OK();
}

void TrimRight(std::string& s, std::string_view set) {
  // A text made up wholly of `set` becomes empty.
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
