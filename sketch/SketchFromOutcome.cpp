// The winding sketch from a run's own outcome.
#include <algorithm>
#include <cmath>

#include "WindingSketch.h"
#include "text/Text.h"
#include "engine/Outcome.h"

namespace kolvar::sketch {

CSketch SketchFromOutcome(const CRunOutcome& o, const CDesignInputs& in,
                          const CDesignResults& res) {
  if (!o.coreSelected || !o.figures.ID.computed || !(o.figures.ID.value > 0)) {
    CSketch s;
    s.emptyReason = o.status == CalcInputRefused && !o.refusal.ok() ? o.refusal.message()
                                                                    : Text(TextId::SketchNoRun);
    return s;
  }
  auto whole = [](const CFigure& f) {
    const double t = std::trunc(f.value);
    return t > 0 && t < 1e9 ? static_cast<int>(t) : 0;
  };
  auto laidFrom = [&](int i) {
    const CWindingOutcome& w = o.windings[static_cast<size_t>(i)];
    CLaidWinding lw;
    lw.code = i + 1;
    lw.wire = w.wire < 0 ? 0 : w.wire;
    // The demagnetising winding has the primary's turns, with one wire.
    lw.turns = whole(i == kWindingDemag ? o.windings[kWindingPrimary].w : w.w);
    lw.wires = i == kWindingDemag ? 1 : whole(w.n);
    lw.startDiameter = w.freeDiameterBefore;
    lw.turnsPerLayer = w.turnsPerLayer;
    return lw;
  };

  // The windings the run laid, in its winding order.
  std::vector<int> byOrder;
  for (int i = 0; i < kWindingCount; ++i) {
    if (o.windings[static_cast<size_t>(i)].present && o.windings[static_cast<size_t>(i)].laid) {
      byOrder.push_back(i);
    }
  }
  std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) {
    return o.windings[static_cast<size_t>(a)].order < o.windings[static_cast<size_t>(b)].order;
  });
  std::vector<CLaidWinding> laid;
  double hole = o.figures.ID.value;
  for (int i : byOrder) {
    laid.push_back(laidFrom(i));
    hole = o.windings[static_cast<size_t>(i)].freeDiameterAfter;
  }

  // The winding that did not fit starts where the last laid one left the
  // hole; the present windings after it were not tried.
  std::vector<int> notTried;
  const int failed =
      o.status >= CalcPrimaryNotWound && o.status <= CalcDemagNotWound ? o.status : 0;
  if (failed != 0) {
    CLaidWinding lw = laidFrom(failed - 1);
    lw.startDiameter = hole;
    lw.turnsPerLayer.clear();
    lw.fits = false;
    laid.push_back(lw);
    static constexpr int kPrimaryFirst[] = {1, 2, 3, 4, 5};
    static constexpr int kOutputsFirst[] = {2, 3, 4, 1, 5};
    const int* order = in.pri_sec == 0 ? kPrimaryFirst : kOutputsFirst;
    bool after = false;
    for (int step = 0; step < 5; ++step) {
      const int code = order[step];
      if (code == failed) {
        after = true;
      } else if (after && o.windings[static_cast<size_t>(code - 1)].present) {
        notTried.push_back(code);
      }
    }
  }
  if (laid.empty()) {
    // The run stopped before the layout (the switch drop, the core loss…).
    CSketch s;
    const char* message = CalcStatusMessage(o.status);
    s.emptyReason = message != nullptr ? message : Text(TextId::SketchNotWoundAll);
    return s;
  }
  return SketchFromLayout(res, o.values.stek, laid, notTried);
}

}  // namespace kolvar::sketch
