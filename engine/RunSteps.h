// The working state of one calculation run and the steps that the automatic
// and the optimisation run share. Internal to the engine: the runs' public
// face is engine/Runs.h.
//
// A run works on its own copy of the design and of the working values; it
// records its results as flagged figures in the outcome, and
// its corrections as the difference between the design's texts before and
// after (RunAutomatic.cpp, RunOptimisation.cpp).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "Layout.h"
#include "Outcome.h"
#include "RunModels.h"
#include "WireTable.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "text/Text.h"

namespace kolvar::detail {

// Primary turns that the automatic run may add, for missing core-loss data
// and while too hot together, before it gives up (see RunAutomatic).
constexpr int kMaxAddedTurns = 1000;
// Most primary turns a run computes with. No toroid carries a million
// turns of even the thinnest standard wire (0.05 mm: a million of them
// need some 2000 mm² of window, more than any core of a converter), and
// below this bound the squares and products of the turns with the other
// figures stay far from overflowing.
constexpr double kMaxPrimaryTurns = 1e6;
// Largest magnitude of an entered figure (other than a wire diameter) that
// the runs compute with.
constexpr double kLargestFigure = 1e6;
constexpr double kLargestWire = 1.5;  // mm
// The largest duty cycle and window fill the window's clamps let the user
// type (ClampKi, ClampKo); the runs refuse larger ones.
constexpr double kLargestDuty = 0.5;
constexpr double kLargestFill = 0.4;

// The refusal of the design's field with `key`, by its label in the
// window, for `reason`.
Status FieldRefusal(const char* key, const char* reason);
constexpr double kDropShare = 0.05;   // largest switch drop / Umin

// The texts of the design that a run may correct, in the order of the
// design's fields.
enum ECorrectable : int {
  kTextCore,
  kTextUnas,
  kTextTdmax,
  kTextW11,
  kTextD11,
  kTextD21,
  kTextD22,
  kTextD23,
  kTextD31,
  kTextN11,
  kTextN21,
  kTextN22,
  kTextN23,
  kCorrectableCount
};

// A corrected text kept as what it is made of until the run ends: the
// passes correct the same fields again and again, and only the texts the
// run leaves are seen, so they are formatted once, when the run is done.
class CTextRecipe {
 public:
  // Not written by the run: the design's own text stays.
  bool Written() const { return kind_ != EKind::Given; }
  // A text that outlives the run (a literal, the series' core name).
  void SetView(std::string_view text) {
    kind_ = EKind::View;
    view_ = text;
  }
  // Format(fmt, x) with a "%.Nf" conversion.
  void SetFixed(const char* fmt, double x) {
    kind_ = EKind::Fixed;
    fmt_ = fmt;
    x_ = x;
  }
  // Format("%i", n).
  void SetInteger(int n) {
    kind_ = EKind::Integer;
    n_ = n;
  }
  // The text. REQUIRES: Written().
  std::string Text() const;
  // Whether the two make the same text without making it: the same kind
  // and the same figure to the last bit (sign of zero included).
  bool Same(const CTextRecipe& other) const;

 private:
  enum class EKind : unsigned char { Given, View, Fixed, Integer };
  EKind kind_ = EKind::Given;
  std::string_view view_;
  const char* fmt_ = nullptr;
  double x_ = 0;
  int n_ = 0;
};
using CTextRecipes = std::array<CTextRecipe, kCorrectableCount>;

// Everything that differs between the three outputs: their inputs and
// their working values.
struct COutput {
  double CDesignValues::*U2;
  double CDesignValues::*I2;
  double CDesignValues::*Ud;
  double CDesignValues::*d;
  int CDesignValues::*n;
  ECorrectable dText;
  ECorrectable nText;
  double CRunValues::*w;
  double CRunValues::*U;
  double CRunValues::*Irms;
  double CRunValues::*Aw;
  double CRunValues::*kac;
  double CRunValues::*Acu;
  double CRunValues::*J;
  int CRunValues::*iw;
  TextId snapMsg;
};
extern const COutput kOutputs[3];

// Ceiling as the runs round turns: a whole number stays.
double RoundUp(double raw);

class CRun {
 public:
  // A run that fills `out`.
  CRun(ERunKind kind, const CDesignInputs& design, const CCoreSeries& series,
       const CWireTable& wires, const CRunModels& models, const CRunValues& previous,
       CRunOutcome& out);

