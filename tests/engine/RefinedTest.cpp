// The refined model: Dowell's factor, the harmonics of the converter's
// currents, iGSE, the temperature loop, the checks and the cases in which
// the refined figures must equal the run's own. Each against a computation
// written here (closed forms, numerical integrals, bisection).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <set>
#include <string>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "engine/CoreLoss.h"
#include "engine/LossModel.h"
#include "engine/Refined.h"
#include "engine/Runs.h"

namespace kolvar {
namespace {

constexpr double kPi = 3.141592653589793;

// Dowell's factor as the mean over the m layers of the k-th layer's factor
// Re[ψ·coth ψ] + k(k−1)·Re[2ψ·tanh(ψ/2)], ψ = (1 + j)·Δ.
double DowellByLayers(double Delta, int m) {
  const std::complex<double> psi(Delta, Delta);
  const double skin = std::real(psi / std::tanh(psi));
  const double prox = std::real(2.0 * psi * std::tanh(psi / 2.0));
  double sum = 0;
  for (int k = 1; k <= m; ++k) sum += skin + k * (k - 1) * prox;
  return sum / m;
}

TEST(Dowell, MatchesTheLayerByLayerFormOverATable) {
  for (int m = 1; m <= 6; ++m) {
    for (double Delta : {0.05, 0.3, 0.7, 1.0, 1.6, 2.5, 4.0, 8.0}) {
      const double expected = DowellByLayers(Delta, m);
      EXPECT_NEAR(DowellFactor(Delta, m), expected, 1e-9 * expected) << "m " << m << " Δ " << Delta;
    }
  }
}

TEST(Dowell, LimitsOfThinAndThickWire) {
  for (int m = 1; m <= 6; ++m) {
    // Thin wire: F_R → 1, continuous where the series takes over.
    EXPECT_NEAR(DowellFactor(1e-4, m), 1, 1e-12);
    EXPECT_NEAR(DowellFactor(0.999e-3, m), DowellFactor(1.001e-3, m), 1e-9);
    EXPECT_NEAR(DowellFactor(0.05, m), 1 + (5.0 * m * m - 1) * std::pow(0.05, 4) / 45, 1e-8);
    // Thick wire: F_R ≈ Δ·(2m² + 1)/3, growing with m².
    const double Delta = 12;
    EXPECT_NEAR(DowellFactor(Delta, m) / (Delta * (2.0 * m * m + 1) / 3), 1, 0.01) << m;
  }
  // One layer: the skin term only, √-growth of the resistance with f.
  EXPECT_NEAR(DowellFactor(10, 1), 10, 0.01);
  EXPECT_NEAR(DowellFactor(10, 6) / DowellFactor(10, 1), 73.0 / 3, 0.3);
}

TEST(Harmonics, PulseAndRampAgainstTheirFourierSeries) {
  // A rectangular pulse: I_n = √2·I/(nπ)·|sin(nπD)|.
  const CPulseCurrent pulse{3, 0, 0.3};
  for (int n = 1; n <= 12; ++n)
    EXPECT_NEAR(pulse.HarmonicRms(n),
                std::sqrt(2.0) * 3 / (n * kPi) * std::fabs(std::sin(n * kPi * 0.3)), 1e-12)
        << n;
  // The primary's trapezoid: each coefficient by a midpoint sum over the
  // period, and all of them together by Parseval.
  const CPulseCurrent ramp{1.5, 0.4, 0.42};
  const int steps = 200000;
  for (int n : {1, 2, 3, 7}) {
    std::complex<double> c = 0;
    for (int i = 0; i < steps; ++i) {
      const double x = (i + 0.5) / steps;
      const double value = x < ramp.D ? ramp.a + ramp.b * x / ramp.D : 0;
      c += value * std::exp(std::complex<double>(0, -2 * kPi * n * x)) / double(steps);
    }
    EXPECT_NEAR(std::abs(ramp.Coefficient(n)), std::abs(c), 1e-5) << n;
  }
  double energy = ramp.Mean() * ramp.Mean();
  for (int n = 1; n <= 20000; ++n) energy += ramp.HarmonicRms(n) * ramp.HarmonicRms(n);
  EXPECT_NEAR(energy, 0.42 * (1.5 * 1.5 + 1.5 * 0.4 + 0.4 * 0.4 / 3), 1e-4);
}

TEST(Harmonics, AcFactorOverTheHarmonics) {
  const CPulseCurrent pulse{2, 0, 0.4};
  // Thin wire: every harmonic at Rdc (the pulse's edges leave a rest of
  // the order of Δ²).
  EXPECT_NEAR(HarmonicAcFactor(1e-3, 3, pulse), 1, 1e-5);
  // A DC current has no AC part, a current without RMS the factor 1.
  EXPECT_NEAR(HarmonicAcFactor(2, 4, CPulseCurrent{2, 0, 1}), 1, 1e-9);
  EXPECT_EQ(HarmonicAcFactor(2, 4, CPulseCurrent{}), 1);
  // Against the sum over 40000 harmonics and its tail beyond: there
  // I_n² averages I²/(πn)² and F_R = Δ√n·(1 + 2(m² − 1)/3), so the tail is
  // that slope·I²/π²·Σ n^(−3/2) ≈ slope·I²/π²·2/√(N + ½). The output's
  // pulse, the primary's trapezoid and the reset winding's falling ramp;
  // with edges j1 and j2 the tail's I² is (j1² + j2²)/2.
  const CPulseCurrent currents[] = {pulse, {1.5, 0.4, 0.3}, {0.2, -0.2, 0.45}};
  const double edges2[] = {4, (1.5 * 1.5 + 1.9 * 1.9) / 2, 0.2 * 0.2 / 2};
  for (int c = 0; c < 3; ++c) {
    const CPulseCurrent& current = currents[c];
    for (double Delta : {0.1, 0.3, 0.85, 1.5, 3.0}) {
      for (int m : {1, 3, 5}) {
        const int N = 40000;
        double weighted = current.Mean() * current.Mean();
        for (int n = 1; n <= N; ++n)
          weighted += DowellByLayers(Delta * std::sqrt(double(n)), m) *
                      std::pow(current.HarmonicRms(n), 2);
        const double slope = Delta * (1 + 2.0 * (m * m - 1) / 3);
        weighted += slope * edges2[c] / (kPi * kPi) * 2 / std::sqrt(N + 0.5);
        const double expected = weighted / current.RmsSquared();
        EXPECT_NEAR(HarmonicAcFactor(Delta, m, current), expected, 0.01 * expected)
            << "current " << c << " Δ " << Delta << " m " << m;
      }
    }
  }
}

TEST(Harmonics, AcFactorSumsTheHarmonicsItCountsAndWeighsTheRest) {
  // To the last digits the factor is the mean of Dowell's factor over the
  // harmonics it reports as summed, each by its own energy, and of the
  // rest weighted by the mean factor beyond the N-th for energies falling
  // as 1/n²: (N + ½)·∫ F_R(Δ·√x)/x² dx from N + ½, which with
  // x = (N + ½)/u² is 2·∫₀¹ F_R(Δ·√(N + ½)/u)·u du (midpoint sum). Δ·√n
  // stays below 20, crosses it within the summed harmonics or is beyond
  // it from the first; N even and odd.
  auto dowell = [](double Delta, double m) {
    // Beyond 40 the layer form's hyperbolic functions overflow; there
    // F_R = Δ·(2m² + 1)/3 to the last bit.
    return Delta < 40 ? DowellByLayers(Delta, static_cast<int>(m)) : Delta * (2 * m * m + 1) / 3;
  };
  const CPulseCurrent currents[] = {{2, 0, 0.4}, {1.5, 0.4, 0.3}, {0.2, -0.2, 0.45}, {1, 0, 0.1}};
  std::set<int> counts;
  for (const CPulseCurrent& current : currents) {
    for (double Delta : {0.05, 0.85, 3.0, 6.0, 19.5, 25.0}) {
      for (double m : {1.0, 2.0, 4.0}) {
        int N = 0;
        const double factor = HarmonicAcFactor(Delta, m, current, &N);
        ASSERT_GE(N, 16);
        counts.insert(N % 2);
        double weighted = current.Mean() * current.Mean(), summed = weighted;
        for (int n = 1; n <= N; ++n) {
          const double In2 = std::pow(current.HarmonicRms(n), 2);
          weighted += dowell(Delta * std::sqrt(double(n)), m) * In2;
          summed += In2;
        }
        const int steps = 20000;
        double tail = 0;
        for (int i = 0; i < steps; ++i) {
          const double u = (i + 0.5) / steps;
          tail += 2 * dowell(Delta * std::sqrt(N + 0.5) / u, m) * u / steps;
        }
        weighted += tail * std::max(0.0, current.RmsSquared() - summed);
        const double expected = weighted / current.RmsSquared();
        EXPECT_NEAR(factor, expected, 1e-7 * expected)
            << "D " << current.D << " Δ " << Delta << " m " << m << " N " << N;
      }
    }
  }
  EXPECT_EQ(counts.size(), 2u) << "both an even and an odd number of harmonics";
}

// A Steinmetz law k·f^α·B^β (kHz, T) with a temperature factor.
class SteinmetzModel : public CLossModel {
 public:
  SteinmetzModel(double k, double alpha, double beta, std::function<double(double)> c = nullptr)
      : k_(k), alpha_(alpha), beta_(beta), c_(std::move(c)) {}
  bool SineLoss(double F, double B, double& p) const override {
    p = k_ * std::pow(F, alpha_) * std::pow(B, beta_);
    return true;
  }
  double TemperatureFactor(double Tc) const override { return c_ ? c_(Tc) : 1; }

