// The refined model's part of kolvarqdv-calc's reports: the object
// "refined" of the JSON report and the section of the text report, from the
// refined evaluation of the main window's last run (engine/Refined.h).
#pragma once

#include <string>

#include "app/KolvarDlg.h"
#include "engine/Refined.h"

namespace kolvar::cli {

// The refined evaluation of the window's last run, with the search of the
// primary turns of least loss.
CRefinedOutcome RefinedOfLastRun(const CKolvarDlg& dlg);

// `figures` (the "figures" and "units" members, ending in a line break)
// followed by the member "refined": its figures and its own "units"; null
// when the last run did not reach its temperature.
std::string WithRefinedJson(const std::string& figures, const CKolvarDlg& dlg);

// The section "Уточнённый расчёт" of the text report: the run's figures and
// the refined ones side by side, both supplies, each check with its limit.
std::string RefinedText(const CKolvarDlg& dlg);

}  // namespace kolvar::cli
