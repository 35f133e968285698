// The loss-model seam: iGSE for the forward converter's waveform over a
// sinusoidal loss model, and the series' table with a material family's
// temperature polynomial.
#include "LossModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Physics.h"

namespace kolvar {

namespace {

// Default temperature and saturation data per material family, used until
// the series' own data at several temperatures are read.
//
// The temperature polynomials are Ferroxcube's published Steinmetz
// temperature coefficients (Pv = Cm·f^x·B^y·(ct0 − ct1·T + ct2·T²), the
// design notes for its power ferrites), which equal 1 at 100 °C:
//   3C90/3C94 type: ct2 1.65e-4, ct1 3.1e-2, ct0 2.45 (loss least near 94 °C,
//                   1.18 × at 60 °C);
//   3F3 type:       ct2 0.79e-4, ct1 1.05e-2, ct0 1.26 (least near 66 °C).
// Wide-temperature grades (the "95" materials) are nearly flat from 25 to
// 120 °C: factor 1.
// Saturation and remanence: the general-purpose MnZn power ferrite of the
// shipped catalogue's data (495 mT at 25 °C, 390 mT at 100 °C, remanence
// 70 mT at 100 °C), the low-loss one (513 / 414 mT) for the wide-temperature
// grades, and 440 / 370 mT for the high-frequency grades; Curie temperatures
// 210, 230 and 220 °C.
const CMaterialFamily kPowerFerrite{"MnZn power ferrite (3C90/3C94/N87 type)",
                                    1.65e-4,
                                    3.1e-2,
                                    2.45,
                                    100,
                                    0.495,
                                    0.390,
                                    0.070,
                                    210};
const CMaterialFamily kHighFrequencyFerrite{"MnZn high-frequency ferrite (3F3/N49 type)",
                                            0.79e-4,
                                            1.05e-2,
                                            1.26,
                                            100,
                                            0.440,
                                            0.370,
                                            0.070,
                                            220};
const CMaterialFamily kWideTemperatureFerrite{
    "MnZn wide-temperature ferrite (95 type)", 0, 0, 1, 100, 0.513, 0.414, 0.070, 230};

// Relative step of the central differences of the local exponents.
constexpr double kSlopeStep = 1e-3;

}  // namespace

double CMaterialFamily::Bsat(double T) const {
  const double slope = (Bsat100 - Bsat25) / 75;
  return std::max(0.0, Bsat100 + slope * (T - 100));
}

const CMaterialFamily& MaterialFamilyOf(const std::string& series) {
  std::string s = series;
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (s.find("n49") != std::string::npos || s.find("3f3") != std::string::npos)
    return kHighFrequencyFerrite;
  if (s.find("95") != std::string::npos || s.find("qdvb") != std::string::npos)
    return kWideTemperatureFerrite;
  return kPowerFerrite;
}

double CosinePowerIntegral(double alpha) {
  return 2 * std::sqrt(physics::kPi) * std::tgamma((alpha + 1) / 2) / std::tgamma(alpha / 2 + 1);
}

bool CLossModel::SineLossKept(double F, double B, double& p, CCoreLossMemo&) const {
  return SineLoss(F, B, p);
}

bool CLossModel::LocalExponents(double F, double B, double& alpha, double& beta) const {
  CSpecificLossMemo memo;
  return LocalExponents(F, B, alpha, beta, memo);
}

bool CLossModel::LocalExponents(double F, double B, double& alpha, double& beta,
                                CSpecificLossMemo& memo) const {
  double pF1 = 0, pF2 = 0, pB1 = 0, pB2 = 0;
  const double up = 1 + kSlopeStep, down = 1 - kSlopeStep;
  if (!SineLossKept(F * up, B, pF2, memo.above) || !SineLossKept(F * down, B, pF1, memo.below) ||
      !SineLossKept(F, B * up, pB2, memo.atF) || !SineLossKept(F, B * down, pB1, memo.atF)) {
    return false;
  }
  if (!(pF1 > 0 && pF2 > 0 && pB1 > 0 && pB2 > 0)) return false;
  alpha = std::log(pF2 / pF1) / std::log(up / down);
  beta = std::log(pB2 / pB1) / std::log(up / down);
  return std::isfinite(alpha) && std::isfinite(beta);
}

bool CLossModel::SpecificLoss(double F, double B, double Tc, EFluxWaveform wave, double D,
                              double& p) const {
  CSpecificLossMemo memo;
  return SpecificLoss(F, B, Tc, wave, D, p, memo);
}

bool CLossModel::SpecificLoss(double F, double B, double Tc, EFluxWaveform wave, double D,
                              double& p, CSpecificLossMemo& memo) const {
  double sine = 0;
  if (!SineLossKept(F, B, sine, memo.atF)) return false;
  double result = sine;
  if (wave == EFluxWaveform::Forward) {
    double alpha = 0, beta = 0;
    if (!LocalExponents(F, B, alpha, beta, memo) || !(D > 0) || !(F > 0) || !(B > 0)) return false;
    // k from the local Steinmetz law through the working point, k_i from k.
    const double k = sine / (std::pow(F, alpha) * std::pow(B, beta));
    const double ki = k / (std::pow(2 * physics::kPi, alpha - 1) * CosinePowerIntegral(alpha) *
                           std::pow(2.0, beta - alpha));
    const double dB = 2 * B;
    const double onTime = D / F;  // D·T, in ms as F is in kHz
    result = ki * std::pow(dB, beta) * 2 * D * std::pow(onTime, -alpha);
  }
  result *= TemperatureFactor(Tc);
  if (!std::isfinite(result) || result < 0) return false;
  p = result;
  return true;
}

bool CTableLossModel::SineLoss(double F, double B, double& p) const {
  double P = 0;
  return table_.CoreLoss(F, B, 0, p, P);
}

bool CTableLossModel::SineLossKept(double F, double B, double& p, CCoreLossMemo& memo) const {
  double P = 0;
  return table_.CoreLoss(F, B, 0, p, P, memo);
}

double CTableLossModel::TemperatureFactor(double Tc) const {
  const CMaterialFamily& m = family_;
  const double at = m.ct2 * Tc * Tc - m.ct1 * Tc + m.ct0;
  const double ref = m.ct2 * m.Tref * m.Tref - m.ct1 * m.Tref + m.ct0;
  if (!(ref > 0)) return 1;
  return std::max(0.0, at / ref);
}

}  // namespace kolvar
