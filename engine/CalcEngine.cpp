// The automatic run and the optimisation run over the window's records.
//
// Both runs share the preparation of the core stack, the skin depth, the
// demagnetising wire, the primary currents, the window fill and the
// efficiency; they differ in who chooses the turns and the wires. Every
// figure goes into CDesignResults (values, result texts, tooltip texts); the
// window sees them through IRunHost::WriteControls.
//
// Before anything is computed both runs refuse inputs on which the physics
// has no meaning (a zero that would divide, a text that is not a number, a
// supply not above the switch drop, an unusable loss table...); the supply
// is checked again wherever the on-resistance model computes a new drop.
// No loop depends on the figures to end: the automatic run adds at most
// kMaxAddedTurns primary turns in all.
//
// A hand-written catalogue may hold any figure (a permeability of 1e308, a
// loss table that does not rise with the flux density...), and tiny inputs
// may divide into the huge. Every figure a run shows is therefore checked
// where it is computed: a run that meets one that is not a number, or a
// primary of more than kMaxPrimaryTurns turns, stops as a refusal naming
// the quantity, before the figure becomes a text.

#include "CalcEngine.h"

#include <cmath>
#include <string>

#include "Layout.h"
#include "catalogue/TextRules.h"

namespace kolvar {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMu0 = 1.2566370614359173e-06;  // H/m
constexpr double kRectified = 1.348;             // DC volts per volt of mains
constexpr double kBudgetExponent = 1.1111111111111112;
constexpr double kLargestWire = 1.5;             // mm
constexpr double kDropShare = 0.05;              // largest switch drop / Umin
constexpr double kCopperTempCoef = 0.00428;      // per °C, from 20 °C
// Primary turns that the automatic run may add, for missing core-loss data
// and while too hot together, before it gives up. The spin of the primary
// turns spans 1 to 1000: the user tunes a design over at most 1000 turns,
// so the run never needs to add more on top of its first estimate. A turn
// added for the core loss costs one pass, one added while too hot five;
// the too-hot retry also stops as soon as its turns leave the design no
// cooler than it began, so a run ends within a fraction of a second.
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

const char* const kCaption = "Внимание!";
const char* const kPrimarySnapMsg =
    "Указанный диаметр первичной обмотки %.3f заменен на ближайший стандартный диаметр %.3f";
const char* const kDemagSnapMsg =
    "Указанный диаметр обмотки размагничивания %.3f заменен на ближайший стандартный диаметр "
    "%.3f";
const char* const kDensityStem = "Плотность тока %.3f";

// Everything that differs between the three outputs: their inputs, their
// results and the controls that show them.
struct COutput {
  double CDesignValues::*U2;
  double CDesignValues::*I2;
  double CDesignValues::*Ud;
  double CDesignValues::*d;
  int CDesignValues::*n;
  std::string CDesignInputs::*dText;
  std::string CDesignInputs::*nText;
  double CDesignResults::*w;
  double CDesignResults::*U;
  double CDesignResults::*Irms;
  double CDesignResults::*Aw;
  double CDesignResults::*kac;
  double CDesignResults::*Acu;
  double CDesignResults::*J;
  int CDesignResults::*iw;
  int turnsId, voltageId, wireId, countId, minId, maxId, spin;
  const char* snapMsg;
  const char* label;  // qualifier of the output's fields in refusals
};

const COutput kOutputs[3] = {
    {&CDesignValues::U2_1, &CDesignValues::I2_1, &CDesignValues::Ud1, &CDesignValues::d21,
     &CDesignValues::n21, &CDesignInputs::d21, &CDesignInputs::n21, &CDesignResults::w21,
     &CDesignResults::U21, &CDesignResults::Irms21, &CDesignResults::Aw21,
     &CDesignResults::kac21, &CDesignResults::Acu21, &CDesignResults::J21, &CDesignResults::iw21,
     1050, 1092, 1051, 1084, 1057, 1062, 1100,
     "Указанный диаметр первой вторичной обмотки %.3f заменен на ближайший стандартный диаметр "
     "%.3f",
     " (выход 1)"},
    {&CDesignValues::U2_2, &CDesignValues::I2_2, &CDesignValues::Ud2, &CDesignValues::d22,
     &CDesignValues::n22, &CDesignInputs::d22, &CDesignInputs::n22, &CDesignResults::w22,
     &CDesignResults::U22, &CDesignResults::Irms22, &CDesignResults::Aw22,
     &CDesignResults::kac22, &CDesignResults::Acu22, &CDesignResults::J22, &CDesignResults::iw22,
     1053, 1093, 1054, 1085, 1058, 1111, 1101,
     "Указанный диаметр второй вторичной обмотки %.3f заменен на ближайший стандартный диаметр "
     "%.3f",
     " (выход 2)"},
    {&CDesignValues::U2_3, &CDesignValues::I2_3, &CDesignValues::Ud3, &CDesignValues::d23,
     &CDesignValues::n23, &CDesignInputs::d23, &CDesignInputs::n23, &CDesignResults::w23,
     &CDesignResults::U23, &CDesignResults::Irms23, &CDesignResults::Aw23,
     &CDesignResults::kac23, &CDesignResults::Acu23, &CDesignResults::J23, &CDesignResults::iw23,
     1055, 1094, 1056, 1086, 1060, 1112, 1102,
     "Указанный диаметр третьей вторичной обмотки %.3f заменен на ближайший стандартный диаметр "
     "%.3f",
     " (выход 3)"},
};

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
  const char* label;
  const char* qualifier;
  EUse use;
  bool diameter = false;  // capped at 1.5 mm rather than refused when large
};

