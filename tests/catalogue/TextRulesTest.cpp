// Code page 1251 conversion, C-locale number reading and printf formatting.
#include <gtest/gtest.h>
#include <locale.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue/TextRules.h"

namespace kolvar {
namespace {

TEST(Cp1251, EveryAssignedByteSurvivesTheRoundTrip) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;
    SCOPED_TRACE(b);
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(byte)), byte);
  }
}

TEST(Cp1251, DecodesToTheRightCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"capital A", "\xC0", "А"},
      {"small ya", "\xFF", "я"},
      {"capital Yo", "\xA8", "Ё"},
      {"small yo", "\xB8", "ё"},
      {"numero sign", "\xB9", "№"},
      {"euro sign", "\x88", "€"},
      {"degree sign", "\xB0", "°"},
      {"Cyrillic x of the file names", "V\xF5", "Vх"},
      {"ASCII untouched", "OD0=16\r\n", "OD0=16\r\n"},
      {"unassigned 0x98", "\x98", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp1251ToUtf8(c.bytes), c.utf8);
  }
}

TEST(Cp1251, UnencodableTextBecomesQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"replacement char of 0x98 does not come back as 0x98", "\xEF\xBF\xBD", "?"},
      {"superscript two", "мм²", "\xEC\xEC?"},
      {"CJK", "a中b", "a?b"},
      {"four-byte emoji is one character", "x\xF0\x9F\x98\x80y", "x?y"},
      {"stray continuation byte", "a\x80z", "a?z"},
      {"truncated sequence at the end", "a\xD0", "a?"},
      // An overlong '/' must not turn into a path separator.
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       "a??b"},
      {"overlong NUL", "\xE0\x80\x80", "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.bytes);
  }
}

TEST(CAtof, ReadsTheLeadingNumberAsAtofInTheCLocale) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"1 000", 1},         // a blank ends the number
      {"", 0},              // nothing to read
      {"kHz", 0},           // no leading number
      {"  2.5", 2.5},       // leading white space skipped
      {"-3e2", -300},       // sign and exponent
      {"12.5kHz", 12.5},    // stops at junk
      {"2,5", 2},           // a comma is not a decimal separator here
      {"0x10", 16},         // hex, as strtod reads it
      {"12\tcomment", 12},  // a TAB ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CAtof(c.text), c.value);
  }
  EXPECT_TRUE(std::isinf(CAtof("inf")));
  EXPECT_TRUE(std::isnan(CAtof("nan")));
}

TEST(CAtof, CommaRuleReplacesEveryCommaThenReadsTheLeadingNumber) {
  std::string s = "2,5,1";
  EXPECT_EQ(CommaAtof(s), 2.5);  // "2.5.1": the second point ends the number
  EXPECT_EQ(s, "2.5.1");
  std::string t = ",5";
  ReplaceCommas(t);
  EXPECT_EQ(t, ".5");
}

TEST(CAtoi, ReadsTheLeadingIntegerAsAtoi) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"1 000", 1}, {"", 0},      {" -42x", -42},           {"+7", 7},
      {"2.9", 2},   {"185", 185}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CAtoi(c.text), c.value);
  }
}

TEST(Format, PrintsWithAPoint) {
  EXPECT_EQ(Format("%.3f", 1234.5678), "1234.568");
  EXPECT_EQ(Format("%.0f", 2.5), "2");  // round half to even, as printf
  EXPECT_EQ(Format("%i шт. %s", 2, "QDVN-16A-TH"), "2 шт. QDVN-16A-TH");
  EXPECT_EQ(Format("B%i", 19), "B19");
  std::string longText(1000, 'x');  // longer than the first buffer
  EXPECT_EQ(Format("%s", longText.c_str()), longText);
}

// The figures' formats ("%.Nf", "%i" with plain text around them) take a
// fast path of their own; it must print exactly what printf prints in the
// C locale for any figure: halfway cases, tiny and huge magnitudes, signs,
// negative zero, inf and nan.
TEST(Format, FigureFormatsPrintAsPrintfInTheCLocale) {
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  auto printfC = [c](const char* fmt, auto value) {
    locale_t old = uselocale(c);
    char buf[512];
    snprintf(buf, sizeof buf, fmt, value);
    uselocale(old);
    return std::string(buf);
  };
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, 0.125, 0.0625, 0.0005, 1e-300,
                                -0.04, 185.49999999999997, 1234.5678, 1e22, 1.7976931348623157e308,
                                HUGE_VAL, -HUGE_VAL, NAN};
  unsigned seed = 12345;  // a fixed sequence of varied figures
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 1103515245u + 12345u;
    double mantissa = (seed >> 8) / 16777216.0 - 0.5;
    values.push_back(std::ldexp(mantissa, static_cast<int>(seed % 120) - 60));
  }
  const char* formats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f", "%.5f", "%.9f",
                           "Число слоев %.3f", "%.3f мм", "Плотность тока %.3f"};
  for (double v : values) {
    for (const char* f : formats) {
      ASSERT_EQ(Format(f, v), printfC(f, v)) << f << " of " << printfC("%.17g", v);
    }
  }
  for (int n : {0, -1, 7, 1000, INT_MAX, INT_MIN}) {
    EXPECT_EQ(Format("%i", n), printfC("%i", n));
    EXPECT_EQ(Format("B_%i", n), printfC("B_%i", n));
  }
  freelocale(c);
}

// The program runs with the user's locale set (the Qt application object
// calls setlocale(LC_ALL, "")); under ru_RU the C library's own atof and
// printf use a decimal comma. The text rules must not.
TEST(TextRulesLocale, PointStaysTheDecimalSeparatorUnderTheUsersLocale) {
  std::string saved = setlocale(LC_ALL, nullptr);
  for (const char* name : {"", "ru_RU.UTF-8"}) {
    SCOPED_TRACE(std::string("locale \"") + name + "\"");
    if (setlocale(LC_ALL, name) == nullptr) {
      ADD_FAILURE() << "locale not installed";
      continue;
    }
    if (std::string(name) == "ru_RU.UTF-8") {
      // Proves the hazard is live: the process locale now uses a comma.
      EXPECT_STREQ(localeconv()->decimal_point, ",");
    }
    EXPECT_EQ(CAtof("0.5"), 0.5);
    EXPECT_EQ(CAtof("1234.568"), 1234.568);
    std::string s = "2,5";
    EXPECT_EQ(CommaAtof(s), 2.5);
    EXPECT_EQ(Format("%.3f", 1234.5678), "1234.568");
    EXPECT_EQ(Format("%.1f", 0.25), "0.2");
  }
  setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace kolvar
