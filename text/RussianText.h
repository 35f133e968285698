#pragma once

// The Russian table as a compile-time array, for the few constant tables of
// the lower layers (the design fields, the window's tooltips) whose entries
// callers still read as plain `const char*` members: these are Russian
// whatever the language. Everything else reads Text().

#include "text/Text.h"

namespace kolvar {

inline constexpr const char* kRussianTexts[] = {
#define KOLVAR_TEXT(id, text) text,
#include "text/ru.def"
#undef KOLVAR_TEXT
};

constexpr const char* RussianText(TextId id) { return kRussianTexts[static_cast<int>(id)]; }

}  // namespace kolvar