const CRealField kRealFields[] = {
    {&CDesignValues::F, "Частота преобразования, кГц", "", EUse::Both},
    {&CDesignValues::ki, "Коэффициент заполнения импульса, не менее", "", EUse::Both},
    {&CDesignValues::Rds, "Сопротивление канала Rds(on), Ом", "", EUse::OnResistance},
    {&CDesignValues::Unas, "Напряжение насыщения Uнас., В", "", EUse::EnteredDrop},
    {&CDesignValues::ko, "Коэффициент заполнения окна", "", EUse::Both},
    {&CDesignValues::j, "Плотность тока, А/мм2", "", EUse::Both},
    {&CDesignValues::Umin, "Питание (мин., ном., макс.), В", " (мин.)", EUse::Both},
    {&CDesignValues::Unom, "Питание (мин., ном., макс.), В", " (ном.)", EUse::Both},
    {&CDesignValues::Umax, "Питание (мин., ном., макс.), В", " (макс.)", EUse::Both},
    {&CDesignValues::U2_1, "Номинальное напряжение, В", " (выход 1)", EUse::Both},
    {&CDesignValues::U2_2, "Номинальное напряжение, В", " (выход 2)", EUse::Both},
    {&CDesignValues::U2_3, "Номинальное напряжение, В", " (выход 3)", EUse::Both},
    {&CDesignValues::I2_1, "Номинальный ток, А", " (выход 1)", EUse::Both},
    {&CDesignValues::I2_2, "Номинальный ток, А", " (выход 2)", EUse::Both},
    {&CDesignValues::I2_3, "Номинальный ток, А", " (выход 3)", EUse::Both},
    {&CDesignValues::Ud1, "Падение на диодах, В", " (выход 1)", EUse::Output1},
    {&CDesignValues::Ud2, "Падение на диодах, В", " (выход 2)", EUse::Output2},
    {&CDesignValues::Ud3, "Падение на диодах, В", " (выход 3)", EUse::Output3},
    {&CDesignValues::d31, "Диаметр провода обмотки размагничивания, мм", "", EUse::Both,
     true},
    {&CDesignValues::tamax, "Макс. температура окружающей среды", "", EUse::Both},
    {&CDesignValues::tdmax, "Ожидаемая макс. температура, не более", "", EUse::Both},
    {&CDesignValues::Racdc0, "Отношение сопротивлений Rac/Rdc, не более", "", EUse::Both},
    {&CDesignValues::w11, "Число витков в первичной обмотке", "", EUse::Optimisation},
    {&CDesignValues::d11, "Диаметр провода обмоток, мм", " (первичная обмотка)",
     EUse::Optimisation, true},
    {&CDesignValues::d21, "Диаметр провода обмоток, мм", " (выход 1)", EUse::Output1, true},
    {&CDesignValues::d22, "Диаметр провода обмоток, мм", " (выход 2)", EUse::Output2, true},
    {&CDesignValues::d23, "Диаметр провода обмоток, мм", " (выход 3)", EUse::Output3, true},
};

std::string FieldRefusal(const char* label, const char* qualifier, const char* reason) {
  return Format("Расчеты прерваны.\nНедопустимое значение поля \"%s\"%s: %s.", label, qualifier,
                reason);
}

bool Positive(double x) { return std::isfinite(x) && x > 0; }

// Ceiling as the runs round turns: a whole number stays.
double RoundUp(double raw) {
  double n = std::trunc(raw);
  return raw > n ? n + 1 : n;
}

// One run: the records, the local texts of a pass and the steps the two
// runs share.
class CRun {
 public:
  CRun(IRunHost& host, CDesignInputs& in, CCoreSeries& series, const CWireTable& wires,
       CDesignResults& res)
      : host_(host), in_(in), v_(in.v), series_(series), wires_(wires), res_(res) {}

  // The refusal text for inputs the run cannot compute on, or "" when the
  // inputs are sound. Writes nothing but the permeability in use of the
  // series (the loss model keeps it there).
  std::string Refusal(int selectedCore, bool optimisation) const;
  // The refusal text when a supply voltage (DC at the switch) is not above
  // the switch drop `Usw`.
  std::string SupplyRefusal(double Umin, double Unom, double Umax, double Usw) const;
  // The refusal text for series data that the runs cannot compute with.
  std::string SeriesRefusal(const char* reason) const;
  // The refusal text once a figure of the run is out of range (`fault`).
  std::string RangeRefusal() const;

  // True iff `x` is a number; otherwise records `what` (the first such
  // quantity of the run) in `fault`.
  bool Check(double x, const char* what);
  // True iff the primary turns are a number within kMaxPrimaryTurns.
  bool CheckPrimaryTurns();
  // The figure `x` in the printf format `fmt`; "" (and a fault) when it is
  // not a number, so that no result shows "nan" or "inf".
  std::string Fig(const char* fmt, double x);
  // Checks what the winding layout computed and wrote.
  bool CheckLayout();

  void StackGeometry(int selectedCore);
  void SkinDepth();
  void DemagWireSnap();
  void AcSupply();
  void EmptyPassTexts();
  void OutputsOptimisation();
  void PrimaryInductance(double unitLimit);
  bool CoreLossAtWork();
  void DutyAndLoad();
  void PrimaryCurrents();
  void DemagWireCheck();
  void WindowFill();
  void Efficiency();
  void OverallPower();

  // Texts kept through one pass: the current-density texts (primary,
  // outputs 1..3) and the pulse amplitudes of the outputs at minimum,
  // nominal and maximum supply.
  std::string density[4];
  std::string amplitude[3][3];
  // The first quantity of the run that came out of range, or "".
  std::string fault;

  IRunHost& host_;
  CDesignInputs& in_;
  CDesignValues& v_;
  CCoreSeries& series_;
  const CWireTable& wires_;
  CDesignResults& res_;
};

std::string CRun::SeriesRefusal(const char* reason) const {
  return Format("Расчеты прерваны.\nДанные серии магнитопроводов \"%s\" непригодны для расчета: %s.",
                in_.series.c_str(), reason);
}

std::string CRun::RangeRefusal() const {
  return Format(
      "Расчеты прерваны.\nДанные серии магнитопроводов \"%s\" или введенные значения дают "
      "величину вне допустимого диапазона: %s.",
      in_.series.c_str(), fault.c_str());
}

bool CRun::Check(double x, const char* what) {
  if (std::isfinite(x)) return true;
  if (fault.empty()) fault = what;
  return false;
}

bool CRun::CheckPrimaryTurns() {
  if (v_.w11 <= kMaxPrimaryTurns) return true;
  if (fault.empty()) fault = "число витков первичной обмотки больше 1000000";
  return false;
}

std::string CRun::Fig(const char* fmt, double x) {
  if (!Check(x, "результаты расчета")) return {};
  return Format(fmt, x);
}

