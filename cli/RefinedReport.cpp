// The refined model in kolvarqdv-calc's JSON and text reports.
#include "RefinedReport.h"

#include "CalcReport.h"

#include <cmath>

#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "engine/Refined.h"

namespace kolvar::cli {

namespace {

// A figure as JSON; null for a value that is not a number.
std::string Number(double x) { return std::isfinite(x) ? JsonNumber(x) : "null"; }

void Add(std::string& out, const std::string& key, const std::string& value) {
  out += (out.empty() ? "" : ", ") + JsonString(key) + ": " + value;
}

// `s` padded with spaces to `width` characters (UTF-8: each code point one).
std::string Padded(const std::string& s, size_t width) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n < width ? s + std::string(width - n, ' ') : s;
}

bool Marked(const CRefinedOutcome& r, const char* name) {
  for (const std::string& m : r.marks)
    if (m == name) return true;
  return false;
}

}  // namespace

CRefinedOutcome RefinedOfLastRun(const CKolvarDlg& dlg) {
  return EvaluateRefined(dlg.LastRun(), dlg.inputs, dlg.series, dlg.selectedCore, dlg.wires, true);
}

std::string WithRefinedJson(const std::string& figures, const CKolvarDlg& dlg) {
  std::string out = figures;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  const CRefinedOutcome r = RefinedOfLastRun(dlg);
  if (!r.computed) return out + ",\n  \"refined\": null\n";

  std::string o;
  Add(o, "Pfe", Number(r.Pfe));
  Add(o, "Pcu", Number(r.Pcu));
  Add(o, "Ptot", Number(r.Ptot));
  Add(o, "dT", Number(r.dT));
  Add(o, "Tt", Number(r.Tt));
  Add(o, "Tcore", Number(r.Tcore));
  Add(o, "runaway", r.runaway ? "true" : "false");
  std::string lines;
  const char* names[2] = {"min", "max"};
  for (int x = 0; x < 2; ++x) {
    const CRefinedLine& l = r.lines[static_cast<size_t>(x)];
    std::string one;
    Add(one, "D", Number(l.D));
    Add(one, "Pfe", Number(l.thermal.Pfe));
    Add(one, "Pcu", Number(l.thermal.Pcu));
    Add(lines, names[x], "{" + one + "}");
  }
  Add(o, "lines", "{" + lines + "}");
  std::string windings;
  for (int k = 0; k < kWindingCount; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    std::string one;
    Add(one, "FR", Number(w.FR));
    Add(one, "P", Number(w.P));
    if (w.haveLlk) Add(one, "Llk", Number(w.Llk));
    Add(windings, kWindingKeys[k], "{" + one + "}");
  }
  Add(o, "windings", "{" + windings + "}");
  Add(o, "Bstart", Number(r.Bstart));
  Add(o, "Bsat", Number(r.Bsat));
  Add(o, "Dlim", Number(r.Dlim));
  Add(o, "Dreset", Number(r.Dreset));
  Add(o, "Uds", Number(r.Uds));
  Add(o, "Elk", Number(r.Elk));
  Add(o, "Plk", Number(r.Plk));
  Add(o, "w11best", r.w11best > 0 ? Number(r.w11best) : "null");
  Add(o, "Ptotbest", r.w11best > 0 ? Number(r.PtotBest) : "null");
  std::string marks;
  for (const std::string& m : r.marks) marks += (marks.empty() ? "" : ", ") + JsonString(m);
  Add(o, "marks", "[" + marks + "]");
  Add(o, "material", JsonString(r.material));
  std::string units;
  for (const char* key : {"Pfe", "Pcu", "Ptot", "P", "Plk", "Ptotbest"}) Add(units, key, "\"W\"");
  for (const char* key : {"dT", "Tt", "Tcore"}) Add(units, key, "\"degC\"");
  for (const char* key : {"D", "FR", "Dlim", "Dreset", "w11best"}) Add(units, key, "\"1\"");
  Add(units, "Llk", "\"uH\"");
  Add(units, "Bstart", "\"T\"");
  Add(units, "Bsat", "\"T\"");
  Add(units, "Uds", "\"V\"");
  Add(units, "Elk", "\"uJ\"");
  Add(o, "units", "{" + units + "}");
  return out + ",\n  \"refined\": {" + o + "}\n";
}

