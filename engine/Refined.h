// The refined evaluation of a design: a second opinion beside the run's own
// figures, computed from the run's outcome (its currents, turns, wires and
// the layout it left) with the physics the run leaves out:
//   - the AC resistance of each winding by Dowell's layer factor for round
//     wire, summed over the harmonics of the forward converter's currents,
//     with the skin depth at the copper's temperature;
//   - copper and core loss at minimum and at maximum supply, the core loss
//     for the rectangular voltage by iGSE;
//   - the core loss at the core's own temperature (a bounded fixed-point
//     loop over the run's thermal formula; no fixed point = runaway);
//   - the start-up flux, the reset condition, the switch's voltage and the
//     leakage inductance of each secondary to the primary;
//   - the primary turns of least refined total loss on the core.
// Plain values only; nothing here changes the run's own figures.
//
// Units: as the runs (kHz, mm, mm², T, A, V, W, °C); inductances in µH,
// energies in µJ.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "LossModel.h"
#include "Outcome.h"
#include "WireTable.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"

namespace kolvar {

// Dowell's AC-resistance factor Rac/Rdc of a winding of m layers at the
// penetration ratio Δ (layer thickness over skin depth):
// F_R = Δ·[(sinh 2Δ + sin 2Δ)/(cosh 2Δ − cos 2Δ)
//          + 2(m² − 1)/3 · (sinh Δ − sin Δ)/(cosh Δ + cos Δ)].
// Below Δ = 1e-3 its series 1 + (5m² − 1)·Δ⁴/45 (the closed form cancels
// there). m ≥ 1 (a smaller m counts as 1).
double DowellFactor(double Delta, double m);

// Penetration ratio of a layer of round wires of bare diameter d at centre
// distance p (mm) for the skin depth delta (mm): the wire taken as a square
// conductor of equal area, with the layer's porosity d/p:
// Δ = (π/4)^(3/4) · (d/δ) · √(d/p).
double RoundWirePenetration(double d, double p, double delta);

// A current that is a + b·t/τ during τ = D·T of each period and 0 the rest.
struct CPulseCurrent {
  double a = 0, b = 0, D = 0;
  double Mean() const { return D * (a + b / 2); }
  double RmsSquared() const { return D * (a * a + a * b + b * b / 3); }
  // Complex Fourier coefficient c_n (n ≥ 1) over one period; the RMS of the
  // n-th harmonic is √2·|c_n|.
  std::complex<double> Coefficient(int n) const;
  double HarmonicRms(int n) const { return std::sqrt(2.0) * std::abs(Coefficient(n)); }
};

// The effective Rac/Rdc factor of a winding of m layers with penetration
// ratio Δ at the fundamental carrying `current`: the DC part at Rdc, the
// n-th harmonic at DowellFactor(Δ·√n, m). The harmonics are summed one by
// one at least to the 16th and until the energy not yet summed is below 1 %
// of the RMS current squared (at most kMaxHarmonics); that rest, which
// falls as 1/n² with the pulse's edges while the factor keeps growing (as
// √n for a large Δ·√n), is weighted by the mean factor of the harmonics
// beyond, an integral over n. 1 for a current without RMS. Dowell's terms
// and that integral are read from tables built once (within 1e-8 of the
// closed form).
constexpr int kMaxHarmonics = 1000;
double HarmonicAcFactor(double Delta, double m, const CPulseCurrent& current,
                        int* harmonics = nullptr);

// The loss → temperature → loss loop of one supply line.
struct CThermalInputs {
  double PfeRef = 0;  // core loss at the loss data's temperature, W
  double Pcu20 = 0;   // copper loss with the copper at 20 °C, W
  double tamax = 0;   // ambient, °C
  double Sw = 0;      // cooling surface, cm²
  // A temperature above it is runaway (the material's Curie temperature).
  double ceiling = 1000;
};
struct CThermalResult {
  bool converged = false;  // false: thermal runaway (no fixed point within the bound)
  int steps = 0;
  double Tcore = 0;  // core (= transformer) temperature, °C
  double Pfe = 0, Pcu = 0, Ptot = 0, dT = 0;
};
// From the ambient: Pfe = PfeRef·c(T), Pcu = Pcu20·(1 + 0.00428·(T − 20)),
// T' = tamax + (1000·(Pfe + Pcu)/Sw)^0.9; stops when |T' − T| < 0.1 K. No
// convergence within kThermalSteps steps, or T above the ceiling, is
// runaway; the figures are then those of the last step.
constexpr int kThermalSteps = 200;
CThermalResult ThermalLoop(const CThermalInputs& in, const CLossModel& loss);

// One supply line (minimum or maximum) of the refined evaluation.
struct CRefinedLine {
  double U1 = 0;                           // primary voltage (supply less the switch drop), V
  double D = 0;                            // duty cycle
  double dB = 0;                           // flux swing, T
  double Imag = 0;                         // magnetising current at the end of the pulse, A
  double PfeRef = 0;                       // core loss at the data's temperature, W
  double Tcu = 0;                          // copper temperature the factors FR were taken at, °C
  std::array<double, kWindingCount> FR{};  // effective Rac/Rdc per winding
  std::array<double, kWindingCount> P{};   // copper loss per winding at Tcore, W
  CThermalResult thermal;
};

struct CRefinedWinding {
  bool present = false;
  int layers = 0;  // layers in the hole (a partial last layer counts whole)
  // Penetration ratio at the fundamental with the skin depth at 20 °C; the
  // factors take it at the copper's temperature, Δ/√(1 + 0.00428·(T − 20)).
  double Delta = 0;
  double FR = 1;         // effective Rac/Rdc on the worse line
  double P = 0;          // copper loss on the worse line, W
  double Rdc = 0;        // DC resistance at 20 °C, Ω
  bool haveLlk = false;  // secondaries: leakage inductance computed
  double Llk = 0;        // leakage inductance to the primary, referred to it, µH
};

struct CRefinedLimits {
  // Voltage rating of the switch, V; 0: none given (the stress is not
  // checked).
  double UdsRated = 0;
};

struct CRefinedOutcome {
  // False when the run did not reach its layout (the figures are then 0);
  // `why` says why.
  bool computed = false;
  std::string why;
  std::string material;  // the material family whose defaults were used

