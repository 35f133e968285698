// The refined model in kolvarqdv-calc's JSON and text reports.
#include "RefinedReport.h"

#include "CalcReport.h"

#include <cmath>

#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "engine/Refined.h"
#include "text/Text.h"

namespace kolvar::cli {

namespace {

// A figure as JSON; null for a value that is not a number.
std::string Number(double x) { return std::isfinite(x) ? JsonNumber(x) : "null"; }

// `value` goes in as it stands, so it must already be finished JSON: a number, a quoted string, or
// an object in its braces. The separator depends on `out` being empty: a first call gives "D":
// 0.4, and a second appends a comma, a space and "Pfe": 1.2.
void Add(std::string& out, const std::string& key, const std::string& value) {
  out += (out.empty() ? "" : ", ") + JsonString(key) + ": " + value;
}

// `s` padded with spaces to `width` characters (UTF-8: each code point one).
std::string Padded(const std::string& s, size_t width) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a Cyrillic
  // letter of two bytes takes one column. The width of printf counts bytes and would shift the
  // columns after Russian labels.
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n < width ? s + std::string(width - n, ' ') : s;
}

// Names are matched as exact text, so those asked for below must be spelt as the evaluation writes
// them; a name that differs just never shows its note.
bool Marked(const CRefinedOutcome& r, const char* name) {
  for (const std::string& m : r.marks)
    if (m == name) return true;
  return false;
}

}  // namespace

// Evaluates anew at each call and keeps nothing, so a caller holds on to the result instead of
// asking again for each figure.
CRefinedOutcome RefinedOfLastRun(const CDesignSession& dlg) {
  return EvaluateRefined(dlg.LastRun(), dlg.inputs, dlg.series, dlg.selectedCore, dlg.wires, true);
}

