// The steps that the automatic and the optimisation run share: the core
// stack, the skin depth, the demagnetising wire, the primary currents, the
// window fill and the efficiency, and the bookkeeping of the outcome.
//
// Every figure that the run reports is checked where it is computed: a
// run that meets one that is not a number records the quantity in `fault`
// and stops as a refusal naming it before the figure is shown.
#include "RunSteps.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Layout.h"
#include "Physics.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"

namespace kolvar::detail {

using physics::kMu0;
using physics::kPi;

const COutput kOutputs[3] = {
    {&CDesignValues::U2_1, &CDesignValues::I2_1, &CDesignValues::Ud1, &CDesignValues::d21,
     &CDesignValues::n21, kTextD21, kTextN21, &CRunValues::w21, &CRunValues::U21,
     &CRunValues::Irms21, &CRunValues::Aw21, &CRunValues::kac21, &CRunValues::Acu21,
     &CRunValues::J21, &CRunValues::iw21, TextId::RunSnapOutput1},
    {&CDesignValues::U2_2, &CDesignValues::I2_2, &CDesignValues::Ud2, &CDesignValues::d22,
     &CDesignValues::n22, kTextD22, kTextN22, &CRunValues::w22, &CRunValues::U22,
     &CRunValues::Irms22, &CRunValues::Aw22, &CRunValues::kac22, &CRunValues::Acu22,
     &CRunValues::J22, &CRunValues::iw22, TextId::RunSnapOutput2},
    {&CDesignValues::U2_3, &CDesignValues::I2_3, &CDesignValues::Ud3, &CDesignValues::d23,
     &CDesignValues::n23, kTextD23, kTextN23, &CRunValues::w23, &CRunValues::U23,
     &CRunValues::Irms23, &CRunValues::Aw23, &CRunValues::kac23, &CRunValues::Acu23,
     &CRunValues::J23, &CRunValues::iw23, TextId::RunSnapOutput3},
};

double RoundUp(double raw) {
  double n = std::trunc(raw);
  return raw > n ? n + 1 : n;
}

CRun::CRun(ERunKind kind, const CDesignInputs& design, const CCoreSeries& series,
           const CWireTable& wires, const CRunModels& models, const CRunValues& previous,
           CRunOutcome& out)
    : in_(design),
      v_(design.v),
      series_(series),
      wires_(wires),
      coreLoss_(models.coreLoss),
      ac_(models.ac),
      out_(out),
      res_(out_.run),
      fig_(out_.figures) {
  out_.kind = kind;
  out_.run = previous;
  Winding(kWindingPrimary).present = true;
  for (int k = 0; k < 3; ++k) Winding(k + 1).present = v_.*kOutputs[k].U2 != 0;
  Winding(kWindingDemag).present = v_.d31 != 0;
}

namespace {

// The texts a run may correct (the core, the switch drop, the raised
// temperature limit, the turns, wires and parallel wires), in the order of
// the design's fields (ECorrectable), with their keys.
struct CCorrectable {
  const char* key;
  std::string CDesignInputs::*text;
};
constexpr CCorrectable kCorrectable[] = {
    {"core", &CDesignInputs::core},   {"Unas", &CDesignInputs::Unas},
    {"tdmax", &CDesignInputs::tdmax}, {"w11", &CDesignInputs::w11},
    {"d11", &CDesignInputs::d11},     {"d21", &CDesignInputs::d21},
    {"d22", &CDesignInputs::d22},     {"d23", &CDesignInputs::d23},
    {"d31", &CDesignInputs::d31},     {"n11", &CDesignInputs::n11},
    {"n21", &CDesignInputs::n21},     {"n22", &CDesignInputs::n22},
    {"n23", &CDesignInputs::n23},
};
static_assert(std::size(kCorrectable) == kCorrectableCount);

}  // namespace

std::string CTextRecipe::Text() const {
  switch (kind_) {
    case EKind::View:
      return std::string(view_);
    case EKind::Fixed: {
      // A whole number of turns prints as its digits: "%.0f" of a whole
      // number below 2^53 is that of the same integer (a zero with its
      // sign).
      const double kExact = 9007199254740992.0;  // 2^53
      if (std::strcmp(fmt_, "%.0f") == 0 && std::fabs(x_) < kExact && std::trunc(x_) == x_ &&
          !(x_ == 0 && std::signbit(x_))) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(x_));
        return std::string(digits, r.ptr);
      }
      return Format(fmt_, x_);
    }
    case EKind::Integer: {
      char digits[16];
      const auto r = std::to_chars(digits, digits + sizeof digits, n_);
      return std::string(digits, r.ptr);
    }
    case EKind::Given:
      break;
  }
  return {};
}

