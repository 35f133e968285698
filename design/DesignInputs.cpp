#include "DesignInputs.h"

#include "catalogue/TextRules.h"

namespace kolvar {

namespace {

using In = CDesignInputs;

constexpr CDesignField Text(const char* key, std::string In::*member, const char* label,
                            const char* qualifier = "") {
  return CDesignField{key, member, nullptr, label, qualifier};
}
constexpr CDesignField Integer(const char* key, int In::*member, const char* label) {
  return CDesignField{key, nullptr, member, label, ""};
}

constexpr const char* kSupply = "Питание (мин., ном., макс.), В";
constexpr const char* kOutputVoltage = "Номинальное напряжение, В";
constexpr const char* kOutputCurrent = "Номинальный ток, А";
constexpr const char* kDiodeDrop = "Падение на диодах, В";
constexpr const char* kWire = "Диаметр провода обмоток, мм";
constexpr const char* kWires = "Число проводов в обмотках";
constexpr const char* kOut1 = " (выход 1)";
constexpr const char* kOut2 = " (выход 2)";
constexpr const char* kOut3 = " (выход 3)";
constexpr const char* kPrimary = " (первичная обмотка)";

// The real fields converted by both runs, each with the value it feeds.
struct RealField {
  std::string In::*text;
  double CDesignValues::*value;
};

constexpr RealField kCommonReals[] = {
    {&In::F, &CDesignValues::F},         {&In::ki, &CDesignValues::ki},
    {&In::Rds, &CDesignValues::Rds},     {&In::Unas, &CDesignValues::Unas},
    {&In::ko, &CDesignValues::ko},       {&In::j, &CDesignValues::j},
    {&In::Ud1, &CDesignValues::Ud1},     {&In::Ud2, &CDesignValues::Ud2},
    {&In::Ud3, &CDesignValues::Ud3},     {&In::Umin, &CDesignValues::Umin},
    {&In::Unom, &CDesignValues::Unom},   {&In::Umax, &CDesignValues::Umax},
    {&In::U2_1, &CDesignValues::U2_1},   {&In::U2_2, &CDesignValues::U2_2},
    {&In::U2_3, &CDesignValues::U2_3},   {&In::I2_1, &CDesignValues::I2_1},
    {&In::I2_2, &CDesignValues::I2_2},   {&In::I2_3, &CDesignValues::I2_3},
    {&In::d31, &CDesignValues::d31},     {&In::tamax, &CDesignValues::tamax},
    {&In::tdmax, &CDesignValues::tdmax}, {&In::Racdc0, &CDesignValues::Racdc0},
};

// The wire diameters that only the optimisation run takes from the window.
constexpr RealField kWireReals[] = {
    {&In::d11, &CDesignValues::d11},
    {&In::d21, &CDesignValues::d21},
    {&In::d22, &CDesignValues::d22},
    {&In::d23, &CDesignValues::d23},
};

struct CountField {
  std::string In::*text;
  int CDesignValues::*value;
};

constexpr CountField kWireCounts[] = {
    {&In::n11, &CDesignValues::n11},
    {&In::n21, &CDesignValues::n21},
    {&In::n22, &CDesignValues::n22},
    {&In::n23, &CDesignValues::n23},
};

// The part shared by both conversions: the real fields by the comma rule,
// then the two normalisations (Rac/Rdc at least 1, an empty stack count
// taken as one core) and the stack count.
void ConvertCommon(CDesignInputs& in) {
  for (const RealField& f : kCommonReals) in.v.*f.value = CommaAtof(in.*f.text);
  // The one-character texts are assigned as a count and a character: GCC 12
  // at -O3 reports a string literal assigned here as an overlapping copy
  // (-Wrestrict), though it is none.
  if (in.v.Racdc0 < 1) {
    in.v.Racdc0 = 1;
    in.Racdc0.assign(1, '1');
  }
  if (in.stek.empty()) in.stek.assign(1, '1');
  in.v.stek = CAtoi(in.stek);
}

}  // namespace

const CDesignField kDesignFields[kDesignFieldCount] = {
    Text("series", &In::series, "Серия магнитопроводов"),
    Text("core", &In::core, "Магнитопровод"),
    Text("F", &In::F, "Частота преобразования, кГц"),
    Text("ki", &In::ki, "Коэффициент заполнения импульса, не менее"),
    Text("Rds", &In::Rds, "Сопротивление канала Rds(on), Ом"),
    Text("Unas", &In::Unas, "Напряжение насыщения Uнас., В"),
    Integer("rds", &In::rds, "Rds(on) / Uнас."),
    Text("ko", &In::ko, "Коэффициент заполнения окна"),
    Text("j", &In::j, "Плотность тока, А/мм2"),
    Text("Umin", &In::Umin, kSupply, " (мин.)"),
    Text("Unom", &In::Unom, kSupply, " (ном.)"),
    Text("Umax", &In::Umax, kSupply, " (макс.)"),
    Integer("setevoe", &In::setevoe, "DC / AC"),
    Integer("stab", &In::stab, "Стабилизация выходов"),
    Text("U2_1", &In::U2_1, kOutputVoltage, kOut1),
    Text("U2_2", &In::U2_2, kOutputVoltage, kOut2),
    Text("U2_3", &In::U2_3, kOutputVoltage, kOut3),
    Text("I2_1", &In::I2_1, kOutputCurrent, kOut1),
    Text("I2_2", &In::I2_2, kOutputCurrent, kOut2),
    Text("I2_3", &In::I2_3, kOutputCurrent, kOut3),
    Text("Ud1", &In::Ud1, kDiodeDrop, kOut1),
    Text("Ud2", &In::Ud2, kDiodeDrop, kOut2),
    Text("Ud3", &In::Ud3, kDiodeDrop, kOut3),
    Integer("pri_sec", &In::pri_sec, "Последовательность намотки"),
    Text("stek", &In::stek, "Количество магнитопроводов  в пакете"),
    Text("tamax", &In::tamax, "Макс. температура окружающей среды"),
    Text("tdmax", &In::tdmax, "Ожидаемая макс. температура, не более"),
    Text("Racdc0", &In::Racdc0, "Отношение сопротивлений Rac/Rdc, не более"),
    Text("w11", &In::w11, "Число витков в первичной обмотке"),
    Text("d11", &In::d11, kWire, kPrimary),
    Text("d21", &In::d21, kWire, kOut1),
    Text("d22", &In::d22, kWire, kOut2),
    Text("d23", &In::d23, kWire, kOut3),
    Text("d31", &In::d31, "Диаметр провода обмотки размагничивания, мм"),
    Text("n11", &In::n11, kWires, kPrimary),
    Text("n21", &In::n21, kWires, kOut1),
    Text("n22", &In::n22, kWires, kOut2),
    Text("n23", &In::n23, kWires, kOut3),
};

const CDesignField* FindDesignField(std::string_view key) {
  for (const CDesignField& f : kDesignFields) {
    if (key == f.key) return &f;
  }
  return nullptr;
}

std::string* FindTextField(CDesignInputs& in, std::string_view key) {
  for (const CDesignField& f : kDesignFields) {
    if (key == f.key) return f.text ? &(in.*f.text) : nullptr;
  }
  return nullptr;
}

void ConvertForAutomatic(CDesignInputs& in) { ConvertCommon(in); }

void ConvertForOptimisation(CDesignInputs& in) {
  ConvertCommon(in);
  for (const RealField& f : kWireReals) in.v.*f.value = CommaAtof(in.*f.text);
  // The turns edit takes digits only, so its text is read without the comma step.
  in.v.w11 = CAtof(in.w11);
  for (const CountField& f : kWireCounts) in.v.*f.value = CAtoi(in.*f.text);
}

bool ClampF(CDesignInputs& in, double lastFrequency) {
  in.v.F = CommaAtof(in.F);
  if (!(in.v.F > lastFrequency)) return false;
  in.F = Format("%.0f", lastFrequency);
  return true;
}

namespace {

// The duty-cycle and window-fill rule: the value of a copy of the text with
// its commas replaced; the text itself changes only when it is replaced.
bool ClampFraction(std::string& text, double limit, const char* limitText) {
  std::string copy = text;
  if (!(CommaAtof(copy) > limit)) return false;
  text = limitText;
  return true;
}

}  // namespace

bool ClampKi(CDesignInputs& in) { return ClampFraction(in.ki, 0.5, "0.5"); }

bool ClampKo(CDesignInputs& in) { return ClampFraction(in.ko, 0.4, "0.4"); }

bool ClampTdmax(CDesignInputs& in, double tmax) {
  in.v.tdmax = CAtoi(in.tdmax);
  in.v.tamax = CAtoi(in.tamax);
  if (!(in.v.tdmax > tmax)) return false;
  in.tdmax = Format("%.0f", tmax);
  return true;
}

}  // namespace kolvar
