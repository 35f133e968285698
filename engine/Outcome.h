// CRunOutcome: everything one calculation run gives back, as plain values —
// its status, every figure it computed (flagged "computed by this run"), the
// layout of each winding on the stack, the corrections it makes to the
// design's texts and the messages it has for the user, each with the point
// of the run at which it appears, and the run's path (CRunTrace). The runs
// (engine/Runs.h) return it; the presentation layer formats it for the
// faces, and scripts, sweeps, plots and drawings read it directly.
//
// Units are those of the calculation: mm, mm², kHz, T, A, V, W, °C, mH, Ω
// (resistances), m (wire lengths). The physics names of the figures (dB,
// Pfe, Pcu, Ptot, dT, Tt, eta, kfill, L11, and per winding w, d, n, nl, l,
// R, kac, P …) are listed once, with their units, in kFigureNames and
// kWindingFigureNames; the JSON output of kolvarqdv-calc uses the same
// names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Results.h"
#include "catalogue/Status.h"
#include "design/DesignInputs.h"

namespace kolvar {

// A figure of the run: its value and whether this run computed it. A figure
// the run did not reach (it stopped earlier, or the winding is absent) is
// not computed, and its value is then meaningless (0 or left over).
struct CFigure {
  double value = 0;
  bool computed = false;
};

// The windings, in the order of their failure codes 1..5 (CalcStatus).
enum EWinding : int {
  kWindingPrimary = 0,
  kWindingOutput1 = 1,
  kWindingOutput2 = 2,
  kWindingOutput3 = 3,
  kWindingDemag = 4,
};
constexpr int kWindingCount = 5;

// One winding: its figures and where it lies on the stack.
struct CWindingOutcome {
  // The design has this winding (an output with a voltage, a
  // demagnetising wire other than 0; the primary always).
  bool present = false;

  // Figures, each as the run left it.
  CFigure w;     // turns
  CFigure d;     // bare wire diameter, mm (a standard wire)
  CFigure n;     // parallel wires
  CFigure J;     // current density, A/mm², with the Rac/Rdc factor
  CFigure kac;   // Rac/Rdc factor at the working frequency
  CFigure nl;    // layers: whole layers plus the filled share of the last
  CFigure l;     // wire length of one conductor, m
  CFigure R;     // DC resistance at 20 °C, Ω
  CFigure P;     // copper loss, W
  CFigure U;     // output: nominal output voltage, V
  CFigure Umin;  // output without stabilisation: voltage at minimum supply, V
  CFigure Umax;  // output without stabilisation: voltage at maximum supply, V
  // Output: pulse amplitude of the winding at minimum, nominal and maximum
  // supply, V.
  CFigure Ua_min, Ua_nom, Ua_max;

  // The standard wire (index into CWireTable), -1 when the run chose none.
  int wire = -1;

