// A companion window kept in a module of its own (presentation/
// CompanionModule.h) until the user first opens it: the proxy stands on the
// main window's menu bar with the window's commands, loads the module at the
// first of them and from then on passes every command and design change to
// the companion the module made. Before that a design change costs nothing:
// each companion takes the design of the command that opens it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/Companions.h"

namespace kolvar {

class CModuleCompanion : public ICompanionWindow {
 public:
  // Tells the user why the module did not load: `command` the menu text
  // chosen, `why` the loader's reason.
  using Report = std::function<void(const std::string& command, const std::string& module,
                                    const std::string& why)>;

  // `file` is looked for in `places` (folders) in order; `commands` are the
  // companion's own, starting at `firstCommand`. Without `report` a message
  // box over the active window says what failed.
  CModuleCompanion(std::string file, std::vector<std::string> places, int firstCommand,
                   std::vector<CMenuCommand> commands, Report report = {});
  ~CModuleCompanion() override;
  CModuleCompanion(const CModuleCompanion&) = delete;
  CModuleCompanion& operator=(const CModuleCompanion&) = delete;

  std::vector<CMenuCommand> MenuCommands() const override { return commands_; }
  void OnMenuCommand(int command, const CDesignSnapshot& design) override;
  void DesignChanged(const CDesignSnapshot& design) override;

  // The companion of the loaded module, null before.
  ICompanionWindow* Loaded() const { return loaded_.get(); }
  // The module's path once loaded.
  const std::string& Path() const { return path_; }

 private:
  bool Load(std::string& why);

  std::string file_;
  std::vector<std::string> places_;
  int first_;
  std::vector<CMenuCommand> commands_;
  Report report_;
  std::unique_ptr<ICompanionWindow> loaded_;
  std::string path_;
};

// The folders the program's modules are looked for in: beside the program
// `exe` (the build tree), then the installed modules' folder relative to it.
std::vector<std::string> ModulePlaces(const std::string& exe);

// The module files and the proxies of the winding sketch ("Эскиз намотки",
// "Паспорт намотки…") and of the plots ("Графики"), with the command
// numbers of CSketchCompanion and CPlotsCompanion.
extern const char* const kSketchModule;
extern const char* const kPlotsModule;
std::unique_ptr<CModuleCompanion> SketchProxy(const std::vector<std::string>& places,
                                              CModuleCompanion::Report report = {});
std::unique_ptr<CModuleCompanion> PlotsProxy(const std::vector<std::string>& places,
                                             CModuleCompanion::Report report = {});

}  // namespace kolvar
