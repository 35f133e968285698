// The texts of the window "Уточнённый расчёт".
#include "RefinedView.h"

#include <cmath>

#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::refinedwin {

namespace {

constexpr TextId kColumnIds[6] = {TextId::RefinedColumnQuantity, TextId::RefinedColumnSpecified,
                                  TextId::RefinedColumnMin,      TextId::RefinedColumnMax,
                                  TextId::RefinedColumnRefined,  TextId::RefinedColumnLimit};
// The windings as the rows name them ("Потери первичной").
constexpr TextId kWindingIds[kWindingCount] = {TextId::RefinedOfPrimary, TextId::RefinedOfOutput1,
                                               TextId::RefinedOfOutput2, TextId::RefinedOfOutput3,
                                               TextId::RefinedOfReset};
std::string WindingName(int k) { return Text(kWindingIds[k]); }
// Indexed by winding like kWindingIds. The strings must equal the names found in
// CRefinedOutcome::marks, since both BuildView and MarkText compare them as text.
const char* const kFRMarks[kWindingCount] = {"FR11", "FR21", "FR22", "FR23", "FR31"};

// NaN and infinities become a dash, so a failed calculation never shows as "nan" or "inf".
std::string Num(const char* fmt, double x) { return std::isfinite(x) ? Format(fmt, x) : "—"; }

CCell Value(const char* fmt, double x, bool over = false) { return {Num(fmt, x), over}; }

// A figure that was not computed shows a dash and drops `over`, so callers may compare its value
// with a limit without first testing `computed`.
CCell Figure(const char* fmt, const CFigure& f, bool over = false) {
  return f.computed ? Value(fmt, f.value, over) : CCell{"—", false};
}

bool Marked(const CRefinedOutcome& r, const std::string& name) {
  for (const std::string& m : r.marks)
    if (m == name) return true;
  return false;
}

}  // namespace

// A column outside 0..5 falls back to the first heading instead of reading past the table.
const char* ColumnName(int column) { return Text(kColumnIds[column < 0 || column > 5 ? 0 : column]); }

std::string LongestName() {
  return TextF(TextId::RefinedRowLeakage, {WindingName(kWindingDemag)});
}

// The fixed marks come first, then the Rac/Rdc marks by position: "FR21" is entry 1 of kFRMarks
// and gives the row name of output 1. An unknown mark is returned unchanged, so it still appears
// in the verdict.
std::string MarkText(const std::string& mark) {
  if (mark == "runaway") return Text(TextId::RefinedMarkRunaway);
  if (mark == "Tt") return Text(TextId::RefinedMarkTemperature);
  if (mark == "Bstart") return Text(TextId::RefinedMarkStartFlux);
  if (mark == "Dreset") return Text(TextId::RefinedMarkReset);
  if (mark == "Uds") return Text(TextId::RefinedMarkSwitchVoltage);
  for (int k = 0; k < kWindingCount; ++k)
    if (mark == kFRMarks[k]) return TextF(TextId::RefinedRowRacRdc, {WindingName(k)});
  return mark;
}

