// The automatic run: designs the windings for the selected core stack.
//
// The preparation sets the loss budget that raises the wound transformer by
// tdmax − tamax, the flux swing that spends half of it in the core and the
// first primary turns. Then up to five passes size the outputs, the primary
// and the demagnetising winding, lay them on the stack and compute the
// losses; a pass that finds no core-loss data adds a primary turn and
// starts the passes again, and a design that stays too hot with room in the
// window gains turns while it cools. No loop depends on the figures to end:
// the run adds at most kMaxAddedTurns primary turns in all, a turn added
// for the core loss costs one pass, one added while too hot five, and the
// too-hot retry also stops as soon as its turns leave the design no cooler
// than it began, so a run ends within a fraction of a second.
#include <cmath>
#include <string>

#include "LimitMarks.h"
#include "Physics.h"
#include "RunSteps.h"
#include "Runs.h"
#include "catalogue/TextRules.h"

namespace kolvar {

namespace {

using namespace detail;

constexpr double kBudgetExponent = 1.1111111111111112;
// A step's answer when the run goes on.
constexpr int kGoOn = -1;

bool Positive(double x) { return std::isfinite(x) && x > 0; }

class CAutomaticRun : public CRun {
 public:
  CAutomaticRun(const CDesignInputs& design, const CCoreSeries& series, const CWireTable& wires,
                const CRunModels& models, const CRunValues& previous, ERetry retry,
                CRunOutcome& out)
      : CRun(ERunKind::Automatic, design, series, wires, models, previous, out), retry_(retry) {}

  // The CalcStatus of the run on `selectedCore`.
  int Run(int selectedCore);

 private:
  // A figure out of range ends the run before it shows: the pass's
  // figures go, the refusal names the quantity.
  int OutOfRange();
  int Refuse(Status why);
  // The stack, the demagnetising wire, the skin depth and the largest
  // wire; the loss budget and the design flux swing.
  int Prepare(int selectedCore);
  // The switch drop of the on-resistance model from the current estimate
  // and the primary voltages behind it; 10 or 64 when the supply cannot
  // carry it.
  int SwitchDrop();
  // The primary turns for the design flux swing.
  int FirstPrimaryTurns();
  // One pass; sets `restart` when a primary turn was added for the core
  // loss.
  int Pass(bool& restart);
  int PassStart();
  // Turns, voltages, currents and wire of output k (0..2).
  int OutputWinding(int k);
  // The primary's parallel wires and wire for its RMS current.
  void PrimaryWire(double A);
  // The status of a run that went through its passes, or kGoOn when one
  // more primary turn may cool it.
  int TooHotRetry();

  // True when the turns the retry may still add cannot cool the design
  // down to tdmax even at one and a half times the mean rate its turns
  // have cooled it so far.
  bool Hopeless() const;

