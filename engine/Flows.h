// The design flows that every face shares, over plain values: evaluate a
// design on a core, design it on a picked core, the automatic choice of the
// smallest fitting core with its retries, the next and the previous size,
// and the message each flow ends with. The main window runs them with its
// own presentation of every run; the sweep, the plots and the command-line
// tool run them on values.
#pragma once

#include <string>

#include "Outcome.h"
#include "Runs.h"
#include "WireTable.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"

namespace kolvar {

// Status of a flow that ran nothing (no core to run on).
constexpr int kNothingRun = -1;

// The message a flow ends with, shown with the caption "Внимание!".
enum class EFlowNotice {
  None,
  NoCoreSelected,  // no core is selected to run on
  InputRefused,    // the run refused its inputs: the refusal's own message
  StatusText,      // the status's message (CalcStatusMessage)
  SwitchDropAuto,  // the automatic choice stopped at the switch drop
  NoCoreFits,      // the automatic choice found no core within the limits
  Largest,         // no larger size to step to
  Smallest,        // no smaller size to step to
};

// The text of `notice` for a run that ended with `status`; `refusal` the
// message of a refused run. "" for EFlowNotice::None.
std::string FlowNoticeText(EFlowNotice notice, int status, const std::string& refusal);

// The message that reports a design run on a picked core (a pick in the
// core list, the next or the previous size) that ended with `status`.
EFlowNotice DesignRunNotice(int status);

// A step to the next or the previous size: the core to run on, or, when
// there is none, the notice and the core that stays selected.
struct CSizeStep {
  int core = -1;
  EFlowNotice notice = EFlowNotice::None;  // None: run on `core`
};
CSizeStep NextSize(int selected, int lastCore);
// One past the last core (after a series load) steps to the largest.
CSizeStep PreviousSize(int selected, int lastCore);

// The automatic run on one core of the automatic choice: a reference to a
// callable `int(int core, ERetry retry)` that runs the automatic run on
// `core` and returns its CalcStatus. Holds no copy: the callable must
// outlive the choice.
class CCoreRun {
 public:
  template <class F>
  explicit CCoreRun(F& f)
      : object_(&f), call_([](void* o, int core, ERetry retry) -> int { return (*static_cast<F*>(o))(core, retry); }) {}
  int operator()(int core, ERetry retry) const { return call_(object_, core, retry); }

 private:
  void* object_;
  int (*call_)(void*, int, ERetry);
};

// Where the automatic choice ended.
struct CCoreChoice {
  int core = -1;             // the core of the last run, -1 when none ran
  int status = kNothingRun;  // its CalcStatus
  EFlowNotice notice = EFlowNotice::None;
};

// The automatic choice of the smallest fitting core on a series whose last
// core is `lastCore`: one run per core at most, from the smallest upwards,
// until one finishes within the limits. It stops at the switch drop and at
// refused inputs, and after the largest core. Only the run it ends on is
// shown in full; on the cores before the last one it needs to know only
// whether the run succeeds, so their too-hot retry gives up once hopeless
// (ERetry::UntilHopeless). No core: NoCoreFits without a run.
CCoreChoice ChooseSmallestCore(int lastCore, CCoreRun run);

// The corrections a run makes to the design it ran on (`o` a run of
// `design`): those of its preparation (`preparation`), or those of its final state.
void ApplyCorrections(const CRunOutcome& o, bool preparation, CDesignInputs& design);
// Both, as the design stands after the run: the preparation's when the run
// got that far, then the final ones.
void ApplyCorrections(const CRunOutcome& o, CDesignInputs& design);

// One flow on values: where it ended, the outcome of its last run and the
// message it ends with.
struct CFlowRun {
  int core = -1;
  int status = kNothingRun;
  EFlowNotice notice = EFlowNotice::None;
  CRunOutcome outcome;
};

// The optimisation run of `design` (texts as typed) on core `core`.
// REQUIRES: `wires` filled. A core outside the series runs nothing.
CFlowRun EvaluateCore(CDesignInputs design, const CCoreSeries& series, int core,
                      const CWireTable& wires, const CRunValues& previous = {});
// The automatic run of `design` on the picked core `core`.
CFlowRun DesignCore(CDesignInputs design, const CCoreSeries& series, int core,
                    const CWireTable& wires, const CRunValues& previous = {});
// The automatic choice (ChooseSmallestCore) for `design`: each run starts
// from the design with the corrections of the runs before it and from the
// working values the previous one left, as in the window.
CFlowRun ChooseCore(CDesignInputs design, const CCoreSeries& series, const CWireTable& wires,
                    const CRunValues& previous = {});

}  // namespace kolvar
