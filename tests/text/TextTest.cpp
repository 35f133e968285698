// The text tables (both languages for every id: checked at compile time in
// text/Text.cpp, with no id twice) and the lookup by language; the numbered-argument rule.

#include <gtest/gtest.h>

#include <string>

#include "text/Text.h"

namespace kolvar {
namespace {

// Restores Russian after a test that switches the language.
class LanguageGuard {
 public:
  ~LanguageGuard() { SetLanguage(Language::Russian); }
};

// True when `s` holds a letter of the Cyrillic block (U+0400..U+04FF: UTF-8
// lead bytes D0..D3).
bool HasCyrillic(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0xD0 && c <= 0xD3) return true;
  }
  return false;
}

TEST(TextTables, EnglishHasNoCyrillicAndDiffersFromRussianWhereRussianIsCyrillic) {
  for (int i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    const std::string en = TextIn(Language::English, id);
    const std::string ru = TextIn(Language::Russian, id);
    EXPECT_FALSE(HasCyrillic(en)) << TextIdName(id) << ": " << en;
    if (HasCyrillic(ru)) {
      EXPECT_NE(en, ru) << TextIdName(id);
    }
  }
}

TEST(TextTables, BothLanguagesTakeTheSameArguments) {
  // A translation may reorder %1..%9 but must use each one its Russian
  // text uses, and no other.
  for (int i = 0; i < kTextCount; ++i) {
    const auto id = static_cast<TextId>(i);
    auto markers = [](const std::string& s) {
      std::string m(9, '-');
      for (size_t k = 0; k + 1 < s.size(); ++k) {
        if (s[k] == '%' && s[k + 1] == '%') {
          ++k;
        } else if (s[k] == '%' && s[k + 1] >= '1' && s[k + 1] <= '9') {
          m[static_cast<size_t>(s[k + 1] - '1')] = 'x';
        }
      }
      return m;
    };
    EXPECT_EQ(markers(TextIn(Language::Russian, id)), markers(TextIn(Language::English, id)))
        << TextIdName(id) << ": " << TextIn(Language::English, id);
  }
}

TEST(TextLookup, FollowsTheLanguageRussianByDefault) {
  LanguageGuard guard;
  EXPECT_EQ(CurrentLanguage(), Language::Russian);
  EXPECT_STREQ(Text(TextId::SaveButton), "Сохранить");
  SetLanguage(Language::English);
  EXPECT_EQ(CurrentLanguage(), Language::English);
  EXPECT_STREQ(Text(TextId::SaveButton), "Save");
  EXPECT_EQ(TextF(TextId::FileTooLarge, {"a.sav", "100"}),
            "The file a.sav is too large (over 100 bytes) and was not read.");
  SetLanguage(Language::Russian);
  EXPECT_EQ(TextF(TextId::FileTooLarge, {"a.sav", "100"}),
            "Файл a.sav слишком велик (больше 100 байт) и не прочитан.");
}

TEST(TextFormat, NumberedArguments) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string_view> args;
    const char* expected;
  };
  const Case cases[] = {
      {"%1 of %2", {"a", "b"}, "a of b"},
      {"%2 of %1", {"a", "b"}, "b of a"},        // reordered by a translation
      {"%1, again %1", {"x"}, "x, again x"},     // used twice
      {"50%% at %1", {"f"}, "50% at f"},         // %% is a percent sign
      {"50% duty", {}, "50% duty"},              // a lone % stays
      {"ends in %", {"a"}, "ends in %"},         // a % at the end stays
      {"%3 missing", {"a", "b"}, "%3 missing"},  // a marker without argument stays
      {"%10", {"a"}, "a0"},                      // one digit per marker
      {"%1", {"%2"}, "%2"},                      // an argument is not scanned again
      {"", {"a"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumbered(c.pattern, c.args), c.expected) << c.pattern;
  }
}

}  // namespace
}  // namespace kolvar
