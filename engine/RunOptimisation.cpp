// The optimisation run: evaluates the user's own primary turns, wires and
// parallel wires on the selected core stack, in five passes that carry the
// switch drop and the losses of one pass into the next. Every failure is a
// notice with the message for the user.
#include <cmath>
#include <string>

#include "RunSteps.h"
#include "Runs.h"
#include "catalogue/TextRules.h"

namespace kolvar {

namespace {

using namespace detail;

class COptimisationRun : public CRun {
 public:
  COptimisationRun(const CDesignInputs& design, const CCoreSeries& series, const CWireTable& wires,
                   const CRunModels& models, const CRunValues& previous, CRunOutcome& out)
      : CRun(ERunKind::Optimisation, design, series, wires, models, previous, out) {}

  // The CalcStatus of the run on `selectedCore`.
  int Run(int selectedCore);

 private:
  // A failure noticed at the run's end.
  int Fail(int status, const std::string& text);
  // Inputs or figures the run cannot compute on: the refusal is shown with
  // the run's final state and kept in the outcome.
  int Refuse(Status why);
  // A figure out of range ends the run before it shows: the pass's
  // figures go, the message names the quantity.
  int OutOfRange();
  // The stack, the skin depth, the raised temperature limit and the
  // user's wires snapped to the table; false when the stack is out of
  // range.
  bool Prepare(int selectedCore);
  // The user's wire of winding `k` snapped to the standard wires: the
  // index of the wire.
  int Snap(int k, double& d, TextId msg, ECorrectable text);
  // One pass; CalcOk when it went through.
  int Pass();
  // The primary voltages behind the switch drop of the previous pass, then
  // the drop for the current of the previous pass.
  int SwitchDrop();
};

int COptimisationRun::Fail(int status, const std::string& text) {
  Notice(text, ENoticeMoment::RunEnd);
  return status;
}

int COptimisationRun::Refuse(Status why) {
  Notice(why.message(), ENoticeMoment::RunEnd);
  out_.refusal = std::move(why);
  return CalcInputRefused;
}

int COptimisationRun::OutOfRange() {
  EmptyPassTexts();
  return Refuse(RangeRefusal());
}

int COptimisationRun::Snap(int k, double& d, TextId msg, ECorrectable text) {
  if (d > kLargestWire) d = kLargestWire;
  int i = CWireTable::SnapToStandard(d);
  double standard = CWireTable::bareDiameter[i];
  if (standard != d)
    Notice(kolvar::TextF(msg, {Format("%.3f", d), Format("%.3f", standard)}),
           ENoticeMoment::WireSnapped, k);
  d = standard;
  SetText(text, CWireTable::DiameterText(i));
  Winding(k).wire = i;
  out_.trace.wireSettled[static_cast<size_t>(k)] = true;
  return i;
}

bool COptimisationRun::Prepare(int selectedCore) {
  StackGeometry(selectedCore);
  if (!fault.empty()) {
    fig_.OD.computed = fig_.ID.computed = fig_.H.computed = false;
    Status why = RangeRefusal();
    Notice(why.message(), ENoticeMoment::CoreChosen);
    out_.refusal = std::move(why);
    return false;
  }
  SkinDepth();
  // The raised limit shows from now on; this run keeps comparing with the
  // number that was read.
  if (v_.tdmax - v_.tamax < 10) SetText(kTextTdmax, "%.0f", v_.tamax + 10);
  res_.kac11 = res_.kac21 = res_.kac22 = res_.kac23 = 1;

  res_.iw11 = Snap(kWindingPrimary, v_.d11, TextId::RunSnapPrimary, kTextD11);
  res_.Aw11 = wires_.copperArea[res_.iw11];
  res_.Acu11 = v_.n11 * res_.Aw11 * v_.w11;
  res_.kac11 = ac_.AcFactor(v_.d11, res_.delta);
  for (int k = 0; k < 3; ++k) {
    const COutput& o = kOutputs[k];
    if (v_.*o.U2 == 0) continue;
    int i = Snap(k + 1, v_.*o.d, o.snapMsg, o.dText);
    res_.*o.iw = i;
    res_.*o.Aw = wires_.copperArea[i];
    res_.*o.kac = ac_.AcFactor(v_.*o.d, res_.delta);
  }
  DemagWireSnap();
  Prepared();

  AcSupply();
  // First estimate of the reflected current, at an efficiency of 0.93; the
  // load power itself is computed by the passes.
  res_.eta = 0.93;
  res_.I1load =
      (v_.U2_1 * v_.I2_1 + v_.U2_2 * v_.I2_2 + v_.U2_3 * v_.I2_3) / 0.93 / v_.Unom / v_.ki;
  res_.muF = checkedMuF;  // at the same frequency
  res_.Ptot = 0;
  return true;
}

int COptimisationRun::SwitchDrop() {
  res_.Usw = v_.Unas;
  if (Status why = SupplyRefusal(v_.Umin, v_.Unom, v_.Umax, res_.Usw); !why.ok())
    return Refuse(std::move(why));
  res_.U1min = v_.Umin - res_.Usw;
  res_.U1nom = v_.Unom - res_.Usw;
  res_.U1max = v_.Umax - res_.Usw;
  if (in_.rds == 1) {
    v_.Unas = v_.Rds * res_.I1load;
    res_.Usw = v_.Unas;
    if (!Check(res_.I1load, TextId::RunFaultI1Load) || !Check(v_.Unas, TextId::RunFaultSwitchDrop))
      return OutOfRange();
    SetText(kTextUnas, "%.3f", v_.Unas);
    if (kDropShare * v_.Umin < v_.Unas)
      return Fail(CalcSwitchDropTooLarge, CalcStatusMessage(CalcSwitchDropTooLarge));
  }
  return CalcOk;
}

int COptimisationRun::Pass() {
  res_.Irms21 = res_.Irms22 = res_.Irms23 = 0;
  res_.U21 = res_.U22 = res_.U23 = 0;
  res_.w21 = res_.w22 = res_.w23 = 0;
  res_.Acu21 = res_.Acu22 = res_.Acu23 = res_.Acu31 = 0;
  EmptyPassTexts();
  if (int s = SwitchDrop(); s != CalcOk) return s;

  CWindingOutcome& P = Winding(kWindingPrimary);
  P.d = {v_.d11, true};
  P.n = {static_cast<double>(v_.n11), true};
  Show(P.kac, res_.kac11);
  res_.kiUmax = res_.kiUnom = res_.kiUmin = v_.ki;
  out_.trace.amplitudesCleared = out_.trace.amplitudesEverCleared = true;

  OutputsOptimisation();
  PrimaryInductance(0.1);
  if (!fault.empty()) return OutOfRange();
  bool haveLoss = CoreLossAtWork();
  if (!fault.empty()) return OutOfRange();
  if (!haveLoss) return Fail(CalcCoreLossUnavailable, CalcStatusMessage(CalcCoreLossUnavailable));
  DutyAndLoad();
  PrimaryCurrents();
  DemagWireCheck();
  WindowFill();
  res_.J11 = res_.Irms11 / res_.Aw11 / v_.n11 * res_.kac11;
  Show(P.J, res_.J11);
  DensityTips();
  Efficiency();
  OverallPower();
  if (!fault.empty()) return OutOfRange();

  if (int code = Layout(); !CheckLayout()) {
    return OutOfRange();
  } else if (code > 0) {
    return Fail(code, CalcStatusMessage(code <= CalcDemagNotWound ? code : CalcPrimaryNotWound));
  }
  return CalcOk;
}

int COptimisationRun::Run(int selectedCore) {
  {
    Status why = Refusal(selectedCore);
    if (!why.ok()) {
      Notice(why.message(), ENoticeMoment::BeforeRun);
      out_.refusal = std::move(why);
      return CalcInputRefused;
    }
  }
  if (!Prepare(selectedCore)) return CalcInputRefused;
  for (int pass = 0; pass < 5; ++pass) {
    if (int s = Pass(); s != CalcOk) return s;
  }
  return CalcOk;
}

}  // namespace

CRunOutcome RunOptimisation(const CDesignInputs& design, const CCoreSeries& series, int core,
                            const CWireTable& wires, const CRunModels& models,
                            const CRunValues& previous) {
  CRunOutcome out;
  COptimisationRun run(design, series, wires, models, previous, out);
  out.status = static_cast<CalcStatus>(run.Run(core));
  run.Finish();
  return out;
}

}  // namespace kolvar
