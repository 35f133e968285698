// The specific core loss of a material at a working point: frequency, peak
// flux density, the core's temperature and the shape of the flux waveform.
// CLossModel is the seam: an implementation gives the loss for a sinusoidal
// flux at the temperature of its data and the factor by which the loss
// changes with the core's temperature; the loss for the forward converter's
// rectangular voltage follows from those by the improved generalised
// Steinmetz equation (iGSE), with the local exponents of the data at the
// working point.
//
// Units: F in kHz, B in T (peak; the swing is 2·B), temperatures in °C,
// specific loss in W/kg.
#pragma once

#include <string>

#include "CoreLoss.h"
#include "catalogue/CoreSeries.h"

namespace kolvar {

// The shape of the flux in the core over one period.
enum class EFluxWaveform {
  // B̂·sin(2πft): the shape the loss tables are measured with.
  Sine,
  // The forward converter with a 1:1 demagnetising winding: the flux rises
  // by the swing in D·T, falls by it in D·T and stays the rest of the
  // period.
  Forward,
};

// A material family's temperature dependence and its saturation data.
// The loss changes with the core's temperature as
// c(T) = ct2·T² − ct1·T + ct0, normalised so that c(Tref) = 1 at the
// temperature Tref of the loss table.
struct CMaterialFamily {
  const char* name = "";
  double ct2 = 0, ct1 = 0, ct0 = 1;
  double Tref = 100;   // temperature of the loss table, °C
  double Bsat25 = 0;   // saturation flux density at 25 °C, T
  double Bsat100 = 0;  // at 100 °C, T
  double Br = 0;       // remanence at 100 °C, T
  double Tcurie = 0;   // Curie temperature, °C: the ferrite is no longer magnetic above it

  // Saturation flux density at T (°C), straight between 25 and 100 °C and
  // extended beyond with that slope; never below 0.
  double Bsat(double T) const;
};

// The family of the series named `series` (its file name without ".txt"),
// recognised by the material's name in it (N87, 3C90, "fair-rite 78" …);
// a general-purpose MnZn power ferrite for a name it does not know.
const CMaterialFamily& MaterialFamilyOf(const std::string& series);

// What one caller's loss evaluations keep for its next ones at the same
// frequencies: at the working frequency F and at F·(1 ± 0.1 %), where the
// local exponents are taken (for the series' table its interpolation over
// frequency, CCoreLossMemo). The figures are the same to the last bit with
// or without it. One memo serves one caller on one model.
struct CSpecificLossMemo {
  CCoreLossMemo atF, above, below;
};

class CLossModel {
 public:
  virtual ~CLossModel() = default;

  // Specific loss for a sinusoidal flux of peak B at F, at the temperature
  // of the data (TableTemperature). False where the data have none.
  virtual bool SineLoss(double F, double B, double& p) const = 0;
  // The same, keeping in `memo` what the next call at the same F can take
  // over (the same figures to the last bit). A model that keeps nothing
  // need not override it.
  virtual bool SineLossKept(double F, double B, double& p, CCoreLossMemo& memo) const;
  // The loss at Tc over the loss at the data's temperature.
  virtual double TemperatureFactor(double Tc) const = 0;
  virtual double TableTemperature() const { return 100; }

  // Local exponents of the sinusoidal loss at (F, B): α = ∂ln p/∂ln F,
  // β = ∂ln p/∂ln B, by central differences of ±0.1 % in F and B. False
  // where the data have none there.
  bool LocalExponents(double F, double B, double& alpha, double& beta) const;
  bool LocalExponents(double F, double B, double& alpha, double& beta,
                      CSpecificLossMemo& memo) const;

  // Specific loss at F for a peak flux density B (half the swing) at the
  // core temperature Tc with the waveform `wave` (for Forward, duty D).
  // Forward: iGSE, p = k_i·ΔB^β·2·D·(D·T)^(−α) with k_i from the local k,
  // α, β. False where the data have none or the result is not finite.
  bool SpecificLoss(double F, double B, double Tc, EFluxWaveform wave, double D, double& p) const;
  // The same, keeping in `memo` what the next evaluation at the same F
  // takes over.
  bool SpecificLoss(double F, double B, double Tc, EFluxWaveform wave, double D, double& p,
                    CSpecificLossMemo& memo) const;
};

// ∫₀^{2π} |cos θ|^α dθ, in closed form: 2·√π·Γ((α+1)/2) / Γ(α/2 + 1).
double CosinePowerIntegral(double alpha);

// The series' log-log loss table (the model the runs use) with the
// temperature polynomial of a material family.
class CTableLossModel : public CLossModel {
 public:
  CTableLossModel(const CCoreSeries& series, const CMaterialFamily& family)
      : table_(series), family_(family) {}
  bool SineLoss(double F, double B, double& p) const override;
  bool SineLossKept(double F, double B, double& p, CCoreLossMemo& memo) const override;
  double TemperatureFactor(double Tc) const override;
  double TableTemperature() const override { return family_.Tref; }

 private:
  CCoreLossModel table_;
  const CMaterialFamily& family_;
};

}  // namespace kolvar