 private:
  double k_, alpha_, beta_;
  std::function<double(double)> c_;
};

// (1/T)·∫ k_i·|dB/dt|^α·ΔB^(β−α) dt over a sampled period of the forward
// converter's flux (rise by ΔB in D·T, fall in D·T, flat), with
// k_i = k / ((2π)^(α−1)·∫|cos θ|^α dθ·2^(β−α)), the cosine integral by a
// midpoint sum.
double ForwardLossByIntegration(double k, double alpha, double beta, double F, double dB,
                                double D) {
  const int steps = 400000;
  double cosInt = 0;
  for (int i = 0; i < steps; ++i)
    cosInt += std::pow(std::fabs(std::cos(2 * kPi * (i + 0.5) / steps)), alpha) * 2 * kPi / steps;
  const double ki = k / (std::pow(2 * kPi, alpha - 1) * cosInt * std::pow(2.0, beta - alpha));
  const double T = 1 / F;
  auto flux = [&](double t) {
    if (t < D * T) return dB * t / (D * T);
    if (t < 2 * D * T) return dB * (2 - t / (D * T));
    return 0.0;
  };
  double sum = 0;
  const double h = T / steps;
  for (int i = 0; i < steps; ++i) {
    const double t = i * h;
    const double slope = (flux(t + h) - flux(t)) / h;
    sum += ki * std::pow(std::fabs(slope), alpha) * std::pow(dB, beta - alpha) * h;
  }
  return sum / T;
}

TEST(Igse, ForwardWaveformAgainstNumericalIntegration) {
  struct Case {
    double alpha, beta, F, B, D;
  };
  for (const Case& c : {Case{1.6, 2.7, 100, 0.1, 0.4}, Case{1.6, 2.7, 100, 0.1, 0.21},
                        Case{1.3, 2.5, 50, 0.15, 0.3}, Case{2.0, 3.0, 250, 0.05, 0.45}}) {
    const SteinmetzModel model(3e-3, c.alpha, c.beta);
    double p = 0;
    ASSERT_TRUE(model.SpecificLoss(c.F, c.B, 100, EFluxWaveform::Forward, c.D, p));
    const double expected = ForwardLossByIntegration(3e-3, c.alpha, c.beta, c.F, 2 * c.B, c.D);
    EXPECT_NEAR(p, expected, 2e-3 * expected) << c.alpha << " " << c.D;
  }
  // The factor the forward waveform gives over the sine, α = 1.6: about
  // +1 % at D = 0.4 and +49 % at D = 0.21.
  const SteinmetzModel model(1, 1.6, 2.7);
  double sine = 0, p4 = 0, p21 = 0;
  ASSERT_TRUE(model.SpecificLoss(100, 0.1, 100, EFluxWaveform::Sine, 0, sine));
  ASSERT_TRUE(model.SpecificLoss(100, 0.1, 100, EFluxWaveform::Forward, 0.4, p4));
  ASSERT_TRUE(model.SpecificLoss(100, 0.1, 100, EFluxWaveform::Forward, 0.21, p21));
  EXPECT_NEAR(p4 / sine, 1.02, 0.01);
  EXPECT_NEAR(p21 / sine, 1.50, 0.01);
}

TEST(Igse, SineGivesTheTablesLossAndTheEquivalentDutyToo) {
  CCoreSeries series;
  std::string text;
  ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
  ParseSeriesDatabase(text, series);
  const CTableLossModel model(series, MaterialFamilyOf("QDVN-TH cores"));
  const CCoreLossModel table(series);
  for (double F : {30.0, 100.0, 170.0}) {
    for (double B : {0.06, 0.12, 0.25}) {
      double p = 0, expected = 0, P = 0;
      ASSERT_TRUE(model.SpecificLoss(F, B, 100, EFluxWaveform::Sine, 0, p));
      ASSERT_TRUE(table.CoreLoss(F, B, 1, expected, P));
      EXPECT_DOUBLE_EQ(p, expected);
    }
  }
  // At the duty where 2^(1+α)·D^(1−α) = (2π)^(α−1)·∫|cos|^α the forward
  // waveform loses what the sine does.
  const double alpha = 1.45;
  double cosInt = 0;
  for (int i = 0; i < 100000; ++i)
    cosInt += std::pow(std::fabs(std::cos(2 * kPi * (i + 0.5) / 1e5)), alpha) * 2 * kPi / 1e5;
  const double Dstar =
      std::pow(std::pow(2 * kPi, alpha - 1) * cosInt / std::pow(2.0, 1 + alpha), 1 / (1 - alpha));
  const SteinmetzModel steinmetz(2e-3, alpha, 2.6);
  double sine = 0, forward = 0;
  ASSERT_TRUE(steinmetz.SpecificLoss(80, 0.1, 100, EFluxWaveform::Sine, 0, sine));
  ASSERT_TRUE(steinmetz.SpecificLoss(80, 0.1, 100, EFluxWaveform::Forward, Dstar, forward));
  EXPECT_NEAR(forward, sine, 1e-4 * sine);
}

TEST(Igse, OneMemoOverManyWorkingPointsGivesTheFiguresOfFreshOnes) {
  // One caller's memo carried from point to point: within a cell of the
  // table, into the next flux column, into another frequency row, back to
  // the first frequency, and at a frequency a point's F·(1 ± 0.1 %) was.
  CCoreSeries series;
  std::string text;
  ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
  ParseSeriesDatabase(text, series);
  const CTableLossModel model(series, MaterialFamilyOf("QDVN-TH cores"));
  struct Point {
    double F, B, Tc, D;
  };
  const Point points[] = {{100, 0.1, 100, 0.45}, {100, 0.1005, 100, 0.3}, {100, 0.2, 80, 0.45},
                          {170, 0.2, 100, 0.45}, {100, 0.1, 60, 0.2},    {100.1, 0.1, 100, 0.45},
                          {30, 0.05, 100, 0.4},  {100, 0.1, 100, 0.45}};
  CSpecificLossMemo memo;
  for (const Point& c : points) {
    for (EFluxWaveform wave : {EFluxWaveform::Forward, EFluxWaveform::Sine}) {
      double kept = 0, fresh = 0;
      ASSERT_TRUE(model.SpecificLoss(c.F, c.B, c.Tc, wave, c.D, kept, memo)) << c.F << " " << c.B;
      ASSERT_TRUE(model.SpecificLoss(c.F, c.B, c.Tc, wave, c.D, fresh)) << c.F << " " << c.B;
      EXPECT_EQ(kept, fresh) << c.F << " " << c.B << " " << c.D;
    }
  }
}

TEST(MaterialFamilies, ByNameWithTheirTemperatureFactors) {
  // The published polynomials ct2·T² − ct1·T + ct0 over their value at
  // 100 °C, and the flat wide-temperature grades.
  auto poly = [](double ct2, double ct1, double ct0, double T) {
    return (ct2 * T * T - ct1 * T + ct0) / (ct2 * 1e4 - ct1 * 100 + ct0);
  };
  struct Case {
    const char* series;
    double at60, at130;
  };
  const Case cases[] = {
      {"TDK N87 rings", poly(1.65e-4, 3.1e-2, 2.45, 60), poly(1.65e-4, 3.1e-2, 2.45, 130)},
      {"ferroxcube 3C90 rings", poly(1.65e-4, 3.1e-2, 2.45, 60), poly(1.65e-4, 3.1e-2, 2.45, 130)},
      {"QDVN-TH cores", poly(1.65e-4, 3.1e-2, 2.45, 60), poly(1.65e-4, 3.1e-2, 2.45, 130)},
      {"TDK N49 rings", poly(0.79e-4, 1.05e-2, 1.26, 60), poly(0.79e-4, 1.05e-2, 1.26, 130)},
      {"ferroxcube 3f3 rings", poly(0.79e-4, 1.05e-2, 1.26, 60), poly(0.79e-4, 1.05e-2, 1.26, 130)},
      {"TDK N95 rings", 1, 1},
      {"fair-rite 95 rings", 1, 1},
      {"QDVB-TH cores", 1, 1},
  };
  CCoreSeries series;
  for (const Case& c : cases) {
    const CTableLossModel model(series, MaterialFamilyOf(c.series));
    EXPECT_NEAR(model.TemperatureFactor(100), 1, 1e-12) << c.series;
    EXPECT_NEAR(model.TemperatureFactor(60), c.at60, 1e-12) << c.series;
    EXPECT_NEAR(model.TemperatureFactor(130), c.at130, 1e-12) << c.series;
  }
  // N87 type at 60 °C: about 1.18 × its loss at 100 °C.
  EXPECT_NEAR(poly(1.65e-4, 3.1e-2, 2.45, 60), 1.184, 1e-3);
}

TEST(Thermal, FixedPointAgainstBisection) {
  // c(T) falling towards 100 °C, copper rising with temperature: the fixed
  // point of T = ta + (1000·(P0·c(T) + Pcu20·kT(T))/Sw)^0.9 by bisection.
  auto c = [](double T) { return 1 - 0.006 * (T - 100); };
  const SteinmetzModel model(1, 1.5, 2.5, c);
  const CThermalInputs in{1.2, 0.8, 40, 60};
  auto h = [&](double T) {
    const double P = in.PfeRef * c(T) + in.Pcu20 * (1 + 0.00428 * (T - 20));
    return in.tamax + std::pow(1000 * P / in.Sw, 0.9) - T;
  };
  double lo = in.tamax, hi = 300;
  for (int i = 0; i < 200; ++i) (h((lo + hi) / 2) > 0 ? lo : hi) = (lo + hi) / 2;
  const CThermalResult r = ThermalLoop(in, model);
  ASSERT_TRUE(r.converged);
  EXPECT_NEAR(r.Tcore, lo, 0.1);
  EXPECT_NEAR(r.Pfe, 1.2 * c(r.Tcore), 0.01);
  // By hand: no copper, c = 1, 1 W on 10 cm²: ΔT = 100^0.9 = 63.0957 K.
  const CThermalResult simple = ThermalLoop({1, 0, 25, 10}, SteinmetzModel(1, 1, 1));
  ASSERT_TRUE(simple.converged);
  EXPECT_NEAR(simple.Tcore, 25 + 63.0957, 1e-3);
  EXPECT_NEAR(simple.dT, 63.0957, 1e-3);
  // The same point above a ceiling (a Curie temperature of 80 °C): runaway.
  CThermalInputs capped{1, 0, 25, 10};
  capped.ceiling = 80;
  EXPECT_FALSE(ThermalLoop(capped, SteinmetzModel(1, 1, 1)).converged);
}

TEST(Thermal, LossRisingFasterThanTheCoolingRunsAway) {
  // The core loss doubling every 10 K above 100 °C: no fixed point.
  const SteinmetzModel hot(1, 1.5, 2.5, [](double T) { return std::pow(2.0, (T - 100) / 10); });
  const CThermalResult r = ThermalLoop({20, 0.5, 50, 40}, hot);
  EXPECT_FALSE(r.converged);
  // The same loss on a large surface finds its point below 100 °C.
  const CThermalResult cool = ThermalLoop({0.2, 0.05, 50, 200}, hot);
  EXPECT_TRUE(cool.converged);
  EXPECT_LT(cool.Tcore, 100);
  // Two fixed points, about 53 °C (stable) and one below 100 °C (unstable):
  // heating from the ambient ends on the lower one, where a start from the
  // table's 100 °C would run away.
  const CThermalResult warm = ThermalLoop({3.5, 0, 50, 40}, hot);
  ASSERT_TRUE(warm.converged);
  EXPECT_NEAR(warm.Tcore, 53, 1);
}

// ---- Designs ----

class RefinedDesign : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
    ParseSeriesDatabase(text, series);
    wires.FillCopperAreas();
  }
  CRunOutcome Run(CDesignInputs& d) {
    ConvertForOptimisation(d);
    return RunOptimisation(d, series, 5, wires);
  }
  CCoreSeries series;
  CWireTable wires;
};

