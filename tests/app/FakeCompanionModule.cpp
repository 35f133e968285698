// A companion module that records what the program's proxy hands it, for
// QtModuleCompanionTest; built once with the program's module version and
// once with another (FAKE_ABI).
#include <vector>

#include "presentation/CompanionModule.h"
#include "text/Text.h"

#ifndef FAKE_ABI
#define FAKE_ABI kolvar::kCompanionModuleAbi
#endif

namespace {

// created, first command, language, commands, last command, design changes, last core
int gCalls[7] = {0, 0, -1, 0, 0, 0, 0};

class CFakeCompanion : public kolvar::ICompanionWindow {
 public:
  explicit CFakeCompanion(int first) : first_(first) {}
  std::vector<kolvar::CMenuCommand> MenuCommands() const override {
    return {{first_, kolvar::Text(kolvar::TextId::PlotsMenu)}};
  }
  void OnMenuCommand(int command, const kolvar::CDesignSnapshot& design) override {
    ++gCalls[3];
    gCalls[4] = command;
    gCalls[6] = design.selectedCore;
  }
  void DesignChanged(const kolvar::CDesignSnapshot& design) override {
    ++gCalls[5];
    gCalls[6] = design.selectedCore;
  }

 private:
  int first_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int kolvar_companion_module_abi() { return FAKE_ABI; }

extern "C" __attribute__((visibility("default"))) kolvar::ICompanionWindow* kolvar_companion_create(
    int firstCommand, int language) {
  ++gCalls[0];
  gCalls[1] = firstCommand;
  gCalls[2] = language;
  kolvar::SetLanguage(static_cast<kolvar::Language>(language));
  return new CFakeCompanion(firstCommand);
}

extern "C" __attribute__((visibility("default"))) const int* fake_companion_calls() { return gCalls; }
