// The sweep's grid: the KEY=FROM:TO:STEP texts it accepts and refuses, the
// order and values of its points, and the texts the values get in the design.
#include <gtest/gtest.h>

#include <string>

#include "explorer/SweepGrid.h"
#include "text/Text.h"

namespace kolvar::explorer {
namespace {

// One accepted range and what the parsed axis must report. The name only labels the failing row in
// the trace.
struct GoodAxis {
  const char* name;
  const char* text;
  const char* key;
  size_t count;
  // Value of the final point, which falls short of TO when the step doesn't land on it: 1:4.5:1
  // gives 1, 2, 3, 4, so the count is 4 and the last value 4.
  double last;
};

const GoodAxis kGood[] = {
    {"TurnsByTen", "w11=150:200:10", "w11", 6, 200},
    // (0.3 − 0.1)/0.1 is 1.9999999999999998 in doubles: the slack counts it as 2.
    {"DecimalStepReachesTo", "d11=0.1:0.3:0.1", "d11", 3, 0.3},
    {"OnePoint", "F=100:100:1", "F", 1, 100},
    {"ToBetweenSteps", "stek=1:4.5:1", "stek", 4, 4},
    {"NegativeFrom", "tamax=-20:20:20", "tamax", 3, 20},
    {"ExponentForm", "F=1e2:2e2:5e1", "F", 3, 200},
    {"RadioChoice", "rds=0:1:1", "rds", 2, 1},
    // Read as atof reads a well-formed number: signs, a bare point, a signed exponent.
    {"SignsAndBarePoints", "tamax=-.5:+5.:1e-0", "tamax", 6, 4.5},
    {"ExponentWithSign", "F=1E+2:2e+2:1e2", "F", 2, 200},
    {"IntegerKeyInExponentForm", "stek=1e0:3:1e0", "stek", 3, 3},
    {"IntegerKeyUpToTheLargestInt", "n11=2147483646:2147483647:1", "n11", 2, 2147483647},
    {"IntegerKeyFromTheSmallestInt", "stek=-2147483648:-2147483647:1", "stek", 2, -2147483647},
    {"IntegerKeyFractionalTo", "stek=1:2.5:1", "stek", 2, 2},
};

TEST(SweepAxisTest, AcceptsRanges) {
  for (const GoodAxis& g : kGood) {
    SCOPED_TRACE(g.name);
    CSweepAxis a;
    std::string error;
    // Fatal, because count - 1 below is unsigned and means nothing for an axis that was not
    // parsed.
    ASSERT_TRUE(ParseAxis(g.text, a, error)) << error;
    EXPECT_EQ(a.key, g.key);
    EXPECT_EQ(a.count, g.count);
    // Compared within a few units in the last place, since a stepped value can miss its decimal:
    // 0.1 + 0.2 is 0.30000000000000004 in doubles, not 0.3.
    EXPECT_DOUBLE_EQ(a.Value(a.count - 1), g.last);
  }
}

struct BadAxis {
  const char* name;
  const char* text;
  // The complete Russian text, compared for equality, so any change of wording has to be repeated
  // here.
  const char* message;
};

// Two tests walk this table: one matches the messages exactly, the other parses the same texts in
// English and ignores the message column. In TooMany, 0:1:1e-7 would give 10000001 values, ten
// times the limit. In IntegerKeyRunsPastInt, FROM still fits an int and only the second value,
// 2147483648, does not.
const BadAxis kBad[] = {
    {"NoEquals", "w11", "ожидается КЛЮЧ=ОТ:ДО:ШАГ, получено \"w11\""},
    {"UnknownKey", "W11=1:2:1", "ключ \"W11\" не является числовым полем проекта"},
    {"TextKey", "core=1:2:1", "ключ \"core\" не является числовым полем проекта"},
    {"TwoParts", "F=1:2", "диапазон ключа F задается как ОТ:ДО:ШАГ"},
    {"FourParts", "F=1:2:1:1", "диапазон ключа F задается как ОТ:ДО:ШАГ"},
    {"Comma", "ki=0,3:0,5:0,1",
     "в диапазоне ключа ki \"0,3\" не является числом с десятичной точкой"},
    {"Empty", "F=:2:1", "в диапазоне ключа F \"\" не является числом с десятичной точкой"},
    {"NotFinite", "F=1:1e400:1",
     "в диапазоне ключа F \"1e400\" не является числом с десятичной точкой"},
    // Texts that atof would read as some other number (1.2, 0, 0, 0, 5).
    {"TwoPoints", "F=1.2.3:5:1",
     "в диапазоне ключа F \"1.2.3\" не является числом с десятичной точкой"},
    {"SignAlone", "F=-:5:1", "в диапазоне ключа F \"-\" не является числом с десятичной точкой"},
    {"ExponentAlone", "F=1:e:1",
     "в диапазоне ключа F \"e\" не является числом с десятичной точкой"},
    {"TwoSigns", "tamax=--5:5:1",
     "в диапазоне ключа tamax \"--5\" не является числом с десятичной точкой"},
    {"ExponentWithoutDigits", "F=1:5:5e",
     "в диапазоне ключа F \"5e\" не является числом с десятичной точкой"},
    {"PointAlone", "F=.:5:1", "в диапазоне ключа F \".\" не является числом с десятичной точкой"},
    {"SpaceInside", "F=1 :5:1",
     "в диапазоне ключа F \"1 \" не является числом с десятичной точкой"},
    {"Hexadecimal", "F=0x10:20:1",
     "в диапазоне ключа F \"0x10\" не является числом с десятичной точкой"},
    {"Infinity", "F=1:inf:1", "в диапазоне ключа F \"inf\" не является числом с десятичной точкой"},
    // An integer key: whole values within the range of int only.
    {"FractionalStepOnIntegerKey", "stek=1:3:0.5", "шаг ключа stek должен быть целым числом"},
    {"FractionalFromOnIntegerKey", "n21=1.5:3:1", "значение ОТ ключа n21 должно быть целым числом"},
    {"IntegerKeyAboveInt", "stek=2147483648:2147483648:1",
     "значения ключа stek должны быть от -2147483648 до 2147483647"},
    {"IntegerKeyRunsPastInt", "stek=2147483646:2147483648:1",
     "значения ключа stek должны быть от -2147483648 до 2147483647"},
    {"IntegerKeyBelowInt", "pri_sec=-2147483649:0:1e9",
     "значения ключа pri_sec должны быть от -2147483648 до 2147483647"},
    {"ZeroStep", "F=1:2:0", "шаг ключа F должен быть больше нуля"},
    {"NegativeStep", "F=2:1:-1", "шаг ключа F должен быть больше нуля"},
    {"Descending", "F=2:1:1", "для ключа F значение ДО меньше значения ОТ"},
    {"TooMany", "F=0:1:1e-7", "слишком много значений ключа F: не более 1000000"},
};

// Needs Russian as the current language, which is why RefusalsInEnglish switches back to it when
// done.
TEST(SweepAxisTest, RefusesWithReason) {
  for (const BadAxis& b : kBad) {
    SCOPED_TRACE(b.name);
    CSweepAxis a;
    std::string error;
    EXPECT_FALSE(ParseAxis(b.text, a, error));
    EXPECT_EQ(error, b.message);
  }
}

// Parses a text that the caller expects to be valid. The check is non-fatal because GoogleTest's
// ASSERT macros can't be used in a function that returns a value, so after a failure the test goes
// on with whatever axis is left.
CSweepAxis Axis(const char* text) {
  CSweepAxis a;
  std::string error;
  EXPECT_TRUE(ParseAxis(text, a, error)) << error;
  return a;
}

TEST(SweepGridTest, AxesAreCheckedTogether) {
  EXPECT_EQ(CheckAxes({}), "нужен хотя бы один параметр --vary");
  EXPECT_EQ(CheckAxes({Axis("F=1:2:1"), Axis("F=3:4:1")}), "ключ F задан в --vary дважды");
  // Three different keys, so that the number of axes is the reason for the refusal and not a
  // repeated key.
  EXPECT_EQ(CheckAxes({Axis("F=1:2:1"), Axis("j=1:2:1"), Axis("ko=0:1:1")}),
            "допускается не более двух параметров --vary");
  // 2001 × 1001 points exceed the cap although each axis alone does not.
  EXPECT_EQ(CheckAxes({Axis("F=0:2000:1"), Axis("j=0:1000:1")}),
            "слишком много точек сетки: не более 1000000");
  // Exactly at the cap: 1000 × 1000 = 1000000 points are accepted, and an empty text means no
  // objection.
  EXPECT_EQ(CheckAxes({Axis("F=0:999:1"), Axis("j=0:999:1")}), "");
}

TEST(SweepGridTest, FirstKeyVariesSlowestAndDesignsCarryTheValues) {
  const CSweepGrid grid({Axis("w11=100:120:10"), Axis("ki=0.3:0.4:0.1")});
  ASSERT_EQ(grid.Size(), 6u);
  // With two ki values per w11 value, point i takes w11 number i / 2 and ki number i % 2: point 3
  // is 110 and 0.4.
  const double expected[6][2] = {{100, 0.3}, {100, 0.4}, {110, 0.3}, {110, 0.4}, {120, 0.3}, {120, 0.4}};
  const CDesignInputs base;
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::vector<double> v = grid.ValuesAt(i);
    EXPECT_DOUBLE_EQ(v[0], expected[i][0]);
    EXPECT_DOUBLE_EQ(v[1], expected[i][1]);
    const CDesignInputs in = grid.DesignAt(base, i);
    // Stricter than the numeric checks above: the texts must match character for character, and
    // ValueText shows even a last-digit difference, as the 0.1 + 0.2 case in ValueTexts proves.
    EXPECT_EQ(in.w11, ValueText("w11", expected[i][0]));
    EXPECT_EQ(in.ki, ValueText("ki", expected[i][1]));
    EXPECT_EQ(in.F, base.F);  // the other keys stay
  }
}

TEST(SweepGridTest, ValueTexts) {
  struct Case {
    const char* key;
    double value;
    const char* text;
  };
  // Covers the full digits of an inexact double, zero without its minus sign, rounding to the
  // nearest whole number for stek and n11 (2.6 gives 3, 1.4 gives 1), and a small value written
  // without an exponent.
  const Case cases[] = {
      {"F", 100, "100"},       {"ki", 0.45, "0.45"},     {"d11", 0.1 + 0.2, "0.30000000000000004"},
      {"F", -0.0, "0"},        {"stek", 2.6, "3"},       {"n11", 1.4, "1"},
      {"rds", 0, "0"},         {"Umin", 1e-7, "0.0000001"},
  };
  for (const Case& c : cases) {
    // The key alone would be ambiguous, as F occurs twice.
    SCOPED_TRACE(std::string(c.key) + " " + c.text);
    EXPECT_EQ(ValueText(c.key, c.value), c.text);
  }
  // SetNumericKey takes a double for any of these keys, but pri_sec and stab are held as numbers
  // and Ud2 as text.
  CDesignInputs in;
  SetNumericKey(in, "pri_sec", 1);
  SetNumericKey(in, "stab", 0);
  SetNumericKey(in, "Ud2", 0.75);
  EXPECT_EQ(in.pri_sec, 1);
  EXPECT_EQ(in.stab, 0);
  EXPECT_EQ(in.Ud2, "0.75");
}

// A Cyrillic letter (U+0400..U+04FF) anywhere in a UTF-8 text.
bool HasCyrillic(const std::string& s) {
  // Written as i + 1 < size because size() - 1 would wrap around on an empty string.
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    // Plain char may be signed, and a byte such as 0xD0 would then be negative and fail the range
    // test.
    const auto c = static_cast<unsigned char>(s[i]);
    // U+0400 is encoded as D0 80 and U+04FF as D3 BF, so a lead byte D0..D3 followed by a
    // continuation byte (10xxxxxx) covers the block.
    if (c >= 0xD0 && c <= 0xD3 && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
      return true;
  }
  return false;
}

// In English every refusal of a range and of the axes together is English
// and still names the key.
TEST(SweepGridTest, RefusalsInEnglish) {
  // The setting outlasts this call, so the checks up to the switch back are non-fatal: an ASSERT
  // would leave the test early with English still on.
  SetLanguage(Language::English);
  for (const BadAxis& b : kBad) {
    SCOPED_TRACE(b.name);
    CSweepAxis a;
    std::string error;
    EXPECT_FALSE(ParseAxis(b.text, a, error));
    // Needed beside the next check, since an empty text has no Cyrillic and would pass it.
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(HasCyrillic(error)) << error;
  }
  // The messages are produced here, while English is still set, and only examined after the switch
  // back.
  const std::string together[] = {
      CheckAxes({}),
      CheckAxes({Axis("F=1:2:1"), Axis("F=3:4:1")}),
      CheckAxes({Axis("F=1:2:1"), Axis("j=1:2:1"), Axis("ko=0:1:1")}),
      CheckAxes({Axis("F=0:2000:1"), Axis("j=0:1000:1")}),
  };
  SetLanguage(Language::Russian);
  for (const std::string& error : together) {
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(HasCyrillic(error)) << error;
  }
  EXPECT_EQ(together[1], "key F is given twice in --vary");
}

}  // namespace
}  // namespace kolvar::explorer
