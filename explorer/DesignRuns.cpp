#include "explorer/DesignRuns.h"

#include <utility>

#include "engine/Flows.h"
#include "engine/LimitMarks.h"
#include "engine/Refined.h"
#include "engine/Runs.h"

namespace kolvar::explorer {
namespace {

double Value(const CFigure& f) { return f.computed ? f.value : NAN; }

CPointFigures Figures(const CRunOutcome& o) {
  const CFigures& f = o.figures;
  CPointFigures p;
  p.dB = Value(f.dB);
  p.Pfe = Value(f.Pfe);
  p.Pcu = Value(f.Pcu);
  p.Ptot = Value(f.Ptot);
  p.dT = Value(f.dT);
  p.Tt = Value(f.Tt);
  p.eta = Value(f.eta);
  p.kfill = Value(f.kfill);
  p.w11 = Value(o.windings[kWindingPrimary].w);
  return p;
}

}  // namespace

int OptimisationStatus(const CRunOutcome& o, const CCoreSeries& series) {
  int status = o.status;
  // The optimisation run marks its limits rather than reporting them.
  if (o.status == CalcOk) status |= LimitStatusFlags(LimitMarks(o, LimitsOf(o.values, series)));
  return status;
}

CDesignRunner::CDesignRunner(const CCoreSeries& series) : series_(series) {
  wires_.FillCopperAreas();
}

CPointResult CDesignRunner::Run(CDesignInputs in, RunKind kind, int core) {
  CPointResult out;
  // The window's exchange shows a radio choice other than 0 and 1 as no
  // button checked, which it reads back as −1.
  for (int* radio : {&in.rds, &in.setevoe, &in.stab})
    if (*radio != 0 && *radio != 1) *radio = -1;

  // A frequency or a temperature limit that the window's clamps would not
  // have let the user type on this series.
  if (Status refused = ClampedFieldRefusal(in, series_); !refused.ok()) {
    out.coreIndex = kind == RunKind::Autoselect ? 0 : core;
    if (out.coreIndex < 0 || out.coreIndex > series_.lastCore) return out;
    out.status = CalcInputRefused;
    out.core = series_.cores[static_cast<size_t>(out.coreIndex)].name;
    out.message = refused.message();
    return out;
  }
  CFlowRun r;
  switch (kind) {
    case RunKind::Evaluate:
      r = EvaluateCore(std::move(in), series_, core, wires_);
      if (r.status == kNothingRun) return out;
      out.status = OptimisationStatus(r.outcome, series_);
      break;
    case RunKind::Design:
      r = DesignCore(std::move(in), series_, core, wires_);
      if (r.status == kNothingRun) return out;
      out.status = r.status;
      break;
    case RunKind::Autoselect:
      r = ChooseCore(std::move(in), series_, wires_);
      if (r.status == kNothingRun) return out;
      out.status = r.status;
      break;
  }
  const CRunOutcome& o = r.outcome;
  out.coreIndex = r.core;
  out.core = series_.cores[static_cast<size_t>(out.coreIndex)].name;
  out.figures = Figures(o);
  out.marks = MarkNames(LimitMarks(o, LimitsOf(o.values, series_)));
  if (refined_) {
    const CRefinedOutcome r = EvaluateRefined(o, in, series_, out.coreIndex, wires_, false);
    if (r.computed) {
      out.refined = {r.Tt, r.Ptot, r.Pcu, r.Pfe, r.Bstart, ""};
      for (const std::string& m : r.marks) out.refined.marks += (out.refined.marks.empty() ? "" : ",") + m;
    }
  }
  if (out.status == CalcInputRefused) {
    out.message = o.refusal.message();
  } else if (!Finished(out.status)) {
    // The message the window shows for the failure: the run's last notice
    // (the optimisation run), or the status's own text.
    if (kind == RunKind::Evaluate && !o.notices.empty()) {
      out.message = o.notices.back().text;
    } else {
      out.message = FlowNoticeText(DesignRunNotice(out.status), out.status, {});
    }
  }
  return out;
}

}  // namespace kolvar::explorer
