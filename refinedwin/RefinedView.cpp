// The texts of the window "Уточнённый расчёт".
#include "RefinedView.h"

#include <cmath>

#include "catalogue/TextRules.h"

namespace kolvar::refinedwin {

const char* const kColumnNames[6] = {"Величина",     "Заданный расчёт", "Мин. питание",
                                     "Макс. питание", "Уточнённый",      "Предел"};

namespace {

const char* const kWindingNames[kWindingCount] = {"первичной", "выхода 1", "выхода 2", "выхода 3",
                                                  "размагничивающей"};
const char* const kFRMarks[kWindingCount] = {"FR11", "FR21", "FR22", "FR23", "FR31"};

std::string Text(const char* fmt, double x) { return std::isfinite(x) ? Format(fmt, x) : "—"; }

CCell Value(const char* fmt, double x, bool over = false) { return {Text(fmt, x), over}; }

CCell Figure(const char* fmt, const CFigure& f, bool over = false) {
  return f.computed ? Value(fmt, f.value, over) : CCell{"—", false};
}

bool Marked(const CRefinedOutcome& r, const std::string& name) {
  for (const std::string& m : r.marks)
    if (m == name) return true;
  return false;
}

}  // namespace

std::string MarkText(const std::string& mark) {
  if (mark == "runaway") return "тепловой разгон";
  if (mark == "Tt") return "температура";
  if (mark == "Bstart") return "индукция при пуске";
  if (mark == "Dreset") return "сброс сердечника";
  if (mark == "Uds") return "напряжение на ключе";
  for (int k = 0; k < kWindingCount; ++k)
    if (mark == kFRMarks[k]) return std::string("Rac/Rdc ") + kWindingNames[k];
  return mark;
}

CRefinedView BuildView(const CRunOutcome& o, const CRefinedOutcome& r, const CLimits& limits) {
  CRefinedView view;
  if (!r.computed) {
    view.verdict = "Уточнённый расчёт не выполнен: расчёт не дошёл до температуры.";
    return view;
  }
  const CFigures& f = o.figures;
  const CRefinedLine& lo = r.lines[0];
  const CRefinedLine& hi = r.lines[1];
  auto add = [&](std::string name, CCell specified, CCell min, CCell max, CCell refined,
                 std::string limit) {
    view.rows.push_back({std::move(name), std::move(specified), std::move(min), std::move(max),
                         std::move(refined), std::move(limit)});
  };

  add("Потери в магнитопроводе Pfe, Вт", Figure("%.3f", f.Pfe), Value("%.3f", lo.thermal.Pfe),
      Value("%.3f", hi.thermal.Pfe), Value("%.3f", r.Pfe), "");
  add("Потери в обмотках Pcu, Вт", Figure("%.3f", f.Pcu), Value("%.3f", lo.thermal.Pcu),
      Value("%.3f", hi.thermal.Pcu), Value("%.3f", r.Pcu), "");
  add("Полные потери, Вт", Figure("%.3f", f.Ptot), Value("%.3f", lo.thermal.Ptot),
      Value("%.3f", hi.thermal.Ptot), Value("%.3f", r.Ptot), "");
  add("Превышение температуры, °C", Figure("%.1f", f.dT), Value("%.1f", lo.thermal.dT),
      Value("%.1f", hi.thermal.dT), Value("%.1f", r.dT), "");
  const double tdmax = limits.tdmax;
  auto hot = [&](const CThermalResult& t) { return !t.converged || t.Tcore > tdmax; };
  add("Температура трансформатора, °C",
      Figure("%.1f", f.Tt, f.Tt.computed && TooHot(f.Tt.value, tdmax)),
      {lo.thermal.converged ? Text("%.1f", lo.thermal.Tcore) : "разгон", hot(lo.thermal)},
      {hi.thermal.converged ? Text("%.1f", hi.thermal.Tcore) : "разгон", hot(hi.thermal)},
      {r.runaway ? "разгон" : Text("%.1f", r.Tt), Marked(r, "Tt")}, Text("%.0f", tdmax));
  add("Коэффициент заполнения D", {"", false}, Value("%.3f", lo.D), Value("%.3f", hi.D),
      {"", false}, "");
  const bool dBLimited = limits.dB > 0;
  add("Размах индукции ΔB, Тл", Figure("%.3f", f.dB, dBLimited && f.dB.value > limits.dB),
      Value("%.3f", lo.dB, dBLimited && lo.dB > limits.dB),
      Value("%.3f", hi.dB, dBLimited && hi.dB > limits.dB), {"", false},
      dBLimited ? Text("%.3f", limits.dB) : "");

  for (int k = 0; k < kWindingCount; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    const size_t i = static_cast<size_t>(k);
    const CWindingOutcome& s = o.windings[i];
    const double Racdc0 = r.Racdc0;
    const bool limited = k != kWindingDemag;  // the reset winding has no Rac/Rdc limit
    add(std::string("Rac/Rdc ") + kWindingNames[k],
        Figure("%.3f", s.kac, limited && s.kac.computed && s.kac.value > Racdc0),
        Value("%.3f", lo.FR[i], limited && lo.FR[i] > Racdc0),
        Value("%.3f", hi.FR[i], limited && hi.FR[i] > Racdc0),
        Value("%.3f", w.FR, Marked(r, kFRMarks[k])), limited ? Text("%.2f", Racdc0) : "");
    add(std::string("Потери ") + kWindingNames[k] + ", Вт", Figure("%.3f", s.P),
        Value("%.3f", lo.P[i]), Value("%.3f", hi.P[i]), Value("%.3f", w.P), "");
    if (w.haveLlk)
      add(std::string("Индуктивность рассеяния ") + kWindingNames[k] + ", мкГн", {"", false},
          {"", false}, {"", false}, Value("%.3g", w.Llk), "");
  }

  add("Индукция при пуске, Тл", {"", false}, {"", false}, {"", false},
      Value("%.3f", r.Bstart, Marked(r, "Bstart")), "насыщение " + Text("%.3f", r.Bsat));
  add("Предельный коэффициент заполнения", {"", false}, {"", false}, {"", false},
      Value("%.3f", r.Dlim, Marked(r, "Dreset")), "сброс " + Text("%.3f", r.Dreset));
  add("Напряжение на ключе без выброса, В", {"", false}, {"", false}, {"", false},
      Value("%.0f", r.Uds, Marked(r, "Uds")), "");
  add("Энергия рассеяния за период, мкДж", {"", false}, {"", false}, {"", false},
      Value("%.3g", r.Elk), "");
  if (r.w11best > 0)
    add("Витки первичной наименьших потерь", Figure("%.0f", {o.values.w11, true}), {"", false},
        {"", false}, Value("%.0f", r.w11best), "");

  view.withinLimits = r.marks.empty();
  if (view.withinLimits) {
    view.verdict = "Уточнённый расчёт: все проверки в пределах.";
  } else {
    std::string list;
    for (const std::string& m : r.marks) list += (list.empty() ? "" : ", ") + MarkText(m);
    view.verdict = "Уточнённый расчёт: вне пределов — " + list + ".";
  }
  return view;
}

}  // namespace kolvar::refinedwin