bool CRun::CheckLayout() {
  const struct {
    double value;
    const char* what;
  } figures[] = {
      {res_.Pcu, "потери в обмотках"},         {res_.Ptot, "суммарные потери"},
      {res_.Tt, "ожидаемая температура"},      {res_.Dt, "габариты намотанного трансформатора"},
      {res_.Ht, "габариты намотанного трансформатора"},
  };
  for (const auto& f : figures)
    if (!Check(f.value, f.what)) return false;
  // The layout writes its figures itself: its lengths, resistances,
  // losses and layer counts must all be numbers.
  auto bad = [](const std::string& t) {
    return t.find("nan") != std::string::npos || t.find("inf") != std::string::npos;
  };
  static const int kLayoutTexts[] = {1063, 1064, 1065, 1066, 1067, 1069, 1070, 1072, 1073,
                                     1074, 1075, 1076, 1078, 1079, 1080, 1081, 1083, 1087,
                                     1091, 1095};
  static const int kLayoutTips[] = {1047, 1050, 1052, 1053, 1055};
  for (int id : kLayoutTexts)
    if (bad(res_.Text(id))) return Check(std::nan(""), "результаты намотки");
  for (int id : kLayoutTips)
    if (bad(res_.Tip(id))) {
      for (int tip : kLayoutTips) res_.Tip(tip).clear();
      return Check(std::nan(""), "результаты намотки");
    }
  return true;
}

std::string CRun::Refusal(int selectedCore, bool optimisation) const {
  if (series_.lastCore < 0) return SeriesRefusal("в серии нет ни одного магнитопровода");
  if (!series_.lossDataUsable)
    return SeriesRefusal(series_.unusable.empty() ? "таблица потерь не может быть использована"
                                                  : series_.unusable.c_str());
  if (!Positive(series_.ro)) return SeriesRefusal("плотность материала должна быть больше нуля");
  if (!optimisation && !Positive(series_.dB))
    return SeriesRefusal("допустимый размах индукции должен быть больше нуля");
  if (selectedCore < 0 || selectedCore > series_.lastCore)
    return "Расчеты прерваны.\nНе выбран магнитопровод.";

  const CCoreRecord& core = series_.cores[static_cast<size_t>(selectedCore)];
  struct {
    double value;
    const char* what;
  } const geometry[] = {
      {core.OD, "наружный диаметр"},
      {core.ID, "внутренний диаметр"},
      {core.Ae, "площадь сечения Ae"},
      {core.le, "длина средней линии le"},
      {core.Wa, "площадь окна"},
  };
  for (const auto& g : geometry)
    if (!Positive(g.value))
      return Format(
          "Расчеты прерваны.\nДанные магнитопровода \"%s\" непригодны для расчета: значение "
          "\"%s\" должно быть больше нуля.",
          core.name.c_str(), g.what);

  // The switch model and the stabilisation choose between two formulas each;
  // the supply is AC only when it says so.
  struct {
    int value;
    const char* group;
  } const radios[] = {
      {in_.rds, "Rds(on) / Uнас."},
      {in_.stab, "Стабилизация выходов"},
  };
  for (const auto& r : radios)
    if (r.value != 0 && r.value != 1)
      return Format("Расчеты прерваны.\nНе выбрано положение переключателя \"%s\".", r.group);

  // The output wires are the user's only in the optimisation run; an absent
  // output (voltage 0) is not computed at all.
  auto used = [&](const CRealField& f) {
    auto output = [&](int k) {
      return v_.*kOutputs[k].U2 != 0 && (optimisation || f.value != kOutputs[k].d);
    };
    switch (f.use) {
      case EUse::Both: return true;
      case EUse::Optimisation: return optimisation;
      case EUse::OnResistance: return in_.rds == 1;
      case EUse::EnteredDrop: return optimisation || in_.rds == 0;
      case EUse::Output1: return output(0);
      case EUse::Output2: return output(1);
      case EUse::Output3: return output(2);
    }
    return true;
  };
  for (const CRealField& f : kRealFields) {
    if (!used(f)) continue;
    double x = v_.*f.value;
    if (!std::isfinite(x))
      return FieldRefusal(f.label, f.qualifier, "значение должно быть числом");
    // Beyond any converter the products of the figures overflow; a wire
    // diameter is capped at the largest standard wire instead.
    if (std::fabs(x) > kLargestFigure && !f.diameter)
      return FieldRefusal(f.label, f.qualifier, "значение должно быть по модулю не больше 1000000");
  }

  const char* const kAboveZero = "значение должно быть больше нуля";
  if (!(v_.F > 0)) return FieldRefusal("Частота преобразования, кГц", "", kAboveZero);
  if (!(v_.ki > 0))
    return FieldRefusal("Коэффициент заполнения импульса, не менее", "", kAboveZero);
  if (!(v_.j > 0)) return FieldRefusal("Плотность тока, А/мм2", "", kAboveZero);
  if (v_.stek <= 0) return FieldRefusal("Количество магнитопроводов  в пакете", "", kAboveZero);
  // A fill limit of 0 is a design in which nothing may fill the window:
  // every result is overfilled, but computable. A negative one would wrap a
  // negative copper area round the stack.
  if (!optimisation && v_.ko < 0)
    return FieldRefusal("Коэффициент заполнения окна", "", "значение не должно быть меньше нуля");
  // The copper resistance model 1 + 0.00428·(T − 20) must stay positive.
  if (!(1 + kCopperTempCoef * (v_.tamax - 20) > 0))
    return FieldRefusal("Макс. температура окружающей среды", "",
                        "значение должно быть больше -213");
  if (!optimisation && !(v_.tdmax > v_.tamax))
    return FieldRefusal("Ожидаемая макс. температура, не более", "",
                        "значение должно быть больше значения поля \"Макс. температура "
                        "окружающей среды\"");

  // The supply as DC at the switch; the automatic run with the on-resistance
  // model computes its drop later and checks it there.
  double k = in_.setevoe == 1 ? kRectified : 1.0;
  double drop = (optimisation || in_.rds == 0) ? v_.Unas : 0.0;
  std::string supply = SupplyRefusal(v_.Umin * k, v_.Unom * k, v_.Umax * k, drop);
  if (!supply.empty()) return supply;

  if (optimisation) {
    if (!(v_.w11 >= 1))
      return FieldRefusal("Число витков в первичной обмотке", "",
                          "значение должно быть не меньше 1");
    if (v_.n11 < 1)
      return FieldRefusal("Число проводов в обмотках", " (первичная обмотка)",
                          "значение должно быть не меньше 1");
  }
  for (const COutput& o : kOutputs) {
    if (v_.*o.U2 == 0) continue;
    if (!(v_.*o.U2 + v_.*o.Ud > 0))
      return FieldRefusal("Падение на диодах, В", o.label,
                          "сумма с номинальным напряжением выхода должна быть больше нуля");
    if (optimisation && v_.*o.n < 1)
      return FieldRefusal("Число проводов в обмотках", o.label, "значение должно быть не меньше 1");
  }

  // The permeability at the working frequency sets the inductance and the
  // magnetising current.
  double muF = CCoreLossModel(series_).MuAtFrequency(v_.F);
  if (!Positive(muF))
    return FieldRefusal("Частота преобразования, кГц", "",
                        "магнитная проницаемость материала на этой частоте должна быть больше нуля");
  // No magnetic material comes near a permeability of a million (the best
  // nickel alloys and nanocrystalline tapes stay below); a larger figure
  // is a fault of the catalogue and would overflow the inductance.
  if (muF > kLargestFigure)
    return FieldRefusal("Частота преобразования, кГц", "",
                        "магнитная проницаемость материала на этой частоте должна быть не больше "
                        "1000000");
  return "";
}

