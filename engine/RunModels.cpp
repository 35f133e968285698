// The specified material models, and the runs on them.
#include "RunModels.h"

#include "Runs.h"
#include "WireTable.h"

namespace kolvar {

double CSkinEffect::AcFactor(double d, double delta) const { return CWireTable::AcFactor(d, delta); }

double CSkinEffect::EffectiveArea(double d, double delta) const {
  return CWireTable::EffectiveArea(d, delta);
}

double CSkinEffect::MaxDiameter(double R, double delta) const {
  return CWireTable::MaxDiameter(R, delta);
}

// The runs of the window: on the series' loss table and the skin effect.

CRunOutcome RunAutomatic(const CDesignInputs& design, const CCoreSeries& series, int core,
                         const CWireTable& wires, const CRunValues& previous, ERetry retry) {
  const CSpecifiedModels models(series);
  return RunAutomatic(design, series, core, wires, models.Models(), previous, retry);
}

CRunOutcome RunOptimisation(const CDesignInputs& design, const CCoreSeries& series, int core,
                            const CWireTable& wires, const CRunValues& previous) {
  const CSpecifiedModels models(series);
  return RunOptimisation(design, series, core, wires, models.Models(), previous);
}

}  // namespace kolvar
