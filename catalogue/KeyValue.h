// The key-value text reader through which every file of the program is read.
//
// A file is read whole and queried one value at a time by plain substring
// searches: which value a key yields depends on where its text first
// occurs, and the file formats are laid out so that the first occurrence is
// the right one. All searches are byte-wise and case-sensitive.
#pragma once

#include <string>
#include <string_view>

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
// Returns false iff the key is found but no CR follows its value (the
// caller abandons its operation and reports the file and the key);
// otherwise sets `value` (empty when the key is missing) and returns true.
bool GetValue(std::string_view text, std::string_view key, std::string& value);

// Removes from the end of `s` the longest run of characters of `set`.
void TrimRight(std::string& s, std::string_view set);

// Removes leading blanks (0x20 only; tabs are not blanks here).
void TrimLeft(std::string& s);

}  // namespace kolvar