std::string CRun::SupplyRefusal(double Umin, double Unom, double Umax, double Usw) const {
  const char* const label = "Питание (мин., ном., макс.), В";
  struct {
    double U;
    const char* qualifier;
  } const supply[] = {{Umin, " (мин.)"}, {Unom, " (ном.)"}, {Umax, " (макс.)"}};
  for (const auto& s : supply)
    if (!(s.U > 0)) return FieldRefusal(label, s.qualifier, "значение должно быть больше нуля");
  for (const auto& s : supply)
    if (!(s.U - Usw > 0))
      return FieldRefusal(label, s.qualifier,
                          "значение должно быть больше падения на транзисторах");
  return "";
}

// The core stack: the core's name, the stack quantities, the stack texts
// and the core list's selection.
void CRun::StackGeometry(int selectedCore) {
  const CCoreRecord& core = series_.cores[static_cast<size_t>(selectedCore)];
  in_.core = core.name;
  double stek = v_.stek;
  res_.OD = core.OD;
  res_.ID = core.ID;
  res_.H = core.OH * stek;
  res_.Aestack = core.Ae * stek;
  res_.Wa = core.Wa;
  res_.le = core.le;
  res_.Ve = core.le * core.Ae * stek;
  res_.Text(1041) = Format("%i шт. %s (%s-%s-%s)", v_.stek, core.name.c_str(), core.OD0.c_str(),
                           core.ID0.c_str(), core.H0.c_str());
  res_.Text(1042) = Fig("%.1f", res_.OD) + " x " + Fig("%.1f", res_.ID) + " x " + Fig("%.1f", res_.H);
  host_.SelectCoreEntry(core.name);
}

void CRun::SkinDepth() {
  res_.delta = CWireTable::SkinDepth(v_.F);
  res_.Tip(1049) = "Диаметр провода по скин-эффекту " + Fig("%.3f мм", 2 * res_.delta);
}

// The entered demagnetising wire snapped to the table (0: no such winding).
void CRun::DemagWireSnap() {
  res_.Text(1052).clear();
  if (v_.d31 == 0) {
    res_.Aw31 = 0;
    return;
  }
  if (v_.d31 > kLargestWire) v_.d31 = kLargestWire;
  res_.iw31 = CWireTable::SnapToStandard(v_.d31);
  double standard = CWireTable::bareDiameter[res_.iw31];
  if (standard != v_.d31) host_.ShowMessage(Format(kDemagSnapMsg, v_.d31, standard), kCaption);
  v_.d31 = standard;
  res_.Aw31 = wires_.copperArea[res_.iw31];
  in_.d31 = CWireTable::FormatDiameter(v_.d31);
}

void CRun::AcSupply() {
  if (in_.setevoe != 1) return;
  v_.Umin *= kRectified;
  v_.Unom *= kRectified;
  v_.Umax *= kRectified;
}

// The result texts that a pass rebuilds; the stack texts and the unit of
// the inductance stay.
void CRun::EmptyPassTexts() {
  static const int kRanges[][2] = {{1043, 1060}, {1062, 1067}, {1069, 1081}, {1083, 1089},
                                   {1091, 1097}, {1108, 1108}, {1111, 1112}};
  for (const auto& r : kRanges)
    for (int id = r[0]; id <= r[1]; ++id) res_.Text(id).clear();
  for (std::string& s : density) s.clear();
  for (auto& row : amplitude)
    for (std::string& s : row) s.clear();
}

// Output turns, voltages and currents with the user's primary turns and
// wires (optimisation run).
void CRun::OutputsOptimisation() {
  double w1 = v_.w11;
  double U1x = in_.stab == 1 ? res_.U1min : res_.U1nom;
  for (int k = 0; k < 3; ++k) {
    const COutput& o = kOutputs[k];
    if (v_.*o.U2 == 0) continue;
    double x = v_.*o.U2 + v_.*o.Ud;
    double w2 = RoundUp(x / v_.ki * w1 / U1x);
    res_.*o.w = w2;
    if (k == 0 && in_.stab == 1) {
      res_.kiUmin = x / res_.U1min * w1 / w2;
      res_.kiUnom = x / res_.U1nom * w1 / w2;
      res_.kiUmax = x / res_.U1max * w1 / w2;
    }
    if (in_.stab == 0) {
      res_.Text(o.minId) = Fig("%.1f", w2 * res_.U1min / w1 * res_.kiUnom - v_.*o.Ud);
      res_.Text(o.maxId) = Fig("%.1f", w2 * res_.U1max / w1 * res_.kiUnom - v_.*o.Ud);
    }
    res_.Text(o.turnsId) = Fig("%.0f", w2);
    res_.*o.U = w2 * res_.U1nom / w1 * res_.kiUnom - v_.*o.Ud;
    res_.Text(o.voltageId) = Fig("%.1f", res_.*o.U);
    amplitude[k][0] = Fig("%.1f", res_.U1min / w1 * w2);
    amplitude[k][1] = Fig("%.1f", res_.U1nom / w1 * w2);
    amplitude[k][2] = Fig("%.1f", res_.U1max / w1 * w2);
    res_.*o.Irms = std::sqrt(res_.kiUnom) * v_.*o.I2;
    res_.*o.Acu = v_.*o.n * (res_.*o.Aw) * w2;
    res_.*o.J = res_.*o.Irms / (res_.*o.Aw) / v_.*o.n * (res_.*o.kac);
    density[k + 1] = Fig(kDensityStem, res_.*o.J);
    res_.Text(o.wireId) = in_.*o.dText;
    res_.Text(o.countId) = in_.*o.nText;
  }
}