// The table's loss with the core held at the data's temperature.
class AtTableTemperature : public CLossModel {
 public:
  explicit AtTableTemperature(const CCoreSeries& s) : table_(s) {}
  bool SineLoss(double F, double B, double& p) const override {
    double P = 0;
    return table_.CoreLoss(F, B, 0, p, P);
  }
  double TemperatureFactor(double) const override { return 1; }

 private:
  CCoreLossModel table_;
};

TEST_F(RefinedDesign, EqualsTheRunWhereItMust) {
  // Thinnest wires at 5 kHz (F_R → 1 at every harmonic that counts), one
  // supply voltage, unregulated outputs (one duty on both lines), no
  // demagnetising winding, the core at 100 °C, and the duty at which the
  // forward waveform loses what the sine does for the table's local α.
  CDesignInputs d;
  d.F = "5";
  d.Umin = d.Unom = d.Umax = "290";
  d.stab = 0;
  d.d11 = d.d21 = d.d22 = d.d23 = "0,063";
  d.d31 = "0";
  d.w11 = "400";
  d.I2_1 = "0,3";
  const CCoreLossModel table(series);
  double D = 0.3;
  for (int i = 0; i < 8; ++i) {
    // Local α of the table by a central difference, then the duty.
    CDesignInputs probe = d;
    probe.ki = std::to_string(D);
    const CRunOutcome o = Run(probe);
    ASSERT_TRUE(o.figures.Pfe.computed);
    const double B = o.run.dBwork / 2;
    double p1 = 0, p2 = 0, P = 0;
    ASSERT_TRUE(table.CoreLoss(5 * 1.001, B, 1, p2, P));
    ASSERT_TRUE(table.CoreLoss(5 / 1.001, B, 1, p1, P));
    const double alpha = std::log(p2 / p1) / std::log(1.001 * 1.001);
    double cosInt = 0;
    for (int k = 0; k < 20000; ++k)
      cosInt += std::pow(std::fabs(std::cos(2 * kPi * (k + 0.5) / 2e4)), alpha) * 2 * kPi / 2e4;
    D = std::pow(std::pow(2 * kPi, alpha - 1) * cosInt / std::pow(2.0, 1 + alpha), 1 / (1 - alpha));
  }
  d.ki = std::to_string(D);
  const CRunOutcome o = Run(d);
  ASSERT_EQ(o.status, CalcOk);
  const AtTableTemperature model(series);
  const CRefinedOutcome r = EvaluateRefined(o, model, MaterialFamilyOf(d.series), wires);
  ASSERT_TRUE(r.computed) << r.why;
  EXPECT_FALSE(r.runaway);
  EXPECT_NEAR(r.Pfe, o.figures.Pfe.value, 1e-4 * o.figures.Pfe.value);
  EXPECT_NEAR(r.Pcu, o.figures.Pcu.value, 5e-3 * o.figures.Pcu.value);
  EXPECT_NEAR(r.Ptot, o.figures.Ptot.value, 5e-3 * o.figures.Ptot.value);
  // The same thermal formula on a total within 0.5 %: ΔT ∝ P^0.9.
  EXPECT_NEAR(r.dT, o.figures.dT.value, 0.9 * 5e-3 * o.figures.dT.value);
  EXPECT_NEAR(r.Tt - r.dT, o.figures.Tt.value - o.figures.dT.value, 1e-9);
  for (int k = 0; k <= kWindingOutput3; ++k) {
    if (!o.windings[static_cast<size_t>(k)].present) continue;
    EXPECT_NEAR(r.windings[static_cast<size_t>(k)].FR, 1, 5e-3) << k;
    EXPECT_NEAR(r.windings[static_cast<size_t>(k)].P, o.windings[static_cast<size_t>(k)].P.value,
                5e-3 * o.windings[static_cast<size_t>(k)].P.value + 1e-9)
        << k;
  }
}