bool CTextRecipe::Same(const CTextRecipe& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case EKind::View:
      return view_ == other.view_;
    case EKind::Fixed:
      return std::strcmp(fmt_, other.fmt_) == 0 &&
             std::bit_cast<std::uint64_t>(x_) == std::bit_cast<std::uint64_t>(other.x_);
    case EKind::Integer:
      return n_ == other.n_;
    case EKind::Given:
      break;
  }
  return true;
}

void CRun::Finish() {
  // The preparation's corrections (its texts against the design's) come
  // first, then those of the end (the texts now against the preparation's,
  // or against the design's where the preparation left a field alone).
  auto given = [&](int i) -> const std::string& { return in_.*kCorrectable[i].text; };
  // Room for one correction of each field at the first one.
  auto add = [&](int i, std::string text, bool preparation) {
    if (out_.corrections.capacity() == 0) out_.corrections.reserve(kCorrectableCount);
    out_.corrections.push_back(
        {kCorrectable[i].key, std::move(text), preparation, kCorrectable[i].text});
  };
  std::array<std::string, kCorrectableCount> preparedText;
  if (out_.trace.prepared) {
    for (int i = 0; i < kCorrectableCount; ++i) {
      const CTextRecipe& prepared = prepared_[static_cast<size_t>(i)];
      if (!prepared.Written()) continue;
      std::string& text = preparedText[static_cast<size_t>(i)];
      text = prepared.Text();
      if (text != given(i)) add(i, text, true);
    }
  }
  for (int i = 0; i < kCorrectableCount; ++i) {
    const CTextRecipe& prepared = prepared_[static_cast<size_t>(i)];
    const CTextRecipe& now = texts_[static_cast<size_t>(i)];
    if (!now.Written()) continue;
    const bool fromPrepared = out_.trace.prepared && prepared.Written();
    if (fromPrepared && now.Same(prepared)) continue;
    std::string text = now.Text();
    if (text != (fromPrepared ? preparedText[static_cast<size_t>(i)] : given(i)))
      add(i, std::move(text), false);
  }
  Winding(kWindingDemag).present = v_.d31 != 0;
  out_.values = v_;
}

void CRun::Prepared() {
  out_.trace.prepared = true;
  prepared_ = texts_;
}

void CRun::Notice(const std::string& text, ENoticeMoment moment, int winding) {
  out_.notices.push_back({kolvar::Text(TextId::MsgCaptionWarning), text, moment, winding});
}

bool CRun::Check(double x, TextId what) {
  if (std::isfinite(x)) return true;
  if (fault.empty()) fault = kolvar::Text(what);
  return false;
}

bool CRun::CheckPrimaryTurns() {
  if (v_.w11 <= kMaxPrimaryTurns) return true;
  if (fault.empty()) fault = kolvar::Text(TextId::RunFaultPrimaryTurns);
  return false;
}

CFigure CRun::Shown(double x) {
  if (!Check(x, TextId::RunFaultResults)) return {x, false};
  return {x, true};
}

void CRun::SetText(ECorrectable field, const char* fmt, double x) {
  if (!Check(x, TextId::RunFaultResults)) {
    texts_[field].SetView({});
    return;
  }
  texts_[field].SetFixed(fmt, x);
}

bool CRun::CheckLayout() {
  const struct {
    double value;
    TextId what;
  } figures[] = {
      {res_.Pcu, TextId::RunFaultCopperLoss}, {res_.Ptot, TextId::RunFaultTotalLoss},
      {res_.Tt, TextId::RunFaultTemperature}, {res_.Dt, TextId::RunFaultSize},
      {res_.Ht, TextId::RunFaultSize},
  };
  for (const auto& f : figures)
    if (!Check(f.value, f.what)) return false;
  // The layout shows its figures itself: its lengths, resistances, losses
  // and layer counts must all be numbers.
  auto bad = [](const CFigure& f, double scale = 1) {
    return f.computed && !std::isfinite(f.value * scale);
  };
  bool badText = bad(fig_.Dt) || bad(fig_.Ht) || bad(fig_.Tt) || bad(fig_.Ptot) || bad(fig_.Pcu) ||
                 bad(fig_.dT);
  for (int k = 0; k < 4; ++k) {
    const CWindingOutcome& w = Winding(k);
    badText = badText || bad(w.l) || bad(w.R, 1000) || bad(w.P) || (k > 0 && bad(w.kac));
  }
  if (badText) return Check(std::nan(""), TextId::RunFaultWinding);
  if (out_.trace.layersKnown) {
    for (const CFigure& nl : out_.trace.layer)
      if (bad(nl)) {
        out_.trace.layersNotNumbers = true;
        return Check(std::nan(""), TextId::RunFaultWinding);
      }
  }
  return true;
}