// The primary turns text, the inductance with its unit (millihenry from
// `unitLimit` mH up) and the amplitude tooltips.
void CRun::PrimaryInductance(double unitLimit) {
  double w1 = v_.w11;
  res_.Text(1047) = Fig("%.0f", w1);
  res_.L1 = res_.muF * kMu0 * (w1 * w1) * res_.Aestack / res_.le;
  Check(res_.L1, "индуктивность первичной обмотки");
  if (res_.L1 >= unitLimit) {
    res_.Text(1048) = Fig("%.3f", res_.L1);
    res_.Text(1082) = "мГн";
  } else {
    res_.Text(1048) = Fig("%.1f", 1000 * res_.L1);
    res_.Text(1082) = "мкГн";
  }
  static const struct {
    int tool;
    const char* stem;
  } kAmplitudeTips[3] = {
      {1057, "Минимальная амплитуда вторичных обмоток, Вольт\n1. "},
      {1092, "Номинальная амплитуда вторичных обмоток, Вольт\n1. "},
      {1062, "Максимальная амплитуда вторичных обмоток, Вольт\n1. "},
  };
  for (int level = 0; level < 3; ++level)
    res_.Tip(kAmplitudeTips[level].tool) = kAmplitudeTips[level].stem + amplitude[0][level] +
                                           "    2. " + amplitude[1][level] + "    3. " +
                                           amplitude[2][level];
}

// The working flux swing and the core loss at half of it; false when the
// loss table has no data there.
bool CRun::CoreLossAtWork() {
  res_.dBwork = res_.U1max * res_.kiUmax * 1000 / (v_.F * v_.w11 * res_.Aestack);
  if (!Check(res_.dBwork, "размах индукции")) return false;
  res_.Text(1071) = Fig("%.3f", res_.dBwork);
  if (!CCoreLossModel(series_).CoreLoss(v_.F, res_.dBwork / 2, res_.Ve, res_.pFe, res_.Pfe))
    return false;
  Check(res_.Pfe, "потери в магнитопроводе");
  res_.Text(1089) = Fig("%.3f", res_.Pfe);
  return true;
}

void CRun::DutyAndLoad() {
  res_.Tip(1051) =
      "Коэффициент заполнения импульса\nПитание    мин.        ном.       макс.\n               " +
      Fig("%.5f", res_.kiUmin) + "  " + Fig("%.5f", res_.kiUnom) + "  " +
      Fig("%.5f", res_.kiUmax);
  res_.Pout1 = v_.I2_1 * res_.U21;
  res_.Pout2 = v_.I2_2 * res_.U22;
  res_.Pout3 = v_.I2_3 * res_.U23;
  res_.Pout = res_.Pout1 + res_.Pout2 + res_.Pout3;
  res_.Text(1044) = Fig("%.1f", res_.Pout);
}

// The reflected load current, the input current with the loss of the last
// layout, the magnetising current, the current amplitude and the RMS
// current of the primary.
void CRun::PrimaryCurrents() {
  double w1 = v_.w11;
  res_.I1load = (v_.I2_1 * res_.w21 + v_.I2_2 * res_.w22 + v_.I2_3 * res_.w23) / w1;
  Check(res_.I1load, "ток нагрузки первичной обмотки");
  res_.I1dc = res_.I1load * res_.kiUnom + res_.Ptot / res_.U1nom;
  res_.Text(1096) = Fig("%.3f", res_.I1dc);
  res_.Imag = res_.U1nom * res_.kiUnom / (res_.L1 * v_.F);
  Check(res_.Imag, "ток намагничивания");
  res_.Text(1045) = Fig("%.3f", res_.Imag);
  res_.I1max = res_.I1load + res_.Imag;
  res_.Text(1046) = Fig("%.3f", res_.I1max);
  res_.Irms11 = std::sqrt(res_.kiUnom) *
                std::sqrt(res_.I1load * res_.I1load + res_.I1load * res_.Imag +
                          res_.Imag * res_.Imag / 3);
  if (Check(res_.Irms11, "действующий ток первичной обмотки") && fault.empty()) res_.haveRun = true;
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
    in_.d31 = CWireTable::FormatDiameter(v_.d31);
  }
  res_.Text(1052) = in_.d31;
  res_.Acu31 = res_.Aw31 * v_.w11;
}

void CRun::WindowFill() {
  res_.Acu = res_.Acu11 + res_.Acu21 + res_.Acu22 + res_.Acu23 + res_.Acu31;
  res_.kof = res_.Acu / res_.Wa;
  res_.Text(1059) = Fig("%.3f", res_.kof);
}

// Efficiency and, with mains supply, the largest mains current. Without any
// input power (no load and no loss yet) the efficiency is 0, and without
// efficiency (no load) so is the mains current.
void CRun::Efficiency() {
  res_.Pin = res_.I1dc * v_.Unom;
  res_.eta = res_.Pin != 0 ? res_.Pout / res_.Pin : 0.0;
  res_.Text(1097) = Fig("%.2f", 100 * res_.eta);
  if (in_.setevoe == 1) {
    res_.Iac = res_.eta != 0 ? res_.Pout / res_.U1min / res_.eta * kRectified : 0.0;
    res_.Text(1108) = Fig("%.3f", res_.Iac);
  }
}

void CRun::OverallPower() {
  double share = 1 + res_.eta;
  res_.Pgab = share != 0 ? std::sqrt(res_.kiUnom) * (res_.U1nom / v_.w11) * res_.Wa * v_.j *
                               v_.ko * res_.eta / share
                         : 0.0;
  res_.Text(1043) = Fig("%.1f", res_.Pgab);
}

}  // namespace

