// One run of a design as a point of a sweep or a curve: the design and the
// loaded series go in, the status, the figures and the message of the run
// come out, as the command-line calculator and the main window would give
// them. The engine's runs are reentrant; each CDesignRunner keeps its own
// copy of the series and the wire table all the same, so runners on
// different threads share no memory they read often.
//
// The three runs are those of the command-line calculator:
//   evaluate   — the optimisation run on the given core (the design's own
//                turns, wires and parallel wires);
//   design     — one automatic run on the given core;
//   autoselect — automatic runs from the smallest core upwards until one
//                finishes within the limits: the window's automatic core
//                choice (engine/Flows.h, ChooseCore).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "engine/Flows.h"
#include "engine/Outcome.h"
#include "engine/Results.h"
#include "engine/WireTable.h"

namespace kolvar::explorer {

enum class RunKind { Evaluate, Design, Autoselect };

// Status of a point that ran nothing (no core to run on).
using kolvar::kNothingRun;

// The figures of one run. A figure the run did not reach (its result field
// stays empty in the window) is NaN.
struct CPointFigures {
  double dB = NAN;     // working flux swing, T
  double Pfe = NAN;    // core loss, W
  double Pcu = NAN;    // copper loss, W
  double Ptot = NAN;   // total loss, W
  double dT = NAN;     // temperature rise, °C
  double Tt = NAN;     // expected temperature, °C
  double eta = NAN;    // efficiency, fraction
  double kfill = NAN;  // window fill, fraction
  double w11 = NAN;    // primary turns the run used
};

// The refined evaluation of a run (engine/Refined.h), when the runner is
// asked for it; NaN where it was not computed.
struct CPointRefined {
  double Tt = NAN;      // refined transformer temperature, °C
  double Ptot = NAN;    // refined total loss on the worse line, W
  double Pcu = NAN;     // refined copper loss, the larger of both lines, W
  double Pfe = NAN;     // refined core loss, the larger of both lines, W
  double Bstart = NAN;  // start-up peak flux, T
  // The names of the refined figures over their limits, comma-separated.
  std::string marks;
};

struct CPointResult {
  // CalcStatus of the run: 0 finished within the limits, 8/16/24 finished
  // too hot and/or overfilled, 1..5 a winding does not fit, 10 switch drop,
  // 32 core loss not computable, 64 inputs refused; kNothingRun.
  int status = kNothingRun;
  CPointFigures figures;
  int coreIndex = -1;
  std::string core;     // name of the core the run used
  std::string message;  // the message that ended the run, empty if none
  // The physics names of the figures over their limits, comma-separated
  // (MarkNames of LimitMarks: what the main window paints red), empty when
  // none.
  std::string marks;
  CPointRefined refined;  // with CDesignRunner::SetRefined only
};

// True for a status of a run that went through every pass.
inline bool Finished(int status) {
  return status == 0 || status == 8 || status == 16 || status == 24;
}

// The status of an optimisation run (the evaluate command) as the
// automatic run would give it: the run's own, with the flags of the limits
// it marks (8 too hot, 16 overfilled) when it ran through.
int OptimisationStatus(const CRunOutcome& o, const CCoreSeries& series);

class CDesignRunner {
 public:
  // REQUIRES: `series` is a loaded series (as the main window loaded it).
  explicit CDesignRunner(const CCoreSeries& series);

  // Runs `kind` on `design` at core `core` (ignored by autoselect). A core
  // outside the series runs nothing (status kNothingRun). The caller picks
  // the core as its command does (the evaluate command takes the first core
  // whose name begins with the design's, the design command the first of
  // exactly that name).
  CPointResult Run(CDesignInputs design, RunKind kind, int core);
  // With `on`, each run is followed by the refined evaluation of its
  // outcome (without the search of the turns).
  void SetRefined(bool on) { refined_ = on; }

  const CCoreSeries& Series() const { return series_; }

 private:
  CCoreSeries series_;
  CWireTable wires_;
  bool refined_ = false;
};

}  // namespace kolvar::explorer