  std::array<CRefinedLine, 2> lines;  // [0] minimum, [1] maximum supply
  int worse = 0;                      // the line with the higher temperature
  // The worse line's figures (Pfe and Pcu each the larger of both lines).
  double Pfe = 0, Pcu = 0, Ptot = 0, dT = 0, Tt = 0, Tcore = 0;
  bool runaway = false;
  std::array<CRefinedWinding, kWindingCount> windings{};

  double Dlim = 0;    // the largest duty: the entered one, or more if the run needs it
  double Bstart = 0;  // start-up peak flux Br + Umax·Dlim/(f·N1·Ae), T
  double Bsat = 0;    // saturation at the hotter line's core temperature, T
  double Dreset = 0;  // largest duty that resets the core, N1/(N1 + N3)
  double Uds = 0;     // switch voltage Umax·(1 + N1/N3) before the leakage spike, V
  double Ipk = 0;     // primary's peak current, A
  double Elk = 0;     // leakage energy per period ½·Llk·Ipk² (output 1), µJ
  double Plk = 0;     // that energy times f, W
  double Racdc0 = 0;  // the allowed Rac/Rdc

  // Primary turns of least refined total loss on the core with the
  // design's wires (0 when not searched or none fits), and that loss.
  double w11best = 0;
  double PtotBest = 0;

  // Names of the figures over their limits: "Tt", "runaway", "Bstart",
  // "Dreset", "Uds", "FR11" … "FR23".
  std::vector<std::string> marks;
};

// The refined evaluation of `o`, the outcome of a run on `design` (its
// texts and converted values as given to the run), with the loss model
// `loss` and the material's saturation data `family`.
CRefinedOutcome EvaluateRefined(const CRunOutcome& o, const CLossModel& loss,
                                const CMaterialFamily& family, const CWireTable& wires,
                                const CRefinedLimits& limits = {});

// The same with the series' loss table and the defaults of the family its
// name (design.series) names; with `searchTurns` also the primary turns of
// least loss (BestPrimaryTurns).
CRefinedOutcome EvaluateRefined(const CRunOutcome& o, const CDesignInputs& design,
                                const CCoreSeries& series, int core, const CWireTable& wires,
                                bool searchTurns, const CRefinedLimits& limits = {});

// The primary turns of least refined total loss: the optimisation run at
// every whole turn from a quarter to four times the design's own (a range
// longer than 1000 turns: 41 points, then finer around the best), with the
// design's texts as `o` corrected them. Only runs that go through without a
// runaway count. About 700 runs for 185 turns.
// Returns false when none does; `turns` and `Ptot` are then left. With
// `cancel`, stops before the next run once it is set, and returns false.
bool BestPrimaryTurns(const CRunOutcome& o, const CDesignInputs& design, const CCoreSeries& series,
                      int core, const CWireTable& wires, double& turns, double& Ptot,
                      const std::atomic<bool>* cancel = nullptr);

}  // namespace kolvar
