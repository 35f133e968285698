// The design input record: the field table, the conversions that start a
// calculation run and the clamps of the edit handlers.
#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>

#include "design/DesignInputs.h"

namespace kolvar {
namespace {

// Runs the whole executable under the locale of the environment (as the
// program does once its window library has started), so that a conversion
// that depends on the locale fails under LC_ALL=ru_RU.UTF-8.
class EnvironmentLocale : public ::testing::Environment {
 public:
  void SetUp() override { std::setlocale(LC_ALL, ""); }
};
const ::testing::Environment* const kLocale = ::testing::AddGlobalTestEnvironment(new EnvironmentLocale);

TEST(DesignInputs, FieldTableInFileOrder) {
  const char* order[kDesignFieldCount] = {
      "series", "core", "F",    "ki",   "Rds",     "Unas", "rds",  "ko",    "j",     "Umin",
      "Unom",   "Umax", "setevoe", "stab", "U2_1", "U2_2", "U2_3", "I2_1",  "I2_2",  "I2_3",
      "Ud1",    "Ud2",  "Ud3",  "pri_sec", "stek", "tamax", "tdmax", "Racdc0", "w11", "d11",
      "d21",    "d22",  "d23",  "d31",  "n11",     "n21",  "n22",  "n23"};
  const std::set<std::string> integers = {"rds", "setevoe", "stab", "pri_sec"};
  CDesignInputs in;
  std::set<const void*> members;
  for (int i = 0; i < kDesignFieldCount; ++i) {
    const CDesignField& f = kDesignFields[i];
    SCOPED_TRACE(order[i]);
    EXPECT_STREQ(f.key, order[i]);
    EXPECT_EQ(f.integer != nullptr, integers.count(order[i]) == 1);
    EXPECT_EQ(f.text == nullptr, f.integer != nullptr);
    // Every entry stores a member of its own.
    const void* m = f.text ? static_cast<const void*>(&(in.*f.text)) : &(in.*f.integer);
    EXPECT_TRUE(members.insert(m).second);
    EXPECT_EQ(FindTextField(in, order[i]), f.text ? &(in.*f.text) : nullptr);
  }
  // A key is matched whole and case matters.
  EXPECT_EQ(FindTextField(in, "Rds"), &in.Rds);
  EXPECT_EQ(FindTextField(in, "rds"), nullptr);
  EXPECT_EQ(FindTextField(in, "d1"), nullptr);
  EXPECT_EQ(FindTextField(in, "n23"), &in.n23);
  // Spot checks that keys name their own members.
  EXPECT_EQ(FindTextField(in, "Ud2"), &in.Ud2);
  EXPECT_EQ(FindTextField(in, "I2_3"), &in.I2_3);
  EXPECT_EQ(FindTextField(in, "tamax"), &in.tamax);
}

TEST(DesignInputs, CommaRuleOnOneField) {
  struct Case {
    const char* text;
    double value;
    const char* textAfter;
  } cases[] = {
      {"", 0, ""},
      {"0,5", 0.5, "0.5"},
      {"0.5", 0.5, "0.5"},
      {"1 000", 1, "1 000"},     // the blank ends the number
      {"2,5,1", 2.5, "2.5.1"},   // the second point ends it
      {"  -3,25e1", -32.5, "  -3.25e1"},
      {"abc", 0, "abc"},
      {"0,0", 0, "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CDesignInputs in;
    in.ki = c.text;
    ConvertForAutomatic(in);
    // Exact: each text is a short decimal whose nearest double atof returns.
    EXPECT_EQ(in.v.ki, c.value);
    EXPECT_EQ(in.ki, c.textAfter);
  }
}

TEST(DesignInputs, EveryRealFieldIsConverted) {
  CDesignInputs in;
  int k = 1;
  for (std::string* t : {&in.F, &in.ki, &in.Rds, &in.Unas, &in.ko, &in.j, &in.Umin, &in.Unom,
                         &in.Umax, &in.U2_1, &in.U2_2, &in.U2_3, &in.I2_1, &in.I2_2, &in.I2_3,
                         &in.Ud1, &in.Ud2, &in.Ud3, &in.d31, &in.tamax, &in.tdmax, &in.Racdc0,
                         &in.d11, &in.d21, &in.d22, &in.d23})
    *t = std::to_string(k++) + ",5";  // "1,5", "2,5", …: integers only, no locale involved
  in.w11 = "300";
  in.stek = "3";
  in.n11 = "2";
  in.n21 = "4";
  in.n22 = "5";
  in.n23 = "6";

  CDesignInputs automatic = in;
  ConvertForAutomatic(automatic);
  const CDesignValues& a = automatic.v;
  EXPECT_EQ(a.F, 1.5);
  EXPECT_EQ(a.ki, 2.5);
  EXPECT_EQ(a.Rds, 3.5);
  EXPECT_EQ(a.Unas, 4.5);
  EXPECT_EQ(a.ko, 5.5);
  EXPECT_EQ(a.j, 6.5);
  EXPECT_EQ(a.Umin, 7.5);
  EXPECT_EQ(a.Unom, 8.5);
  EXPECT_EQ(a.Umax, 9.5);
  EXPECT_EQ(a.U2_1, 10.5);
  EXPECT_EQ(a.U2_2, 11.5);
  EXPECT_EQ(a.U2_3, 12.5);
  EXPECT_EQ(a.I2_1, 13.5);
  EXPECT_EQ(a.I2_2, 14.5);
  EXPECT_EQ(a.I2_3, 15.5);
  EXPECT_EQ(a.Ud1, 16.5);
  EXPECT_EQ(a.Ud2, 17.5);
  EXPECT_EQ(a.Ud3, 18.5);
  EXPECT_EQ(a.d31, 19.5);
  EXPECT_EQ(a.tamax, 20.5);
  EXPECT_EQ(a.tdmax, 21.5);
  EXPECT_EQ(a.Racdc0, 22.5);
  EXPECT_EQ(a.stek, 3);
  EXPECT_EQ(automatic.Umax, "9.5");
  // The winding data are not the automatic run's inputs: untouched.
  EXPECT_EQ(automatic.d11, "23,5");
  EXPECT_EQ(a.d11, 0);
  EXPECT_EQ(a.w11, 0);
  EXPECT_EQ(a.n11, 0);

  CDesignInputs opt = in;
  ConvertForOptimisation(opt);
  const CDesignValues& o = opt.v;
  EXPECT_EQ(o.Racdc0, 22.5);
  EXPECT_EQ(o.d11, 23.5);
  EXPECT_EQ(o.d21, 24.5);
  EXPECT_EQ(o.d22, 25.5);
  EXPECT_EQ(o.d23, 26.5);
  EXPECT_EQ(opt.d23, "26.5");
  EXPECT_EQ(o.w11, 300);
  EXPECT_EQ(o.n11, 2);
  EXPECT_EQ(o.n21, 4);
  EXPECT_EQ(o.n22, 5);
  EXPECT_EQ(o.n23, 6);
  EXPECT_EQ(o.stek, 3);
}

TEST(DesignInputs, TurnsAndCountsAndNormalisations) {
  struct Case {
    const char* name;
    const char* w11;
    const char* n11;
    const char* stek;
    const char* Racdc0;
    double w11Value;
    int n11Value;
    const char* stekAfter;
    int stekValue;
    const char* RacdcAfter;
    double RacdcValue;
  } cases[] = {
      {"defaults", "185", "1", "1", "1,1", 185, 1, "1", 1, "1.1", 1.1},
      // The turns are read without the comma step: 18,5 is 18 turns.
      {"comma in the turns", "18,5", "2", "2", "1", 18, 2, "2", 2, "1", 1},
      {"empty stack and counts", "", "", "", "1", 0, 0, "1", 1, "1", 1},
      {"Rac/Rdc below 1", "185", "3x", "4 cores", "0,9", 185, 3, "4 cores", 4, "1", 1},
      {"Rac/Rdc empty", "185", "1", "1", "", 185, 1, "1", 1, "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs in;
    in.w11 = c.w11;
    in.n11 = c.n11;
    in.stek = c.stek;
    in.Racdc0 = c.Racdc0;
    ConvertForOptimisation(in);
    EXPECT_EQ(in.v.w11, c.w11Value);
    EXPECT_EQ(in.w11, c.w11);
    EXPECT_EQ(in.v.n11, c.n11Value);
    EXPECT_EQ(in.stek, c.stekAfter);
    EXPECT_EQ(in.v.stek, c.stekValue);
    EXPECT_EQ(in.Racdc0, c.RacdcAfter);
    EXPECT_EQ(in.v.Racdc0, c.RacdcValue);
  }
  // The automatic run makes the same normalisations.
  CDesignInputs in;
  in.stek = "";
  in.Racdc0 = "0,9";
  ConvertForAutomatic(in);
  EXPECT_EQ(in.stek, "1");
  EXPECT_EQ(in.v.stek, 1);
  EXPECT_EQ(in.Racdc0, "1");
  EXPECT_EQ(in.v.Racdc0, 1);
}

TEST(DesignInputs, FractionClamps) {
  struct Case {
    bool ko;  // false: duty cycle ki (limit 0.5), true: window fill ko (limit 0.4)
    const char* text;
    bool replaced;
    const char* after;
  } cases[] = {
      {false, "0,7", true, "0.5"},
      {false, "0,45", false, "0,45"},  // kept with its comma
      {false, "0,5", false, "0,5"},    // the limit itself stays
      {false, "0,5000001", true, "0.5"},
      {false, "", false, ""},
      {true, "0,5", true, "0.4"},
      {true, "0,4", false, "0,4"},
      {true, "0.41", true, "0.4"},
      {true, "0,35", false, "0,35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ko ? "ko " : "ki ") + c.text);
    CDesignInputs in;
    std::string& field = c.ko ? in.ko : in.ki;
    field = c.text;
    EXPECT_EQ(c.ko ? ClampKo(in) : ClampKi(in), c.replaced);
    EXPECT_EQ(field, c.after);
  }
}

TEST(DesignInputs, FrequencyClamp) {
  struct Case {
    const char* text;
    double lastFrequency;
    bool replaced;
    const char* after;
    double value;
  } cases[] = {
      {"700", 500, true, "500", 700},
      {"500", 500, false, "500", 500},
      {"500,5", 500, true, "500", 500.5},
      {"2,5", 500, false, "2.5", 2.5},  // the comma becomes a point even unclamped
      {"62,5", 62.5, false, "62.5", 62.5},
      {"100", 62.5, true, "62", 100},   // "%.0f" of 62.5 rounds to even
      {"100", 0, true, "0", 100},       // a series without frequency rows bounds F by 0
      {"", 500, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CDesignInputs in;
    in.F = c.text;
    EXPECT_EQ(ClampF(in, c.lastFrequency), c.replaced);
    EXPECT_EQ(in.F, c.after);
    EXPECT_EQ(in.v.F, c.value);
  }
}

TEST(DesignInputs, TemperatureClamp) {
  struct Case {
    const char* text;
    bool replaced;
    const char* after;
  } cases[] = {
      {"150", true, "130"},
      {"131", true, "130"},
      {"130", false, "130"},
      {"130.9", false, "130.9"},  // only the integer part is compared
      {"130,9", false, "130,9"},
      {"120", false, "120"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CDesignInputs in;
    in.tdmax = c.text;
    in.tamax = "55,7";
    EXPECT_EQ(ClampTdmax(in, 130), c.replaced);
    EXPECT_EQ(in.tdmax, c.after);
    // Both values become the leading integers of their texts.
    EXPECT_EQ(in.v.tamax, 55);
    EXPECT_EQ(in.tamax, "55,7");
  }
}

}  // namespace
}  // namespace kolvar
