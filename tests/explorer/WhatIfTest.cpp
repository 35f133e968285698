// The points of the what-if curves: whole turns from about half to twice the
// design's own with the own among them, frequencies within the loss table,
// every core of the series; nothing to compute without a core or a range.
#include <gtest/gtest.h>

#include "explorer/WhatIf.h"

namespace kolvar::explorer {
namespace {

CCoreSeries Series(int cores, double lastF) {
  CCoreSeries s;
  s.nF = 2;
  s.lossTable[1][0] = 20;
  s.lossTable[2][0] = lastF;
  s.lastCore = cores - 1;
  for (int i = 0; i < cores; ++i) s.cores[static_cast<size_t>(i)].name = "QDV-" + std::to_string(i);
  return s;
}

TEST(WhatIfTest, TurnsFromHalfToTwiceThroughTheOwn) {
  struct Case {
    const char* w11;
    double first, last;
    size_t count;
  };
  const Case cases[] = {
      // Half is 92, twice 370: 278 turns in at most 60 steps gives steps of
      // 5; through 185 they start at 95 (the last step that stays above 92).
      {"185", 95, 370, 56},
      {"30", 15, 60, 46},  // every whole turn
      {"1", 1, 2, 2},      // never below one turn
      {"3", 1, 6, 6},
  };
  const CCoreSeries s = Series(3, 500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w11);
    CDesignInputs in;
    in.w11 = c.w11;
    const std::vector<CWhatIfJob> jobs = WhatIfJobs(WhatIfCurve::Turns, in, s, 1);
    ASSERT_EQ(jobs.size(), c.count);
    EXPECT_EQ(jobs.front().x, c.first);
    EXPECT_EQ(jobs.back().x, c.last);
    EXPECT_LE(jobs.size(), static_cast<size_t>(kMaxWhatIfPoints));
    bool own = false;
    for (const CWhatIfJob& j : jobs) {
      EXPECT_EQ(j.kind, RunKind::Evaluate);
      EXPECT_EQ(j.core, 1);
      EXPECT_EQ(j.design.w11, std::to_string(static_cast<int>(j.x)));
      EXPECT_EQ(j.design.d11, in.d11);  // the user's wires kept
      own = own || j.design.w11 == c.w11;
    }
    EXPECT_TRUE(own);
  }
}

TEST(WhatIfTest, FrequencyWithinTheTable) {
  const CCoreSeries s = Series(3, 150);
  CDesignInputs in;
  in.F = "100";
  const std::vector<CWhatIfJob> jobs = WhatIfJobs(WhatIfCurve::Frequency, in, s, 2);
  ASSERT_EQ(jobs.size(), static_cast<size_t>(kMaxWhatIfPoints));
  EXPECT_EQ(jobs.front().x, 50);
  EXPECT_EQ(jobs.back().x, 150);  // twice 100 would pass the table's last row
  EXPECT_EQ(jobs.front().design.F, "50");
  EXPECT_EQ(jobs[1].design.F, "51.666666666666664");
  for (const CWhatIfJob& j : jobs) {
    EXPECT_EQ(j.kind, RunKind::Design);
    EXPECT_EQ(j.core, 2);
  }
  // "1,5e2" is read by the comma rule: 150 kHz, at the table's end.
  in.F = "1,5e2";
  const std::vector<CWhatIfJob> atEnd = WhatIfJobs(WhatIfCurve::Frequency, in, s, 0);
  EXPECT_EQ(atEnd.front().x, 75);
  EXPECT_EQ(atEnd.back().x, 150);
}

TEST(WhatIfTest, EveryCoreOfTheSeries) {
  const CCoreSeries s = Series(4, 500);
  const std::vector<CWhatIfJob> jobs = WhatIfJobs(WhatIfCurve::Cores, CDesignInputs{}, s, -1);
  ASSERT_EQ(jobs.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(jobs[static_cast<size_t>(i)].core, i);
    EXPECT_EQ(jobs[static_cast<size_t>(i)].kind, RunKind::Design);
  }
}

TEST(WhatIfTest, NothingWithoutACoreOrARange) {
  const CCoreSeries s = Series(2, 500);
  CDesignInputs in;
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Turns, in, s, 2).empty());      // one past the last core
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Frequency, in, s, -1).empty());
  in.w11 = "";
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Turns, in, s, 0).empty());
  in.w11 = "0";
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Turns, in, s, 0).empty());
  in.F = "0";
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Frequency, in, s, 0).empty());
  in.F = "1200";  // above the table: no range left
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Frequency, in, s, 0).empty());
  EXPECT_TRUE(WhatIfJobs(WhatIfCurve::Cores, in, Series(0, 500), -1).empty());
}

}  // namespace
}  // namespace kolvar::explorer