int CRun::ChooseWire(double a) {
  if (!carryingKnown_) {
    for (size_t i = 0; i < carrying_.size(); ++i)
      carrying_[i] =
          wires_.copperArea[i] / ac_.AcFactor(CWireTable::bareDiameter[i], res_.delta);
    carryingKnown_ = true;
  }
  for (size_t i = 0; i < carrying_.size(); ++i) {
    if (carrying_[i] >= a) return static_cast<int>(i);
  }
  return kWireCount - 1;
}

// The core stack: the core's name, the stack quantities, and the core
// list's selection.
void CRun::StackGeometry(int selectedCore) {
  const CCoreRecord& core = series_.cores[static_cast<size_t>(selectedCore)];
  SetText(kTextCore, core.name);
  double stek = v_.stek;
  res_.OD = core.OD;
  res_.ID = core.ID;
  res_.H = core.OH * stek;
  res_.Aestack = core.Ae * stek;
  res_.Wa = core.Wa;
  res_.le = core.le;
  res_.Ve = core.le * core.Ae * stek;
  Show(fig_.OD, res_.OD);
  Show(fig_.ID, res_.ID);
  Show(fig_.H, res_.H);
  out_.coreSelected = true;
}

void CRun::SkinDepth() {
  res_.delta = CWireTable::SkinDepth(v_.F);
  fig_.delta = {res_.delta, true};
  out_.trace.skinDepthKnown = true;
  out_.trace.skinDiameter = Shown(2 * res_.delta);
}

// The entered demagnetising wire snapped to the table (0: no such winding).
void CRun::DemagWireSnap() {
  Winding(kWindingDemag).d.computed = false;
  if (v_.d31 == 0) {
    res_.Aw31 = 0;
    return;
  }
  if (v_.d31 > kLargestWire) v_.d31 = kLargestWire;
  res_.iw31 = CWireTable::SnapToStandard(v_.d31);
  double standard = CWireTable::bareDiameter[res_.iw31];
  if (standard != v_.d31)
    Notice(kolvar::TextF(TextId::RunSnapDemag, {Format("%.3f", v_.d31), Format("%.3f", standard)}),
           ENoticeMoment::WireSnapped, kWindingDemag);
  v_.d31 = standard;
  res_.Aw31 = wires_.copperArea[res_.iw31];
  SetText(kTextD31, CWireTable::DiameterText(res_.iw31));
  Winding(kWindingDemag).wire = res_.iw31;
}

void CRun::AcSupply() {
  if (in_.setevoe != 1) return;
  v_.Umin *= physics::kRectified;
  v_.Unom *= physics::kRectified;
  v_.Umax *= physics::kRectified;
}

// The figures that a pass shows anew; the stack and the unit of the
// inductance stay.
void CRun::EmptyPassTexts() {
  out_.trace.figuresReset = true;
  for (CFigure CFigures::*f :
       {&CFigures::dB, &CFigures::Pgab, &CFigures::Pout, &CFigures::L11, &CFigures::Imag,
        &CFigures::I1max, &CFigures::I1dc, &CFigures::Iac, &CFigures::kfill, &CFigures::Pcu,
        &CFigures::Pfe, &CFigures::Ptot, &CFigures::eta, &CFigures::dT, &CFigures::Tt,
        &CFigures::Dt, &CFigures::Ht})
    (fig_.*f).computed = false;
  for (CWindingOutcome& w : out_.windings) {
    for (CFigure* f : {&w.w, &w.d, &w.n, &w.J, &w.kac, &w.nl, &w.l, &w.R, &w.P, &w.U, &w.Umin,
                       &w.Umax, &w.Ua_min, &w.Ua_nom, &w.Ua_max})
      f->computed = false;
  }
  for (auto& row : amplitude)
    for (CFigure& a : row) a.computed = false;
}

