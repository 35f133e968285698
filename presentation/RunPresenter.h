// The presenter of a calculation run: shows a run's outcome step by step,
// so that every message appears over the window state it always had. The
// face is reached through IRunView (the design session's, which keeps its
// records and tells the main window or kolvarqdv-calc; a recorder in the
// tests).
#pragma once

#include <string>

#include "presentation/ResultTexts.h"
#include "presentation/RunDisplay.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "engine/Outcome.h"

namespace kolvar {

// What the presenter needs of the window.
class IRunView {
 public:
  virtual ~IRunView() = default;
  // Design inputs, result texts and result tooltips → controls.
  virtual void WriteControls() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Position of spin control `spin` (1099..1102 for the wire diameters).
  virtual void SetSpinPos(int spin, int pos) = 0;
  // Selects, without notification, the core entry whose text begins with
  // `name`.
  virtual void SelectCoreEntry(const std::string& name) = 0;
  // The red marking of the outcome's figures over their limits
  // (LimitMarks).
  virtual void DrawLimitWarnings(const CRunOutcome& o) = 0;
};

// Shows the outcome `o` of a run on core `core` of `series`: a refusal of
// the inputs over the window as it was; the core selected; each entered
// wire matched with its message and its spin; the preparation written;
// then the corrections applied to `inputs`, the values and texts put into
// `results`, and the final state written where the run ends with a
// message, or (the optimisation run, when it went through or a winding
// did not fit) with its red marking. The automatic
// run leaves its status to the caller and writes only when it stops at
// the switch drop.
void PresentRun(const CRunOutcome& o, const CCoreSeries& series, int core, CDesignInputs& inputs,
                CDesignResults& results, IRunView& view);

}  // namespace kolvar
