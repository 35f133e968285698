// Windows that stand beside the main window (the winding sketch, the plots
// of the design): each adds commands to the main window's menu bar, after
// its own two, and is told the design once after every user action that ran
// a calculation, so that it always shows what the main window shows. The
// main window owns none of them: the program's main creates them (they draw
// with Qt) and hands them to the main window before it opens.
#pragma once

#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "presentation/ResultTexts.h"
#include "engine/Outcome.h"

namespace kolvar {

// Menu command numbers of the companion windows start here, far from the
// main window's controls and from the two fixed commands.
constexpr int kFirstCompanionCommand = 40001;

// A command a companion window adds to the main window's menu bar.
struct CMenuCommand {
  int command = 0;
  std::string text;
};

// The main window's design as the last run left it. The references stay
// valid only during the call that receives the snapshot; a window that
// needs the figures later keeps a copy.
struct CDesignSnapshot {
  const CDesignInputs& inputs;
  const CCoreSeries& series;
  int selectedCore;  // may be outside the table when no core is selected
  const CDesignResults& results;
  int lastStatus;  // CalcStatus of the last automatic run
  // The outcome of the last run of either kind (the figures by their
  // physics names, the winding layouts); empty before the first run.
  const CRunOutcome& outcome;
};

class ICompanionWindow {
 public:
  virtual ~ICompanionWindow() = default;
  // The commands this window adds to the menu bar, each with its own number
  // from kFirstCompanionCommand upwards.
  virtual std::vector<CMenuCommand> MenuCommands() const = 0;
  // The user chose `command`, one of MenuCommands().
  virtual void OnMenuCommand(int command, const CDesignSnapshot& design) = 0;
  // A user action ran one or more calculations; `design` is what the main
  // window shows now.
  virtual void DesignChanged(const CDesignSnapshot& design) = 0;
};

}  // namespace kolvar
