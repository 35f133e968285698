// The winding sheet's texts.
#include "WindingSheet.h"

#include <utility>

#include "app/MainLayout.h"
#include "catalogue/TextRules.h"

namespace kolvar::sketch {

namespace {

// The windings whose Rac/Rdc factor is checked, as the checks name them.
constexpr const char* kAcFactorOf[] = {"первичная обмотка", "вторичная обмотка 1",
                                       "вторичная обмотка 2", "вторичная обмотка 3"};

struct CResultLabel {
  int id;
  const char* label;
  const char* unit;  // "*": the inductance unit of control 1082
};
constexpr CResultLabel kResultLabels[] = {
    {1071, "Размах индукции в магнитопроводе", "Т"},
    {1043, "Габаритная мощность трансформатора", "Вт"},
    {1044, "Потребляемая нагрузкой мощность", "Вт"},
    {1048, "Индуктивность первичной обмотки", "*"},
    {1045, "Макс. ток намагничивания перв. обмотки", "А"},
    {1046, "Амплитуда тока первичной обмотки", "А"},
    {1096, "Номинальный ток потребления (DC)", "А"},
    {1108, "Максимальный ток потребления (AC)", "А"},
    {1091, "Мощность потерь в обмотках", "Вт"},
    {1089, "Мощность потерь в магнитопроводе", "Вт"},
    {1087, "Полная мощность потерь", "Вт"},
    {1095, "Ожидаемое превышение температуры", "град."},
};

std::string WithUnit(const std::string& value, const std::string& unit) {
  if (value.empty() || unit.empty()) return value;
  return value + " " + unit;
}

}  // namespace

const char* Plural(long long n, const char* one, const char* few, const char* many) {
  if (n < 0) n = -n;
  const long long tens = n % 100, units = n % 10;
  if (tens >= 11 && tens <= 14) return many;
  if (units == 1) return one;
  if (units >= 2 && units <= 4) return few;
  return many;
}

std::string WindingInstruction(int step, const CWindingSketch& w) {
  const std::string turns = w.turnsText.empty() ? Format("%i", w.turns) : w.turnsText;
  const std::string wires = w.wiresText.empty() ? Format("%i", w.wires) : w.wiresText;
  std::string s = Format("%i. ", step) + w.name + ": " + turns + " " +
                  Plural(CAtoi(turns), "виток", "витка", "витков") + ", провод " + w.bareText +
                  " мм (по изоляции " + w.insulatedText + " мм) в " + wires + " " +
                  Plural(CAtoi(wires), "провод", "провода", "проводов");
  if (!w.fits) {
    s += Format(" - не помещается: %s В свободное отверстие входит %i из %i %s.", w.failure.c_str(),
                w.capacity, w.passes, Plural(w.passes, "прохода", "проходов", "проходов"));
    return s;
  }
  s += ", " + w.layersText + " слоя";
  if (!w.lengthText.empty()) s += ", длина провода " + w.lengthText + " м";
  return s;
}

CWindingSheet BuildSheet(const CDesignInputs& in, const CDesignResults& res,
                         const std::vector<CLimitMark>& checks, CSketch sketch,
                         const std::string& designName, const std::string& date) {
  CWindingSheet sh;
  sh.sketch = std::move(sketch);
  sh.title = "Паспорт намотки импульсного трансформатора";
  sh.designName = designName;
  sh.series = in.series;
  sh.core = res.Text(1041).empty() ? in.core : res.Text(1041);
  sh.stack = WithUnit(res.Text(1042), "мм");
  sh.date = date;

  const bool ac = in.setevoe == 1;
  sh.inputs = {
      {"Частота преобразования, кГц", in.F},
      {"Коэффициент заполнения импульса, не менее", in.ki},
      in.rds == 1 ? CSheetRow{"Сопротивление канала Rds(on), Ом", in.Rds}
                  : CSheetRow{"Напряжение насыщения Uнас., В", in.Unas},
      {"Питание (мин., ном., макс.), В",
       in.Umin + " / " + in.Unom + " / " + in.Umax + (ac ? " (AC)" : " (DC)")},
      {"Стабилизация выходов", in.stab == 1 ? "есть" : "нет"},
  };
  const std::string* outputs[3][3] = {
      {&in.U2_1, &in.I2_1, &in.Ud1}, {&in.U2_2, &in.I2_2, &in.Ud2}, {&in.U2_3, &in.I2_3, &in.Ud3}};
  const double voltages[3] = {in.v.U2_1, in.v.U2_2, in.v.U2_3};
  for (int i = 0; i < 3; ++i) {
    if (voltages[i] == 0) continue;
    sh.inputs.push_back(
        {Format("Выход %i: напряжение, ток, падение на диодах", i + 1),
         *outputs[i][0] + " В, " + *outputs[i][1] + " А, " + *outputs[i][2] + " В"});
  }
  const int order = in.pri_sec == 0 ? 0 : 1;
  sh.inputs.insert(sh.inputs.end(), {
                                        {"Коэффициент заполнения окна", in.ko},
                                        {"Плотность тока, А/мм2", in.j},
                                        {"Макс. температура окружающей среды, град.", in.tamax},
                                        {"Количество магнитопроводов в пакете", in.stek},
                                        {"Порядок намотки", layout::kWindingOrders[order]},
                                    });

  for (const CResultLabel& r : kResultLabels) {
    const std::string unit = std::string(r.unit) == "*" ? res.Text(1082) : r.unit;
    sh.results.push_back({r.label, WithUnit(res.Text(r.id), unit)});
  }

  sh.windingTable.push_back({"Обмотка", "Витков", "Провод, мм", "По изол., мм", "Проводов", "Слоев",
                             "Длина, м", "R, мОм", "Rac/Rdc", "Потери, Вт"});
  int step = 0;
  for (const CWindingSketch& w : sh.sketch.windings) {
    sh.windingTable.push_back({w.name, w.turnsText, w.bareText, w.insulatedText, w.wiresText,
                               w.fits ? w.layersText : "-", w.lengthText, w.resistanceText,
                               w.acFactorText, w.lossText});
    sh.instructions.push_back(WindingInstruction(++step, w));
  }
  for (const std::string& name : sh.sketch.notTried) {
    sh.instructions.push_back(Format("%i. ", ++step) + name +
                              ": не намотана, намотка остановилась на предыдущей обмотке");
  }

  for (const CLimitMark& c : checks) {
    const std::string figure = c.figure;
    if (figure == "kfill") {
      sh.checks.push_back({"Коэффициент заполнения окна",
                           res.Text(layout::kResultFill) + " (не более " + in.ko + ")", c.over,
                           true});
    } else if (figure == "Tt") {
      sh.checks.push_back(
          {"Ожидаемая температура трансформатора",
           res.Text(layout::kResultTemp) + " град. (не более " + in.tdmax + " град.)", c.over,
           true});
    } else if (figure == "dB") {
      sh.checks.push_back(
          {"Размах индукции в магнитопроводе",
           res.Text(layout::kResultSwing) + " Т (не более " + Format("%.3f", c.limit) + " Т)",
           c.over, true});
    } else if (figure == "kac" && c.winding >= 0 && c.winding < 4) {
      sh.checks.push_back(
          {std::string("Отношение Rac/Rdc (") + kAcFactorOf[c.winding] + ")",
           res.Text(layout::kResultRacdc[c.winding]) + " (не более " + in.Racdc0 + ")", c.over,
           true});
    }
  }
  if (!res.Text(1097).empty()) {
    sh.checks.push_back({"КПД преобразователя", res.Text(1097) + " %", false});
  }
  return sh;
}

}  // namespace kolvar::sketch
