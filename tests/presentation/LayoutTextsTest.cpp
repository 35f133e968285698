// The winding layout as the window shows it: filling, the order and
// chaining of the windings, the outline, and the losses and temperature,
// in the result texts and layer tooltips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalogue/TextRules.h"
#include "engine/Layout.h"
#include "presentation/ResultTexts.h"
#include "presentation/RunDisplay.h"

namespace kolvar {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kWire05 = 29;             // 0.5 mm, 0.569 mm over the enamel
constexpr int kWire063 = 0;             // 0.063 mm, 0.085 mm over the enamel
constexpr int kWire15 = 48;             // 1.5 mm, 1.608 mm over the enamel
const double kPitch05 = 1.05 * 0.569;   // 0.59745 mm
const double kPitch063 = 1.05 * 0.085;  // 0.08925 mm
const double kPitch15 = 1.05 * 1.608;   // 1.6884 mm

// A 20 × 10 × 7 mm stack (OD × ID × H): the first winding starts on a
// turn length of OD + 2H − ID = 24 mm. 0.5 mm wire: p = 0.59745 mm,
// spacing 0.65435 mm; at x = 10 mm s = 0.65435/9.34565 = 0.070016,
// π/asin(s) = 44.83 → 44 turns in layer 1, 39 in layer 2.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wires.FillCopperAreas();
    in.v = CDesignValues{};
    in.pri_sec = 0;
    in.v.w11 = 10;
    in.v.n11 = 1;
    in.v.n21 = in.v.n22 = in.v.n23 = 1;
    in.v.tamax = 55;
    res = CDesignResults{};
    res.run.OD = 20;
    res.run.ID = 10;
    res.run.H = 7;
    res.run.iw11 = res.run.iw21 = res.run.iw22 = res.run.iw23 = res.run.iw31 = kWire05;
    res.run.Pfe = 1;
  }

  // Sets the text and tip of every control a call may write to a marker.
  void MarkTexts() {
    for (int id = kFirstResultId; id <= kLastResultId; ++id) {
      res.Text(id) = "old";
      res.Tip(id) = "old";
    }
  }

  // Lays the windings and shows what the layout computed in the texts
  // and tooltips of `res`, as the window does.
  int Lay() {
    CRunOutcome out;
    const int code = LayWindings(in, wires, res.run, out);
    ShowComputedTexts(out, BuildRunDisplay(out), in, res);
    return code;
  }

  CWireTable wires;
  CDesignInputs in;
  CDesignResults res;
};

TEST_F(LayoutTest, SinglePassPrimaryAndTheOutline) {
  // One turn of 0.5 mm wire, no output, no demagnetising winding, no
  // current: the whole loss is the core's 1 W.
  in.v.w11 = 1;
  res.run.Irms11 = 0;
  ASSERT_EQ(Lay(), 0);
  // One pass of 24 + 4p = 26.3898 mm.
  EXPECT_NEAR(res.run.l11, 0.0263898, 1e-12);
  EXPECT_NEAR(res.run.nl11, 1.0 / 44, 1e-15);
  EXPECT_EQ(res.Tip(1047), "Число слоев 0.023");
  // One pass in the last layer: K = π/4 · p² = 0.280345 mm²;
  // Dw = √(400 + p²) = 20.008922, Hw = 7 + p²/20 = 7.017847;
  // Sw = π·(Dw·Hw + Dw²/2)/100 = 10.700203 cm².
  EXPECT_NEAR(res.run.Dw, 20.008921672656, 1e-9);
  EXPECT_NEAR(res.run.Hw, 7.017847325125, 1e-9);
  EXPECT_NEAR(res.run.Sw, 10.700202710439, 1e-9);
  // Dt = 20 + 2p·⌈1/2⌉, Ht = 7 + 2p·1: 21.1949 × 8.1949.
  EXPECT_NEAR(res.run.Dt, 21.1949, 1e-12);
  EXPECT_NEAR(res.run.Ht, 8.1949, 1e-12);
  EXPECT_EQ(res.Text(1081), "21.2 x 8.2");
  // dT = (1000 · 1 W / 10.700203 cm²)^0.9 = 59.367 °C, Tt = 114.367 °C.
  EXPECT_EQ(res.run.Pcu, 0);
  EXPECT_EQ(res.run.Ptot, 1);
  EXPECT_NEAR(res.run.dT, 59.36728597620, 1e-8);
  EXPECT_NEAR(res.run.Tt, 114.36728597620, 1e-8);
  EXPECT_EQ(res.Text(1095), "59.4");
  EXPECT_EQ(res.Text(1083), "114.4");
  EXPECT_EQ(res.Text(1087), "1.000");
  // No demagnetising winding: its tip carries no number; no outputs: their
  // tips show nothing.
  EXPECT_EQ(res.Tip(1052), "Число слоев ");
  EXPECT_EQ(res.Tip(1050), "");
  EXPECT_EQ(res.Tip(1053), "");
  EXPECT_EQ(res.Tip(1055), "");
}

