// The core loss model on the synthetic material of SteinmetzLaw.h: its
// log-log interpolation must reproduce that piecewise law exactly, inside
// the grid and, with the slope of the end intervals, beyond it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/CoreLoss.h"
#include "tests/support/SteinmetzLaw.h"

namespace kolvar {
namespace {

using testing::Law;
using testing::Piecewise;
constexpr const auto& kF = testing::kLawF;
constexpr const auto& kB = testing::kLawB;
constexpr const auto& kBeta = testing::kLawBeta;

class CoreLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.nF = 4;
    s.nB = 4;
    for (int k = 1; k <= 4; ++k) s.lossTable[0][k] = kB[k - 1];
    for (int v = 1; v <= 4; ++v) {
      s.lossTable[v][0] = kF[v - 1];
      for (int k = 1; k <= 4; ++k) s.lossTable[v][k] = Law(kF[v - 1], kB[k - 1]);
    }
    const double mu[] = {2500, 2400, 2300, 2000};
    for (int v = 1; v <= 4; ++v) s.muTable[static_cast<size_t>(v)] = {kF[v - 1], mu[v - 1]};
    s.mu = 2000;
    s.ro = 4.8;
    s.dB = 0.4;
  }

  CCoreSeries s;
};

TEST_F(CoreLossTest, FixtureMatchesHandValues) {
  EXPECT_NEAR(s.lossTable[3][3], 0.5 * 5.656854249 * 22.627416998, 1e-8);  // 64.0 W/kg
  EXPECT_NEAR(Law(400, 0.1), 0.5 * 4 * 22.627416998 * 4, 1e-8);            // 181.019 W/kg
}

TEST_F(CoreLossTest, GridPointsReturnTheirCell) {
  CCoreLossModel model(s);
  // A stack of 20000 mm³ of a 4.8 g/cm³ ferrite weighs 0.096 kg.
  const double Ve = 20000;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(::testing::Message() << "F=" << kF[v - 1] << " B=" << kB[k - 1]);
      double pFe = 0, Pfe = 0;
      ASSERT_TRUE(model.CoreLoss(kF[v - 1], kB[k - 1], Ve, pFe, Pfe));
      const double cell = s.lossTable[v][k];
      EXPECT_NEAR(pFe, cell, 1e-9 * cell);
      EXPECT_NEAR(Pfe, 0.096 * cell, 1e-9 * cell);
    }
  }
}

TEST_F(CoreLossTest, InterpolatesAndExtrapolatesWithTheNeighbouringIntervals) {
  CCoreLossModel model(s);
  struct Case {
    const char* name;
    double F, B;
  } cases[] = {
      {"inside the grid", 70, 0.15},
      {"below the first frequency: slope of rows 1-2", 10, 0.15},
      {"above the last frequency: slope of rows 3-4", 400, 0.1},  // 181.019 W/kg
      {"below the first flux density", 70, 0.02},
      {"above the last flux density: slope of columns 3-4", 70, 0.4},
      {"beyond both corners", 10, 0.4},  // 0.5·0.4·181.019 = 36.204 W/kg
      {"beyond the far corner", 300, 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double pFe = 0, Pfe = 0;
    ASSERT_TRUE(model.CoreLoss(c.F, c.B, 1e6, pFe, Pfe));
    const double expected = Law(c.F, c.B);
    EXPECT_NEAR(pFe, expected, 1e-9 * expected);
    EXPECT_NEAR(Pfe, expected * s.ro, 1e-9 * expected * s.ro);  // 1e6 mm³ = 1 dm³
  }
}

TEST_F(CoreLossTest, IntervalChoiceShownByMissingCells) {
  struct Case {
    const char* name;
    int zeroRow, zeroCol;
    double F, B;
    bool ok;
  } cases[] = {
      // F = F_2 uses rows 2 and 3: row 1 is not read, row 3 is.
      {"at F_2 row 1 is not used", 1, 2, 50, 0.15, true},
      {"at F_2 row 3 is used", 3, 2, 50, 0.15, false},
      // At the last frequency rows 3 and 4 are used.
      {"at F_4 row 2 is not used", 2, 2, 200, 0.15, true},
      {"at F_4 row 3 is used", 3, 3, 200, 0.15, false},
      {"below F_1 row 3 is not used", 3, 2, 10, 0.15, true},
      {"below F_1 row 2 is used", 2, 3, 10, 0.15, false},
      {"above F_4 row 2 is not used", 2, 2, 400, 0.15, true},
      // B = B_2 uses columns 2 and 3; above B_4 columns 3 and 4.
      {"at B_2 column 1 is not used", 2, 1, 70, 0.1, true},
      {"at B_2 column 3 is used", 2, 3, 70, 0.1, false},
      {"above B_4 column 2 is not used", 2, 2, 70, 0.5, true},
      {"above B_4 column 4 is used", 3, 4, 70, 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    s.lossTable[c.zeroRow][c.zeroCol] = 0;
    CCoreLossModel model(s);
    double pFe = -1, Pfe = -2;
    EXPECT_EQ(model.CoreLoss(c.F, c.B, 20000, pFe, Pfe), c.ok);
    if (c.ok) {
      EXPECT_NEAR(pFe, Law(c.F, c.B), 1e-9 * Law(c.F, c.B));
    } else {
      // Nothing is written when the loss cannot be computed.
      EXPECT_EQ(pFe, -1);
      EXPECT_EQ(Pfe, -2);
    }
  }
}

// Evaluations one after another with one memo, as the passes of a run
// make them, give what each gives alone, to the last bit: the memo is
// taken over only at the same frequency in the same cells, and a point
// whose cells miss data is refused whatever came before it.
TEST_F(CoreLossTest, MemoGivesWhatEachEvaluationGivesAlone) {
  s.lossTable[4][4] = 0;  // no data at 200 kHz, 0.3 T
  CCoreLossModel model(s);
  struct Point {
    double F, B;
    bool ok;
    double Ve = 20000;
  } points[] = {
      {70, 0.15, true},        {70, 0.15, true},  {70, 0.17, true},  // one cell
      {70, 0.17, true, 30000},                                       // another stack
      {60, 0.17, true},                                              // the same cells, another F
      {60, 0.25, true},                                              // the next column
      {150, 0.15, true},                                             // the next row
      {150, 0.25, false},      {150, 0.15, true},                    // a missing cell and back
  };
  CCoreLossMemo memo;
  for (const Point& p : points) {
    SCOPED_TRACE(::testing::Message() << "F=" << p.F << " B=" << p.B);
    double alone = -1, aloneP = -2, kept = -1, keptP = -2;
    EXPECT_EQ(model.CoreLoss(p.F, p.B, p.Ve, alone, aloneP), p.ok);
    EXPECT_EQ(model.CoreLoss(p.F, p.B, p.Ve, kept, keptP, memo), p.ok);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kept), std::bit_cast<std::uint64_t>(alone));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(keptP), std::bit_cast<std::uint64_t>(aloneP));
    if (p.ok) {
      EXPECT_NEAR(kept, Law(p.F, p.B), 1e-9 * Law(p.F, p.B));
    }
  }
}