TEST_F(RefinedDesign, ChecksCrossTheirLimits) {
  const CMaterialFamily& family = MaterialFamilyOf("QDVN-TH cores");
  struct Case {
    const char* what;
    std::function<void(CDesignInputs&)> change;
    const char* mark;
    bool expected;
    double ki = 0;  // the duty the outcome carries instead of the run's, when set
  };
  const Case cases[] = {
      {"default duty resets", [](CDesignInputs&) {}, "Dreset", false},
      // The runs refuse a duty above 0.5, so these outcomes carry, after a
      // run at 0.5, the 0.55 that a design of another origin could hold.
      {"duty 0.55 cannot reset",
       [](CDesignInputs& d) {
         d.ki = "0,5";
         d.stab = 0;
       },
       "Dreset", true, 0.55},
      {"duty 0.55 without a demagnetising winding",
       [](CDesignInputs& d) {
         d.ki = "0,5";
         d.stab = 0;
         d.d31 = "0";
       },
       "Dreset", false, 0.55},
      {"two cores start below saturation", [](CDesignInputs& d) { d.stek = "2"; }, "Bstart", false},
      {"185 turns saturate at start-up", [](CDesignInputs&) {}, "Bstart", true},
      {"thin parallel wires keep Rac/Rdc 1.2",
       [](CDesignInputs& d) {
         d.d21 = "0,112";
         d.n21 = "8";
         d.Racdc0 = "1,2";
       },
       "FR21", false},
      {"0.8 mm output wire exceeds Rac/Rdc 1.2",
       [](CDesignInputs& d) {
         d.d21 = "0,8";
         d.Racdc0 = "1,2";
       },
       "FR21", true},
      {"within a 200 degC limit", [](CDesignInputs& d) { d.tdmax = "200"; }, "Tt", false},
      {"over the 120 degC limit", [](CDesignInputs&) {}, "Tt", true},
  };
  for (const Case& c : cases) {
    CDesignInputs d;
    c.change(d);
    CRunOutcome o = Run(d);
    ASSERT_EQ(o.status, CalcOk) << c.what;
    if (c.ki > 0) o.values.ki = d.v.ki = c.ki;
    const CTableLossModel loss(series, family);
    const CRefinedOutcome r = EvaluateRefined(o, loss, family, wires);
    ASSERT_TRUE(r.computed) << c.what;
    bool marked = false;
    for (const std::string& m : r.marks) marked = marked || m == c.mark;
    EXPECT_EQ(marked, c.expected) << c.what;
    // The start-up flux from the design's own numbers: remanence plus the
    // volt-seconds of the maximum supply at the largest duty.
    const double Ae = series.cores[5].Ae * d.v.stek;
    const double Dlim = std::max({d.v.ki, o.run.kiUmin, o.run.kiUmax});
    EXPECT_NEAR(r.Bstart, family.Br + d.v.Umax * Dlim / (d.v.F * 1e3 * d.v.w11 * Ae * 1e-6), 1e-9)
        << c.what;
    EXPECT_DOUBLE_EQ(r.Dreset, 0.5);
    // Saturation at the hotter line's core: 495 mT at 25 °C, 390 mT at
    // 100 °C, straight between and beyond.
    const double hot = std::max(r.lines[0].thermal.Tcore, r.lines[1].thermal.Tcore);
    EXPECT_NEAR(r.Bsat, std::max(0.0, 0.495 + (0.390 - 0.495) * (hot - 25) / 75), 1e-12) << c.what;
  }
  // The switch's voltage against a rating: 2·Umax with a 1:1 reset.
  CDesignInputs d;
  const CRunOutcome o = Run(d);
  const CTableLossModel loss(series, family);
  for (double rating : {600.0, 700.0}) {
    const CRefinedOutcome r = EvaluateRefined(o, loss, family, wires, {rating});
    EXPECT_DOUBLE_EQ(r.Uds, 660);
    bool marked = false;
    for (const std::string& m : r.marks) marked = marked || m == "Uds";
    EXPECT_EQ(marked, rating < 660) << rating;
  }
}

