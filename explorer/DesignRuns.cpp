#include "explorer/DesignRuns.h"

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

// The corrections the main window applies to its design after a run: those
// of the preparation when the run got that far, then the final ones.
void ApplyCorrections(const CRunOutcome& o, CDesignInputs& in) {
  for (bool preparation : {true, false}) {
    if (preparation && !o.prepared) continue;
    for (const CCorrection& c : o.corrections) {
      if (c.preparation != preparation) continue;
      if (std::string* text = FindTextField(in, c.key)) *text = c.text;
    }
  }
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
  CRunOutcome o;
  switch (kind) {
    case RunKind::Evaluate: {
      if (core < 0 || core > series_.lastCore) return out;
      ConvertForOptimisation(in);
      o = RunOptimisation(in, series_, core, wires_);
      out.status = OptimisationStatus(o, series_);
      out.coreIndex = core;
      break;
    }
    case RunKind::Design:
      if (core < 0 || core > series_.lastCore) return out;
      ConvertForAutomatic(in);
      o = RunAutomatic(in, series_, core, wires_);
      out.status = o.status;
      out.coreIndex = core;
      break;
    case RunKind::Autoselect: {
      if (series_.lastCore < 0) return out;
      // One run per core at most, from the smallest upwards, as the
      // automatic core choice: each run starts from the design and the
      // working values the previous one left.
      CRunValues previous;
      int i = 0;
      for (;;) {
        ConvertForAutomatic(in);
        o = RunAutomatic(in, series_, i, wires_, previous);
        ApplyCorrections(o, in);
        previous = o.run;
        if (o.status == CalcOk || o.status == CalcSwitchDropTooLarge ||
            o.status == CalcInputRefused || i >= series_.lastCore)
          break;
        ++i;
      }
      out.status = o.status;
      out.coreIndex = i;
      break;
    }
  }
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
    } else if (const char* text = CalcStatusMessage(out.status)) {
      out.message = text;
    }
  }
  return out;
}

}  // namespace kolvar::explorer
