// The saved-design format [INI_DATA]: the header line and 38 entry lines,
// each key, TAB, "= ", value, CR LF, in Windows-1251. The same format serves
// the state file "KolvarQDV.ini" and the user's ".sav" designs.
#pragma once

#include <string>
#include <string_view>

#include "DesignInputs.h"

namespace kolvar {

// Returns the file's text (UTF-8, CR LF line ends) for the record.
std::string FormatDesign(const CDesignInputs& in);

// Reads a design text (UTF-8) into the record: every one of the 38 fields
// is assigned, found or not (a missing key gives an empty text or 0).
void ParseDesign(std::string_view text, CDesignInputs& in);

// True iff `text` can be a saved design: it holds the section name INI_DATA
// and at least one of the 38 keys occurs after it. (A text without them
// would empty every field of the record.)
bool IsDesignText(std::string_view text);

// The message for a file that is no saved design.
std::string NotADesignMessage(const std::string& name);

// Writes the record to the named file, encoded in Windows-1251. A failed
// write leaves any previous file intact; returns false with the system's
// reason in `error`.
bool WriteDesign(const CDesignInputs& in, const std::string& path, std::string& error);

// Reads the named file into the record (whole, cut at its first zero byte).
// Returns 1 when read; 0 when not, the record then unchanged: when the file
// cannot be opened (nothing to tell: `refusal` is left empty), when it is
// larger than kTextFileCap, or when it is no saved design (IsDesignText);
// for those two `refusal`, when given, gets the Russian message naming
// `path`.
int ReadDesign(CDesignInputs& in, const std::string& path, std::string* refusal = nullptr);

// The suggested file name of a saved design (UTF-8): the core name with
// "/" replaced by "x", then " <F>kHz, <Umin>V, <U2_1>Vх<I2_1>A" and the
// outputs 2 and 3 when their voltage text is not empty, every point turned
// into a comma, then ".sav". The letter between V and the current is the
// Cyrillic х.
std::string SuggestDesignName(const CDesignInputs& in);

}  // namespace kolvar
