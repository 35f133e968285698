/*
 * Converts the language setting between text and a Language value, and picks the language of a
 * run. ChooseLanguage tries the environment, then ReadLanguageSetting; both pass their text to
 * ParseLanguageName, so the same names and tolerances hold for both. A source that gives no
 * language yields an empty optional, and the next one decides.
 */
#include "app/Settings.h"

#include <cctype>

#include "catalogue/FileIO.h"

namespace kolvar {

namespace {

// A settings file is a few lines; anything larger is not one.
constexpr size_t kSettingsFileCap = 4096;

// The result points into the caller's text, which must outlive it. isspace is undefined for
// negative char values, hence the casts.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::optional<Language> ParseLanguageName(std::string_view name) {
  name = Trimmed(name);
  if (SameLetters(name, "en")) return Language::English;
  if (SameLetters(name, "ru")) return Language::Russian;
  return std::nullopt;
}

const char* LanguageName(Language language) {
  return language == Language::English ? "en" : "ru";
}

std::optional<Language> ReadLanguageSetting(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes, kSettingsFileCap).ok()) return std::nullopt;
  std::optional<Language> found;
  std::string_view rest(bytes);
  // One line at a time; the last "Language=" line counts.
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without the npos case, npos + 1 would wrap to 0 and a last line with no line feed would be
    // read forever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    line = Trimmed(line);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !SameLetters(Trimmed(line.substr(0, eq)), "Language")) continue;
    // An unknown name keeps the earlier find: "Language=en" followed by "Language=de" gives
    // English.
    if (const auto language = ParseLanguageName(line.substr(eq + 1))) found = language;
  }
  return found;
}

Status WriteLanguageSetting(const std::string& path, Language language) {
  return WriteFileAtomic(path, std::string("[KolvarQDV]\r\nLanguage=") + LanguageName(language) + "\r\n");
}

Language ChooseLanguage(const std::function<const char*(const char*)>& env,
                        const std::string& settingsPath) {
  // An empty `env` is skipped, and an unknown value such as "de" falls through to the file.
  if (const char* value = env ? env(kLanguageVariable) : nullptr) {
    if (const auto language = ParseLanguageName(value)) return *language;
  }
  return ReadLanguageSetting(settingsPath).value_or(Language::Russian);
}

}  // namespace kolvar