TEST_F(LayoutTest, TwoPassesUseTheAnnulusFraction) {
  // Two passes in layer 1: K = π/4 · 2·(10² − (10 − 2p)²)/44 = 0.802185 mm²
  // instead of the single pass's π/4·p².
  in.v.w11 = 2;
  ASSERT_EQ(Lay(), 0);
  const double K = 0.8021847635861;
  EXPECT_NEAR(res.run.Dw, std::sqrt(400 + 4 * K / kPi), 1e-9);
  EXPECT_NEAR(res.run.Hw, 7 + 2 * K / (kPi * 10), 1e-9);
}

TEST_F(LayoutTest, OnlyThePrimaryCarriesTheCopperLoss) {
  // 10 turns of 0.5 mm: l = 10 · 26.3898 mm = 0.263898 m,
  // R20 = 0.263898 · 0.0175 / 0.1963495 = 23.5204 mΩ.
  res.run.Irms11 = 2;
  res.run.kac11 = 1.2;
  ASSERT_EQ(Lay(), 0);
  EXPECT_NEAR(res.run.R11, 0.0235203758564, 1e-12);
  EXPECT_EQ(res.Text(1063), "0.264");
  EXPECT_EQ(res.Text(1067), "23.520");
  EXPECT_EQ(res.run.Pcu, res.run.P11);
  EXPECT_EQ(res.run.Ptot, res.run.P11 + 1);
  EXPECT_EQ(res.Text(1091), res.Text(1073));
  // Five substitutions of the temperature into the copper resistance.
  double dT = 0, P11 = 0;
  for (int i = 0; i < 5; ++i) {
    P11 = 1.2 * res.run.R11 * (1 + 0.00428 * (dT + 55 - 20)) * 4;
    dT = std::pow(1000 * (P11 + 1) / res.run.Sw, 0.9);
  }
  EXPECT_DOUBLE_EQ(res.run.P11, P11);
  EXPECT_DOUBLE_EQ(res.run.dT, dT);
  EXPECT_DOUBLE_EQ(res.run.Tt, dT + 55);
}

TEST_F(LayoutTest, OutputsFirstWithOutputOneAbsent) {
  // pri_sec = 1, output 1 absent: output 2 (10 turns) is laid first, at
  // the hole with the base turn length 24 mm: l22 = 0.263898 m,
  // R22 = 23.5204 mΩ, 10/44 = 0.227 layer.
  in.pri_sec = 1;
  in.v.U2_2 = 12;
  res.run.w22 = 10;
  in.v.w11 = 1;
  ASSERT_EQ(Lay(), 0);
  EXPECT_NEAR(res.run.l22, 0.263898, 1e-12);
  EXPECT_EQ(res.Text(1065), "0.264");
  EXPECT_EQ(res.Text(1070), "23.520");
  EXPECT_EQ(res.Tip(1053), "Число слоев 0.227");
  EXPECT_EQ(res.run.R21, 0);
  // The primary follows at x = 10 − 2·(10/44)·p with the base turn length
  // of layer 1 plus 4p: 24 + 8p.
  CLayerTable t;
  t.turnLength[0] = 24 + 8 * kPitch05;
  BuildLayerTable(t, kWire05, 10 - 2 * (10.0 / 44) * kPitch05);
  EXPECT_NEAR(res.run.l11, t.turnLength[1] / 1000, 1e-12);
  EXPECT_NEAR(res.run.nl11, 1.0 / t.turnsInLayer[1], 1e-15);
}