void CRun::OutputVoltages(int k, double w2, double w1) {
  const COutput& o = kOutputs[k];
  CWindingOutcome& W = Winding(k + 1);
  if (in_.stab == 0) {
    Show(W.Umin, w2 * res_.U1min / w1 * res_.kiUnom - v_.*o.Ud);
    Show(W.Umax, w2 * res_.U1max / w1 * res_.kiUnom - v_.*o.Ud);
  }
  Show(W.w, w2);
  res_.*o.U = w2 * res_.U1nom / w1 * res_.kiUnom - v_.*o.Ud;
  Show(W.U, res_.*o.U);
}

// Output turns, voltages and currents with the user's primary turns and
// wires (optimisation run).
void CRun::OutputsOptimisation() {
  double w1 = v_.w11;
  double U1x = in_.stab == 1 ? res_.U1min : res_.U1nom;
  for (int k = 0; k < 3; ++k) {
    const COutput& o = kOutputs[k];
    if (v_.*o.U2 == 0) continue;
    CWindingOutcome& W = Winding(k + 1);
    double x = v_.*o.U2 + v_.*o.Ud;
    double w2 = RoundUp(x / v_.ki * w1 / U1x);
    res_.*o.w = w2;
    if (k == 0 && in_.stab == 1) {
      res_.kiUmin = x / res_.U1min * w1 / w2;
      res_.kiUnom = x / res_.U1nom * w1 / w2;
      res_.kiUmax = x / res_.U1max * w1 / w2;
    }
    OutputVoltages(k, w2, w1);
    Show(amplitude[k][0], res_.U1min / w1 * w2);
    Show(amplitude[k][1], res_.U1nom / w1 * w2);
    Show(amplitude[k][2], res_.U1max / w1 * w2);
    W.Ua_min = amplitude[k][0];
    W.Ua_nom = amplitude[k][1];
    W.Ua_max = amplitude[k][2];
    res_.*o.Irms = std::sqrt(res_.kiUnom) * v_.*o.I2;
    res_.*o.Acu = v_.*o.n * (res_.*o.Aw) * w2;
    res_.*o.J = res_.*o.Irms / (res_.*o.Aw) / v_.*o.n * (res_.*o.kac);
    Show(W.J, res_.*o.J);
    W.d = {v_.*o.d, true};
    W.n = {static_cast<double>(v_.*o.n), true};
  }
}

// The primary turns, the inductance with its unit (millihenry from
// `unitLimit` mH up) and the output amplitudes.
void CRun::PrimaryInductance(double unitLimit) {
  double w1 = v_.w11;
  Show(Winding(kWindingPrimary).w, w1);
  res_.L1 = res_.muF * kMu0 * (w1 * w1) * res_.Aestack / res_.le;
  Check(res_.L1, TextId::RunFaultL1);
  out_.trace.inductanceKnown = true;
  out_.trace.inductanceLarge = res_.L1 >= unitLimit;
  if (out_.trace.inductanceLarge) {
    Show(fig_.L11, res_.L1);
  } else {
    fig_.L11 = {res_.L1, Shown(1000 * res_.L1).computed};
  }
  out_.trace.amplitudesKnown = true;
  out_.trace.amplitudesCleared = false;
  for (int k = 0; k < 3; ++k)
    for (int level = 0; level < 3; ++level) out_.trace.amplitude[k][level] = amplitude[k][level];
}

// The working flux swing and the core loss at half of it; false when the
// loss table has no data there.
bool CRun::CoreLossAtWork() {
  res_.dBwork = res_.U1max * res_.kiUmax * 1000 / (v_.F * v_.w11 * res_.Aestack);
  if (!Check(res_.dBwork, TextId::RunFaultSwing)) return false;
  Show(fig_.dB, res_.dBwork);
  if (!coreLoss_.CoreLossReusing(v_.F, res_.dBwork / 2, res_.Ve, res_.pFe, res_.Pfe, coreLossMemo_))
    return false;
  Check(res_.Pfe, TextId::RunFaultCoreLoss);
  Show(fig_.Pfe, res_.Pfe);
  return true;
}

void CRun::DutyAndLoad() {
  CRunTrace& t = out_.trace;
  t.dutyKnown = true;
  t.dutyMin = Shown(res_.kiUmin);
  t.dutyNom = Shown(res_.kiUnom);
  t.dutyMax = Shown(res_.kiUmax);
  fig_.ki_min = t.dutyMin;
  fig_.ki_nom = t.dutyNom;
  fig_.ki_max = t.dutyMax;
  res_.Pout1 = v_.I2_1 * res_.U21;
  res_.Pout2 = v_.I2_2 * res_.U22;
  res_.Pout3 = v_.I2_3 * res_.U23;
  res_.Pout = res_.Pout1 + res_.Pout2 + res_.Pout3;
  Show(fig_.Pout, res_.Pout);
}

