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

// Writes the record to the named file, encoded in Windows-1251. A failed
// write leaves any previous file intact; returns false with the system's
// reason in `error`.
bool WriteDesign(const CDesignInputs& in, const std::string& path, std::string& error);

// Reads the named file into the record (whole, whatever its size, cut at its
// first zero byte). Returns 1 when read, 0 when it cannot be opened (the
// record is then unchanged).
int ReadDesign(CDesignInputs& in, const std::string& path);

// The suggested file name of a saved design (UTF-8): the core name with
// "/" replaced by "x", then " <F>kHz, <Umin>V, <U2_1>Vх<I2_1>A" and the
// outputs 2 and 3 when their voltage text is not empty, every point turned
// into a comma, then ".sav". The letter between V and the current is the
// Cyrillic х.
std::string SuggestDesignName(const CDesignInputs& in);

}  // namespace kolvar
