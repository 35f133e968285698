// The winding sheet as texts: the one-page A4 passport of the transformer
// that someone takes to the bench (header, the converter's inputs, the
// results, the drawing, one numbered winding instruction per winding in
// winding order, the checks with their limits). Figures are the window's
// own texts or printed with the same printf formats, with a decimal point.
// No Qt here: SheetPainter lays the record out on a page.
#pragma once

#include <string>
#include <vector>

#include "WindingSketch.h"
#include "engine/LimitMarks.h"

namespace kolvar::sketch {

struct CSheetRow {
  std::string label, value;
  bool overLimit = false;  // drawn in red with a mark
  bool limited = false;    // a check with a limit (marked either way)
};

struct CWindingSheet {
  std::string title;
  std::string designName, series, core, stack, date;
  std::vector<CSheetRow> inputs;
  std::vector<CSheetRow> results;
  // Head row, then one row per winding of the sketch (winding order).
  std::vector<std::vector<std::string>> windingTable;
  std::vector<std::string> instructions;
  std::vector<CSheetRow> checks;
  CSketch sketch;
};

// The word for `n` things in Russian: `one` for 1, 21, …; `few` for 2..4,
// 22..24, …; `many` otherwise (11..14 included).
const char* Plural(long long n, const char* one, const char* few, const char* many);

// The instruction of step `step` (from 1) for the winding `w`, e.g.
// "1. Первичная обмотка: 185 витков, провод 0.25 мм (по изоляции 0.28 мм)
// в 1 провод, 2.333 слоя, длина провода 4.473 м". A winding that did not
// fit says so with the run's message and the passes the hole could take.
std::string WindingInstruction(int step, const CWindingSketch& w);

// The whole sheet of the design as the window shows it after the last run,
// with `checks` the limit checks of that run (LimitChecks: one row each,
// marked where over its limit) and `sketch` its drawing. `designName` and
// `date` ("24.12.2026") go to the header as given.
CWindingSheet BuildSheet(const CDesignInputs& in, const CDesignResults& res,
                         const std::vector<CLimitMark>& checks, CSketch sketch,
                         const std::string& designName, const std::string& date);

}  // namespace kolvar::sketch