  // Completes the outcome: the corrections from the design's texts, the
  // values.
  void Finish();

  // Input checks (InputChecks.cpp).
  // The refusal text for inputs the run cannot compute on, or "" when the
  // inputs are sound; keeps the permeability at the working frequency
  // that it checked in `checkedMuF`.
  Status Refusal(int selectedCore);
  // The refusal text when a supply voltage (DC at the switch) is not above
  // the switch drop `Usw`.
  Status SupplyRefusal(double Umin, double Unom, double Umax, double Usw) const;
  // The refusal text for series data that the runs cannot compute with.
  Status SeriesRefusal(const char* reason) const;
  // The refusal text once a figure of the run is out of range (`fault`).
  Status RangeRefusal() const;

  // True iff `x` is a number; otherwise records the text `what` (the first
  // such quantity of the run) in `fault`, looked up only then.
  bool Check(double x, TextId what);
  // True iff the primary turns are a number within kMaxPrimaryTurns.
  bool CheckPrimaryTurns();
  // `x` as a figure of the outcome; not computed (and a fault) when it
  // is not a number, so that no result shows "nan" or "inf".
  CFigure Shown(double x);
  void Show(CFigure& f, double x) { f = Shown(x); }
  // The correction of text `field` to Format(fmt, x) ("%.Nf"); to ""
  // (and a fault) when x is not a number.
  void SetText(ECorrectable field, const char* fmt, double x);
  // The correction of text `field` to a text that outlives the run.
  void SetText(ECorrectable field, std::string_view text) { texts_[field].SetView(text); }
  void SetText(ECorrectable field, int n) { texts_[field].SetInteger(n); }
  // Checks what the winding layout computed.
  bool CheckLayout();
  // wires_.ChooseWire(a, res_.delta, ac_), from the wires' areas over
  // their Rac/Rdc factors at the run's skin depth, worked out once in the
  // run (the skin depth is set before the first choice and stays).
  int ChooseWire(double a);

  void Notice(const std::string& text, ENoticeMoment moment, int winding = -1);
  // The preparation is done: its corrections stand apart from the final
  // ones, and the trace records it.
  void Prepared();

  // Steps shared by both runs (RunSteps.cpp).
  void StackGeometry(int selectedCore);
  void SkinDepth();
  void DemagWireSnap();
  void AcSupply();
  void EmptyPassTexts();
  void OutputsOptimisation();
  // Output k's turns w2 on the primary's w1: its nominal voltage, and
  // without stabilisation its voltages at the supply's ends.
  void OutputVoltages(int k, double w2, double w1);
  void PrimaryInductance(double unitLimit);
  bool CoreLossAtWork();
  void DutyAndLoad();
  void PrimaryCurrents();
  void DemagWireCheck();
  void WindowFill();
  void DensityTips();
  void Efficiency();
  void OverallPower();
  // Lays the windings; returns the code of the first that does not fit.
  int Layout();

  CWindingOutcome& Winding(int k) { return out_.windings[static_cast<size_t>(k)]; }

  // The design as given (its texts are corrected in `texts_`) and its
  // numbers, which the run changes.
  const CDesignInputs& in_;
  CDesignValues v_;
  const CCoreSeries& series_;
  const CWireTable& wires_;
  // The material models: the core loss and permeability, the copper's
  // Rac/Rdc factor.
  const ICoreLoss& coreLoss_;
  const IAcResistance& ac_;
  CRunOutcome& out_;
  CRunValues& res_;
  CFigures& fig_;
  // The pulse amplitudes of the outputs at minimum, nominal and maximum
  // supply, as shown by this pass.
  CFigure amplitude[3][3];
  // The first quantity of the run that came out of range, or "".
  std::string fault;
  // The permeability at the working frequency, once Refusal checked it.
  double checkedMuF = 0;

 private:
  // The areas over the factors of the standard wires but the last, once
  // ChooseWire needed them.
  std::array<double, kWireCount - 1> carrying_;
  bool carryingKnown_ = false;
  // The last layout of the windings, for the passes that lay the same.
  CLayoutMemo layout_;
  // The last core-loss evaluation, for the passes at the same frequency.
  CCoreLossMemo coreLossMemo_;
  // The corrections of the design's texts so far, and as the preparation
  // left them.
  CTextRecipes texts_{};
  CTextRecipes prepared_{};
};

}  // namespace kolvar::detail
