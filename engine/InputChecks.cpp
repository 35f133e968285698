// The input checks of both runs: the refusals of inputs on which the
// physics has no meaning (a zero that would divide, a text that is not a
// number, a supply not above the switch drop, an unusable loss table...),
// each naming the field or the series data at fault.
#include <cmath>
#include <string>

#include "Physics.h"
#include "RunSteps.h"
#include "Runs.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::detail {

namespace {

// A real field converted by the runs, with its window label for refusals,
// and where a text that is not a number is refused: wherever the window
// shows it to the user, but not in a field that the chosen switch model
// leaves unused (its edit is disabled) nor in the fields of an absent
// output.
enum class EUse {
  Both,          // both runs
  Optimisation,  // the user's winding data
  OnResistance,  // Rds: only with the on-resistance model
  EnteredDrop,   // Unas: the entered drop, unless the automatic run computes it
  Output1,       // the diode drop and the wire of a present output
  Output2,
  Output3,
};

struct CRealField {
  double CDesignValues::*value;
  std::string CDesignInputs::*text;
  const char* key;  // its entry in kDesignFields, with label and qualifier
  EUse use;
  bool diameter = false;  // capped at 1.5 mm rather than refused when large
};

const CRealField kRealFields[] = {
    {&CDesignValues::F, &CDesignInputs::F, "F", EUse::Both},
    {&CDesignValues::ki, &CDesignInputs::ki, "ki", EUse::Both},
    {&CDesignValues::Rds, &CDesignInputs::Rds, "Rds", EUse::OnResistance},
    {&CDesignValues::Unas, &CDesignInputs::Unas, "Unas", EUse::EnteredDrop},
    {&CDesignValues::ko, &CDesignInputs::ko, "ko", EUse::Both},
    {&CDesignValues::j, &CDesignInputs::j, "j", EUse::Both},
    {&CDesignValues::Umin, &CDesignInputs::Umin, "Umin", EUse::Both},
    {&CDesignValues::Unom, &CDesignInputs::Unom, "Unom", EUse::Both},
    {&CDesignValues::Umax, &CDesignInputs::Umax, "Umax", EUse::Both},
    {&CDesignValues::U2_1, &CDesignInputs::U2_1, "U2_1", EUse::Both},
    {&CDesignValues::U2_2, &CDesignInputs::U2_2, "U2_2", EUse::Both},
    {&CDesignValues::U2_3, &CDesignInputs::U2_3, "U2_3", EUse::Both},
    {&CDesignValues::I2_1, &CDesignInputs::I2_1, "I2_1", EUse::Both},
    {&CDesignValues::I2_2, &CDesignInputs::I2_2, "I2_2", EUse::Both},
    {&CDesignValues::I2_3, &CDesignInputs::I2_3, "I2_3", EUse::Both},
    {&CDesignValues::Ud1, &CDesignInputs::Ud1, "Ud1", EUse::Output1},
    {&CDesignValues::Ud2, &CDesignInputs::Ud2, "Ud2", EUse::Output2},
    {&CDesignValues::Ud3, &CDesignInputs::Ud3, "Ud3", EUse::Output3},
    {&CDesignValues::d31, &CDesignInputs::d31, "d31", EUse::Both, true},
    {&CDesignValues::tamax, &CDesignInputs::tamax, "tamax", EUse::Both},
    {&CDesignValues::tdmax, &CDesignInputs::tdmax, "tdmax", EUse::Both},
    {&CDesignValues::Racdc0, &CDesignInputs::Racdc0, "Racdc0", EUse::Both},
    {&CDesignValues::w11, &CDesignInputs::w11, "w11", EUse::Optimisation},
    {&CDesignValues::d11, &CDesignInputs::d11, "d11", EUse::Optimisation, true},
    {&CDesignValues::d21, &CDesignInputs::d21, "d21", EUse::Output1, true},
    {&CDesignValues::d22, &CDesignInputs::d22, "d22", EUse::Output2, true},
    {&CDesignValues::d23, &CDesignInputs::d23, "d23", EUse::Output3, true},
};

}  // namespace

// The refusal of the field with `key`, by its label in the window.
Status FieldRefusal(const char* key, const char* reason) {
  const CDesignField* f = FindDesignField(key);
  return Status::Refused(key,
                         TextF(TextId::CheckFieldRefused, {f->Label(), f->Qualifier(), reason}));
}

namespace {

const char* Label(const char* key) { return FindDesignField(key)->Label(); }

// The keys of each output's fields.
struct COutputKeys {
  const char *U2, *I2, *Ud, *n;
};
constexpr COutputKeys kOutputKeys[3] = {
    {"U2_1", "I2_1", "Ud1", "n21"}, {"U2_2", "I2_2", "Ud2", "n22"}, {"U2_3", "I2_3", "Ud3", "n23"}};

bool Positive(double x) { return std::isfinite(x) && x > 0; }

// False for a text that holds something other than a number: after blanks,
// neither a digit (with an optional sign and point) nor "inf" or "nan" as
// the C library reads them. A blank text is 0 and passes.
bool ReadsAsNumber(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\r\n\v\f");
  if (i == std::string::npos) return true;
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i < text.size() && text[i] == '.') ++i;
  if (i < text.size() && text[i] >= '0' && text[i] <= '9') return true;
  auto word = [&](const char* w) {
    for (size_t k = 0; w[k] != 0; ++k) {
      if (i + k >= text.size() || (text[i + k] | 0x20) != w[k]) return false;
    }
    return true;
  };
  return word("inf") || word("nan");
}

}  // namespace