std::string RefinedText(const CKolvarDlg& dlg) {
  const CRefinedOutcome r = RefinedOfLastRun(dlg);
  const CRunOutcome& run = dlg.LastRun();
  std::string out = "\nУточненный расчет (оценка):\n";
  if (!r.computed) return out + "  не выполнен: расчет не дошел до температуры\n";
  out += "  Материал (температурные коэффициенты по умолчанию): " + r.material + "\n";
  out += "  " + Padded("", 33) + "  расчет   уточн.\n";
  auto row = [&](const char* label, const CFigure& spec, double refined, const char* fmt,
                 bool over) {
    std::string s = spec.computed ? Format(fmt, spec.value) : std::string("-");
    out += "  " + Padded(label, 33) + Format("%8s %8s", s.c_str(), Format(fmt, refined).c_str()) +
           (over ? "  (превышение!)" : "") + "\n";
  };
  row("Потери в магнитопроводе, Вт", run.figures.Pfe, r.Pfe, "%.3f", false);
  row("Потери в обмотках, Вт", run.figures.Pcu, r.Pcu, "%.3f", false);
  row("Полные потери, Вт", run.figures.Ptot, r.Ptot, "%.3f", false);
  row("Превышение температуры, С", run.figures.dT, r.dT, "%.1f", false);
  row("Температура трансформатора, С", run.figures.Tt, r.Tt, "%.1f", Marked(r, "Tt"));
  if (r.runaway) out += "  Тепловой разгон: устойчивой температуры нет (превышение!)\n";
  const char* names[2] = {"мин.", "макс."};
  for (int x = 0; x < 2; ++x) {
    const CRefinedLine& l = r.lines[static_cast<size_t>(x)];
    out += "  Питание " + Padded(names[x], 6) +
           Format(" D %.3f  Pfe %.3f Вт  Pcu %.3f Вт  T %.1f С\n", l.D, l.thermal.Pfe,
                  l.thermal.Pcu, l.thermal.Tcore);
  }
  const char* heads[kWindingCount] = {"Первичная", "Выход 1", "Выход 2", "Выход 3", "Размагн."};
  for (int k = 0; k < kWindingCount; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    const CWindingOutcome& s = run.windings[static_cast<size_t>(k)];
    std::string kac = s.kac.computed ? Format("%.3f", s.kac.value) : std::string("-");
    std::string P = s.P.computed ? Format("%.3f", s.P.value) : std::string("-");
    out += "  " + Padded(heads[k], 10) +
           Format(" Rac/Rdc %s -> %.3f  P %s -> %.3f Вт", kac.c_str(), w.FR, P.c_str(), w.P);
    if (w.haveLlk) out += Format("  Ls %.3g мкГн", w.Llk);
    static const char* const marks[kWindingCount] = {"FR11", "FR21", "FR22", "FR23", "FR31"};
    if (Marked(r, marks[k])) out += Format("  (Rac/Rdc > %.2f!)", r.Racdc0);
    out += "\n";
  }
  out += Format("  Индукция при пуске %.3f Тл, насыщение %.3f Тл%s\n", r.Bstart, r.Bsat,
                Marked(r, "Bstart") ? "  (превышение!)" : "");
  out += Format("  Предельный коэффициент заполнения %.3f, сброс сердечника до %.3f%s\n", r.Dlim,
                r.Dreset, Marked(r, "Dreset") ? "  (превышение!)" : "");
  out += Format("  Напряжение на ключе %.0f В без выброса; энергия рассеяния %.2f мкДж, %.3f Вт\n",
                r.Uds, r.Elk, r.Plk);
  if (r.w11best > 0)
    out += Format("  Витки первичной обмотки наименьших потерь: %.0f (%.3f Вт)\n", r.w11best,
                  r.PtotBest);
  return out;
}

}  // namespace kolvar::cli
