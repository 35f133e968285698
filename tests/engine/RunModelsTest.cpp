// The material models as the runs' parameter: the default runs compute on
// the specified models, and every use of the core loss, the permeability
// and the Rac/Rdc factor in the runs goes through the models they are given
// (a model that differs shows in the figures that depend on it, as the
// formulas say: the inductance in proportion to the permeability, the core
// loss to the specific loss, the turns against the design flux swing).
#include <gtest/gtest.h>

#include <string>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "engine/RunModels.h"
#include "engine/Runs.h"

namespace kolvar {
namespace {

// The series' table, with its loss, its permeability and its design swing
// scaled, or without any loss data.
class CScaledLoss final : public ICoreLoss {
 public:
  explicit CScaledLoss(const CCoreSeries& s) : table_(s) {}
  bool CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe) const override {
    if (noData) return false;
    if (!table_.CoreLoss(F, B, Ve, pFe, Pfe)) return false;
    pFe *= loss;
    Pfe *= loss;
    return true;
  }
  double FluxSwingForLoss(double F, double pFeMax) const override {
    return swing * table_.FluxSwingForLoss(F, pFeMax);
  }
  double MuAtFrequency(double F) const override { return mu * table_.MuAtFrequency(F); }

  double loss = 1, mu = 1, swing = 1;
  bool noData = false;

 private:
  CTableCoreLoss table_;
};

// Copper without skin effect.
class CDcCopper final : public IAcResistance {
 public:
  double AcFactor(double, double) const override { return 1; }
  double EffectiveArea(double d, double) const override { return 3.141592653589793 * d * d / 4; }
  double MaxDiameter(double, double) const override { return 1.5; }
};

class RunModels : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
    ParseSeriesDatabase(text, series_);
    ASSERT_GE(series_.lastCore, kCore);
    wires_.FillCopperAreas();
    // The default design at a frequency whose skin depth its wires exceed.
    design_.F = "200";
    optimisation_ = design_;
    ConvertForOptimisation(optimisation_);
    automatic_ = design_;
    ConvertForAutomatic(automatic_);
  }
  CRunOutcome Evaluate(const ICoreLoss& loss, const IAcResistance& ac) const {
    return RunOptimisation(optimisation_, series_, kCore, wires_, CRunModels(loss, ac));
  }
  CRunOutcome Design(const ICoreLoss& loss, const IAcResistance& ac) const {
    return RunAutomatic(automatic_, series_, kCore, wires_, CRunModels(loss, ac));
  }

  static constexpr int kCore = 5;  // QDVN-16A-TH, the default design's core
  CCoreSeries series_;
  CWireTable wires_;
  CDesignInputs design_, optimisation_, automatic_;
  CSkinEffect skin_;
};

TEST_F(RunModels, TheDefaultRunsAreThoseOnTheSpecifiedModels) {
  const CSpecifiedModels specified(series_);
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic" : "optimisation");
    const CRunOutcome byDefault = automatic ? RunAutomatic(automatic_, series_, kCore, wires_)
                                            : RunOptimisation(optimisation_, series_, kCore, wires_);
    const CRunOutcome given =
        automatic ? RunAutomatic(automatic_, series_, kCore, wires_, specified.Models())
                  : RunOptimisation(optimisation_, series_, kCore, wires_, specified.Models());
    EXPECT_EQ(given.status, byDefault.status);
    for (int i = 0; i < kFigureNameCount; ++i) {
      const CFigure& a = given.figures.*kFigureNames[i].figure;
      const CFigure& b = byDefault.figures.*kFigureNames[i].figure;
      EXPECT_EQ(a.computed, b.computed) << kFigureNames[i].name;
      EXPECT_EQ(a.value, b.value) << kFigureNames[i].name;
    }
  }
}

TEST_F(RunModels, TheEvaluationComputesOnTheModelsItIsGiven) {
  const CScaledLoss table(series_);
  const CRunOutcome base = Evaluate(table, skin_);
  ASSERT_EQ(base.status, CalcOk);
  ASSERT_TRUE(base.figures.L11.computed && base.figures.Pfe.computed);

  // L = µ·µ0·w²·Ae/le: twice the permeability, twice the inductance, and
  // the same flux swing on the same turns.
  CScaledLoss permeable(series_);
  permeable.mu = 2;
  const CRunOutcome twiceMu = Evaluate(permeable, skin_);
  EXPECT_NEAR(twiceMu.figures.L11.value / base.figures.L11.value, 2, 1e-12);
  EXPECT_EQ(twiceMu.figures.dB.value, base.figures.dB.value);

  CScaledLoss lossy(series_);
  lossy.loss = 3;
  const CRunOutcome thrice = Evaluate(lossy, skin_);
  EXPECT_NEAR(thrice.figures.Pfe.value / base.figures.Pfe.value, 3, 1e-12);
  EXPECT_GT(thrice.figures.Tt.value, base.figures.Tt.value);

  // Without skin effect every winding's factor is 1 and the copper loss
  // falls.
  const CDcCopper dc;
  const CRunOutcome flat = Evaluate(table, dc);
  ASSERT_EQ(flat.status, CalcOk);
  for (int k = 0; k < 4; ++k) {
    const CWindingOutcome& w = flat.windings[static_cast<size_t>(k)];
    if (w.kac.computed) {
      EXPECT_EQ(w.kac.value, 1) << "winding " << k;
    }
  }
  EXPECT_GT(base.windings[kWindingOutput1].kac.value, 1);
  EXPECT_LT(flat.figures.Pcu.value, base.figures.Pcu.value);
}

TEST_F(RunModels, BothRunsStopWhereTheirModelHasNoData) {
  CScaledLoss none(series_);
  none.noData = true;
  EXPECT_EQ(Evaluate(none, skin_).status, CalcCoreLossUnavailable);
  EXPECT_EQ(Design(none, skin_).status, CalcCoreLossUnavailable);
  // No permeability at the working frequency: the frequency is refused.
  CScaledLoss dead(series_);
  dead.mu = 0;
  for (const CRunOutcome& o : {Evaluate(dead, skin_), Design(dead, skin_)}) {
    EXPECT_EQ(o.status, CalcInputRefused);
    EXPECT_EQ(o.refusal.key(), "F");
  }
}

TEST_F(RunModels, TheAutomaticRunDesignsForTheModelsSwing) {
  const CScaledLoss table(series_);
  CScaledLoss narrow(series_);
  narrow.swing = 0.5;
  const CRunOutcome base = Design(table, skin_);
  const CRunOutcome half = Design(narrow, skin_);
  ASSERT_TRUE(base.windings[kWindingPrimary].w.computed && half.windings[kWindingPrimary].w.computed);
  // w = U·D/(F·ΔB·Ae): half the design swing, about twice the turns.
  EXPECT_GT(half.windings[kWindingPrimary].w.value, 1.8 * base.windings[kWindingPrimary].w.value);
  // The skin effect is that of the model: the wires the run chose have the
  // factors the model gives them.
  const CDcCopper dc;
  const CRunOutcome flat = Design(table, dc);
  const double CRunValues::*kac[] = {&CRunValues::kac11, &CRunValues::kac21, &CRunValues::kac22,
                                     &CRunValues::kac23};
  double largest = 0;
  for (const double CRunValues::*k : kac) {
    EXPECT_EQ(flat.run.*k, 1);
    if (base.run.*k > largest) largest = base.run.*k;
  }
  EXPECT_GT(largest, 1);
}

}  // namespace
}  // namespace kolvar