TEST_F(CoreLossTest, TooSmallTableIsRefused) {
  double pFe = -1, Pfe = -2;
  s.nF = 1;
  EXPECT_FALSE(CCoreLossModel(s).CoreLoss(25, 0.1, 20000, pFe, Pfe));
  EXPECT_DOUBLE_EQ(CCoreLossModel(s).FluxSwingForLoss(25, 1), s.dB);
  s.nF = 4;
  s.nB = 1;
  EXPECT_FALSE(CCoreLossModel(s).CoreLoss(25, 0.05, 20000, pFe, Pfe));
  EXPECT_DOUBLE_EQ(CCoreLossModel(s).FluxSwingForLoss(25, 1), s.dB);
  EXPECT_EQ(pFe, -1);
  EXPECT_EQ(Pfe, -2);
}

TEST_F(CoreLossTest, FluxSwingFindsThePeakFluxOfTheBudget) {
  s.dB = 10;  // no cap in these cases
  CCoreLossModel model(s);
  struct Case {
    const char* name;
    double F, B;
  } cases[] = {
      {"first interval", 75, 0.07},
      {"middle interval", 75, 0.15},
      {"last interval", 75, 0.25},
      {"below the first flux density", 75, 0.03},
      {"above the last flux density", 75, 0.35},
      // At 180 kHz the budget lies above the 100 kHz row where the 0.15 T
      // point is: the search starts one column too high and steps down.
      {"search steps down a column", 180, 0.15},
      {"below the first frequency", 10, 0.15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(model.FluxSwingForLoss(c.F, Law(c.F, c.B)), 2 * c.B, 1e-9);
  }
  // A budget equal to a cell of the row at its own frequency: exactly
  // twice the flux density of that column (50 kHz, 0.1 T → 0.2 T).
  EXPECT_NEAR(model.FluxSwingForLoss(50, s.lossTable[2][2]), 0.2, 1e-12);
}

TEST_F(CoreLossTest, FluxSwingNeverExceedsTheMaterialLimit) {
  CCoreLossModel model(s);                                           // dB = 0.4
  EXPECT_DOUBLE_EQ(model.FluxSwingForLoss(75, Law(75, 0.25)), 0.4);  // 2·0.25 capped
  EXPECT_DOUBLE_EQ(model.FluxSwingForLoss(75, 1e9), 0.4);
  EXPECT_NEAR(model.FluxSwingForLoss(75, Law(75, 0.15)), 0.3, 1e-9);  // below the cap
}

TEST_F(CoreLossTest, FluxSwingSkipsUpperRowGapsAndFallsBackOnMissingCells) {
  s.dB = 10;
  // No 0.3 T data at 100 kHz: a 75 kHz budget of the 0.25 T point is
  // reached by extending the 0.1-0.2 T interval (exponent 2.5):
  // B = 0.1 · (g(0.25) / g(0.1))^(1/2.5).
  s.lossTable[3][4] = 0;
  const double expected =
      2 * 0.1 * std::pow(Piecewise(kB, kBeta, 0.25) / Piecewise(kB, kBeta, 0.1), 1 / 2.5);
  EXPECT_NEAR(CCoreLossModel(s).FluxSwingForLoss(75, Law(75, 0.25)), expected, 1e-9);

  // A hole in the row the search reads: no logarithm, the material limit.
  SetUp();
  s.lossTable[2][3] = 0;
  EXPECT_DOUBLE_EQ(CCoreLossModel(s).FluxSwingForLoss(75, Law(75, 0.15)), s.dB);
  // A zero flux density heading a column.
  SetUp();
  s.lossTable[0][1] = 0;
  EXPECT_DOUBLE_EQ(CCoreLossModel(s).FluxSwingForLoss(75, Law(75, 0.03)), s.dB);
  // A zero budget has no flux density.
  SetUp();
  EXPECT_DOUBLE_EQ(CCoreLossModel(s).FluxSwingForLoss(75, 0), s.dB);
}

TEST(CoreLossModel, EachColumnTakesItsOwnFrequencyExponent) {
  // A material whose frequency exponent differs between the columns (not
  // separable): 100 and 200 kHz by 0.1 and 0.2 T with 10, 40 and 30, 160
  // W/kg. At 150 kHz, 0.15 T:
  //   P(1) = 10 · 1.5^(ln 3 / ln 2) = 19.015075 W/kg (exponent 1.58496)
  //   P(2) = 40 · 1.5^(ln 4 / ln 2) = 90 W/kg        (exponent 2)
  //   b = ln(90 / 19.015075) / ln 2 = 2.242781
  //   pFe = 19.015075 · 1.5^2.242781 = 47.209808 W/kg
  // (one exponent for both columns would give 42.78 W/kg). A stack of
  // 100000 mm³ at 5 g/cm³ weighs 0.5 kg: Pfe = 23.604904 W.
  CCoreSeries s;
  s.nF = 2;
  s.nB = 2;
  s.lossTable[0][1] = 0.1;
  s.lossTable[0][2] = 0.2;
  s.lossTable[1][0] = 100;
  s.lossTable[2][0] = 200;
  s.lossTable[1][1] = 10;
  s.lossTable[1][2] = 40;
  s.lossTable[2][1] = 30;
  s.lossTable[2][2] = 160;
  s.ro = 5;
  s.dB = 1;
  CCoreLossModel model(s);
  double pFe = 0, Pfe = 0;
  ASSERT_TRUE(model.CoreLoss(150, 0.15, 1e5, pFe, Pfe));
  // The figures above are rounded to 1e-6 relative; the model computes
  // the same logarithms and powers.
  EXPECT_NEAR(pFe, 47.209808431, 1e-8);
  EXPECT_NEAR(Pfe, 23.604904216, 1e-8);
  // The budget of 50 W/kg at 150 kHz lies in the same interval:
  // B = 0.1 · (50 / 19.015075)^(1 / 2.242781) = 0.153890 T, swing 0.307780 T.
  EXPECT_NEAR(model.FluxSwingForLoss(150, 50), 0.307779989, 1e-8);
  // The swing for the loss found above is twice its flux density.
  EXPECT_NEAR(model.FluxSwingForLoss(150, pFe), 0.3, 1e-12);
}

TEST_F(CoreLossTest, PermeabilityAtFrequency) {
  CCoreLossModel model(s);
  // At a tabulated frequency its own permeability, exactly (rows 1..3).
  EXPECT_EQ(model.MuAtFrequency(25), 2500);
  EXPECT_EQ(model.MuAtFrequency(50), 2400);
  EXPECT_EQ(model.MuAtFrequency(100), 2300);
  // The series is only read: its permeability in use stays as loaded.
  EXPECT_EQ(s.mu, 2000);
  // The last row is reached from row 3: 2300 − 300·ln2/ln2.
  EXPECT_NEAR(model.MuAtFrequency(200), 2000, 1e-9);
  // Linear in ln F: √(50·100) kHz lies halfway between 2400 and 2300.
  EXPECT_NEAR(model.MuAtFrequency(std::sqrt(5000.0)), 2350, 1e-9);
  // Extrapolated with the end slopes: 12.5 kHz is one octave below 25 kHz
  // (slope −100 per octave), 400 kHz one above 200 kHz (−300 per octave).
  EXPECT_NEAR(model.MuAtFrequency(12.5), 2600, 1e-9);
  EXPECT_NEAR(model.MuAtFrequency(400), 1700, 1e-9);
  EXPECT_EQ(s.mu, 2000);
  // One row only: its permeability.
  s.nF = 1;
  EXPECT_EQ(model.MuAtFrequency(100), 2500);
}

}  // namespace
}  // namespace kolvar