  ERetry retry_;
  int addedTurns_ = 0;
  // The temperature of the design before the first turn added for it, and
  // the turns added while too hot.
  bool hotRetry_ = false;
  double hotRetryFromTt_ = 0;
  int hotTurns_ = 0;
};

// Turns the retry adds before its rate of cooling is judged.
constexpr int kRateTurns = 4;

int CAutomaticRun::OutOfRange() {
  EmptyPassTexts();
  return Refuse(RangeRefusal());
}

int CAutomaticRun::Refuse(Status why) {
  out_.refusal = std::move(why);
  return CalcInputRefused;
}

int CAutomaticRun::Prepare(int selectedCore) {
  StackGeometry(selectedCore);
  if (!fault.empty()) {
    fig_.OD.computed = fig_.ID.computed = fig_.H.computed = false;
    return OutOfRange();
  }
  DemagWireSnap();
  Prepared();
  SkinDepth();

  res_.dmax = ac_.MaxDiameter(v_.Racdc0, res_.delta);
  if (res_.dmax > kLargestWire) res_.dmax = kLargestWire;
  res_.iwMax = CWireTable::SnapToStandard(res_.dmax);
  res_.dmax = CWireTable::bareDiameter[res_.iwMax];
  res_.Aeff = ac_.EffectiveArea(res_.dmax, res_.delta);

  AcSupply();

  // Loss budget: the total loss that raises the wound transformer by
  // tdmax − tamax, half of it for the core.
  double fillArea = v_.ko * res_.Wa;
  res_.Dw = std::sqrt(res_.OD * res_.OD + 4 * fillArea / physics::kPi);
  res_.Hw = res_.H + 2 * fillArea / (physics::kPi * res_.ID);
  res_.Sw = physics::CoolingSurface(res_.Dw, res_.Hw);
  double rise = std::pow(v_.tdmax - v_.tamax, kBudgetExponent);
  res_.Pallow = rise * res_.Sw / 1000;
  res_.Ptot = res_.Pallow;
  res_.pFeMax = 0.5 * rise * res_.Sw * 1000 / (res_.Ve * series_.ro);

  res_.muF = checkedMuF;  // at the same frequency
  res_.dBdesign = coreLoss_.FluxSwingForLoss(v_.F, res_.pFeMax);
  if (!Positive(res_.dBdesign))
    return Refuse(SeriesRefusal(kolvar::Text(TextId::RunRefuseSwingZero)));

  res_.Pout = v_.U2_1 * v_.I2_1 + v_.U2_2 * v_.I2_2 + v_.U2_3 * v_.I2_3;
  res_.eta = 0.9;
  res_.I1load = res_.Pout / 0.9 / v_.Unom / v_.ki;
  return kGoOn;
}

int CAutomaticRun::SwitchDrop() {
  if (in_.rds == 1) {
    v_.Unas = v_.Rds * res_.I1load;
    if (!Check(res_.I1load, TextId::RunFaultI1Load) || !Check(v_.Unas, TextId::RunFaultSwitchDrop))
      return OutOfRange();
    SetText(kTextUnas, "%.3f", v_.Unas);
    if (kDropShare * v_.Umin < v_.Unas) return CalcSwitchDropTooLarge;
    Status why = SupplyRefusal(v_.Umin, v_.Unom, v_.Umax, v_.Unas);
    if (!why.ok()) return Refuse(std::move(why));
  }
  res_.Usw = v_.Unas;
  res_.U1min = v_.Umin - res_.Usw;
  res_.U1nom = v_.Unom - res_.Usw;
  res_.U1max = v_.Umax - res_.Usw;
  return kGoOn;
}

int CAutomaticRun::FirstPrimaryTurns() {
  double U = in_.stab == 1 ? res_.U1min : res_.U1max;
  double x = U * v_.ki * 1000 / (v_.F * res_.dBdesign * res_.Aestack);
  v_.w11 = std::trunc(x) + 1;
  if (v_.w11 == 0) v_.w11 = 1;
  if (!CheckPrimaryTurns()) return OutOfRange();
  return kGoOn;
}

int CAutomaticRun::PassStart() {
  v_.n11 = v_.n21 = v_.n22 = v_.n23 = 1;
  res_.Irms21 = res_.Irms22 = res_.Irms23 = 0;
  res_.w21 = res_.w22 = res_.w23 = 0;
  res_.U21 = res_.U22 = res_.U23 = 0;
  res_.Acu21 = res_.Acu22 = res_.Acu23 = res_.Acu31 = 0;
  res_.kac11 = res_.kac21 = res_.kac22 = res_.kac23 = 1;
  EmptyPassTexts();
  for (ECorrectable t : {kTextD21, kTextD22, kTextD23, kTextN21, kTextN22, kTextN23})
    SetText(t, std::string_view());
  if (v_.d31 != 0) Winding(kWindingDemag).d = {v_.d31, true};
  res_.kiUmin = res_.kiUnom = res_.kiUmax = v_.ki;
  if (int s = SwitchDrop(); s != kGoOn) return s;
  out_.trace.amplitudesCleared = out_.trace.amplitudesEverCleared = true;
  if (!CheckPrimaryTurns()) return OutOfRange();
  return kGoOn;
}

// Output 1 sets the primary turns and the duty cycles, outputs 2 and 3
// follow with a tolerance of 0.01 turn.
int CAutomaticRun::OutputWinding(int k) {
  const COutput& o = kOutputs[k];
  CWindingOutcome& W = Winding(k + 1);
  double x = v_.*o.U2 + v_.*o.Ud;
  double w2;
  if (k == 0) {
    double Ux = in_.stab == 1 ? res_.U1min : res_.U1nom;
    w2 = RoundUp(x * v_.w11 / (v_.ki * Ux));
    v_.w11 = std::trunc(w2 * v_.ki * Ux / x);
    // Rounding may cut a whole turn below 1; the primary keeps one.
    if (v_.w11 < 1) v_.w11 = 1;
    if (!Check(w2, TextId::RunFaultW2) || !CheckPrimaryTurns()) return OutOfRange();
    if (in_.stab == 1) {
      res_.kiUmin = x * v_.w11 / (res_.U1min * w2);
      res_.kiUnom = x * v_.w11 / (res_.U1nom * w2);
      res_.kiUmax = x * v_.w11 / (res_.U1max * w2);
    }
  } else {
    double raw = in_.stab == 1 ? x * v_.w11 / (res_.kiUmin * res_.U1min)
                               : x * v_.w11 / (res_.kiUnom * res_.U1nom);
    double n = std::trunc(raw);
    w2 = raw > n + 0.01 ? n + 1 : n;
    if (!Check(w2, TextId::RunFaultW2)) return OutOfRange();
  }
  res_.*o.w = w2;
  double w1 = v_.w11;
  OutputVoltages(k, w2, w1);
  Show(amplitude[k][0], res_.U1min * w2 / w1);
  Show(amplitude[k][1], res_.U1nom * w2 / w1);
  Show(amplitude[k][2], res_.U1max * w2 / w1);
  W.Ua_min = amplitude[k][0];
  W.Ua_nom = amplitude[k][1];
  W.Ua_max = amplitude[k][2];

  // The output's wire by current density and Rac/Rdc limit.
  res_.*o.Irms = std::sqrt(res_.kiUnom) * v_.*o.I2;
  double A = res_.*o.Irms / v_.j;
  if (!Check(A, TextId::RunFaultIrms2)) return OutOfRange();
  int n = CWireTable::ParallelWires(A, res_.Aeff);
  v_.*o.n = n;
  int iw = ChooseWire(A / n);
  res_.*o.iw = iw;
  v_.*o.d = CWireTable::bareDiameter[iw];
  res_.*o.Aw = wires_.copperArea[iw];
  res_.*o.kac = ac_.AcFactor(v_.*o.d, res_.delta);
  W.wire = iw;
  out_.trace.wireSettled[static_cast<size_t>(k + 1)] = true;
  res_.*o.Acu = n * (res_.*o.Aw) * w2;
  SetText(o.dText, CWireTable::DiameterText(iw));
  SetText(o.nText, n);
  res_.*o.J = res_.*o.Irms / (res_.*o.Aw) / n * (res_.*o.kac);
  Show(W.J, res_.*o.J);
  W.d = {v_.*o.d, true};
  W.n = {static_cast<double>(n), true};
  return kGoOn;
}

void CAutomaticRun::PrimaryWire(double A) {
  CWindingOutcome& W = Winding(kWindingPrimary);
  v_.n11 = CWireTable::ParallelWires(A, res_.Aeff);
  res_.iw11 = ChooseWire(A / v_.n11);
  res_.kac11 = ac_.AcFactor(CWireTable::bareDiameter[res_.iw11], res_.delta);
  Show(W.kac, res_.kac11);
  v_.d11 = CWireTable::bareDiameter[res_.iw11];
  res_.Aw11 = wires_.copperArea[res_.iw11];
  W.wire = res_.iw11;
  out_.trace.wireSettled[kWindingPrimary] = true;
  ++out_.primaryWires;
  res_.Acu11 = v_.n11 * res_.Aw11 * v_.w11;
  SetText(kTextD11, CWireTable::DiameterText(res_.iw11));
  SetText(kTextN11, v_.n11);
  W.d = {v_.d11, true};
  W.n = {static_cast<double>(v_.n11), true};
  res_.J11 = res_.Irms11 / res_.Aw11 / v_.n11 * res_.kac11;
  Show(W.J, res_.J11);
}

int CAutomaticRun::Pass(bool& restart) {
  if (int s = PassStart(); s != kGoOn) return s;
  for (int k = 0; k < 3; ++k) {
    if (v_.*kOutputs[k].U2 == 0) continue;
    if (int s = OutputWinding(k); s != kGoOn) return s;
  }

  if (!fault.empty()) return OutOfRange();
  SetText(kTextW11, "%.0f", v_.w11);
  PrimaryInductance(1.0);
  if (!fault.empty()) return OutOfRange();

  bool haveLoss = CoreLossAtWork();
  if (!fault.empty()) return OutOfRange();
  if (!haveLoss) {
    // More turns lower the flux; below the first tabulated flux density
    // the same cells are used, so no number of turns helps any more.
    if (res_.dBwork / 2 < series_.lossTable[0][1] || addedTurns_ >= kMaxAddedTurns)
      return CalcCoreLossUnavailable;
    v_.w11 += 1;
    ++addedTurns_;
    restart = true;
    return kGoOn;
  }

  DutyAndLoad();
  PrimaryCurrents();
  double A = res_.Irms11 / v_.j;
  if (!Check(A, TextId::RunFaultIrms1) || !fault.empty()) return OutOfRange();
  PrimaryWire(A);

  DemagWireCheck();
  WindowFill();
  DensityTips();
  if (!fault.empty()) return OutOfRange();

  if (int code = Layout(); !CheckLayout()) {
    return OutOfRange();
  } else if (code > 0) {
    return code;
  }
  Efficiency();
  if (!fault.empty()) return OutOfRange();
  return kGoOn;
}

// Too hot with room in the window and the core dominating the losses: one
// more primary turn lowers the flux. Such a design cools as it gains turns;
// once the turns it gained have left it no cooler than it began (a loss
// table that does not fall with the flux, a copper loss that rules), more
// turns cannot mend it, and the run reports its flags.
int CAutomaticRun::TooHotRetry() {
  const bool cooling = !hotRetry_ || res_.Tt < hotRetryFromTt_;
  if (TooHot(res_.Tt, v_.tdmax) && v_.ko * v_.w11 / (v_.w11 + 1) > res_.kof &&
      res_.Pfe > res_.Pcu && addedTurns_ < kMaxAddedTurns && cooling &&
      !(retry_ == ERetry::UntilHopeless && Hopeless())) {
    if (!hotRetry_) hotRetryFromTt_ = res_.Tt;
    hotRetry_ = true;
    v_.w11 += 1;
    ++addedTurns_;
    ++hotTurns_;
    return kGoOn;
  }
  CalcStatus status = CalcOk;
  if (TooHot(res_.Tt, v_.tdmax)) status |= CalcTooHot;
  if (FillOverLimit(res_.kof, v_.ko)) status |= CalcWindowOverfilled;
  return status;
}

// A design cools less with every turn it gains (its core loss falls ever
// more slowly with the flux, its copper loss grows): the turns still to
// come cool it by less than the mean of those it has gained; half as much
// again covers the steps of the rounded output turns. A nearly flat loss
// table cools it by a degree or two per turn, far too little.
bool CAutomaticRun::Hopeless() const {
  if (!hotRetry_ || hotTurns_ < kRateTurns) return false;
  const double rate = (hotRetryFromTt_ - res_.Tt) / hotTurns_;
  const int left = kMaxAddedTurns - addedTurns_;
  return std::isfinite(rate) && res_.Tt - 1.5 * rate * left > v_.tdmax;
}

int CAutomaticRun::Run(int selectedCore) {
  {
    Status why = Refusal(selectedCore);
    if (!why.ok()) return Refuse(std::move(why));
  }
  if (int s = Prepare(selectedCore); s != kGoOn) return s;
  if (int s = SwitchDrop(); s != kGoOn) return s;
  if (int s = FirstPrimaryTurns(); s != kGoOn) return s;
  for (;;) {
    bool restart = false;
    for (int pass = 0; pass < 5 && !restart; ++pass) {
      if (int s = Pass(restart); s != kGoOn) return s;
    }
    if (restart) continue;

    OverallPower();
    if (!fault.empty()) return OutOfRange();
    if (int s = TooHotRetry(); s != kGoOn) return s;
  }
}

}  // namespace

CRunOutcome RunAutomatic(const CDesignInputs& design, const CCoreSeries& series, int core,
                         const CWireTable& wires, const CRunModels& models,
                         const CRunValues& previous, ERetry retry) {
  CRunOutcome out;
  CAutomaticRun run(design, series, wires, models, previous, retry, out);
  out.status = static_cast<CalcStatus>(run.Run(core));
  run.Finish();
  return out;
}

}  // namespace kolvar
