// The two calculation runs of the main window: the automatic run, which
// designs the windings for the selected core stack, and the optimisation
// run, which evaluates the user's own turns, wires and parallel wires.
// The runs work on the window's records and reach the window only through
// IRunHost.
#pragma once

#include <string>

#include "CoreLoss.h"
#include "Results.h"
#include "WireTable.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"

namespace kolvar {

// What the runs need of the main window.
class IRunHost {
 public:
  virtual ~IRunHost() = default;
  // Controls → design inputs (texts and radio choices).
  virtual void ReadControls() = 0;
  // Design inputs and result texts (with the result tooltips) → controls.
  virtual void WriteControls() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Position of spin control `spin` (1099..1102 for the wire diameters).
  virtual void SetSpinPos(int spin, int pos) = 0;
  // Selects, without notification, the first entry of the core list 1002
  // whose text begins with `name` (case-insensitive).
  virtual void SelectCoreEntry(const std::string& name) = 0;
  // The red marking of the window fill and of the expected temperature.
  virtual void DrawLimitWarnings() = 0;
};

class CCalcEngine {
 public:
  CCalcEngine(IRunHost& host, CDesignInputs& in, CCoreSeries& series, const CWireTable& wires,
              CDesignResults& res)
      : host_(host), in_(in), series_(series), wires_(wires), res_(res) {}

  // Designs the transformer on core `selectedCore` (0..lastCore required)
  // and returns its CalcStatus. Calls WriteControls only in its preparation
  // and before returning 10; the caller shows the results.
  int RunAutomatic(int selectedCore);

  // Evaluates the user's winding data on core `selectedCore` (0..lastCore
  // required), reporting every failure in a message box; ends with
  // WriteControls and DrawLimitWarnings when it runs through.
  void RunOptimisation(int selectedCore);

 private:
  IRunHost& host_;
  CDesignInputs& in_;
  CCoreSeries& series_;
  const CWireTable& wires_;
  CDesignResults& res_;
};

}  // namespace kolvar
