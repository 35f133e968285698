/*
 * Compares a run's figures with the design's limits and reduces the result to marks, status flags
 * or names. LimitChecks builds the full list from a CRunOutcome and the CLimits gathered by
 * LimitsOf, and LimitMarks keeps the exceeded entries for LimitStatusFlags and MarkNames. A figure
 * not flagged computed yields no entry, so its leftover value is never compared.
 */
#include "LimitMarks.h"

#include "Physics.h"

namespace kolvar {

CLimits LimitsOf(const CDesignValues& v, const CCoreSeries& series) {
  return CLimits{v.ko, v.tdmax, series.dB, v.Racdc0};
}

// With ko at 0.4, a fill of 0.4004 still passes and 0.4006 is over.
bool FillOverLimit(double kfill, double ko) { return ko + physics::kFillMargin < kfill; }

bool TooHot(double Tt, double tdmax) { return tdmax < Tt; }

std::string CLimitMark::Name() const {
  std::string name = figure;
  // The range test keeps the -1 of a whole-design figure from indexing kWindingKeys; kac with
  // winding 1 becomes kac21.
  if (winding >= 0 && winding < kWindingCount) name += kWindingKeys[winding];
  return name;
}

bool LayoutFailed(int status) {
  return status >= CalcPrimaryNotWound && status <= CalcDemagNotWound;
}

std::vector<CLimitMark> LimitChecks(const CRunOutcome& o, const CLimits& limits) {
  std::vector<CLimitMark> checks;
  if (o.kind == ERunKind::Optimisation && o.status != CalcOk && !LayoutFailed(o.status))
    return checks;
  const CFigures& f = o.figures;
  if (f.kfill.computed)
    checks.push_back(
        {"kfill", -1, f.kfill.value, limits.ko, FillOverLimit(f.kfill.value, limits.ko)});
  if (f.Tt.computed)
    checks.push_back({"Tt", -1, f.Tt.value, limits.tdmax, TooHot(f.Tt.value, limits.tdmax)});
  // The flux swing above the material's limit (hand-set turns can do it).
  if (f.dB.computed) checks.push_back({"dB", -1, f.dB.value, limits.dB, f.dB.value > limits.dB});
  // The Rac/Rdc factors of the primary and the outputs; the demagnetising
  // winding carries no load current.
  for (int k = kWindingPrimary; k <= kWindingOutput3; ++k) {
    const CFigure& kac = o.windings[static_cast<size_t>(k)].kac;
    if (kac.computed)
      checks.push_back({"kac", k, kac.value, limits.Racdc0, kac.value > limits.Racdc0});
  }
  return checks;
}

std::vector<CLimitMark> LimitMarks(const CRunOutcome& o, const CLimits& limits) {
  std::vector<CLimitMark> marks;
  for (const CLimitMark& c : LimitChecks(o, limits))
    if (c.over) marks.push_back(c);
  return marks;
}

CalcStatus LimitStatusFlags(const std::vector<CLimitMark>& marks) {
  CalcStatus flags = CalcOk;
  for (const CLimitMark& m : marks) {
    if (!m.over) continue;
    // As a std::string, == compares the text instead of the pointers.
    const std::string name = m.figure;
    if (name == "Tt") flags |= CalcTooHot;
    // An exceeded dB or kac sets no flag, so marks can exist while the result stays CalcOk.
    if (name == "kfill") flags |= CalcWindowOverfilled;
  }
  return flags;
}

std::string MarkNames(const std::vector<CLimitMark>& marks) {
  std::string names;
  for (const CLimitMark& m : marks) {
    // Skipped before the comma is added, so an unfiltered list from LimitChecks leaves no stray
    // separators.
    if (!m.over) continue;
    if (!names.empty()) names += ',';
    names += m.Name();
  }
  return names;
}

}  // namespace kolvar
