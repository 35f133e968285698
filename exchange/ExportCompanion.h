// The exports on the main window's menu bar: "Экспорт SPICE-модели…" (the
// subcircuit, or with the choice "Схема для ngspice" the testbench with the
// subcircuit in it) and "Экспорт в MAS (JSON)…". Each asks for a file with
// Qt's file dialog and writes, through the program's safe write, the same
// text as kolvarqdv-calc spice / mas, named after the file chosen.
#pragma once

#include "presentation/Companions.h"

namespace kolvar::exchange {

class CExportCompanion : public ICompanionWindow {
 public:
  // The two commands are `firstCommand` and the next number.
  explicit CExportCompanion(int firstCommand = kFirstCompanionCommand + 20);

  std::vector<CMenuCommand> MenuCommands() const override;
  void OnMenuCommand(int command, const CDesignSnapshot& design) override;
  void DesignChanged(const CDesignSnapshot&) override {}

 private:
  int first_;
};

}  // namespace kolvar::exchange
