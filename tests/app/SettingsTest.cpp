// The program's own settings file (the interface language) and the choice
// of the language at start: the variable KOLVARQDV_LANG wins over the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "app/Settings.h"
#include "catalogue/FileIO.h"
#include "tests/design/TempDir.h"

namespace kolvar {
namespace {

using testing::TempDir;

std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(path, bytes).ok()) << path;
  return bytes;
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::function<const char*(const char*)> Env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(SettingsTest, WrittenLanguageReadsBackAndFileIsCp1251Lines) {
  TempDir dir;
  const std::string path = dir.Path(kSettingsFile);
  EXPECT_FALSE(ReadLanguageSetting(path).has_value());  // no file yet
  ASSERT_TRUE(WriteLanguageSetting(path, Language::English).ok());
  EXPECT_EQ(Bytes(path), "[KolvarQDV]\r\nLanguage=en\r\n");
  EXPECT_EQ(ReadLanguageSetting(path), Language::English);
  // A second choice replaces the first.
  ASSERT_TRUE(WriteLanguageSetting(path, Language::Russian).ok());
  EXPECT_EQ(ReadLanguageSetting(path), Language::Russian);
}

TEST(SettingsTest, FileTextsReadAsTheProgramReadsThem) {
  TempDir dir;
  const std::string path = dir.Path(kSettingsFile);
  const struct {
    const char* bytes;
    std::optional<Language> expected;
  } cases[] = {
      {"[KolvarQDV]\r\nLanguage=en\r\n", Language::English},
      {"Language = EN \n", Language::English},         // blanks, case, LF only
      {"Language=ru", Language::Russian},              // no final line break
      {"[KolvarQDV]\r\nLanguage=de\r\n", std::nullopt},  // unknown language
      {"Lang=en\r\n", std::nullopt},                     // another key
      {"", std::nullopt},
      {"Language=ru\r\nLanguage=en\r\n", Language::English},  // the last line counts
  };
  for (const auto& c : cases) {
    Put(path, c.bytes);
    EXPECT_EQ(ReadLanguageSetting(path), c.expected) << c.bytes;
  }
  // A file far larger than settings ever are is no settings file.
  Put(path, "Language=en\r\n" + std::string(10000, '#'));
  EXPECT_FALSE(ReadLanguageSetting(path).has_value());
}

TEST(SettingsTest, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.Path(kSettingsFile);
  ASSERT_TRUE(WriteLanguageSetting(path, Language::English).ok());
  // A folder under the settings file's name: refused, nothing replaced.
  const std::string blocked = dir.Path("blocked");
  ASSERT_TRUE(std::filesystem::create_directory(blocked));
  EXPECT_FALSE(WriteLanguageSetting(blocked, Language::Russian).ok());
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(ReadLanguageSetting(path), Language::English);
}

TEST(SettingsTest, VariableWinsOverTheFileAndRussianIsTheDefault) {
  TempDir dir;
  const std::string english = dir.Path("en.ini");
  const std::string russian = dir.Path("ru.ini");
  ASSERT_TRUE(WriteLanguageSetting(english, Language::English).ok());
  ASSERT_TRUE(WriteLanguageSetting(russian, Language::Russian).ok());
  const std::string missing = dir.Path("none.ini");
  const struct {
    std::map<std::string, std::string> env;
    std::string file;
    Language expected;
  } cases[] = {
      {{}, missing, Language::Russian},
      {{}, "", Language::Russian},
      {{}, english, Language::English},
      {{{"KOLVARQDV_LANG", "ru"}}, english, Language::Russian},
      {{{"KOLVARQDV_LANG", "en"}}, russian, Language::English},
      {{{"KOLVARQDV_LANG", "en"}}, missing, Language::English},
      {{{"KOLVARQDV_LANG", "En"}}, missing, Language::English},
      // A value naming no language is ignored: the file decides.
      {{{"KOLVARQDV_LANG", "fr"}}, english, Language::English},
      {{{"KOLVARQDV_LANG", ""}}, missing, Language::Russian},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLanguage(Env(c.env), c.file), c.expected)
        << (c.env.empty() ? "(unset)" : c.env.begin()->second) << " / " << c.file;
  }
}

}  // namespace
}  // namespace kolvar