Status CRun::SeriesRefusal(const char* reason) const {
  return Status::Refused("series", TextF(TextId::CheckSeriesRefused, {in_.series, reason}));
}

Status CRun::RangeRefusal() const {
  return Status::Refused("", TextF(TextId::CheckRangeRefused, {in_.series, fault}));
}

Status CRun::Refusal(int selectedCore) {
  const bool optimisation = out_.kind == ERunKind::Optimisation;
  if (series_.lastCore < 0) return SeriesRefusal(kolvar::Text(TextId::CheckSeriesEmpty));
  if (!series_.lossDataUsable)
    return SeriesRefusal(series_.unusable.empty() ? kolvar::Text(TextId::CheckLossTableUnusable)
                                                  : series_.unusable.c_str());
  if (!Positive(series_.ro)) return SeriesRefusal(kolvar::Text(TextId::CheckDensityZero));
  if (!optimisation && !Positive(series_.dB))
    return SeriesRefusal(kolvar::Text(TextId::CheckSwingZero));
  if (selectedCore < 0 || selectedCore > series_.lastCore)
    return Status::Refused("core", kolvar::Text(TextId::CheckNoCore));

  const CCoreRecord& core = series_.cores[static_cast<size_t>(selectedCore)];
  struct {
    double value;
    const char* what;
  } const geometry[] = {
      {core.OD, kolvar::Text(TextId::CheckCoreOD)}, {core.ID, kolvar::Text(TextId::CheckCoreID)},
      {core.Ae, kolvar::Text(TextId::CheckCoreAe)}, {core.le, kolvar::Text(TextId::CheckCoreLe)},
      {core.Wa, kolvar::Text(TextId::CheckCoreWa)},
  };
  for (const auto& g : geometry)
    if (!Positive(g.value))
      return Status::Refused("core", TextF(TextId::CheckCoreRefused, {core.name, g.what}));

  // The switch model and the stabilisation choose between two formulas each;
  // the supply is AC only when it says so.
  struct {
    int value;
    const char* key;
  } const radios[] = {
      {in_.rds, "rds"},
      {in_.stab, "stab"},
  };
  for (const auto& r : radios)
    if (r.value != 0 && r.value != 1)
      return Status::Refused(r.key, TextF(TextId::CheckSwitchUnset, {Label(r.key)}));

  // The output wires are the user's only in the optimisation run; an absent
  // output (voltage 0) is not computed at all.
  auto used = [&](const CRealField& f) {
    auto output = [&](int k) {
      return v_.*kOutputs[k].U2 != 0 && (optimisation || f.value != kOutputs[k].d);
    };
    switch (f.use) {
      case EUse::Both:
        return true;
      case EUse::Optimisation:
        return optimisation;
      case EUse::OnResistance:
        return in_.rds == 1;
      case EUse::EnteredDrop:
        return optimisation || in_.rds == 0;
      case EUse::Output1:
        return output(0);
      case EUse::Output2:
        return output(1);
      case EUse::Output3:
        return output(2);
    }
    return true;
  };
  for (const CRealField& f : kRealFields) {
    if (!used(f)) continue;
    double x = v_.*f.value;
    if (!std::isfinite(x) || !ReadsAsNumber(in_.*f.text))
      return FieldRefusal(f.key, kolvar::Text(TextId::CheckNotNumber));
    // Beyond any converter the products of the figures overflow; a wire
    // diameter is capped at the largest standard wire instead.
    if (std::fabs(x) > kLargestFigure && !f.diameter)
      return FieldRefusal(f.key, kolvar::Text(TextId::CheckTooLarge));
  }

  const char* const kAboveZero = kolvar::Text(TextId::CheckAboveZero);
  if (!(v_.F > 0)) return FieldRefusal("F", kAboveZero);
  if (!(v_.ki > 0)) return FieldRefusal("ki", kAboveZero);
  if (!(v_.j > 0)) return FieldRefusal("j", kAboveZero);
  if (v_.stek <= 0) return FieldRefusal("stek", kAboveZero);
  // No core can ever be filled to 0 or less: such a limit would have the
  // automatic choice try every core in vain.
  if (!(v_.ko > 0)) return FieldRefusal("ko", kAboveZero);
  // A duty cycle above 1 is no pulse; one above 0.5 leaves the 1:1
  // demagnetising winding too little of the period to reset the core. The
  // window's clamps keep both limits while the user types (the same reading
  // of the text); a design from a file or a sweep meets them here.
  if (!(v_.ki <= 1)) return FieldRefusal("ki", kolvar::Text(TextId::CheckAtMostOne));
  if (v_.ki > kLargestDuty) return FieldRefusal("ki", kolvar::Text(TextId::CheckDutyAboveHalf));
  if (v_.ko > kLargestFill) return FieldRefusal("ko", kolvar::Text(TextId::CheckAtMostFill));
  // The copper resistance model 1 + 0.00428·(T − 20) must stay positive.
  if (!(1 + physics::kCopperTempCoef * (v_.tamax - 20) > 0))
    return FieldRefusal("tamax", kolvar::Text(TextId::CheckAboveMinus213));
  if (!optimisation && !(v_.tdmax > v_.tamax))
    return FieldRefusal("tdmax", TextF(TextId::CheckAboveField, {Label("tamax")}).c_str());

  // A switch that gives back what it drops is no switch.
  const char* const kNotNegative = kolvar::Text(TextId::CheckNotNegative);
  if (in_.rds == 1 && v_.Rds < 0) return FieldRefusal("Rds", kNotNegative);
  if ((optimisation || in_.rds == 0) && v_.Unas < 0) return FieldRefusal("Unas", kNotNegative);

  // The supply as DC at the switch; the automatic run with the on-resistance
  // model computes its drop later and checks it there.
  double k = in_.setevoe == 1 ? physics::kRectified : 1.0;
  double drop = (optimisation || in_.rds == 0) ? v_.Unas : 0.0;
  Status supply = SupplyRefusal(v_.Umin * k, v_.Unom * k, v_.Umax * k, drop);
  if (!supply.ok()) return supply;

  if (optimisation) {
    if (!(v_.w11 >= 1)) return FieldRefusal("w11", kolvar::Text(TextId::CheckAtLeastOne));
    if (v_.n11 < 1) return FieldRefusal("n11", kolvar::Text(TextId::CheckAtLeastOne));
  }
  for (int k = 0; k < 3; ++k) {
    const COutput& o = kOutputs[k];
    const COutputKeys& key = kOutputKeys[k];
    if (v_.*o.U2 == 0) continue;
    // A present output delivers its voltage and current; a negative one
    // would turn the load into a source.
    if (v_.*o.U2 < 0) return FieldRefusal(key.U2, kNotNegative);
    if (v_.*o.I2 < 0) return FieldRefusal(key.I2, kNotNegative);
    if (!(v_.*o.U2 + v_.*o.Ud > 0))
      return FieldRefusal(key.Ud, kolvar::Text(TextId::CheckDiodeSum));
    if (optimisation && v_.*o.n < 1)
      return FieldRefusal(key.n, kolvar::Text(TextId::CheckAtLeastOne));
  }

  // The permeability at the working frequency sets the inductance and the
  // magnetising current.
  const double muF = coreLoss_.MuAtFrequency(v_.F);
  checkedMuF = muF;
  if (!Positive(muF)) return FieldRefusal("F", kolvar::Text(TextId::CheckMuZero));
  // No magnetic material comes near a permeability of a million (the best
  // nickel alloys and nanocrystalline tapes stay below); a larger figure
  // is a fault of the catalogue and would overflow the inductance.
  if (muF > kLargestFigure) return FieldRefusal("F", kolvar::Text(TextId::CheckMuTooLarge));
  return Status::OK();
}

