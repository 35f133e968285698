// The refined model's part of kolvarqdv-calc's reports: the object
// "refined" of the JSON report and the section of the text report, from the
// refined evaluation of the design session's last run (engine/Refined.h).
#pragma once

#include <string>

#include "presentation/DesignSession.h"
#include "engine/Refined.h"

namespace kolvar::cli {

// The refined evaluation of the session's last run, with the search of the
// primary turns of least loss.
CRefinedOutcome RefinedOfLastRun(const CDesignSession& session);

// `figures` (the "figures" and "units" members, ending in a line break)
// followed by the member "refined": its figures and its own "units"; null
// when the last run did not reach its temperature.
std::string WithRefinedJson(const std::string& figures, const CDesignSession& session);

// The section "Уточнённый расчёт" of the text report: the run's figures and
// the refined ones side by side, both supplies, each check with its limit.
std::string RefinedText(const CDesignSession& session);

}  // namespace kolvar::cli
