// The what-if curves of a design: the same design run again with one thing
// changed, each point one run on a copy of the design.
//   turns     — the optimisation run at primary turns from about half to
//               twice the design's own (the user's wires kept);
//   frequency — the automatic run at frequencies from about half to twice
//               the design's, within the series' loss table, on its core;
//   cores     — the automatic run on every core of the series.
#pragma once

#include <string>
#include <vector>

#include "design/DesignInputs.h"
#include "explorer/DesignRuns.h"

namespace kolvar::explorer {

enum class WhatIfCurve { Turns, Frequency, Cores };

// The largest number of points of one what-if curve.
constexpr int kMaxWhatIfPoints = 61;

// One point to compute: the design to run, how and where, and the value it
// stands at on the curve's axis (turns, kHz, or the core's index).
struct CWhatIfJob {
  double x = 0;
  CDesignInputs design;
  RunKind kind = RunKind::Evaluate;
  int core = -1;
};

// The points of `curve` for `design` (as the main window holds it, with the
// values of its last run) on core `core` of `series`. Empty when the curve
// has no range (no turns, no frequency, no core selected or no cores).
std::vector<CWhatIfJob> WhatIfJobs(WhatIfCurve curve, const CDesignInputs& design,
                                   const CCoreSeries& series, int core);

}  // namespace kolvar::explorer
