/*
 * Builds the list of runs behind a what-if curve; nothing is run here. Each job holds its own copy
 * of the design with at most one text replaced, plus its axis position. The turns and frequency
 * curves need a valid core index, while the cores curve ignores the one passed in.
 */
#include "explorer/WhatIf.h"

#include <algorithm>
#include <cmath>

#include "catalogue/TextRules.h"
#include "explorer/SweepGrid.h"

namespace kolvar::explorer {
namespace {

// The largest primary turns a what-if curve goes to.
constexpr double kMaxTurns = 100000;

std::vector<CWhatIfJob> TurnsJobs(const CDesignInputs& design, int core) {
  std::vector<CWhatIfJob> jobs;
  const double w = std::round(CAtof(design.w11));
  // Written as a negated range so that NaN is refused too; the upper limit also keeps 2 * w within
  // int.
  if (!(w >= 1 && w <= kMaxTurns)) return jobs;
  const int lo = std::max(1, static_cast<int>(std::floor(w / 2)));
  const int hi = static_cast<int>(2 * w);
  // Whole turns, at most kMaxWhatIfPoints of them, the design's own among them.
  const int step = std::max(1, (hi - lo + kMaxWhatIfPoints - 2) / (kMaxWhatIfPoints - 1));
  const int own = static_cast<int>(w);
  // Starts a whole number of steps below the design's turns so the walk lands on them. For w =
  // 100, lo = 50 and hi = 200, step is 209 / 60 = 3 and t runs 52, 55, … 100, … 199.
  for (int t = own - ((own - lo) / step) * step; t <= hi; t += step) {
    CWhatIfJob job{static_cast<double>(t), design, RunKind::Evaluate, core};
    job.design.w11 = Format("%i", t);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::vector<CWhatIfJob> FrequencyJobs(const CDesignInputs& design, const CCoreSeries& series,
                                      int core) {
  std::vector<CWhatIfJob> jobs;
  std::string text = design.F;
  const double F = CommaAtof(text);
  if (series.nF < 1 || !(F > 0) || !std::isfinite(F)) return jobs;
  const double last = series.LastFrequency();
  const double lo = F / 2, hi = std::min(2 * F, last);
  // Half the design's frequency already lies beyond the loss table, so no point is left.
  if (!(hi >= lo)) return jobs;
  // When the table ends exactly at lo, a single point avoids repeated runs and the division by n -
  // 1 = 0.
  const int n = hi > lo ? kMaxWhatIfPoints : 1;
  for (int i = 0; i < n; ++i) {
    const double f = n == 1 ? lo : lo + (hi - lo) * i / (n - 1);
    CWhatIfJob job{f, design, RunKind::Design, core};
    job.design.F = ValueText("F", f);
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

std::vector<CWhatIfJob> WhatIfJobs(WhatIfCurve curve, const CDesignInputs& design,
                                   const CCoreSeries& series, int core) {
  const bool haveCore = core >= 0 && core <= series.lastCore;
  switch (curve) {
    case WhatIfCurve::Turns:
      return haveCore ? TurnsJobs(design, core) : std::vector<CWhatIfJob>{};
    case WhatIfCurve::Frequency:
      return haveCore ? FrequencyJobs(design, series, core) : std::vector<CWhatIfJob>{};
    case WhatIfCurve::Cores: {
      std::vector<CWhatIfJob> jobs;
      for (int i = 0; i <= series.lastCore && i < kMaxCores; ++i)
        jobs.push_back({static_cast<double>(i), design, RunKind::Design, i});
      return jobs;
    }
  }
  return {};
}

}  // namespace kolvar::explorer
