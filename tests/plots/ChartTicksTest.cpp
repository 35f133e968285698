// The round ticks of the chart axes: linear spans on 1-2-5 steps from one
// multiple of the step to another, logarithmic spans on whole decades.
#include "plots/ChartTicks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kolvar::plots;

namespace {

TEST(ChartTicks, LinearSpansGetOneTwoFiveSteps) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double lo, hi;
    int maxIntervals;
    double tlo, thi, step;
    int decimals;
  };
  const Case cases[] = {
      {0, 1, 8, 0, 1, 0.2, 1},
      {0.96, 0.985, 8, 0.96, 0.985, 0.005, 3},  // an efficiency as a fraction
      {96.2, 98.4, 8, 96, 98.5, 0.5, 1},        // and in per cent
      {48, 190, 8, 40, 200, 20, 0},             // primary turns
      {0.0123, 0.0456, 6, 0.01, 0.05, 0.01, 2}, // fewer steps allowed: a coarser step
      {0.0123, 0.0456, 8, 0.01, 0.05, 0.005, 3},
      {12.5, 487, 8, 0, 500, 100, 0},           // kHz
      {-3.2, 7.7, 8, -4, 8, 2, 0},              // across zero
      {0, 1234, 8, 0, 1400, 200, 0},
      {0, 1234, 5, 0, 1500, 500, 0},
      {1e-6, 3.1e-6, 8, 1e-6, 3.5e-6, 5e-7, 7},
      {2.5e5, 2.5e5 + 1, 8, 2.5e5, 2.5e5 + 1, 0.2, 1},  // a small span far from zero
      {7, 7, 8, 6.2, 7.8, 0.2, 1},              // one value: a tenth either side
      {0, 0, 8, -1, 1, 0.5, 1},                 // zero: one unit either side
      {5, 1, 8, 1, 5, 0.5, 1},                  // the bounds given the wrong way round
      {NAN, 1, 8, 0, 1, 0.2, 1},                // no span: 0..1
      {0, inf, 8, 0, 1, 0.2, 1},
  };
  for (const Case& c : cases) {
    const CLinearTicks t = LinearTicks(c.lo, c.hi, c.maxIntervals);
    const std::string at = "[" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]";
    EXPECT_NEAR(t.step, c.step, c.step * 1e-9) << at;
    EXPECT_NEAR(t.lo, c.tlo, c.step * 1e-9) << at;
    EXPECT_NEAR(t.hi, c.thi, c.step * 1e-9) << at;
    EXPECT_EQ(t.decimals, c.decimals) << at;
    // The ticks cover the values and are as many as the step gives.
    EXPECT_NEAR(t.intervals * t.step, t.hi - t.lo, c.step * 1e-6) << at;
    EXPECT_LE(t.intervals, c.maxIntervals) << at;
    if (std::isfinite(c.lo) && std::isfinite(c.hi)) {
      EXPECT_LE(t.lo, std::fmin(c.lo, c.hi)) << at;
      EXPECT_GE(t.hi, std::fmax(c.lo, c.hi)) << at;
    }
  }
}

TEST(ChartTicks, SpansKeptWholeGetRoundTicksInside) {
  struct Case {
    double lo, hi;
    double first, last, step;
    int decimals;
  };
  // At most six ticks inside the span.
  const Case cases[] = {
      {48, 190, 50, 150, 50, 0},   // a step of 20 would give seven: 60..180
      {150, 600, 200, 600, 100, 0},
      {12.5, 487, 100, 400, 100, 0},
      {0.31, 0.33, 0.31, 0.33, 0.005, 3},
      {-7, 7, -5, 5, 5, 0},
      {190, 48, 50, 150, 50, 0},   // the wrong way round
  };
  for (const Case& c : cases) {
    const CLinearTicks t = InnerTicks(c.lo, c.hi);
    const std::string at = "[" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]";
    EXPECT_NEAR(t.step, c.step, c.step * 1e-9) << at;
    EXPECT_NEAR(t.lo, c.first, c.step * 1e-9) << at;
    EXPECT_NEAR(t.hi, c.last, c.step * 1e-9) << at;
    EXPECT_EQ(t.decimals, c.decimals) << at;
    EXPECT_LE(t.intervals + 1, 6) << at;
    EXPECT_GE(t.lo, std::fmin(c.lo, c.hi) - 1e-12) << at;
    EXPECT_LE(t.hi, std::fmax(c.lo, c.hi) + 1e-12) << at;
  }
  // One value, or none: the ticks of the linear axis.
  EXPECT_NEAR(InnerTicks(7, 7).step, LinearTicks(7, 7).step, 1e-12);
  EXPECT_NEAR(InnerTicks(NAN, 1).step, 0.2, 1e-12);
}

TEST(ChartTicks, LogSpansGetWholeDecades) {
  struct Case {
    double lo, hi;
    double dlo, dhi;
    int decades;
  };
  const Case cases[] = {
      {0.025, 0.32, 0.01, 1, 2},   // flux density, T: not 2^-6 .. 2^-1
      {12, 4800, 10, 1e4, 3},      // loss, kW/m3 or W/kg
      {25, 500, 10, 1000, 2},      // frequency, kHz
      {0.1, 1, 0.1, 1, 1},         // a span on the powers themselves stays
      {100, 100, 100, 1000, 1},    // one value: its decade
      {3, 7, 1, 10, 1},            // within one decade
      {500, 25, 10, 1000, 2},      // the wrong way round
      {0, 10, 1, 10, 1},           // not positive: 1..10
      {-5, 10, 1, 10, 1},
      {NAN, 10, 1, 10, 1},
  };
  for (const Case& c : cases) {
    const CDecades d = LogDecades(c.lo, c.hi);
    const std::string at = "[" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]";
    EXPECT_NEAR(d.lo, c.dlo, c.dlo * 1e-12) << at;
    EXPECT_NEAR(d.hi, c.dhi, c.dhi * 1e-12) << at;
    EXPECT_EQ(d.decades, c.decades) << at;
    EXPECT_NEAR(std::log10(d.hi / d.lo), d.decades, 1e-9) << at;
  }
}

}  // namespace
