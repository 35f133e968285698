// The key-value text reader through which every file of the program is read.
//
// A file is read whole and queried one value at a time by plain substring
// searches: which value a key yields depends on where its text first
// occurs, and the file formats are laid out so that the first occurrence is
// the right one. All searches are byte-wise and case-sensitive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Status.h"

namespace kolvar {

// Returns the value of `key` in the part of `text` that begins at the first
// occurrence of `section` (the section's own name is searched too). The
// value begins after the first "=" at or after the key (at position 0 of the
// text when no "=" follows) and ends before the first byte with a code of 0
// to 13; its commas become points and blanks around it are removed.
// A missing section, key or value all give the empty text; never fails.
std::string GetSectionValue(std::string_view text, std::string_view section,
                            std::string_view key);

// GetSectionValue for a section already found at position `sectionPos` of
// `text` (npos: not found): the same value, without searching the section's
// name again. For readers that look many keys up in one section.
std::string GetValueInSection(std::string_view text, size_t sectionPos, std::string_view key);

// Looks `key` up anywhere in `text`; the value ends before the first CR.
// Returns Unterminated with the key iff the key is found but no CR follows
// its value (the caller abandons its operation and reports the file and the
// key, Status::InFile); otherwise sets `value` (empty when the key is
// missing) and returns ok.
Status GetValue(std::string_view text, std::string_view key, std::string& value);

// One text prepared for many lookups. Every lookup gives exactly what the
// plain lookups above give on the same text, but the text is scanned once
// per distinct key (and once for the "=" signs and the line ends) instead
// of once per lookup, so a reader that looks up hundreds of keys takes time
// linear in the text's size. The index keeps a view of the text, which must
// outlive it.
class CKeyIndex {
 public:
  explicit CKeyIndex(std::string_view text) : text_(text) {}

  std::string_view Text() const { return text_; }

  // The position of the first occurrence of `pattern` at or after `from`
  // (std::string_view::find); npos when there is none.
  size_t Find(std::string_view pattern, size_t from = 0) const;

  // The position of the first occurrence of `prefix` followed by the
  // decimal digits of `n` (n from 1 to 999 999 999, "%i"), as Find of that
  // key from the start; npos when there is none. All numbers of one prefix
  // are answered from one pass over the prefix's occurrences.
  size_t FindNumbered(std::string_view prefix, int n) const;

  // GetValueInSection, GetSectionValue and GetValue on the indexed text.
  std::string ValueInSection(size_t sectionPos, std::string_view key) const;
  std::string SectionValue(std::string_view section, std::string_view key) const;
  Status Value(std::string_view key, std::string& value) const;
  // GetValue of the key `key` whose first occurrence is at `k` (npos:
  // missing).
  Status ValueAt(size_t k, std::string_view key, std::string& value) const;

 private:
  // The positions of one pattern (or byte class) in the text, found as far
  // as a lookup has needed them: every position below `scanned` is listed.
  struct Positions {
    std::vector<size_t> at;
    size_t scanned = 0;
  };
  // The first position of `p` at or after `from`, scanning on as needed;
  // `next` finds the first one at or after a position (npos: none).
  template <class Next>
  size_t FirstAtOrAfter(Positions& p, size_t from, Next next) const;
  size_t FindByte(Positions& p, size_t from, char c) const;
  size_t ValueStart(size_t k) const;

  std::string_view text_;
  mutable Positions equals_;    // "="
  mutable Positions controls_;  // the bytes 0..13
  mutable Positions crs_;       // CR
  // Looked up by the pattern's view, without making a string of it.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, Positions, ViewHash, std::equal_to<>> occurrences_;
  mutable std::unordered_map<std::string, std::unordered_map<std::string, size_t>> numbered_;
};

// Removes from the end of `s` the longest run of characters of `set`.
void TrimRight(std::string& s, std::string_view set);

// Removes leading blanks (0x20 only; tabs are not blanks here).
void TrimLeft(std::string& s);

}  // namespace kolvar
