// Text and number rules shared by every layer.
//
// Texts are UTF-8 in memory and Windows-1251 with CR LF on disk: a file's
// bytes are decoded when it is read and encoded when it is written.
// Numbers are read as the C library's atof/atoi read them in the C locale and
// printed with printf formats, always with a decimal point, whatever locale
// the process runs under.
#pragma once

#include <string>
#include <string_view>

namespace kolvar {

// Returns the UTF-8 form of a Windows-1251 byte string. The one unassigned
// byte of the code page (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// Returns the Windows-1251 form of a UTF-8 text. Characters without a
// Windows-1251 form, and bytes that are not valid UTF-8, become '?'.
std::string Utf8ToCp1251(std::string_view text);

// Returns the number that the C library's atof reads from the start of `s`
// in the C locale: leading white space, a sign, digits with at most one
// point, an exponent; also "inf", "nan" and hex forms as strtod reads them.
// A text without a leading number gives 0.
double CAtof(std::string_view s);

// Returns the integer that atoi reads from the start of `s`: leading white
// space, a sign, decimal digits. 0 when there is none; values beyond the
// range of int are clamped to it.
int CAtoi(std::string_view s);

// Replaces every comma of `s` by a point, in place.
void ReplaceCommas(std::string& s);

// The comma rule of the design inputs: replaces the commas of `s` in place,
// then reads it as CAtof does.
double CommaAtof(std::string& s);

// printf-style formatting with the C locale's decimal point.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Lower-case form of a UTF-8 text for the lists' prefix search: ASCII
// letters and the Cyrillic capitals U+0400..U+042F (А–Я, Ё and the other
// capitals of the block) fold to their small letters; every other byte
// stays as it is.
std::string FoldCase(const std::string& s);

}  // namespace kolvar