// The reflected load current, the input current with the loss of the last
// layout, the magnetising current, the current amplitude and the RMS
// current of the primary.
void CRun::PrimaryCurrents() {
  double w1 = v_.w11;
  res_.I1load = (v_.I2_1 * res_.w21 + v_.I2_2 * res_.w22 + v_.I2_3 * res_.w23) / w1;
  Check(res_.I1load, TextId::RunFaultI1Load);
  res_.I1dc = res_.I1load * res_.kiUnom + res_.Ptot / res_.U1nom;
  Show(fig_.I1dc, res_.I1dc);
  res_.Imag = res_.U1nom * res_.kiUnom / (res_.L1 * v_.F);
  Check(res_.Imag, TextId::RunFaultImag);
  Show(fig_.Imag, res_.Imag);
  res_.I1max = res_.I1load + res_.Imag;
  Show(fig_.I1max, res_.I1max);
  res_.Irms11 =
      std::sqrt(res_.kiUnom) *
      std::sqrt(res_.I1load * res_.I1load + res_.I1load * res_.Imag + res_.Imag * res_.Imag / 3);
  if (Check(res_.Irms11, TextId::RunFaultIrms1) && fault.empty()) res_.haveRun = true;
}

// The demagnetising wire enlarged, without a message, to what the
// magnetising current needs at the current density j.
void CRun::DemagWireCheck() {
  if (v_.d31 == 0) return;
  double d = std::sqrt(4 * res_.Imag * std::sqrt(res_.kiUnom / 3) / (kPi * v_.j));
  if (d > v_.d31) {
    if (d > kLargestWire) d = kLargestWire;
    res_.iw31 = CWireTable::SnapToStandard(d);
    v_.d31 = CWireTable::bareDiameter[res_.iw31];
    res_.Aw31 = wires_.copperArea[res_.iw31];
    SetText(kTextD31, CWireTable::DiameterText(res_.iw31));
  }
  CWindingOutcome& W = Winding(kWindingDemag);
  W.d = {v_.d31, true};
  W.wire = res_.iw31;
  res_.Acu31 = res_.Aw31 * v_.w11;
}

void CRun::WindowFill() {
  res_.Acu = res_.Acu11 + res_.Acu21 + res_.Acu22 + res_.Acu23 + res_.Acu31;
  res_.kof = res_.Acu / res_.Wa;
  Show(fig_.kfill, res_.kof);
}

void CRun::DensityTips() {
  out_.trace.densitiesKnown = true;
  for (int k = 0; k < 4; ++k) out_.trace.density[k] = Winding(k).J;
}

// Efficiency and, with mains supply, the largest mains current. Without any
// input power (no load and no loss yet) the efficiency is 0, and without
// efficiency (no load) so is the mains current.
void CRun::Efficiency() {
  res_.Pin = res_.I1dc * v_.Unom;
  res_.eta = res_.Pin != 0 ? res_.Pout / res_.Pin : 0.0;
  fig_.eta = {res_.eta, Shown(100 * res_.eta).computed};
  if (in_.setevoe == 1) {
    res_.Iac = res_.eta != 0 ? res_.Pout / res_.U1min / res_.eta * physics::kRectified : 0.0;
    Show(fig_.Iac, res_.Iac);
  }
}

void CRun::OverallPower() {
  double share = 1 + res_.eta;
  res_.Pgab = share != 0 ? std::sqrt(res_.kiUnom) * (res_.U1nom / v_.w11) * res_.Wa * v_.j * v_.ko *
                               res_.eta / share
                         : 0.0;
  Show(fig_.Pgab, res_.Pgab);
}

int CRun::Layout() {
  const int code = LayWindings(v_, in_.pri_sec, wires_, res_, out_, &layout_);
  // A winding that does not fit leaves the copper loss unknown: the figures
  // that need it (the supply current and through it the efficiency, the
  // mains current and the overall power) would show the design without it.
  if (code > 0) {
    for (CFigure CFigures::*f : {&CFigures::I1dc, &CFigures::eta, &CFigures::Iac, &CFigures::Pgab})
      (fig_.*f).computed = false;
  }
  return code;
}

}  // namespace kolvar::detail
