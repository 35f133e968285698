// The material plot on a synthetic material whose specific loss follows a
// piecewise Steinmetz law p = 0.5 · f(F) · g(B), with a different exponent
// on each grid interval. The loss model interpolates log-log, so it
// reproduces such a law exactly between the table's points: the expected
// value of every model point is the law itself, computed here without the
// model. One cell without data shows where the curve must break.
#include <gtest/gtest.h>

#include <cmath>

#include "explorer/MaterialCurves.h"
#include "tests/support/SteinmetzLaw.h"

namespace kolvar::explorer {
namespace {

using testing::Law;
using testing::Piecewise;
constexpr const auto& kF = testing::kLawF;
constexpr const auto& kB = testing::kLawB;
constexpr const auto& kBeta = testing::kLawBeta;
constexpr double kMu[] = {2500, 2400, 2300, 2000};

// The permeability, linear over ln F between the table's frequencies.
double MuLaw(double F) {
  int i = 0;
  while (i < 2 && F >= kF[i + 1]) ++i;
  return kMu[i] + (kMu[i + 1] - kMu[i]) * std::log(F / kF[i]) / std::log(kF[i + 1] / kF[i]);
}

CCoreSeries Material() {
  CCoreSeries s;
  s.nF = 4;
  s.nB = 4;
  for (int k = 1; k <= 4; ++k) s.lossTable[0][k] = kB[k - 1];
  for (int v = 1; v <= 4; ++v) {
    s.lossTable[v][0] = kF[v - 1];
    for (int k = 1; k <= 4; ++k) s.lossTable[v][k] = Law(kF[v - 1], kB[k - 1]);
    s.muTable[static_cast<size_t>(v)] = {kF[v - 1], kMu[v - 1]};
  }
  s.mu = 2000;
  s.ro = 4.8;
  s.dB = 0.4;
  s.lastCore = 0;
  return s;
}

// Relative agreement of two losses.
void ExpectLoss(double got, double want) { EXPECT_NEAR(got, want, want * 1e-12); }

TEST(MaterialPlotTest, TablePointsAndModelBetweenThem) {
  const CCoreSeries s = Material();
  const CMaterialPlot plot = MaterialPlot(s, 70, 0.3, true);
  ASSERT_EQ(plot.curves.size(), 4u);
  for (size_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(kF[v]);
    const CLossCurve& c = plot.curves[v];
    EXPECT_EQ(c.F, kF[v]);
    // The markers are the table's cells, exactly.
    ASSERT_EQ(c.table.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(c.table[k].x, kB[k]);
      EXPECT_EQ(c.table[k].y, s.lossTable[v + 1][k + 1]);
    }
    // One unbroken line from the first to the last flux density, through
    // the table's points, and the law everywhere between.
    ASSERT_EQ(c.model.size(), 1u);
    const auto& line = c.model[0];
    ASSERT_EQ(line.size(), static_cast<size_t>(3 * kSamplesPerInterval + 1));
    EXPECT_EQ(line.front().x, kB[0]);
    EXPECT_EQ(line.back().x, kB[3]);
    for (size_t k = 0; k < 4; ++k) ExpectLoss(line[k * kSamplesPerInterval].y, s.lossTable[v + 1][k + 1]);
    for (const CPlotPoint& p : line) ExpectLoss(p.y, Law(kF[v], p.x));
  }
  // At the design's 70 kHz, between two rows: the law at 70 kHz, and the
  // working point at half the swing.
  ASSERT_EQ(plot.atWork.model.size(), 1u);
  for (const CPlotPoint& p : plot.atWork.model[0]) ExpectLoss(p.y, Law(70, p.x));
  ASSERT_TRUE(plot.haveWork);
  EXPECT_DOUBLE_EQ(plot.work.x, 0.15);
  ExpectLoss(plot.work.y, Law(70, 0.15));
}

TEST(MaterialPlotTest, CellWithoutDataBreaksTheCurve) {
  CCoreSeries s = Material();
  s.lossTable[2][3] = 0;  // 50 kHz, 0.2 T
  const CMaterialPlot plot = MaterialPlot(s, 50, 0.4, true);
  const CLossCurve& c = plot.curves[1];
  EXPECT_EQ(c.table.size(), 3u);  // no marker at the empty cell
  // The model has no data on the two intervals beside 0.2 T; at 0.1 T it
  // already takes the interval 0.1..0.2 T. So the line runs from 0.05 T to
  // the last value below 0.1 T, 0.05 · 2^(7/8) T. 25 kHz uses rows 1 and 2
  // as 50 kHz does and breaks the same way; 200 kHz (rows 3 and 4) does not.
  const double lastBelow = kB[0] * std::pow(2.0, (kSamplesPerInterval - 1.0) / kSamplesPerInterval);
  for (size_t v : {0u, 1u}) {
    SCOPED_TRACE(kF[v]);
    ASSERT_EQ(plot.curves[v].model.size(), 1u);
    EXPECT_EQ(plot.curves[v].model[0].front().x, kB[0]);
    EXPECT_NEAR(plot.curves[v].model[0].back().x, lastBelow, 1e-15);
  }
  ASSERT_EQ(plot.curves[3].model.size(), 1u);
  EXPECT_EQ(plot.curves[3].model[0].back().x, kB[3]);
  // The working point at 0.2 T falls where the model has no data.
  EXPECT_FALSE(plot.haveWork);
}

TEST(MaterialPlotTest, PermeabilityAgainstFrequency) {
  const CCoreSeries s = Material();
  const CMaterialPlot plot = MaterialPlot(s, 70, 0.3, false);
  EXPECT_FALSE(plot.haveWork);
  ASSERT_EQ(plot.muTable.size(), 4u);
  for (size_t v = 0; v < 4; ++v) EXPECT_EQ(plot.muTable[v].y, kMu[v]);
  ASSERT_EQ(plot.muModel.size(), static_cast<size_t>(kMuSamples + 1));
  EXPECT_EQ(plot.muModel.front().x, 25);
  EXPECT_EQ(plot.muModel.back().x, 200);
  for (const CPlotPoint& p : plot.muModel) EXPECT_NEAR(p.y, MuLaw(p.x), 1e-9);
  EXPECT_NEAR(plot.muWork.y, MuLaw(70), 1e-9);
}

TEST(MaterialPlotTest, UnusableTableGivesNoCurves) {
  CCoreSeries s = Material();
  s.nB = 1;
  EXPECT_TRUE(MaterialPlot(s, 70, 0.3, true).curves.empty());
  s = Material();
  s.lossDataUsable = false;
  EXPECT_TRUE(MaterialPlot(s, 70, 0.3, true).curves.empty());
}

}  // namespace
}  // namespace kolvar::explorer