TEST_F(RefinedDesign, LeakageAndTheResetWindingFromTheLayout) {
  // µ0·N²·l_mean/b·(h1/3 + h2/3 + g) from the layout's own geometry.
  CDesignInputs d;
  const CRunOutcome o = Run(d);
  const CTableLossModel loss(series, MaterialFamilyOf(d.series));
  const CRefinedOutcome r = EvaluateRefined(o, loss, MaterialFamilyOf(d.series), wires);
  ASSERT_TRUE(r.computed);
  const CWindingOutcome& p = o.windings[kWindingPrimary];
  const CWindingOutcome& s = o.windings[kWindingOutput1];
  ASSERT_LT(p.order, s.order);
  auto meanTurn = [](const CWindingOutcome& w) {
    double len = 0, n = 0;
    for (size_t k = 0; k < w.turnsPerLayer.size(); ++k) {
      len += w.turnsPerLayer[k] * w.turnLength[k];
      n += w.turnsPerLayer[k];
    }
    return len / n;
  };
  // Adjacent, both of two or more layers: b the hole's circumference where
  // they meet, h their layers at their pitches.
  ASSERT_GE(p.turnsPerLayer.size(), 2u);
  ASSERT_GE(s.turnsPerLayer.size(), 2u);
  ASSERT_EQ(s.order, p.order + 1);
  const double h = p.turnsPerLayer.size() * p.pitch + s.turnsPerLayer.size() * s.pitch;
  const double b = kPi * s.freeDiameterBefore;  // mm
  const double l = (meanTurn(p) + meanTurn(s)) / 2;
  const double expected = 4e-7 * kPi * 185 * 185 * l / b * (h / 3) * 1e-3 * 1e6;
  ASSERT_TRUE(r.windings[kWindingOutput1].haveLlk);
  EXPECT_NEAR(r.windings[kWindingOutput1].Llk, expected, 1e-6 * expected);
  // The demagnetising winding carries the magnetising current back to 0
  // during the reset: RMS² = D·Imag²/3 on each line, at its resistance from
  // the laid wire.
  const CWindingOutcome& demag = o.windings[kWindingDemag];
  double length = 0;
  for (size_t k = 0; k < demag.turnsPerLayer.size(); ++k)
    length += demag.turnsPerLayer[k] * demag.turnLength[k];
  const double R31 = length / 1000 * 0.0175 / wires.copperArea[demag.wire];
  for (const CRefinedLine& line : r.lines) {
    const double Imag = line.U1 * line.D / (o.run.L1 * d.v.F);
    const double kT = 1 + 0.00428 * (line.thermal.Tcore - 20);
    EXPECT_NEAR(line.P[kWindingDemag], R31 * line.FR[kWindingDemag] * line.D * Imag * Imag / 3 * kT,
                1e-12);
  }
  // The output's factor at the copper's temperature: the skin depth grows
  // as √ρ, the penetration ratio falls as 1/√(1 + 0.00428·(T − 20)).
  const CRefinedLine& worse = r.lines[static_cast<size_t>(r.worse)];
  EXPECT_NEAR(worse.Tcu, worse.thermal.Tcore, 0.5);
  const double Delta20 = RoundWirePenetration(0.5, 1.15 * CWireTable::insulatedDiameter[s.wire],
                                              2.0871 / std::sqrt(100.0));
  const double atTcu =
      HarmonicAcFactor(Delta20 / std::sqrt(1 + 0.00428 * (worse.Tcu - 20)),
                       double(s.turnsPerLayer.size()), CPulseCurrent{2, 0, worse.D});
  EXPECT_NEAR(r.windings[kWindingOutput1].FR, atTcu, 1e-9);
  // Output 2 lies beyond output 1, whose layers count as the gap: the more
  // leakage.
  EXPECT_GT(r.windings[kWindingOutput2].Llk, r.windings[kWindingOutput1].Llk);
}

