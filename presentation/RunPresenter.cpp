#include "presentation/RunPresenter.h"

#include "presentation/ResultNumbers.h"
#include "engine/Flows.h"
#include "engine/LimitMarks.h"

namespace kolvar {

namespace {

void ShowNotices(const CRunDisplay& d, EWindowPoint point, int winding, IRunView& view) {
  for (const CDisplayNotice& n : d.notices) {
    if (n.point == point && (point != EWindowPoint::WireSnap || n.winding == winding))
      view.ShowMessage(n.text, n.caption);
  }
}

void SetSpin(const CRunDisplay& d, int k, IRunView& view) {
  const int pos = d.spinMoves[static_cast<size_t>(k)];
  if (pos >= 0) view.SetSpinPos(layout::kSpinWire[k], pos);
}

}  // namespace

void PresentRun(const CRunOutcome& o, const CCoreSeries& series, int core, CDesignInputs& inputs,
                CDesignResults& results, IRunView& view) {
  const bool optimisation = o.kind == ERunKind::Optimisation;
  const CRunDisplay d = BuildRunDisplay(o);
  ShowNotices(d, EWindowPoint::Start, -1, view);
  if (o.coreSelected) view.SelectCoreEntry(series.cores[static_cast<size_t>(core)].name);
  ShowNotices(d, EWindowPoint::CoreSelected, -1, view);
  // The optimisation run sets each spin as it matches the wire; the
  // automatic run only in its passes, after its preparation.
  for (int k = 0; k < kWindingCount; ++k) {
    ShowNotices(d, EWindowPoint::WireSnap, k, view);
    if (optimisation && k < kWireSpinCount) SetSpin(d, k, view);
  }
  if (d.preparationWritten) {
    ApplyCorrections(o, true, inputs);
    ShowPreparedTexts(o, d, series, core, o.values.stek, results);
    view.WriteControls();
  }

  ApplyCorrections(o, false, inputs);
  inputs.v = o.values;
  results.run = o.run;
  if (!o.refusal.ok()) results.refusal = o.refusal.message();
  ShowFinalTexts(o, d, series, core, inputs, results);
  if (!optimisation) {
    for (int k = 0; k < kWireSpinCount; ++k) SetSpin(d, k, view);
    if (o.status == CalcSwitchDropTooLarge) view.WriteControls();
    return;
  }
  if (!d.preparationWritten) return;
  view.WriteControls();
  ShowNotices(d, EWindowPoint::End, -1, view);
  // A run that went through, or one whose winding did not fit, marks the
  // figures it shows over their limits.
  if (o.status == CalcOk || LayoutFailed(o.status)) view.DrawLimitWarnings(o);
}

}  // namespace kolvar
