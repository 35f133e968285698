// The winding sheet's texts.
#include "WindingSheet.h"

#include <algorithm>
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

std::string WindingInstruction(int step, const CWindingSketch& w, const CWindingBuild& b,
                               const CBuildSettings& settings) {
  const std::string turns = w.turnsText.empty() ? Format("%i", w.turns) : w.turnsText;
  const std::string wires = w.wiresText.empty() ? Format("%i", w.wires) : w.wiresText;
  std::string s = Format("%i. ", step) + w.name +
                  Format(", выв. %i (начало%s) - выв. %i (конец%s): ", b.startPin,
                         b.dotAtStart ? ", точка" : "", b.finishPin, b.dotAtStart ? "" : ", точка") +
                  turns + " " + Plural(CAtoi(turns), "виток", "витка", "витков") + ", провод " +
                  settings.grade + " " + w.bareText + " мм (по изоляции " + w.insulatedText +
                  " мм) в " + wires + " " + Plural(CAtoi(wires), "провод", "провода", "проводов");
  if (!w.fits) {
    s += Format(" - не помещается: %s В свободное отверстие входит %i из %i %s.", w.failure.c_str(),
                w.capacity, w.passes, Plural(w.passes, "прохода", "проходов", "проходов"));
    return s;
  }
  if (!b.layersText.empty()) s += "; " + b.layersText;
  s += "; по часовой стрелке (вид сверху), начиная там, где закончилась предыдущая обмотка";
  if (w.code == 5) s += "; включается встречно первичной обмотке: точка у конца";
  if (b.cutLengthM > 0) {
    s += Format("; отрезать %.3f м на провод (длина ", b.cutLengthM) + w.lengthText +
         Format(" м и выводы по %.0f мм)", b.leadMm);
  }
  if (b.wrapsAfter > 0) {
    s += Format("; после обмотки - лента %.2f мм в %i %s", settings.tapeMm, b.wrapsAfter,
                Plural(b.wrapsAfter, "слой", "слоя", "слоев"));
  }
  return s + ".";
}

