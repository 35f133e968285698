// The main window's result texts and tooltips: CDesignResults, the record of
// the last run's values with what the result controls and their tooltips
// show, and the functions that make those texts from a run's outcome. Every
// format of a shown result lives here, next to the control it fills.
#pragma once

#include <array>
#include <string>

#include "presentation/ResultNumbers.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "engine/Outcome.h"
#include "engine/Results.h"
#include "presentation/RunDisplay.h"
#include "text/Text.h"

namespace kolvar {

// Control ids of the result controls: 1041..1112 (not all are results).
constexpr int kFirstResultId = layout::kResultCore;
constexpr int kLastResultId = layout::kResultUmax[2];

// The values of the last run with the window's result texts and tooltips.
struct CDesignResults {
  // Every working value of the last run (its CRunOutcome::run), from which
  // the next run starts.
  CRunValues run;
  // The message of the last CalcInputRefused.
  std::string refusal;

  // Text of result control `id` (1041..1112; 1082 is the inductance unit).
  std::string& Text(int id) { return texts_[static_cast<size_t>(id - kFirstResultId)]; }
  const std::string& Text(int id) const { return texts_[static_cast<size_t>(id - kFirstResultId)]; }
  // Text of the result tooltip with that tool number (the result control
  // it lies over: 1047, 1049..1053, 1055, 1057, 1062, 1084..1086, 1088,
  // 1092).
  std::string& Tip(int tool) { return tips_[static_cast<size_t>(tool - kFirstResultId)]; }
  const std::string& Tip(int tool) const {
    return tips_[static_cast<size_t>(tool - kFirstResultId)];
  }

 private:
  std::array<std::string, kLastResultId - kFirstResultId + 1> texts_{};
  std::array<std::string, kLastResultId - kFirstResultId + 1> tips_{};
};

// The texts of the window's write at the end of the run's preparation:
// the stack label and sizes, the emptied demagnetising wire, and (in the
// optimisation run) the skin-depth tip; the rest stays as it was.
// `core` is the run's core of `series`, `stek` the stack's cores.
void ShowPreparedTexts(const CRunOutcome& o, const CRunDisplay& d, const CCoreSeries& series,
                       int core, int stek, CDesignResults& res);

// Every text and tooltip of the run's final state, from the outcome and
// the corrected design `in` (whose wire and count texts the window shows):
// a field of a pass that the run did not compute is empty, fields and
// tooltips the run never reached stay as they were. REQUIRES: the texts of
// a prepared run's preparation already shown (ShowPreparedTexts).
void ShowFinalTexts(const CRunOutcome& o, const CRunDisplay& d, const CCoreSeries& series,
                    int core, const CDesignInputs& in, CDesignResults& res);

// The texts of the figures that the run computed and the tooltips it
// wrote (`d`, the run's display); every other text stays as it was.
void ShowComputedTexts(const CRunOutcome& o, const CRunDisplay& d, const CDesignInputs& in,
                       CDesignResults& res);

// The current language's text of an entry of the layouts' constant tables,
// which hold the Russian table's own strings (RussianText): the id whose
// Russian string it is; an empty text as it is.
const char* InCurrentLanguage(const char* russian);

// A figure in a printf format; empty when the run did not compute it.
std::string FigureText(const char* fmt, const CFigure& f);
// A figure in a printf format inside a text of the table (%1 the figure);
// empty when the run did not compute it.
std::string FigureInText(TextId text, const char* fmt, const CFigure& f);

// The layer-count tooltip text of a winding laid in `nl` layers; `laid`
// false gives the bare stem.
std::string LayerTip(const CFigure& nl);

}  // namespace kolvar