Status CRun::SupplyRefusal(double Umin, double Unom, double Umax, double Usw) const {
  struct {
    double U;
    const char* key;
  } const supply[] = {{Umin, "Umin"}, {Unom, "Unom"}, {Umax, "Umax"}};
  for (const auto& s : supply)
    if (!(s.U > 0)) return FieldRefusal(s.key, kolvar::Text(TextId::CheckAboveZero));
  for (const auto& s : supply)
    if (!(s.U - Usw > 0)) return FieldRefusal(s.key, kolvar::Text(TextId::CheckAboveSwitchDrop));
  return Status::OK();
}

}  // namespace kolvar::detail

namespace kolvar {

Status ClampedFieldRefusal(const CDesignInputs& in, const CCoreSeries& series) {
  // Each limit read from the text as the window's clamp reads it (the
  // frequency by the comma rule, the temperature by its leading integer),
  // so that exactly what the clamp would replace is refused.
  const double lastF = series.nF >= 1 ? series.LastFrequency() : 0;
  std::string F = in.F;
  if (std::isfinite(lastF) && lastF > 0 && CommaAtof(F) > lastF)
    return detail::FieldRefusal(
        "F", TextF(TextId::CheckAboveLastFrequency, {Format("%.0f", lastF)}).c_str());
  if (std::isfinite(series.tmax) && series.tmax > 0 && CAtoi(in.tdmax) > series.tmax)
    return detail::FieldRefusal(
        "tdmax", TextF(TextId::CheckAboveSeriesTemperature, {Format("%.0f", series.tmax)}).c_str());
  return Status::OK();
}

}  // namespace kolvar
