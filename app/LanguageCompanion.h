// The command "Language / Язык" on the main window's menu bar: asks for
// Russian or English, keeps the choice in the program's settings file
// (app/Settings.h) and says that it applies at the next start: the
// windows are built once, in the language chosen at start.
#pragma once

#include "presentation/Companions.h"

namespace kolvar {

class CLanguageCompanion : public ICompanionWindow {
 public:
  explicit CLanguageCompanion(int command = kFirstCompanionCommand + 40);

  std::vector<CMenuCommand> MenuCommands() const override;
  void OnMenuCommand(int command, const CDesignSnapshot& design) override;
  void DesignChanged(const CDesignSnapshot&) override {}

 private:
  int command_;
};

}  // namespace kolvar
