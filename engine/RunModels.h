// The material models that the calculation runs compute with, as a seam: the
// core's loss and permeability over frequency and flux density, and the
// copper's AC resistance. The runs take them as a parameter (engine/Runs.h);
// CSpecifiedModels builds the ones the window has always used, the series'
// log-log loss table and the skin-effect factor of a round wire, and is the
// one place where they are built.
//
// Units: F in kHz, B in T (peak; the swing is 2·B), specific loss in W/kg,
// diameters and the skin depth in mm, areas in mm², volumes in mm³.
#pragma once

#include "CoreLoss.h"
#include "catalogue/CoreSeries.h"

namespace kolvar {

// The core material of a series.
class ICoreLoss {
 public:
  virtual ~ICoreLoss() = default;
  // Specific loss pFe at F and peak flux density B, and the loss Pfe of a
  // stack of volume Ve. False, both unchanged, where the data have none.
  virtual bool CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe) const = 0;
  // The same for one caller that evaluates the loss again and again,
  // which keeps `memo` between the calls: a model may keep there what it
  // can take over to the next call (the same figures to the last bit).
  // Without an override, the memo is not used.
  virtual bool CoreLossReusing(double F, double B, double Ve, double& pFe, double& Pfe,
                               CCoreLossMemo& memo) const {
    (void)memo;
    return CoreLoss(F, B, Ve, pFe, Pfe);
  }
  // Design flux swing for the specific-loss budget pFeMax at F (never nan
  // or infinite).
  virtual double FluxSwingForLoss(double F, double pFeMax) const = 0;
  // Relative permeability at F.
  virtual double MuAtFrequency(double F) const = 0;
};

// The copper's resistance at the working frequency.
class IAcResistance {
 public:
  virtual ~IAcResistance() = default;
  // Rac/Rdc factor of a round wire of bare diameter d at skin depth delta.
  virtual double AcFactor(double d, double delta) const = 0;
  // Its conducting area at that skin depth.
  virtual double EffectiveArea(double d, double delta) const = 0;
  // The largest diameter whose factor is R.
  virtual double MaxDiameter(double R, double delta) const = 0;
};

// The series' log-log loss table (CCoreLossModel).
class CTableCoreLoss final : public ICoreLoss {
 public:
  explicit CTableCoreLoss(const CCoreSeries& series) : table_(series) {}
  bool CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe) const override {
    return table_.CoreLoss(F, B, Ve, pFe, Pfe);
  }
  bool CoreLossReusing(double F, double B, double Ve, double& pFe, double& Pfe,
                       CCoreLossMemo& memo) const override {
    return table_.CoreLoss(F, B, Ve, pFe, Pfe, memo);
  }
  double FluxSwingForLoss(double F, double pFeMax) const override {
    return table_.FluxSwingForLoss(F, pFeMax);
  }
  double MuAtFrequency(double F) const override { return table_.MuAtFrequency(F); }

 private:
  CCoreLossModel table_;
};

// The skin-effect factor of a round wire (CWireTable::AcFactor and its
// companions).
class CSkinEffect final : public IAcResistance {
 public:
  double AcFactor(double d, double delta) const override;
  double EffectiveArea(double d, double delta) const override;
  double MaxDiameter(double R, double delta) const override;
};

// The models one run computes with; each outlives the run.
struct CRunModels {
  CRunModels(const ICoreLoss& core, const IAcResistance& copper) : coreLoss(core), ac(copper) {}
  const ICoreLoss& coreLoss;
  const IAcResistance& ac;
};

// The models of the window's calculation on `series`, which they only read
// (it must outlive them). No allocation.
class CSpecifiedModels {
 public:
  explicit CSpecifiedModels(const CCoreSeries& series) : loss_(series) {}
  CRunModels Models() const { return {loss_, skin_}; }

 private:
  CTableCoreLoss loss_;
  CSkinEffect skin_;
};

}  // namespace kolvar
