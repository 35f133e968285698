// The escapes of the texts that the command-line tools and the plots' data
// export write into machine-read records: a TAB-separated field, a CSV cell
// and a JSON string. Texts are UTF-8 and pass through byte for byte apart
// from the characters each format escapes.
#pragma once

#include <string>

namespace kolvar {

// A field of a TAB-separated record: a line break is written "\n", a TAB
// "\t" and a backslash "\\".
std::string TsvField(const std::string& s);

// A CSV cell: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line break; else as it is.
std::string CsvCell(const std::string& s);

// A JSON string literal, quotes included: quote, backslash, CR, LF and TAB
// by their short escapes, other control characters as \u00XX.
std::string JsonString(const std::string& s);

}  // namespace kolvar
