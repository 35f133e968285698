#include "presentation/RunPresenter.h"

#include "presentation/ResultNumbers.h"
#include "engine/Flows.h"
#include "engine/LimitMarks.h"

namespace kolvar {

namespace {

void ShowNotices(const CRunOutcome& o, ENoticePoint point, int winding, IRunView& view) {
  for (const CNotice& n : o.notices) {
    if (n.point == point && (point != ENoticePoint::WireSnap || n.winding == winding))
      view.ShowMessage(n.text, n.caption);
  }
}

void SetSpin(const CRunOutcome& o, int k, IRunView& view) {
  const CWindingOutcome& w = o.windings[static_cast<size_t>(k)];
  if (w.spinSet) view.SetSpinPos(layout::kSpinWire[k], w.wire);
}

}  // namespace

void PresentRun(const CRunOutcome& o, const CCoreSeries& series, int core, CDesignInputs& inputs,
                CDesignResults& results, IRunView& view) {
  const bool optimisation = o.kind == ERunKind::Optimisation;
  ShowNotices(o, ENoticePoint::Start, -1, view);
  if (o.coreSelected) view.SelectCoreEntry(series.cores[static_cast<size_t>(core)].name);
  ShowNotices(o, ENoticePoint::CoreSelected, -1, view);
  // The optimisation run sets each spin as it matches the wire; the
  // automatic run only in its passes, after its preparation.
  for (int k = 0; k < kWindingCount; ++k) {
    ShowNotices(o, ENoticePoint::WireSnap, k, view);
    if (optimisation && k < 4) SetSpin(o, k, view);
  }
  if (o.prepared) {
    ApplyCorrections(o, true, inputs);
    ShowPreparedTexts(o, series, core, o.values.stek, results);
    view.WriteControls();
  }

  ApplyCorrections(o, false, inputs);
  inputs.v = o.values;
  results.run = o.run;
  if (!o.refusal.ok()) results.refusal = o.refusal.message();
  ShowFinalTexts(o, series, core, inputs, results);
  if (!optimisation) {
    for (int k = 0; k < 4; ++k) SetSpin(o, k, view);
    if (o.status == CalcSwitchDropTooLarge) view.WriteControls();
    return;
  }
  if (!o.prepared) return;
  view.WriteControls();
  ShowNotices(o, ENoticePoint::End, -1, view);
  // A run that went through, or one whose winding did not fit, marks the
  // figures it shows over their limits.
  if (o.status == CalcOk || LayoutFailed(o.status)) view.DrawLimitWarnings(o);
}

}  // namespace kolvar