  // The layout, filled once the layout reached this winding (laid): what a
  // drawing of the cross-section needs.
  bool laid = false;
  int order = -1;                  // place in the winding order, 0 = wound first
  double freeDiameterBefore = 0;   // free hole diameter the winding starts on, mm
  double freeDiameterAfter = 0;    // free hole diameter it leaves, mm
  double pitch = 0;                // 1.05 × insulated diameter, mm
  std::vector<int> turnsPerLayer;  // passes (turns × parallel wires) laid in each layer
  std::vector<double> turnLength;  // length of one turn in each of those layers, mm
};

// The figures of the design as a whole, each as the run left it.
struct CFigures {
  // The core stack.
  CFigure OD, ID, H;  // outer and inner diameter, stack height, mm
  // The operating point.
  CFigure dB;                      // flux swing in the core, T
  CFigure Pgab;                    // overall (rated) power of the transformer, W
  CFigure Pout;                    // power drawn by the load, W
  CFigure L11;                     // primary inductance, mH
  CFigure Imag;                    // largest magnetising current of the primary, A
  CFigure I1max;                   // current amplitude of the primary, A
  CFigure I1dc;                    // nominal supply current (DC), A
  CFigure Iac;                     // largest mains current (AC supply), A
  CFigure ki_min, ki_nom, ki_max;  // duty cycles at minimum, nominal, maximum supply
  CFigure delta;                   // skin depth at the working frequency, mm
  // Losses, fill and temperature.
  CFigure kfill;   // window fill: copper area over window area
  CFigure Pcu;     // copper loss of all windings, W
  CFigure Pfe;     // core loss, W
  CFigure Ptot;    // total loss, W
  CFigure eta;     // efficiency of the converter (0..1)
  CFigure dT;      // expected temperature rise, °C
  CFigure Tt;      // expected transformer temperature, °C
  CFigure Dt, Ht;  // outline of the wound transformer (diameter, height), mm
};

// Name and unit of a figure, as scripts see it.
struct CFigureName {
  const char* name;
  const char* unit;
  CFigure CFigures::*figure;
};
struct CWindingFigureName {
  const char* name;
  const char* unit;
  CFigure CWindingOutcome::*figure;
};
extern const CFigureName kFigureNames[];
extern const int kFigureNameCount;
extern const CWindingFigureName kWindingFigureNames[];
extern const int kWindingFigureNameCount;
// Names of the windings for scripts: "11" primary, "21".."23" outputs,
// "31" demagnetising winding (the indices of the design's fields).
extern const char* const kWindingKeys[kWindingCount];

// A correction of the design: the field with `key` (a key of
// kDesignFields) gets the text `text`. `preparation`: made by the run's
// preparation (the snapped wires, the core name, a raised temperature
// limit); the others come with the run's final state.
struct CCorrection {
  const char* key;
  std::string text;
  bool preparation = false;
  // The field of the design with that key.
  std::string CDesignInputs::*field = nullptr;
};

// The moment of the run at which a message arises.
enum class ENoticeMoment {
  // Before the run did anything (a refusal of the inputs).
  BeforeRun,
  // Once the run has its core, before anything else (a stack figure out of
  // range).
  CoreChosen,
  // While the entered wires are snapped to the standard wires, in the order
  // primary, outputs 1..3, demagnetising winding: the core is chosen and
  // the wires of the windings before `winding` are snapped.
  WireSnapped,
  // At the end of the run.
  RunEnd,
};

struct CNotice {
  std::string caption;
  std::string text;
  ENoticeMoment moment = ENoticeMoment::RunEnd;
  int winding = -1;  // WireSnapped: the winding whose wire was replaced
};

// The run's path: the events of the calculation and the side figures as
// the passes last reported them. A pass that stops early leaves the side
// figures of the pass before it here, so they may lag behind `figures`.
struct CRunTrace {
  bool skinDepthKnown = false;  // the skin depth was worked out
  CFigure skinDiameter;         // 2 δ, mm
  bool dutyKnown = false;       // the duty cycles of a pass were worked out
  CFigure dutyMin, dutyNom, dutyMax;
  // The output amplitudes of a pass: `amplitudesCleared` means a pass
  // start discarded them and no later pass worked them out again.
  bool amplitudesKnown = false;
  bool amplitudesCleared = false;
  bool amplitudesEverCleared = false;  // a pass start discarded them at all
  CFigure amplitude[3][3];             // [output][min, nom, max], V
  bool densitiesKnown = false;         // current densities of primary, outputs 1..3
  CFigure density[4];                  // A/mm²
  bool layersKnown = false;            // the layout reported its layer counts
  bool layersNotNumbers = false;       // a layer count was no number
  CFigure layer[kWindingCount];        // computed iff the winding was laid
  bool inductanceKnown = false;        // the primary inductance was worked out
  bool inductanceLarge = false;        // at or above the run's millihenry limit
  // Winding k's wire was settled on the standard wire `windings[k].wire`.
  std::array<bool, kWindingCount> wireSettled{};
  // The preparation done: core, skin depth, snapped wires and raised
  // limits in place before the first pass (the automatic run's later
  // failures leave that state until the caller goes on).
  bool prepared = false;
  // A pass start reset the pass figures at least once: every figure of a
  // pass stands only as `figures` and `windings` flag it computed.
  bool figuresReset = false;
};

enum class ERunKind { Automatic, Optimisation };

// What a run gives back.
struct CRunOutcome {
  ERunKind kind = ERunKind::Automatic;
  // CalcStatus of the run (the optimisation run reports its failures with
  // the same codes; CalcOk when it ran through).
  CalcStatus status = CalcOk;
  // Why the run gave CalcInputRefused (ok otherwise): Refused, with the key
  // of the field it names ("series" for the series' data, "core" for no
  // core, "" for a quantity out of range) and the message naming it.
  Status refusal;
  // The run got past its input checks and selected its core.
  bool coreSelected = false;
  // How often the automatic run chose the primary's wire: once in every
  // pass that got past the core loss (0 for the optimisation run).
  int primaryWires = 0;

  CFigures figures;
  std::array<CWindingOutcome, kWindingCount> windings{};
  CRunTrace trace;
  std::vector<CCorrection> corrections;
  std::vector<CNotice> notices;

  // The converted design values as the run left them (turns, wires and the
  // switch drop it chose; the supply rectified for AC).
  CDesignValues values;
  // Every working value of the run, starting from those passed in.
  CRunValues run;
};

// The name of the CalcStatus for scripts ("ok", "too-hot" …).
const char* CalcStatusName(int status);

}  // namespace kolvar