TEST_F(LayoutTest, TwoLayerPrimaryThenAnOutput) {
  // 50 primary turns of 0.5 mm wire fill layer 1 (44 turns) and 6 of the
  // 39 of layer 2: nl11 = 6/39 + 1 = 1.153846, l11 = (44·(24 + 4p) +
  // 6·(24 + 6p)) / 1000 = 1.3266594 m, R11 = l11 · 0.0175 / 0.1963495 =
  // 118.241 mΩ.
  // Output 1 (5 turns) starts at the free diameter 10 − 2·1.153846·p =
  // 8.621269 mm (the fractional layer count, not 2 layers), where its layer
  // 1 holds 38 turns (s = 0.65435 / 7.966919, π/asin(s) = 38.2), on the base
  // turn length of the primary's layer 2 plus 4p = 24 + 10p, so its turns
  // are 24 + 14p long: l21 = 5·(24 + 14p)/1000 = 0.1618215 m, R21 =
  // 14.423 mΩ, nl21 = 5/38.
  in.v.w11 = 50;
  in.v.U2_1 = 12;
  res.run.w21 = 5;
  res.run.kac11 = 1;
  res.run.kac21 = 1.05;
  res.run.Irms11 = 1;
  res.run.Irms21 = 3;
  ASSERT_EQ(Lay(), 0);
  EXPECT_NEAR(res.run.nl11, 6.0 / 39 + 1, 1e-15);
  EXPECT_EQ(res.Tip(1047), "Число слоев 1.154");
  EXPECT_NEAR(res.run.l11, 1.3266594, 1e-12);
  EXPECT_EQ(res.Text(1067), "118.241");
  EXPECT_NEAR(res.run.nl21, 5.0 / 38, 1e-15);
  EXPECT_EQ(res.Tip(1050), "Число слоев 0.132");
  EXPECT_NEAR(res.run.l21, 0.1618215, 1e-12);
  EXPECT_EQ(res.Text(1064), "0.162");
  EXPECT_EQ(res.Text(1069), "14.423");
  // Build-up: 2p·⌈2/2⌉ + 2p·⌈1/2⌉ = 4p on the diameter, 2p·(2 + 1) = 6p
  // on the height: 22.3898 × 10.5847 mm.
  EXPECT_NEAR(res.run.Dt, 22.3898, 1e-12);
  EXPECT_NEAR(res.run.Ht, 10.5847, 1e-12);
  EXPECT_EQ(res.Text(1081), "22.4 x 10.6");
  // Outline after output 1 (5 passes in a 38-turn layer at a = 8.621269):
  // K = π/4·(100 − a² + 5·(a² − (a − 2p)²)/38) = 22.145704 mm²,
  // Dw = √(400 + 4K/π) = 20.692916, Hw = 7 + 2K/(10π) = 8.409839,
  // Sw = 12.193228 cm².
  EXPECT_NEAR(res.run.Dw, 20.69291631676, 1e-9);
  EXPECT_NEAR(res.run.Hw, 8.40983928462, 1e-9);
  EXPECT_NEAR(res.run.Sw, 12.19322773959, 1e-9);
  // The output's own texts, and the copper loss of both windings.
  EXPECT_EQ(res.Text(1078), "1.0500");
  EXPECT_EQ(res.Text(1074), Format("%.3f", res.run.P21));
  EXPECT_NEAR(res.run.P21 / res.run.P11, 1.05 * 9 * res.run.R21 / res.run.R11, 1e-12);
  EXPECT_EQ(res.run.Pcu, res.run.P11 + res.run.P21);
}

TEST_F(LayoutTest, FractionalTurnsAreCut) {
  // A 40 mm hole of 0.063 mm wire: 1282 turns in layer 1 (s = 0.09775 /
  // 39.90225). 185.7 turns × 2 wires → 370 passes, 0.289 layer (372 passes
  // would show 0.290); each conductor is 185 turns long.
  res.run.OD = 60;
  res.run.ID = 40;
  res.run.H = 10;
  res.run.iw11 = res.run.iw31 = kWire063;
  in.v.w11 = 185.7;
  in.v.n11 = 2;
  in.v.d31 = 0.063;
  ASSERT_EQ(Lay(), 0);
  EXPECT_NEAR(res.run.nl11, 370.0 / 1282, 1e-15);
  EXPECT_EQ(res.Tip(1047), "Число слоев 0.289");
  EXPECT_NEAR(res.run.l11, 185 * (60 + 20 - 40 + 4 * kPitch063) / 1000, 1e-12);
  // The demagnetising winding: 185 passes from x = 40 − 2·0.28861·p =
  // 39.948483 mm, where layer 1 takes 1280 turns.
  EXPECT_NEAR(res.run.nl31, 185.0 / 1280, 1e-15);
  EXPECT_EQ(res.Tip(1052), "Число слоев 0.145");
}

