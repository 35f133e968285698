/*
 * Runs the automatic or the optimisation calculation on a copy of the design and returns core,
 * status, notice and outcome as one value, so the caller's design stays as it was. The single-core
 * flows check the core index, convert their copy, run once and lift the status out of the outcome.
 * The automatic choice splits the work: ChooseSmallestCore picks the next core and decides when to
 * stop, while ChooseCore's lambda runs it and carries state forward. Notices stay enum values
 * until FlowNoticeText turns them into text.
 */
#include "Flows.h"

#include "catalogue/Messages.h"

namespace kolvar {

std::string FlowNoticeText(EFlowNotice notice, int status, const std::string& refusal) {
  switch (notice) {
    case EFlowNotice::None: return {};
    case EFlowNotice::NoCoreSelected: return Text(TextId::MsgNoCoreSelected);
    case EFlowNotice::InputRefused: return refusal;
    case EFlowNotice::StatusText: {
      // A status without a message gives a null pointer, from which a std::string must not be
      // built.
      const char* text = CalcStatusMessage(status);
      return text ? text : "";
    }
    case EFlowNotice::SwitchDropAuto: return Text(TextId::MsgSwitchDropAuto);
    case EFlowNotice::NoCoreFits: return Text(TextId::MsgNoCoreFits);
    case EFlowNotice::Largest: return Text(TextId::MsgLargest);
    case EFlowNotice::Smallest: return Text(TextId::MsgSmallest);
  }
  return {};
}

EFlowNotice DesignRunNotice(int status) {
  if (status == kNothingRun) return EFlowNotice::NoCoreSelected;
  // Tested before the status table, so a refusal is reported with the run's own message.
  if (status == CalcInputRefused) return EFlowNotice::InputRefused;
  if (CalcStatusMessage(status) != nullptr) return EFlowNotice::StatusText;
  return EFlowNotice::None;
}

CSizeStep NextSize(int selected, int lastCore) {
  if (selected < lastCore) return {selected + 1, EFlowNotice::None};
  return {selected, EFlowNotice::Largest};
}

CSizeStep PreviousSize(int selected, int lastCore) {
  // With lastCore 5, a selection of 9 is first cut to 6 and so steps to 5.
  if (selected > lastCore + 1) selected = lastCore + 1;
  if (selected > 0) return {selected - 1, EFlowNotice::None};
  return {selected, EFlowNotice::Smallest};
}

CCoreChoice ChooseSmallestCore(int lastCore, CCoreRun run) {
  CCoreChoice c;
  if (lastCore < 0) {
    c.notice = EFlowNotice::NoCoreFits;
    return c;
  }
  for (int core = 0; core <= lastCore; ++core) {
    c.core = core;
    c.status = run(core, core < lastCore ? ERetry::UntilHopeless : ERetry::Full);
    if (c.status == CalcOk) break;
    if (c.status == CalcSwitchDropTooLarge) {
      c.notice = EFlowNotice::SwitchDropAuto;
      break;
    }
    if (c.status == CalcInputRefused) {
      c.notice = EFlowNotice::InputRefused;
      break;
    }
    // Other failures move on to the next core; only a failure on the last one sets this notice.
    if (core >= lastCore) c.notice = EFlowNotice::NoCoreFits;
  }
  return c;
}

void ApplyCorrections(const CRunOutcome& o, bool preparation, CDesignInputs& design) {
  for (const CCorrection& c : o.corrections) {
    if (c.preparation != preparation) continue;
    // The member pointer takes precedence over the key; a key that finds no text field is skipped.
    if (c.field != nullptr) {
      design.*c.field = c.text;
    } else if (std::string* text = FindTextField(design, c.key)) {
      *text = c.text;
    }
  }
}

void ApplyCorrections(const CRunOutcome& o, CDesignInputs& design) {
  if (o.trace.prepared) ApplyCorrections(o, true, design);
  // Applied second, so a final correction overwrites a preparation one to the same field.
  ApplyCorrections(o, false, design);
}

CFlowRun EvaluateCore(CDesignInputs design, const CCoreSeries& series, int core,
                      const CWireTable& wires, const CRunValues& previous) {
  CFlowRun r;
  if (core < 0 || core > series.lastCore) {
    r.notice = EFlowNotice::NoCoreSelected;
    return r;
  }
  ConvertForOptimisation(design);
  r.outcome = RunOptimisation(design, series, core, wires, previous);
  r.core = core;
  r.status = r.outcome.status;
  return r;
}

CFlowRun DesignCore(CDesignInputs design, const CCoreSeries& series, int core,
                    const CWireTable& wires, const CRunValues& previous) {
  CFlowRun r;
  if (core < 0 || core > series.lastCore) {
    r.notice = EFlowNotice::NoCoreSelected;
    return r;
  }
  ConvertForAutomatic(design);
  r.outcome = RunAutomatic(design, series, core, wires, previous);
  r.core = core;
  r.status = r.outcome.status;
  r.notice = DesignRunNotice(r.status);
  return r;
}

CFlowRun ChooseCore(CDesignInputs design, const CCoreSeries& series, const CWireTable& wires,
                    const CRunValues& previous) {
  CFlowRun r;
  CRunValues working = previous;
  // Captures by reference: each call overwrites r.outcome, leaving the last run's, and converts
  // the design again after the previous corrections.
  auto run = [&](int core, ERetry retry) {
    ConvertForAutomatic(design);
    r.outcome = RunAutomatic(design, series, core, wires, working, retry);
    ApplyCorrections(r.outcome, design);
    working = r.outcome.run;
    return r.outcome.status;
  };
  const CCoreChoice c = ChooseSmallestCore(series.lastCore, CCoreRun(run));
  r.core = c.core;
  r.status = c.status;
  r.notice = c.notice;
  return r;
}

}  // namespace kolvar
