// The program's own settings, kept apart from the state file of the main
// window (whose layout is fixed): the interface language only, in
// "KolvarQDV settings.ini" in the working folder, a Windows-1251 text of
// CR LF lines
//   [KolvarQDV]
//   Language=en
// Read at start, before any window is built; written when the user picks
// a language from the menu, and applied at the next start.
//
// No Qt here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/Status.h"
#include "text/Text.h"

namespace kolvar {

inline constexpr const char* kSettingsFile = "KolvarQDV settings.ini";

// The environment variable that chooses the language for one run ("en" or
// "ru"); it wins over the settings file.
inline constexpr const char* kLanguageVariable = "KOLVARQDV_LANG";

// "en" / "ru" (any letter case, surrounding blanks ignored); nothing for
// any other text.
std::optional<Language> ParseLanguageName(std::string_view name);
const char* LanguageName(Language language);

// The language stored in the settings file at `path`; nothing when the
// file is missing, unreadable, too large or names no known language.
std::optional<Language> ReadLanguageSetting(const std::string& path);

// Writes the settings file at `path` with `language`, through the safe
// write (a failure leaves the old file).
Status WriteLanguageSetting(const std::string& path, Language language);

// The language of this run: $KOLVARQDV_LANG when it names one, else the
// settings file's, else Russian. `env` looks a variable up (nullptr when
// unset), as the working folder's EnvLookup does.
Language ChooseLanguage(const std::function<const char*(const char*)>& env,
                        const std::string& settingsPath);

}  // namespace kolvar