// Builds the rows in display order. In the columns for minimum and maximum supply a cell is red by
// direct comparison with the limit, while the refined column takes its red from r.marks, which
// also decides the verdict.
CRefinedView BuildView(const CRunOutcome& o, const CRefinedOutcome& r, const CLimits& limits) {
  CRefinedView view;
  if (!r.computed) {
    // The view keeps no rows and withinLimits stays false, so the grid can tell this case by the
    // empty list.
    view.verdict = Text(TextId::RefinedNotDone);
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

  add(Text(TextId::RefinedRowPfe), Figure("%.3f", f.Pfe), Value("%.3f", lo.thermal.Pfe),
      Value("%.3f", hi.thermal.Pfe), Value("%.3f", r.Pfe), "");
  add(Text(TextId::RefinedRowPcu), Figure("%.3f", f.Pcu), Value("%.3f", lo.thermal.Pcu),
      Value("%.3f", hi.thermal.Pcu), Value("%.3f", r.Pcu), "");
  add(Text(TextId::RefinedRowPtot), Figure("%.3f", f.Ptot), Value("%.3f", lo.thermal.Ptot),
      Value("%.3f", hi.thermal.Ptot), Value("%.3f", r.Ptot), "");
  add(Text(TextId::RefinedRowRise), Figure("%.1f", f.dT), Value("%.1f", lo.thermal.dT),
      Value("%.1f", hi.thermal.dT), Value("%.1f", r.dT), "");
  const double tdmax = limits.tdmax;
  // A line that did not converge counts as over whatever its Tcore holds. With tdmax 100, a
  // converged 100.0 is not marked and 100.1 is.
  auto hot = [&](const CThermalResult& t) { return !t.converged || t.Tcore > tdmax; };
  // The run's own temperature is judged by TooHot, the engine's rule for that figure, and not by
  // `hot`. Where there is no converged temperature the cell shows the runaway text instead of a
  // number.
  add(Text(TextId::RefinedRowTemperature),
      Figure("%.1f", f.Tt, f.Tt.computed && TooHot(f.Tt.value, tdmax)),
      {lo.thermal.converged ? Num("%.1f", lo.thermal.Tcore) : Text(TextId::RefinedRunaway), hot(lo.thermal)},
      {hi.thermal.converged ? Num("%.1f", hi.thermal.Tcore) : Text(TextId::RefinedRunaway), hot(hi.thermal)},
      {r.runaway ? Text(TextId::RefinedRunaway) : Num("%.1f", r.Tt), Marked(r, "Tt")}, Num("%.0f", tdmax));
  // Blank cells mean that the column does not apply to the row, unlike the dash for a value that
  // could not be had.
  add(Text(TextId::RefinedRowDuty), {"", false}, Value("%.3f", lo.D), Value("%.3f", hi.D),
      {"", false}, "");
  // A dB limit of zero or less means no limit: nothing in this row is marked and its limit cell
  // stays empty.
  const bool dBLimited = limits.dB > 0;
  add(Text(TextId::RefinedRowFluxSwing), Figure("%.3f", f.dB, dBLimited && f.dB.value > limits.dB),
      Value("%.3f", lo.dB, dBLimited && lo.dB > limits.dB),
      Value("%.3f", hi.dB, dBLimited && hi.dB > limits.dB), {"", false},
      dBLimited ? Num("%.3f", limits.dB) : "");

  for (int k = 0; k < kWindingCount; ++k) {
    const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
    // An absent winding gets no rows, so the number of rows varies from run to run.
    if (!w.present) continue;
    const size_t i = static_cast<size_t>(k);
    const CWindingOutcome& s = o.windings[i];
    const double Racdc0 = r.Racdc0;
    const bool limited = k != kWindingDemag;  // the reset winding has no Rac/Rdc limit
    // The reset winding still shows its ratios, but `limited` keeps the first three cells unmarked
    // and the limit cell empty.
    add(TextF(TextId::RefinedRowRacRdc, {WindingName(k)}),
        Figure("%.3f", s.kac, limited && s.kac.computed && s.kac.value > Racdc0),
        Value("%.3f", lo.FR[i], limited && lo.FR[i] > Racdc0),
        Value("%.3f", hi.FR[i], limited && hi.FR[i] > Racdc0),
        Value("%.3f", w.FR, Marked(r, kFRMarks[k])), limited ? Num("%.2f", Racdc0) : "");
    add(TextF(TextId::RefinedRowWindingLoss, {WindingName(k)}), Figure("%.3f", s.P),
        Value("%.3f", lo.P[i]), Value("%.3f", hi.P[i]), Value("%.3f", w.P), "");
    if (w.haveLlk)
      add(TextF(TextId::RefinedRowLeakage, {WindingName(k)}), {"", false},
          {"", false}, {"", false}, Value("%.3g", w.Llk), "");
  }

  // The checks from here on exist for the refined calculation alone. The limit column holds a
  // phrase with the number in it, not a bare number.
  add(Text(TextId::RefinedRowStartFlux), {"", false}, {"", false}, {"", false},
      Value("%.3f", r.Bstart, Marked(r, "Bstart")), TextF(TextId::RefinedSaturation, {Num("%.3f", r.Bsat)}));
  add(Text(TextId::RefinedRowDutyLimit), {"", false}, {"", false}, {"", false},
      Value("%.3f", r.Dlim, Marked(r, "Dreset")), TextF(TextId::RefinedResetLimit, {Num("%.3f", r.Dreset)}));
  add(Text(TextId::RefinedRowSwitchVoltage), {"", false}, {"", false}, {"", false},
      Value("%.0f", r.Uds, Marked(r, "Uds")), "");
  add(Text(TextId::RefinedRowLeakageEnergy), {"", false}, {"", false}, {"", false},
      Value("%.3g", r.Elk), "");
  // w11best stays at zero or below while no best turns are known; a finished search sets it and
  // the view is built again, which adds this row.
  if (r.w11best > 0)
    add(Text(TextId::RefinedRowBestTurns), Figure("%.0f", {o.values.w11, true}), {"", false},
        {"", false}, Value("%.0f", r.w11best), "");

  // Only the marks count here. A red cell in the specified, minimum or maximum column does not by
  // itself change the verdict.
  view.withinLimits = r.marks.empty();
  if (view.withinLimits) {
    view.verdict = Text(TextId::RefinedVerdictWithin);
  } else {
    std::string list;
    // Marks "Tt" and "FR21" give their two names joined by ", "; the first gets no separator
    // because the list is still empty.
    for (const std::string& m : r.marks) list += (list.empty() ? "" : ", ") + MarkText(m);
    view.verdict = TextF(TextId::RefinedVerdictOver, {list});
  }
  return view;
}

}  // namespace kolvar::refinedwin