TEST_F(LayoutTest, FirstFailingWindingByOrder) {
  // A 10 mm hole of 0.5 mm wire takes 44 + 39 + 33 + … turns, well below
  // 1000: a 1000-turn winding never fits.
  struct Case {
    const char* name;
    int priSec;
    double w11, w21, w22, w23;
    double d31;
    int expected;
  } cases[] = {
      {"primary first, primary too big", 0, 1000, 10, 10, 10, 0.5, 1},
      {"primary first, output 1 too big", 0, 10, 1000, 1000, 10, 0.5, 2},
      {"primary first, output 2 too big", 0, 10, 10, 1000, 1000, 0.5, 3},
      {"primary first, output 3 too big", 0, 10, 10, 10, 1000, 0.5, 4},
      {"outputs first, output 3 before the primary", 1, 1000, 10, 10, 1000, 0.5, 4},
      {"outputs first, primary too big", 1, 1000, 10, 10, 10, 0.5, 1},
      {"demagnetising winding last", 0, 100, 10, 10, 10, 0.5, 5},
      {"no demagnetising winding", 0, 100, 10, 10, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MarkTexts();
    in.pri_sec = c.priSec;
    in.v.U2_1 = in.v.U2_2 = in.v.U2_3 = 5;
    in.v.w11 = c.w11;
    res.run.w21 = c.w21;
    res.run.w22 = c.w22;
    res.run.w23 = c.w23;
    in.v.d31 = c.d31;
    res.run.R11 = res.run.R21 = res.run.R22 = res.run.R23 = 7;
    res.run.Ptot = -3;
    EXPECT_EQ(Lay(), c.expected);
    if (c.expected == 0) continue;
    // Losses, temperature, outline text and tips keep what they held.
    EXPECT_EQ(res.run.Ptot, -3);
    EXPECT_EQ(res.Text(1087), "old");
    EXPECT_EQ(res.Text(1081), "old");
    EXPECT_EQ(res.Tip(1047), "old");
    // The failing winding has no resistance.
    const double* R[] = {&res.run.R11, &res.run.R21, &res.run.R22, &res.run.R23};
    if (c.expected <= 4) {
      EXPECT_EQ(*R[c.expected - 1], 0);
    }
  }
}

TEST_F(LayoutTest, WindingsLaidBeforeAFailureKeepTheirResults) {
  // Primary first; output 1 does not fit. The primary's length and
  // resistance are written, output 2 is never tried.
  MarkTexts();
  in.v.U2_1 = in.v.U2_2 = 5;
  res.run.w21 = 1000;
  res.run.w22 = 10;
  ASSERT_EQ(Lay(), 2);
  EXPECT_EQ(res.Text(1063), "0.264");
  EXPECT_GT(res.run.R11, 0);
  EXPECT_EQ(res.run.R22, 0);
  EXPECT_EQ(res.Text(1065), "old");
}

TEST_F(LayoutTest, WindingsWithoutPassesGiveNoNan) {
  // Half a turn is no pass; in an 0.5 mm hole nothing fits at all.
  MarkTexts();
  in.v.w11 = 0.5;
  in.v.d31 = 0.5;
  in.v.U2_1 = 5;
  res.run.w21 = 3;
  in.v.n21 = 0;  // no parallel wire: no pass and no conductor
  res.run.Sw = 0;
  res.run.ID = 0.5;
  ASSERT_EQ(Lay(), 0);
  EXPECT_EQ(res.run.nl11, 0);
  EXPECT_EQ(res.run.nl21, 0);
  EXPECT_EQ(res.run.nl31, 0);
  EXPECT_EQ(res.run.l21, 0);
  EXPECT_EQ(res.run.R21, 0);
  EXPECT_EQ(res.Tip(1047), "Число слоев 0.000");
  EXPECT_EQ(res.Tip(1052), "Число слоев 0.000");
  // No surface and no loss: no rise.
  EXPECT_EQ(res.run.dT, 0);
  for (int id = kFirstResultId; id <= kLastResultId; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(res.Text(id).find("nan"), std::string::npos);
    EXPECT_EQ(res.Text(id).find("inf"), std::string::npos);
    EXPECT_EQ(res.Tip(id).find("nan"), std::string::npos);
  }
  // The same in a hole with room: no passes, no layer, no length.
  SetUp();
  in.v.w11 = 0;
  ASSERT_EQ(Lay(), 0);
  EXPECT_EQ(res.run.nl11, 0);
  EXPECT_EQ(res.run.l11, 0);
  EXPECT_TRUE(std::isfinite(res.run.dT));
}

// Layouts with a memo kept from one to the next, each against the same
// layout laid afresh from the same state: the memo gives the same figures
// and winding records to the last bit, and a change of any turns, wire,
// parallel wires or the order lays the windings anew; a change of a
// current, the core loss or the ambient temperature computes the losses
// and the temperature anew. After a layout that does not fit (which
// leaves the records of the windings laid before it rewritten), the one
// before it is laid again, not replayed.
TEST_F(LayoutTest, KeptLayoutOnlyForTheSameWindings) {
  in.v.U2_1 = 12;
  in.v.d31 = 0.3;
  res.run.iw31 = 20;
  res.run.Irms11 = 2;
  struct Step {
    const char* what;
    double w11;
    double w21;
    int n21;
    int iw21;
    int priSec;
    double Irms21 = 1, Pfe = 1, tamax = 55;
    int code = 0;
  } steps[] = {
      {"first", 10, 30, 1, kWire05, 0},
      {"the same", 10, 30, 1, kWire05, 0},
      {"output current", 10, 30, 1, kWire05, 0, 1.5},
      {"core loss", 10, 30, 1, kWire05, 0, 1.5, 1.25},
      {"ambient", 10, 30, 1, kWire05, 0, 1.5, 1.25, 40},
      {"primary turns", 11, 30, 1, kWire05, 0},
      {"output turns", 11, 31, 1, kWire05, 0},
      {"parallel wires", 11, 31, 2, kWire05, 0},
      {"wire", 11, 31, 2, kWire05 + 3, 0},
      {"order", 11, 31, 2, kWire05 + 3, 1},
      {"the same again", 11, 31, 2, kWire05 + 3, 1},
      {"primary too long after another output", 5000, 40, 2, kWire05 + 3, 1, 1, 1, 55, 1},
      {"before it", 11, 31, 2, kWire05 + 3, 1},
  };
  CLayoutMemo memo;
  CRunOutcome kept;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    in.v.w11 = step.w11;
    res.run.w21 = step.w21;
    in.v.n21 = step.n21;
    res.run.iw21 = step.iw21;
    res.run.Irms21 = step.Irms21;
    res.run.Pfe = step.Pfe;
    in.v.tamax = step.tamax;
    // A pass empties the shown figures before it lays the windings.
    for (CWindingOutcome& w : kept.windings) w.nl.computed = w.l.computed = w.R.computed = false;
    CRunValues fresh = res.run;
    CRunOutcome freshOut = kept;
    ASSERT_EQ(LayWindings(in.v, step.priSec, wires, fresh, freshOut), step.code);
    ASSERT_EQ(LayWindings(in.v, step.priSec, wires, res.run, kept, &memo), step.code);
    for (double CRunValues::*f :
         {&CRunValues::nl11,  &CRunValues::nl21, &CRunValues::nl31,  &CRunValues::l11,
          &CRunValues::l21,   &CRunValues::R11,  &CRunValues::R21,   &CRunValues::Dw,
          &CRunValues::Hw,    &CRunValues::Sw,   &CRunValues::Dt,    &CRunValues::Ht,
          &CRunValues::Rac11, &CRunValues::P11,  &CRunValues::Rac21, &CRunValues::P21,
          &CRunValues::Pcu,   &CRunValues::Ptot, &CRunValues::dT,    &CRunValues::Tt})
      EXPECT_EQ(res.run.*f, fresh.*f);
    for (size_t k = 0; k < kWindingCount; ++k) {
      SCOPED_TRACE(k);
      const CWindingOutcome& a = kept.windings[k];
      const CWindingOutcome& b = freshOut.windings[k];
      EXPECT_EQ(a.laid, b.laid);
      EXPECT_EQ(a.order, b.order);
      EXPECT_EQ(a.freeDiameterBefore, b.freeDiameterBefore);
      EXPECT_EQ(a.freeDiameterAfter, b.freeDiameterAfter);
      EXPECT_EQ(a.pitch, b.pitch);
      EXPECT_EQ(a.turnsPerLayer, b.turnsPerLayer);
      EXPECT_EQ(a.turnLength, b.turnLength);
      for (CFigure CWindingOutcome::*f :
           {&CWindingOutcome::nl, &CWindingOutcome::l, &CWindingOutcome::R}) {
        EXPECT_EQ((a.*f).computed, (b.*f).computed);
        EXPECT_EQ((a.*f).value, (b.*f).value);
      }
      EXPECT_EQ(kept.trace.layer[k].computed, freshOut.trace.layer[k].computed);
      EXPECT_EQ(kept.trace.layer[k].value, freshOut.trace.layer[k].value);
    }
  }
}

}  // namespace
}  // namespace kolvar
