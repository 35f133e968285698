// The two substring lookups and the trimming helpers.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/KeyValue.h"
#include "catalogue/TextRules.h"

namespace kolvar {
namespace {

struct SectionCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::string value;
};

TEST(GetSectionValue, FindsTheFirstOccurrenceAfterTheSection) {
  const SectionCase cases[] = {
      {"plain key", "[S]\r\nk=7\r\n", "[S]", "k", "7"},
      // "core" is first found inside "cores" on the series line; the next
      // "=" is the one of the core line, so the core name still comes out.
      {"core inside cores", "[INI_DATA]\r\nseries=QDVN-TH cores\r\ncore=QDVN-16A-TH\r\n",
       "[INI_DATA]", "core", "QDVN-16A-TH"},
      {"TAB ends the value", "[S]\r\nk=12\tcomment\r\n", "[S]", "k", "12"},
      {"comma and blanks", "[S]\r\nx=  12,5  \r\n", "[S]", "x", "12.5"},
      {"key only in a later section", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "[A]", "y", "2"},
      {"key before the section is not seen", "y=1\r\n[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "[A]", "y",
       "2"},
      // No "=" after the key: the value starts at the beginning of the text.
      {"missing = yields the first line", "first line\r\nsecond\r\n[S]\r\nkey\r\n", "[S]", "key",
       "first line"},
      // The section's own name is searched: F_1 is found in [F_100].
      {"key inside the section name", "[F_100]\r\nmu=5\r\n", "F_100", "F_1", "5"},
      {"value at the end of the text", "[S]\r\nk=7", "[S]", "k", "7"},
      {"LF ends the value", "[S]\r\nk=7\n8\r\n", "[S]", "k", "7"},
      {"missing section", "[S]\r\nk=7\r\n", "[T]", "k", ""},
      {"missing key", "[S]\r\nk=7\r\n", "[S]", "m", ""},
      {"empty value", "[S]\r\nk=\r\nm=1\r\n", "[S]", "k", ""},
      {"blanks only", "[S]\r\nk=   \r\n", "[S]", "k", ""},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetSectionValue(c.text, c.section, c.key), c.value);
  }
}

struct ValueCase {
  const char* name;
  std::string text;
  const char* key;
  bool ok;
  std::string value;
};

TEST(GetValue, OnlyACarriageReturnEndsTheValue) {
  const ValueCase cases[] = {
      {"plain", "ro=4.85\r\ndB=0.3\r\n", "dB", true, "0.3"},
      {"TAB stays in the value", "k=12\tcomment  \r\n", "k", true, "12\tcomment"},
      {"LF stays in the value", "k=1\n2\r\n", "k", true, "1\n2"},
      {"comma and blanks", "x=  12,5  \r\n", "x", true, "12.5"},
      {"tabs are not blanks", "k= \t5 \r\n", "k", true, "\t5"},
      {"no final CR fails", "a=1\r\nb=2", "b", false, ""},
      {"final CR LF succeeds", "a=1\r\nb=2\r\n", "b", true, "2"},
      {"empty value without CR fails", "a=1\r\nb=", "b", false, ""},
      {"missing key is empty, not a failure", "a=1", "b", true, ""},
      {"missing = yields the first line", "abc\r\nkey\r\n", "key", true, "abc"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string value = "stale";
    EXPECT_EQ(GetValue(c.text, c.key, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(GetValue, NumberStopsAtTheTab) {
  std::string v;
  ASSERT_TRUE(GetValue("tmax=130\tград.\r\n", "tmax", v));
  EXPECT_EQ(CAtof(v), 130);
}

// The index gives exactly what the plain lookups give: on texts drawn from
// a small alphabet of key letters, digits, "=", blanks, commas and line
// ends (so that keys overlap, repeat, lack their "=" or their line end),
// every section and key lookup, from every position, agrees.
TEST(CKeyIndex, AgreesWithThePlainLookups) {
  const std::string alphabet = "se12=\r\n ,ab";
  const std::string patterns[] = {"", "s", "se", "e1", "1", "12", "s1", "=", "ab", "b,", "se12"};
  unsigned x = 2024;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 16;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const size_t n = next() % 40;
    for (size_t i = 0; i < n; ++i) text += alphabet[next() % alphabet.size()];
    const CKeyIndex index(text);
    SCOPED_TRACE(testing::PrintToString(text));
    for (const std::string& p : patterns) {
      for (size_t from = 0; from <= text.size() + 1; ++from)
        ASSERT_EQ(index.Find(p, from), std::string_view(text).find(p, from)) << p << " from " << from;
      for (const std::string& key : patterns) {
        ASSERT_EQ(index.SectionValue(p, key), GetSectionValue(text, p, key)) << p << " / " << key;
      }
      std::string plain, indexed;
      const bool ok = GetValue(text, p, plain);
      ASSERT_EQ(index.Value(p, indexed), ok) << p;
      ASSERT_EQ(indexed, plain) << p;
    }
    for (int k = 1; k <= 30; ++k) {
      for (const char* prefix : {"s", "se", "e"}) {
        ASSERT_EQ(index.FindNumbered(prefix, k), text.find(prefix + std::to_string(k)))
            << prefix << k;
      }
    }
  }
}

TEST(Trim, ShorteningAFormattedDiameter) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"0.100", "0.1"}, {"1.000", "1"}, {"0.125", "0.125"},
                        {"10.000", "10"}, {"", ""},       {"0.000", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    TrimRight(s, "0");
    TrimRight(s, ".");
    EXPECT_EQ(s, c.out);
  }
}

TEST(Trim, LeftRemovesOnlyBlanks) {
  std::string s = "  \tx ";
  TrimLeft(s);
  EXPECT_EQ(s, "\tx ");
  std::string t = "   ";
  TrimLeft(t);
  EXPECT_EQ(t, "");
  std::string u = "a b  ";
  TrimRight(u, " ");
  EXPECT_EQ(u, "a b");
}

}  // namespace
}  // namespace kolvar
