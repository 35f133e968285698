// The limit check of a run: which of the figures it shows exceed their
// limits. The window fill against ko (with the margin kFillMargin), the
// expected temperature against tdmax, the flux swing against the series'
// dB and each winding's Rac/Rdc factor against Racdc0. Every face takes
// its marks from here: the main window paints them red (and kolvarqdv-calc
// prints them as its warnings), the sweep lists them, the winding sheet
// checks them, and the automatic run and the sweep derive the status flags
// 8 and 16 from the same comparisons.
#pragma once

#include <string>
#include <vector>

#include "Outcome.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"

namespace kolvar {

// The limits the figures of a run are held to.
struct CLimits {
  double ko = 0;      // window fill
  double tdmax = 0;   // expected transformer temperature, °C
  double dB = 0;      // flux swing of the series' material, T
  double Racdc0 = 0;  // Rac/Rdc factor of every winding
};

// The limits of the converted design `v` on `series`.
CLimits LimitsOf(const CDesignValues& v, const CCoreSeries& series);

// The two comparisons behind the status flags: the window fill above ko
// (beyond the margin), the expected temperature above tdmax. Strict: at
// equality neither is over.
bool FillOverLimit(double kfill, double ko);
bool TooHot(double Tt, double tdmax);

// One limited figure of a run.
struct CLimitMark {
  // Its physics name as in kFigureNames ("kfill", "Tt", "dB") or
  // kWindingFigureNames ("kac"); `winding` the winding of a winding's
  // figure, -1 otherwise.
  const char* figure = "";
  int winding = -1;
  double value = 0;
  double limit = 0;
  bool over = false;  // the figure exceeds its limit: marked

  // The name that scripts see: the figure's name, with the winding's key
  // (kWindingKeys) after a winding's figure ("kac11", "kac21").
  std::string Name() const;
};

// True for a status that reports a winding that does not fit (1..5).
bool LayoutFailed(int status);

// Every limited figure that the outcome shows, in the order kfill, Tt, dB,
// then kac of the primary and the outputs 1..3, each with whether it is
// over its limit. The automatic run's figures are checked whatever its
// status; the optimisation run's only when it went through or a winding
// did not fit (at its other ends it shows no marking).
std::vector<CLimitMark> LimitChecks(const CRunOutcome& o, const CLimits& limits);

// The checks of LimitChecks that are over their limits: the marks.
std::vector<CLimitMark> LimitMarks(const CRunOutcome& o, const CLimits& limits);

// The status flags of the marks: CalcTooHot for Tt, CalcWindowOverfilled
// for kfill.
CalcStatus LimitStatusFlags(const std::vector<CLimitMark>& marks);

// The names of the marks, comma-separated ("kfill,dB"), empty when none.
std::string MarkNames(const std::vector<CLimitMark>& marks);

}  // namespace kolvar