namespace {

// "83+83+71": the turns of each layer.
std::string LayerSum(const std::vector<int>& turns) {
  std::string s;
  for (size_t k = 0; k < turns.size(); ++k) s += (k ? "+" : "") + Format("%i", turns[k]);
  return s;
}

// The maker of a series of real rings ("TDK N87 rings": TDK).
std::string MakerOf(const std::string& series) {
  const std::string suffix = " rings";
  if (series.size() <= suffix.size() ||
      series.compare(series.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return "";
  }
  return series.substr(0, series.find(' '));
}

}  // namespace

CWindingSheet BuildSheet(const CDesignInputs& in, const CDesignResults& res,
                         const std::vector<CLimitMark>& checks, CSketch sketch,
                         const std::string& designName, const std::string& date,
                         const CSheetState& state, const CCoreOrder& coreOrder) {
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

  const CBuildSettings& set = state.settings;
  if (sh.sketch.valid && sh.sketch.sectorPartial != set.sectorPartial) {
    PlaceAsWound(sh.sketch, set.sectorPartial);
  }
  sh.build = BuildOf(sh.sketch, in, res, set, coreOrder.coated);
  sh.titleBlock = state.title;
  if (sh.titleBlock.designName.empty()) sh.titleBlock.designName = designName;
  if (sh.titleBlock.date.empty()) sh.titleBlock.date = date;
  sh.designName = sh.titleBlock.designName;
  sh.date = sh.titleBlock.date;

  // The figures of the windings as the window shows them (the layers as
  // the calculation counts them are in the build table, whole).
  sh.windingTable.push_back({"Обмотка", "Витков", "Провод, мм", "По изол., мм", "Проводов",
                             "Длина, м", "R, мОм", "Rac/Rdc", "Потери, Вт"});
  sh.buildTable.push_back({"Обмотка", "Провод, мм", "Марка", "Пров.", "Витков", "Витков по слоям",
                           "Направл.", "Выв. Н-К", "Вывод, мм", "Лента после"});
  int step = 0;
  if (sh.sketch.valid) {
    const int stack = sh.sketch.stack;
    std::string core = Format("%i. Магнитопровод ", ++step) + sh.core;
    if (stack > 1) core += Format(": сложить %i кольца в пакет", stack);
    const int wraps = sh.build.coreWraps;
    core += wraps > 0 ? Format("%sобмотать лентой %.2f мм в %i %s с перекрытием", stack > 1 ? ", " : ": ",
                               set.tapeMm, wraps, Plural(wraps, "слой", "слоя", "слоев"))
                      : std::string(stack > 1 ? ", " : ": ") +
                            (coreOrder.coated ? "с покрытием, без ленты" : "без ленты");
    sh.instructions.push_back(core + ".");
  }
  for (size_t i = 0; i < sh.sketch.windings.size(); ++i) {
    const CWindingSketch& w = sh.sketch.windings[i];
    const CWindingBuild& b = sh.build.windings[i];
    sh.windingTable.push_back({w.name, w.turnsText, w.bareText, w.insulatedText, w.wiresText,
                               w.lengthText, w.resistanceText, w.acFactorText, w.lossText});
    sh.buildTable.push_back(
        {w.name, w.bareText + " / " + w.insulatedText, set.grade, w.wiresText, w.turnsText,
         w.fits ? LayerSum(b.turnsPerLayer) : "не помещается", "по часовой",
         Format("%i-%i", b.startPin, b.finishPin), Format("%.0f", b.leadMm),
         b.wrapsAfter > 0 ? Format("%.2f x %i", set.tapeMm, b.wrapsAfter) : "-"});
    sh.instructions.push_back(WindingInstruction(++step, w, b, set));
  }
  for (const std::string& name : sh.sketch.notTried) {
    sh.instructions.push_back(Format("%i. ", ++step) + name +
                              ": не намотана, намотка остановилась на предыдущей обмотке");
  }
  if (sh.sketch.valid && !sh.build.windings.empty()) {
    sh.instructions.push_back(Format("%i. ", ++step) +
                              "Закрепить выводы, промаркировать их номерами по схеме; "
                              "проверить трансформатор по разделу \"Испытания\".");
  }

  // The bench tests.
  sh.testTable.push_back({"Испытание", "Расчет", "Допуск"});
  for (const CTestRow& t : sh.build.tests) sh.testTable.push_back({t.test, t.value, t.limits});
  if (sh.build.valid) {
    sh.buildUpNote = Format(
        "Лента добавляет %.2f мм на сторону: свободное отверстие после намотки %.2f мм "
        "(по расчету %.2f мм%s, где неполный слой занимает долю слоя), габариты Dt x Ht "
        "с лентой %.1f x %.1f мм (по расчету %.1f x %.1f мм).",
        sh.build.tapeBuildUpMm, sh.build.freeHoleWound, sh.build.freeHoleCalc,
        std::any_of(sh.sketch.windings.begin(), sh.sketch.windings.end(),
                    [](const CWindingSketch& w) { return w.code == 5 && w.fits; })
            ? " без обмотки размагничивания"
            : "",
        sh.build.DtWound,
        sh.build.HtWound, sh.sketch.Dt, sh.sketch.Ht);
  }

  // What to order.
  const std::string maker = MakerOf(in.series);
  sh.orderingLine = "Магнитопровод: " + (res.Text(1041).empty() ? in.core : res.Text(1041)) +
                    "; изготовитель: " + (maker.empty() ? "не указан в серии" : maker) + "; ";
  if (coreOrder.partReferences.empty()) {
    sh.orderingLine += "заказной номер в серии не указан";
  } else {
    for (size_t i = 0; i < coreOrder.partReferences.size(); ++i) {
      sh.orderingLine += (i ? "; " : "") + coreOrder.partReferences[i];
    }
  }
  if (coreOrder.coated) {
    sh.orderingLine += "; с покрытием, размеры по покрытию " + coreOrder.coatedSize +
                       " мм (феррит " + coreOrder.nominalSize + " мм).";
  } else if (!coreOrder.nominalSize.empty()) {
    sh.orderingLine += "; без покрытия, " + coreOrder.nominalSize + " мм.";
  } else {
    sh.orderingLine += "; размеры с покрытием в серии не указаны.";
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
  if (sh.build.valid) {
    // The hole as wound: a partial layer takes a whole layer's height and
    // the tape its thickness; it must stay open.
    sh.checks.push_back({"Свободное отверстие после намотки (целые слои и лента)",
                         Format("%.2f мм (не менее 0 мм)", sh.build.freeHoleWound),
                         !(sh.build.freeHoleWound > 0), true});
  }
  if (!res.Text(1097).empty()) {
    sh.checks.push_back({"КПД преобразователя", res.Text(1097) + " %", false});
  }
  return sh;
}

}  // namespace kolvar::sketch

namespace kolvar::sketch {

namespace {

bool Marked(const CRefinedOutcome& r, const std::string& name) {
  return std::find(r.marks.begin(), r.marks.end(), name) != r.marks.end();
}

}  // namespace

CRefinedOutcome RefinedOfRun(const CRunOutcome& o, const CDesignInputs& design,
                             const CCoreSeries& series, int core, const CRefinedLimits& limits) {
  CWireTable wires;
  wires.FillCopperAreas();
  return EvaluateRefined(o, design, series, core, wires, /*searchTurns=*/false, limits);
}

void AddRefinedChecks(CWindingSheet& sh, const CDesignInputs& in, const CRefinedOutcome& r,
                      const CRefinedLimits& limits) {
  sh.refinedChecks.clear();
  sh.refinedOver = false;
  if (!r.computed) {
    sh.refinedVerdict =
        "Уточненная модель не рассчитана: расчет не дошел до потерь и температуры "
        "трансформатора.";
    return;
  }
  // Each row with the short name the verdict gives it when it is over.
  std::vector<std::string> over;
  auto add = [&](const std::string& label, const std::string& value, const std::string& limit,
                 const std::string& mark, const std::string& name) {
    const bool limited = !mark.empty();
    const bool marked = limited && Marked(r, mark);
    sh.refinedChecks.push_back({label, value, marked, limited, limit});
    if (marked) over.push_back(name);
  };
  add("Температура трансформатора, град.",
      r.runaway ? std::string("тепловой разгон") : Format("%.1f", r.Tt),
      "не более " + in.tdmax, "Tt", r.runaway ? "тепловой разгон" : "температура");
  const double hottest = std::max(r.lines[0].thermal.Tcore, r.lines[1].thermal.Tcore);
  add("Индукция при пуске (Br + Uмакс. при D пред.), Т", Format("%.3f", r.Bstart),
      Format("менее %.3f (насыщение при %.0f град.)", r.Bsat, hottest), "Bstart",
      "индукция при пуске");
  if (r.windings[kWindingDemag].present) {
    add("Коэффициент заполнения предельный", Format("%.3f", r.Dlim),
        Format("не более %.3f (размагничивание)", r.Dreset), "Dreset", "размагничивание");
  } else {
    add("Коэффициент заполнения предельный", Format("%.3f", r.Dlim),
        "обмотки размагничивания нет", "", "");
  }
  if (limits.UdsRated > 0) {
    add("Напряжение на ключе без выброса, В", Format("%.0f", r.Uds),
        Format("не более %.0f", limits.UdsRated), "Uds", "напряжение на ключе");
  } else {
    add("Напряжение на ключе без выброса, В", Format("%.0f", r.Uds),
        Format("номинал ключа не задан; рассеяние %.2f мкДж", r.Elk), "", "");
  }
  static const char* const kMarks[] = {"FR11", "FR21", "FR22", "FR23"};
  for (int k = kWindingPrimary; k <= kWindingOutput3; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    add(std::string("Rac/Rdc по Дауэллу (") + kAcFactorOf[k] + ")", Format("%.3f", w.FR),
        "не более " + in.Racdc0, kMarks[k], std::string("Rac/Rdc (") + kAcFactorOf[k] + ")");
  }
  sh.refinedOver = !over.empty();
  if (over.empty()) {
    sh.refinedVerdict = "Вывод: по уточненной модели все проверки в норме.";
  } else {
    sh.refinedVerdict = "Вывод: по уточненной модели превышение - ";
    for (size_t i = 0; i < over.size(); ++i) sh.refinedVerdict += (i ? ", " : "") + over[i];
    sh.refinedVerdict += ".";
  }

  // The leakage of each output, measured at the primary's pins with the
  // output's pins shorted.
  const CWindingBuild* primary = nullptr;
  for (const CWindingBuild& b : sh.build.windings)
    if (b.code == 1) primary = &b;
  if (primary == nullptr || sh.testTable.empty()) return;
  std::vector<std::vector<std::string>> rows;
  for (int k = kWindingOutput1; k <= kWindingOutput3; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.haveLlk) continue;
    for (const CWindingBuild& b : sh.build.windings) {
      if (b.code != k + 1) continue;
      rows.push_back({Format("Индуктивность рассеяния (оценка), выв. %i-%i, выв. %i-%i замкнуты",
                             primary->startPin, primary->finishPin, b.startPin, b.finishPin),
                      Format("%.2f мкГн", w.Llk),
                      Format("не более %.2f мкГн (+%.0f %%)", w.Llk * (1 + kLeakageMargin),
                             100 * kLeakageMargin)});
    }
  }
  auto at = sh.testTable.end();
  if (sh.testTable.size() > 1 &&
      sh.testTable.back()[0].rfind("Электрическая прочность", 0) == 0) {
    --at;
  }
  sh.testTable.insert(at, rows.begin(), rows.end());
}

}  // namespace kolvar::sketch
