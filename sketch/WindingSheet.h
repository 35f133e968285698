// The winding sheet as texts: the two-page A4 passport of the transformer
// that a winder builds from and a test bench checks against (header, the
// converter's inputs, the results, the drawing, the electrical diagram;
// the build table and the numbered construction steps in winding order,
// the bench tests with their limits, the checks with their limits, the
// ordering line and the title block). Figures are the window's own texts
// or printed with the same printf formats, with a decimal point. No Qt
// here: SheetPainter lays the record out on the pages.
#pragma once

#include <string>
#include <vector>

#include "SheetState.h"
#include "WindingBuild.h"
#include "WindingSketch.h"
#include "engine/LimitMarks.h"
#include "engine/Refined.h"

namespace kolvar::sketch {

struct CSheetRow {
  std::string label, value;
  bool overLimit = false;  // drawn in red with a mark
  bool limited = false;    // a check with a limit (marked either way)
  std::string limit = {};  // the limit on its own (the refined checks' table)
};

struct CWindingSheet {
  std::string title;
  std::string designName, series, core, stack, date;
  std::vector<CSheetRow> inputs;
  std::vector<CSheetRow> results;
  // Head row, then one row per winding of the sketch (winding order).
  std::vector<std::vector<std::string>> windingTable;
  // The construction steps, numbered: the core's tape, then one per
  // winding in winding order, then the tests.
  std::vector<std::string> instructions;
  std::vector<CSheetRow> checks;
  // "Проверка по уточненной модели" (AddRefinedChecks): its rows, and the
  // verdict line (or, when the refined model could not be evaluated, the
  // line that says so); empty until added.
  std::vector<CSheetRow> refinedChecks;
  std::string refinedVerdict;
  bool refinedOver = false;  // the verdict names a figure over its limit
  CSketch sketch;
  CBuild build;
  // Head row, then one row per winding (winding order): wire, grade,
  // parallel wires, turns, turns per layer, direction, pins, lead, tape.
  std::vector<std::vector<std::string>> buildTable;
  // Head row, then one row per test: test, value, limits.
  std::vector<std::vector<std::string>> testTable;
  std::string buildUpNote;   // what the tape adds to the build-up
  std::string orderingLine;  // maker, part reference, size
  CSheetTitle titleBlock;    // the design name and date filled in
};

// The verdict of a check: "в норме", "превышение!", or "-" without a limit.
inline const char* CheckVerdict(const CSheetRow& c) {
  return !c.limited ? "-" : Text(c.overLimit ? TextId::SheetVerdictOver : TextId::SheetVerdictOk);
}

// The word for `n` things in Russian: `one` for 1, 21, …; `few` for 2..4,
// 22..24, …; `many` otherwise (11..14 included).
const char* Plural(long long n, const char* one, const char* few, const char* many);

// The word for `n` things in the current language: Russian by the rule of
// Plural, English "one" for 1 and "many" otherwise (`few` is the same
// word as `many` in the English table).
const char* PluralText(long long n, TextId one, TextId few, TextId many);

// The wire grade as the sheet shows it: the stored default grade (the
// Russian name, kept as data in the sheet's state) in the current
// language; any other grade as the user typed it.
std::string GradeShown(const std::string& grade);

// The instruction of step `step` (from 1) for the winding `w` built as
// `b`, e.g. "2. Первичная обмотка: 185 витков, провод ПЭТВ-2 0.25 мм (по
// изоляции 0.28 мм) в 1 провод; 2 полных слоя по 83 витка, третий - 19
// витков, равномерно по окружности; …". A winding that did not fit says
// so with the run's message and the passes the hole could take.
std::string WindingInstruction(int step, const CWindingSketch& w, const CWindingBuild& b,
                               const CBuildSettings& settings);

// The whole sheet of the design as the window shows it after the last run,
// with `checks` the limit checks of that run (LimitChecks: one row each,
// marked where over its limit) and `sketch` its drawing. `designName` and
// `date` ("24.12.2026") go to the header where `state` names none; its
// settings build the windings. `order` is what the catalogue says of the
// core (CoreOrderOf): its part references and coated sizes; a coated core
// gets no tape of its own.
CWindingSheet BuildSheet(const CDesignInputs& in, const CDesignResults& res,
                         const std::vector<CLimitMark>& checks, CSketch sketch,
                         const std::string& designName, const std::string& date,
                         const CSheetState& state = {}, const CCoreOrder& order = {});

// The refined evaluation of the run `o` on `design` (its series and the
// selected core) as the sheet shows it: EvaluateRefined with the series'
// loss table and its family's defaults, without the turns scan.
CRefinedOutcome RefinedOfRun(const CRunOutcome& o, const CDesignInputs& design,
                             const CCoreSeries& series, int core,
                             const CRefinedLimits& limits = {});

// Adds the section "Проверка по уточненной модели" to `sheet` of the
// design `in` from its refined evaluation `r` (with the switch's rating of
// `limits`, if any): refined temperature against tdmax (or the thermal
// runaway), the start-up peak flux against saturation at the hottest core,
// the duty limit against the reset condition, the switch's voltage, and
// Rac/Rdc by Dowell's method of each winding against Racdc0; one row each,
// marked where EvaluateRefined marks it, then one verdict line. The test
// table gains the leakage inductance of each output to the primary (its
// estimate, limit: the estimate + kLeakageMargin), before the hi-pot. An
// outcome that was not computed gives a line saying so and nothing else.
constexpr double kLeakageMargin = 0.5;  // leakage limit: estimate + 50 %
void AddRefinedChecks(CWindingSheet& sheet, const CDesignInputs& in, const CRefinedOutcome& r,
                      const CRefinedLimits& limits = {});

}  // namespace kolvar::sketch