TEST_F(RefinedDesign, TurnsOfLeastLossOverTheWholeRange) {
  // Every whole turn from a quarter to four times the design's 60, each
  // an optimisation run on the corrected design and its refined total.
  CDesignInputs d;
  d.w11 = "60";
  CDesignInputs converted = d;
  const CRunOutcome o = Run(converted);
  double turns = 0, Ptot = 0;
  ASSERT_TRUE(BestPrimaryTurns(o, d, series, 5, wires, turns, Ptot));
  CDesignInputs base = d;
  for (const CCorrection& c : o.corrections) base.*c.field = c.text;
  const CMaterialFamily& family = MaterialFamilyOf(d.series);
  const CTableLossModel loss(series, family);
  double least = 0;
  int at = 0;
  for (int w = 15; w <= 240; ++w) {
    CDesignInputs x = base;
    x.w11 = std::to_string(w);
    const CRunOutcome run = Run(x);
    if (run.status != CalcOk) continue;
    const CRefinedOutcome r = EvaluateRefined(run, loss, family, wires);
    if (!r.computed || r.runaway) continue;
    if (at == 0 || r.Ptot < least) {
      least = r.Ptot;
      at = w;
    }
  }
  ASSERT_GT(at, 0);
  EXPECT_EQ(turns, at);
  EXPECT_DOUBLE_EQ(Ptot, least);
}

}  // namespace
}  // namespace kolvar
