// What the window "Уточнённый расчёт" shows, as texts (no Qt): the run's own
// figures and the refined ones side by side, at minimum and at maximum
// supply and on the worse line, each check with its limit and whether the
// value is over it, and one line of verdict.
#pragma once

#include <string>
#include <vector>

#include "engine/LimitMarks.h"
#include "engine/Outcome.h"
#include "engine/Refined.h"

namespace kolvar::refinedwin {

// One cell: its text ("" for none) and whether its value is over the row's
// limit (painted red).
struct CCell {
  std::string text;
  bool over = false;
};

// The columns of a row: the run's figure, the refined one at minimum and at
// maximum supply, the refined figure (the worse line), the limit.
struct CRow {
  std::string name;
  CCell specified, min, max, refined;
  std::string limit;
};

struct CRefinedView {
  std::vector<CRow> rows;
  std::string verdict;
  bool withinLimits = false;  // the verdict: every refined check within its limit
};

// The column heading `column` (0..5, CRow's order) in the current language.
const char* ColumnName(int column);

// The longest row name the view gives in the current language (the
// leakage inductance of the reset winding): the name column's width.
std::string LongestName();

// The view of the run `o` and its refined evaluation `r`; `limits` are the
// run's own (LimitsOf).
CRefinedView BuildView(const CRunOutcome& o, const CRefinedOutcome& r, const CLimits& limits);

// The name of a refined mark in the current language ("Tt", "Bstart", "FR21" …).
std::string MarkText(const std::string& mark);

}  // namespace kolvar::refinedwin
