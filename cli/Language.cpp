/*
 * Sets the language from the environment first and only then scans the arguments, so that a
 * message about a bad option is already worded in the environment's language.
 */
#include "cli/Language.h"

#include <string_view>

#include "text/Text.h"

namespace kolvar::cli {

namespace {

// Leaves `language` untouched for an unknown name, so the caller keeps the value it had.
bool LanguageNamed(std::string_view name, Language& language) {
  if (name == "en") language = Language::English;
  else if (name == "ru") language = Language::Russian;
  else return false;
  return true;
}

}  // namespace

bool TakeLanguage(std::vector<std::string>& args, const char* env, std::string& error) {
  Language language = Language::Russian;
  if (env != nullptr) LanguageNamed(env, language);
  SetLanguage(language);
  std::string value;
  bool given = false;
  for (size_t i = 0; i < args.size();) {
    const std::string& a = args[i];
    if (a == "--lang") {
      if (i + 1 >= args.size()) {
        error = Text(TextId::CliLangMissing);
        return false;
      }
      value = args[i + 1];
      // The index stays put after an erase, because the next argument has moved into its place. A
      // repeated option is taken out too and the last one wins: --lang en --lang=ru gives Russian.
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      given = true;
    } else if (a.rfind("--lang=", 0) == 0) {
      value = a.substr(7);
      args.erase(args.begin() + static_cast<long>(i));
      given = true;
    } else {
      ++i;
    }
  }
  if (!given) return true;
  if (!LanguageNamed(value, language)) {
    error = TextF(TextId::CliLangUnknown, {value});
    return false;
  }
  SetLanguage(language);
  return true;
}

}  // namespace kolvar::cli
