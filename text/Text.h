#pragma once

// Every text the program shows, addressed by a named id. The ids are the
// entries of text/ru.def (the Russian table, the program's own language);
// text/en.def holds the same ids in English. A table entry is
//   KOLVAR_TEXT(Id, "text")
// and a text with arguments names them %1, %2, … (%% is a percent sign), so
// that a translation may put them in another order.

#include <initializer_list>
#include <string>
#include <string_view>

namespace kolvar {

enum class TextId : unsigned short {
#define KOLVAR_TEXT(id, text) id,
#include "text/ru.def"
#undef KOLVAR_TEXT
};

// The number of ids.
inline constexpr int kTextCount = 0
#define KOLVAR_TEXT(id, text) +1
#include "text/ru.def"
#undef KOLVAR_TEXT
    ;

enum class Language { Russian, English };

// The language of Text and TextF; Russian until set otherwise. Safe to
// read from any thread (the caption fitting measures texts off the GUI
// thread); set it before the windows are built.
void SetLanguage(Language language);
Language CurrentLanguage();

// The text of `id` in the current language: a static string, never null.
const char* Text(TextId id);

// The id's own name ("CaptionError"), for tests and translators' tools.
const char* TextIdName(TextId id);

// The text of `id` in a given language.
const char* TextIn(Language language, TextId id);

// The text of `id` with %1..%9 replaced by args[0..8]. "%%" gives "%"; a
// marker without an argument, and a % before anything else, stay as they
// are.
std::string TextF(TextId id, std::initializer_list<std::string_view> args);

// The same rule on any pattern (the tables' texts are its only callers
// outside the tests).
std::string FormatNumbered(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace kolvar