int CCalcEngine::RunAutomatic(int selectedCore) {
  host_.ReadControls();
  ConvertForAutomatic(in_);
  CRun run(host_, in_, series_, wires_, res_);
  CDesignValues& v = in_.v;
  {
    std::string why = run.Refusal(selectedCore, false);
    if (!why.empty()) {
      res_.refusal = why;
      return CalcInputRefused;
    }
  }

  // A figure out of range ends the run before it shows: the pass's texts
  // go, the refusal names the quantity.
  auto outOfRange = [&]() {
    run.EmptyPassTexts();
    res_.refusal = run.RangeRefusal();
    return CalcInputRefused;
  };

  // Preparation.
  run.StackGeometry(selectedCore);
  if (!run.fault.empty()) {
    res_.Text(1041).clear();
    res_.Text(1042).clear();
    return outOfRange();
  }
  run.DemagWireSnap();
  host_.WriteControls();
  run.SkinDepth();

  res_.dmax = CWireTable::MaxDiameter(v.Racdc0, res_.delta);
  if (res_.dmax > kLargestWire) res_.dmax = kLargestWire;
  res_.iwMax = CWireTable::SnapToStandard(res_.dmax);
  res_.dmax = CWireTable::bareDiameter[res_.iwMax];
  res_.Aeff = CWireTable::EffectiveArea(res_.dmax, res_.delta);

  run.AcSupply();

  // Loss budget: the total loss that raises the wound transformer by
  // tdmax − tamax, half of it for the core.
  double fillArea = v.ko * res_.Wa;
  res_.Dw = std::sqrt(res_.OD * res_.OD + 4 * fillArea / kPi);
  res_.Hw = res_.H + 2 * fillArea / (kPi * res_.ID);
  res_.Sw = kPi * (res_.Dw * res_.Dw / 2 + res_.Dw * res_.Hw) / 100;
  double rise = std::pow(v.tdmax - v.tamax, kBudgetExponent);
  res_.Pallow = rise * res_.Sw / 1000;
  res_.Ptot = res_.Pallow;
  res_.pFeMax = 0.5 * rise * res_.Sw * 1000 / (res_.Ve * series_.ro);

  CCoreLossModel loss(series_);
  res_.muF = loss.MuAtFrequency(v.F);
  res_.dBdesign = loss.FluxSwingForLoss(v.F, res_.pFeMax);
  if (!Positive(res_.dBdesign)) {
    res_.refusal = run.SeriesRefusal("допустимый размах индукции должен быть больше нуля");
    return CalcInputRefused;
  }

  res_.Pout = v.U2_1 * v.I2_1 + v.U2_2 * v.I2_2 + v.U2_3 * v.I2_3;
  res_.eta = 0.9;
  res_.I1load = res_.Pout / 0.9 / v.Unom / v.ki;
  // The switch drop of the on-resistance model from the current estimate;
  // returns 10 or 64 when the supply cannot carry it.
  auto switchDrop = [&]() -> int {
    if (in_.rds == 1) {
      v.Unas = v.Rds * res_.I1load;
      if (!run.Check(res_.I1load, "ток нагрузки первичной обмотки") ||
          !run.Check(v.Unas, "падение на транзисторах"))
        return outOfRange();
      in_.Unas = run.Fig("%.3f", v.Unas);
      if (kDropShare * v.Umin < v.Unas) {
        host_.WriteControls();
        return CalcSwitchDropTooLarge;
      }
      std::string why = run.SupplyRefusal(v.Umin, v.Unom, v.Umax, v.Unas);
      if (!why.empty()) {
        res_.refusal = why;
        return CalcInputRefused;
      }
    }
    res_.Usw = v.Unas;
    res_.U1min = v.Umin - res_.Usw;
    res_.U1nom = v.Unom - res_.Usw;
    res_.U1max = v.Umax - res_.Usw;
    return CalcOk;
  };
  if (int s = switchDrop(); s != CalcOk) return s;

  {
    double U = in_.stab == 1 ? res_.U1min : res_.U1max;
    double x = U * v.ki * 1000 / (v.F * res_.dBdesign * res_.Aestack);
    v.w11 = std::trunc(x) + 1;
    if (v.w11 == 0) v.w11 = 1;
    if (!run.CheckPrimaryTurns()) return outOfRange();
  }

  int addedTurns = 0;
  // The temperature of the design before the first turn added for it.
  bool hotRetry = false;
  double hotRetryFromTt = 0;
  for (;;) {
    bool restart = false;
    for (int pass = 0; pass < 5 && !restart; ++pass) {
      // Pass start.
      v.n11 = v.n21 = v.n22 = v.n23 = 1;
      res_.Irms21 = res_.Irms22 = res_.Irms23 = 0;
      res_.w21 = res_.w22 = res_.w23 = 0;
      res_.U21 = res_.U22 = res_.U23 = 0;
      res_.Acu21 = res_.Acu22 = res_.Acu23 = res_.Acu31 = 0;
      res_.kac11 = res_.kac21 = res_.kac22 = res_.kac23 = 1;
      run.EmptyPassTexts();
      in_.d21.clear();
      in_.d22.clear();
      in_.d23.clear();
      in_.n21.clear();
      in_.n22.clear();
      in_.n23.clear();
      if (v.d31 != 0) res_.Text(1052) = in_.d31;
      res_.kiUmin = res_.kiUnom = res_.kiUmax = v.ki;
      if (int s = switchDrop(); s != CalcOk) return s;
      res_.Tip(1092).clear();
      res_.Tip(1093).clear();
      res_.Tip(1094).clear();
      if (!run.CheckPrimaryTurns()) return outOfRange();

      // Output turns: output 1 sets the primary turns and the duty cycles,
      // outputs 2 and 3 follow with a tolerance of 0.01 turn.
      for (int k = 0; k < 3; ++k) {
        const COutput& o = kOutputs[k];
        if (v.*o.U2 == 0) continue;
        double x = v.*o.U2 + v.*o.Ud;
        double w2;
        if (k == 0) {
          double Ux = in_.stab == 1 ? res_.U1min : res_.U1nom;
          w2 = RoundUp(x * v.w11 / (v.ki * Ux));
          v.w11 = std::trunc(w2 * v.ki * Ux / x);
          // Rounding may cut a whole turn below 1; the primary keeps one.
          if (v.w11 < 1) v.w11 = 1;
          if (!run.Check(w2, "число витков вторичной обмотки") || !run.CheckPrimaryTurns())
            return outOfRange();
          if (in_.stab == 1) {
            res_.kiUmin = x * v.w11 / (res_.U1min * w2);
            res_.kiUnom = x * v.w11 / (res_.U1nom * w2);
            res_.kiUmax = x * v.w11 / (res_.U1max * w2);
          }
        } else {
          double raw = in_.stab == 1 ? x * v.w11 / (res_.kiUmin * res_.U1min)
                                     : x * v.w11 / (res_.kiUnom * res_.U1nom);
          double n = std::trunc(raw);
          w2 = raw > n + 0.01 ? n + 1 : n;
          if (!run.Check(w2, "число витков вторичной обмотки")) return outOfRange();
        }
        res_.*o.w = w2;
        double w1 = v.w11;
        if (in_.stab == 0) {
          res_.Text(o.minId) = run.Fig("%.1f", w2 * res_.U1min / w1 * res_.kiUnom - v.*o.Ud);
          res_.Text(o.maxId) = run.Fig("%.1f", w2 * res_.U1max / w1 * res_.kiUnom - v.*o.Ud);
        }
        res_.Text(o.turnsId) = run.Fig("%.0f", w2);
        res_.*o.U = w2 * res_.U1nom / w1 * res_.kiUnom - v.*o.Ud;
        res_.Text(o.voltageId) = run.Fig("%.1f", res_.*o.U);
        const char* af = k == 1 ? "%.2f В" : "%.1f";
        run.amplitude[k][0] = run.Fig(af, res_.U1min * w2 / w1);
        run.amplitude[k][1] = run.Fig(af, res_.U1nom * w2 / w1);
        run.amplitude[k][2] = run.Fig(af, res_.U1max * w2 / w1);

        // The output's wire by current density and Rac/Rdc limit.
        res_.*o.Irms = std::sqrt(res_.kiUnom) * v.*o.I2;
        double A = res_.*o.Irms / v.j;
        if (!run.Check(A, "действующий ток вторичной обмотки")) return outOfRange();
        int n = CWireTable::ParallelWires(A, res_.Aeff);
        v.*o.n = n;
        int iw = wires_.ChooseWire(A / n, res_.delta);
        res_.*o.iw = iw;
        v.*o.d = CWireTable::bareDiameter[iw];
        res_.*o.Aw = wires_.copperArea[iw];
        res_.*o.kac = CWireTable::AcFactor(v.*o.d, res_.delta);
        host_.SetSpinPos(o.spin, iw);
        res_.*o.Acu = n * (res_.*o.Aw) * w2;
        in_.*o.dText = CWireTable::FormatDiameter(v.*o.d);
        in_.*o.nText = Format("%i", n);
        res_.*o.J = res_.*o.Irms / (res_.*o.Aw) / n * (res_.*o.kac);
        run.density[k + 1] = run.Fig(kDensityStem, res_.*o.J);
        res_.Text(o.wireId) = in_.*o.dText;
        res_.Text(o.countId) = in_.*o.nText;
      }

      if (!run.fault.empty()) return outOfRange();
      in_.w11 = run.Fig("%.0f", v.w11);
      run.PrimaryInductance(1.0);
      if (!run.fault.empty()) return outOfRange();

      bool haveLoss = run.CoreLossAtWork();
      if (!run.fault.empty()) return outOfRange();
      if (!haveLoss) {
        // More turns lower the flux; below the first tabulated flux density
        // the same cells are used, so no number of turns helps any more.
        if (res_.dBwork / 2 < series_.lossTable[0][1] || addedTurns >= kMaxAddedTurns)
          return CalcCoreLossUnavailable;
        v.w11 += 1;
        ++addedTurns;
        restart = true;
        break;
      }

      run.DutyAndLoad();
      run.PrimaryCurrents();
      double A = res_.Irms11 / v.j;
      if (!run.Check(A, "действующий ток первичной обмотки") || !run.fault.empty())
        return outOfRange();

      // The primary's wire.
      v.n11 = CWireTable::ParallelWires(A, res_.Aeff);
      res_.iw11 = wires_.ChooseWire(A / v.n11, res_.delta);
      res_.kac11 = CWireTable::AcFactor(CWireTable::bareDiameter[res_.iw11], res_.delta);
      res_.Text(1077) = run.Fig("%.4f", res_.kac11);
      v.d11 = CWireTable::bareDiameter[res_.iw11];
      res_.Aw11 = wires_.copperArea[res_.iw11];
      host_.SetSpinPos(1099, res_.iw11);
      res_.Acu11 = v.n11 * res_.Aw11 * v.w11;
      res_.Text(1049) = CWireTable::FormatDiameter(v.d11);
      res_.Text(1088) = Format("%i", v.n11);
      in_.d11 = res_.Text(1049);
      in_.n11 = res_.Text(1088);
      res_.J11 = res_.Irms11 / res_.Aw11 / v.n11 * res_.kac11;
      run.density[0] = run.Fig(kDensityStem, res_.J11);

      run.DemagWireCheck();
      run.WindowFill();
      res_.Tip(1088) = run.density[0];
      res_.Tip(1084) = run.density[1];
      res_.Tip(1085) = run.density[2];
      res_.Tip(1086) = run.density[3];
      if (!run.fault.empty()) return outOfRange();

      if (int code = LayWindings(in_, wires_, res_); !run.CheckLayout()) {
        return outOfRange();
      } else if (code > 0) {
        return code;
      }
      run.Efficiency();
      if (!run.fault.empty()) return outOfRange();
    }
    if (restart) continue;

    run.OverallPower();
    if (!run.fault.empty()) return outOfRange();
    // Too hot with room in the window and the core dominating the losses:
    // one more primary turn lowers the flux. Such a design cools as it
    // gains turns; once the turns it gained have left it no cooler than it
    // began (a loss table that does not fall with the flux, a copper loss
    // that rules), more turns cannot mend it, and the run reports its
    // flags.
    const bool cooling = !hotRetry || res_.Tt < hotRetryFromTt;
    if (v.tdmax < res_.Tt && v.ko * v.w11 / (v.w11 + 1) > res_.kof && res_.Pfe > res_.Pcu &&
        addedTurns < kMaxAddedTurns && cooling) {
      if (!hotRetry) hotRetryFromTt = res_.Tt;
      hotRetry = true;
      v.w11 += 1;
      ++addedTurns;
      continue;
    }
    int status = CalcOk;
    if (v.tdmax < res_.Tt) status |= CalcTooHot;
    if (v.ko + 0.0005 < res_.kof) status |= CalcWindowOverfilled;
    return status;
  }
}