std::string WithRefinedJson(const std::string& figures, const CDesignSession& dlg) {
  std::string out = figures;
  // The line break is taken off so that the comma can follow the last member directly. What is
  // returned is still a run of members without the enclosing braces, which the caller has to
  // supply.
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
  // Index 0 is the lowest supply and index 1 the highest; RefinedText names the same two entries
  // in the same order.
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
    // An absent winding gets no key at all, unlike a figure that is not finite, which keeps its
    // key with null. Llk is likewise left out when the winding has none.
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
  // A w11best of zero or less stands for no result of the turns search. Both members then become
  // null together, so PtotBest is not reported without the turns it belongs to.
  Add(o, "w11best", r.w11best > 0 ? Number(r.w11best) : "null");
  Add(o, "Ptotbest", r.w11best > 0 ? Number(r.PtotBest) : "null");
  std::string marks;
  for (const std::string& m : r.marks) marks += (marks.empty() ? "" : ", ") + JsonString(m);
  Add(o, "marks", "[" + marks + "]");
  Add(o, "material", JsonString(r.material));
  std::string units;
  // Units go by key name, not by place: "Pfe" here covers both the overall figure and the one
  // under each supply, and "P" covers each winding. A new numeric member needs its key in one of
  // these lists, and one name cannot carry two units.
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

std::string RefinedText(const CDesignSession& dlg) {
  const CRefinedOutcome r = RefinedOfLastRun(dlg);
  const CRunOutcome& run = dlg.LastRun();
  const std::string over = "  " + std::string(Text(TextId::CliReportOverLimit));
  std::string out = "\n" + std::string(Text(TextId::CliRefinedTitle)) + "\n";
  if (!r.computed) return out + "  " + Text(TextId::CliRefinedNotRun) + "\n";
  out += "  " + TextF(TextId::CliRefinedMaterial, {r.material}) + "\n";
  // The blank 33 characters match the label width used in `row`, which keeps the column heads
  // above their figures; change both together.
  out += "  " + Padded("", 33) + Text(TextId::CliRefinedColumns) + "\n";
  // A figure the run did not compute shows as a dash. Both values are turned into strings before
  // they are aligned, so the dash and numbers with different decimals share one width: 1.234 is
  // printed after three spaces to fill 8.
  auto row = [&](TextId label, const CFigure& specified, double refined, const char* fmt, bool marked) {
    std::string s = specified.computed ? Format(fmt, specified.value) : std::string("-");
    out += "  " + Padded(Text(label), 33) +
           Format("%8s %8s", s.c_str(), Format(fmt, refined).c_str()) + (marked ? over : "") + "\n";
  };
  row(TextId::CliRefinedPfe, run.figures.Pfe, r.Pfe, "%.3f", false);
  row(TextId::CliRefinedPcu, run.figures.Pcu, r.Pcu, "%.3f", false);
  row(TextId::CliRefinedPtot, run.figures.Ptot, r.Ptot, "%.3f", false);
  row(TextId::CliRefinedDT, run.figures.dT, r.dT, "%.1f", false);
  // Of the rows of this table only this one can carry the over-limit note; the others pass false.
  row(TextId::CliRefinedTt, run.figures.Tt, r.Tt, "%.1f", Marked(r, "Tt"));
  if (r.runaway) out += "  " + std::string(Text(TextId::CliRefinedRunaway)) + "\n";
  const TextId names[2] = {TextId::CliRefinedSupplyMin, TextId::CliRefinedSupplyMax};
  for (int x = 0; x < 2; ++x) {
    const CRefinedLine& l = r.lines[static_cast<size_t>(x)];
    out += "  " + Padded(Text(names[x]), 14) +
           TextF(TextId::CliRefinedLine, {Format("%.3f", l.D), Format("%.3f", l.thermal.Pfe),
                                          Format("%.3f", l.thermal.Pcu),
                                          Format("%.1f", l.thermal.Tcore)}) +
           "\n";
  }
  // The order is that of the winding index in both `run.windings` and `r.windings`: primary, three
  // outputs, reset.
  const std::string heads[kWindingCount] = {
      Text(TextId::CliHeadPrimary), TextF(TextId::CliHeadOutput, {"1"}),
      TextF(TextId::CliHeadOutput, {"2"}), TextF(TextId::CliHeadOutput, {"3"}),
      Text(TextId::CliHeadReset)};
  for (int k = 0; k < kWindingCount; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    const CWindingOutcome& s = run.windings[static_cast<size_t>(k)];
    std::string kac = s.kac.computed ? Format("%.3f", s.kac.value) : std::string("-");
    std::string P = s.P.computed ? Format("%.3f", s.P.value) : std::string("-");
    out += "  " + Padded(heads[k], 10) +
           TextF(TextId::CliRefinedWinding, {kac, Format("%.3f", w.FR), P, Format("%.3f", w.P)});
    if (w.haveLlk) out += TextF(TextId::CliRefinedLeakage, {Format("%.3g", w.Llk)});
    // Mark names by the same winding index as `heads`: index 2 is the second output, so it looks
    // for FR22. The limit printed beside it comes from the evaluation itself, not from a constant
    // here.
    static const char* const marks[kWindingCount] = {"FR11", "FR21", "FR22", "FR23", "FR31"};
    if (Marked(r, marks[k])) out += Format("  (Rac/Rdc > %.2f!)", r.Racdc0);
    out += "\n";
  }
  out += "  " +
         TextF(TextId::CliRefinedStart, {Format("%.3f", r.Bstart), Format("%.3f", r.Bsat)}) +
         (Marked(r, "Bstart") ? over : "") + "\n";
  out += "  " +
         TextF(TextId::CliRefinedDuty, {Format("%.3f", r.Dlim), Format("%.3f", r.Dreset)}) +
         (Marked(r, "Dreset") ? over : "") + "\n";
  out += "  " +
         TextF(TextId::CliRefinedSwitch,
               {Format("%.0f", r.Uds), Format("%.2f", r.Elk), Format("%.3f", r.Plk)}) +
         "\n";
  // Without a result of the turns search the line is left out, where the JSON report writes null.
  if (r.w11best > 0)
    out += "  " +
           TextF(TextId::CliRefinedBestTurns, {Format("%.0f", r.w11best), Format("%.3f", r.PtotBest)}) +
           "\n";
  return out;
}

}  // namespace kolvar::cli