void CCalcEngine::RunOptimisation(int selectedCore) {
  host_.ReadControls();
  ConvertForOptimisation(in_);
  CRun run(host_, in_, series_, wires_, res_);
  CDesignValues& v = in_.v;
  {
    std::string why = run.Refusal(selectedCore, true);
    if (!why.empty()) {
      host_.ShowMessage(why, kCaption);
      return;
    }
  }

  // A figure out of range ends the run before it shows: the pass's texts
  // go, the message names the quantity.
  auto outOfRange = [&]() {
    run.EmptyPassTexts();
    host_.WriteControls();
    host_.ShowMessage(run.RangeRefusal(), kCaption);
  };

  // Preparation.
  run.StackGeometry(selectedCore);
  if (!run.fault.empty()) {
    res_.Text(1041).clear();
    res_.Text(1042).clear();
    host_.ShowMessage(run.RangeRefusal(), kCaption);
    return;
  }
  run.SkinDepth();
  // The raised limit shows from now on; this run keeps comparing with the
  // number that was read.
  if (v.tdmax - v.tamax < 10) in_.tdmax = run.Fig("%.0f", v.tamax + 10);
  res_.kac11 = res_.kac21 = res_.kac22 = res_.kac23 = 1;

  // The user's wires snapped to the table.
  auto snap = [&](double& d, const char* msg, std::string& text, int spin) -> int {
    if (d > kLargestWire) d = kLargestWire;
    int i = CWireTable::SnapToStandard(d);
    double standard = CWireTable::bareDiameter[i];
    if (standard != d) host_.ShowMessage(Format(msg, d, standard), kCaption);
    d = standard;
    text = CWireTable::FormatDiameter(standard);
    host_.SetSpinPos(spin, i);
    return i;
  };
  res_.iw11 = snap(v.d11, kPrimarySnapMsg, in_.d11, 1099);
  res_.Aw11 = wires_.copperArea[res_.iw11];
  res_.Acu11 = v.n11 * res_.Aw11 * v.w11;
  res_.kac11 = CWireTable::AcFactor(v.d11, res_.delta);
  for (const COutput& o : kOutputs) {
    if (v.*o.U2 == 0) continue;
    int i = snap(v.*o.d, o.snapMsg, in_.*o.dText, o.spin);
    res_.*o.iw = i;
    res_.*o.Aw = wires_.copperArea[i];
    res_.*o.kac = CWireTable::AcFactor(v.*o.d, res_.delta);
  }
  run.DemagWireSnap();
  host_.WriteControls();

  run.AcSupply();
  // First estimate of the reflected current, at an efficiency of 0.93; the
  // load power itself is computed by the passes.
  res_.eta = 0.93;
  res_.I1load = (v.U2_1 * v.I2_1 + v.U2_2 * v.I2_2 + v.U2_3 * v.I2_3) / 0.93 / v.Unom / v.ki;
  res_.muF = CCoreLossModel(series_).MuAtFrequency(v.F);
  res_.Ptot = 0;

  for (int pass = 0; pass < 5; ++pass) {
    res_.Irms21 = res_.Irms22 = res_.Irms23 = 0;
    res_.U21 = res_.U22 = res_.U23 = 0;
    res_.w21 = res_.w22 = res_.w23 = 0;
    res_.Acu21 = res_.Acu22 = res_.Acu23 = res_.Acu31 = 0;
    run.EmptyPassTexts();

    // Primary voltages with the drop of the previous pass, then the drop
    // for the current of the previous pass.
    res_.Usw = v.Unas;
    if (std::string why = run.SupplyRefusal(v.Umin, v.Unom, v.Umax, res_.Usw); !why.empty()) {
      host_.WriteControls();
      host_.ShowMessage(why, kCaption);
      return;
    }
    res_.U1min = v.Umin - res_.Usw;
    res_.U1nom = v.Unom - res_.Usw;
    res_.U1max = v.Umax - res_.Usw;
    if (in_.rds == 1) {
      v.Unas = v.Rds * res_.I1load;
      res_.Usw = v.Unas;
      if (!run.Check(res_.I1load, "ток нагрузки первичной обмотки") ||
          !run.Check(v.Unas, "падение на транзисторах"))
        return outOfRange();
      in_.Unas = run.Fig("%.3f", v.Unas);
      if (kDropShare * v.Umin < v.Unas) {
        host_.WriteControls();
        host_.ShowMessage(CalcStatusMessage(CalcSwitchDropTooLarge), kCaption);
        return;
      }
    }

    res_.Text(1049) = in_.d11;
    res_.Text(1088) = in_.n11;
    res_.Text(1077) = run.Fig("%.4f", res_.kac11);
    res_.kiUmax = res_.kiUnom = res_.kiUmin = v.ki;
    res_.Tip(1092).clear();
    res_.Tip(1093).clear();
    res_.Tip(1094).clear();

    run.OutputsOptimisation();
    run.PrimaryInductance(0.1);
    if (!run.fault.empty()) return outOfRange();
    bool haveLoss = run.CoreLossAtWork();
    if (!run.fault.empty()) return outOfRange();
    if (!haveLoss) {
      host_.WriteControls();
      host_.ShowMessage(CalcStatusMessage(CalcCoreLossUnavailable), kCaption);
      return;
    }
    run.DutyAndLoad();
    run.PrimaryCurrents();
    run.DemagWireCheck();
    run.WindowFill();
    res_.J11 = res_.Irms11 / res_.Aw11 / v.n11 * res_.kac11;
    run.density[0] = run.Fig(kDensityStem, res_.J11);
    res_.Tip(1088) = run.density[0];
    res_.Tip(1084) = run.density[1];
    res_.Tip(1085) = run.density[2];
    res_.Tip(1086) = run.density[3];
    run.Efficiency();
    run.OverallPower();
    if (!run.fault.empty()) return outOfRange();

    if (int code = LayWindings(in_, wires_, res_); !run.CheckLayout()) {
      return outOfRange();
    } else if (code > 0) {
      host_.WriteControls();
      host_.ShowMessage(CalcStatusMessage(code <= CalcDemagNotWound ? code : CalcPrimaryNotWound), kCaption);
      return;
    }
  }

  host_.WriteControls();
  host_.DrawLimitWarnings();
}

}  // namespace kolvar
