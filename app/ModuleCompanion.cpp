/*
 * Stands in for a companion window whose code lives in a shared module, and loads that module with
 * dlopen at the first menu command. OnMenuCommand calls Load while loaded_ is empty, reports a
 * failure and drops the command, or else forwards it. SketchProxy and PlotsProxy make the two
 * proxies, with folders that normally come from ModulePlaces.
 */
#include "app/ModuleCompanion.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <filesystem>

#include "presentation/CompanionModule.h"
#include "text/Text.h"

// The relative path from the installed bin folder to the modules' folder
// (libexec/kolvarqdv); app/CMakeLists.txt sets it from the install folders.
#ifndef KOLVAR_MODULES_FROM_BIN
#define KOLVAR_MODULES_FROM_BIN "../libexec/kolvarqdv"
#endif

namespace kolvar {

const char* const kSketchModule = "kolvarqdv-sketch.so";
const char* const kPlotsModule = "kolvarqdv-plots.so";

namespace {

void ShowReport(const std::string& command, const std::string& module, const std::string& why) {
  QMessageBox::warning(QApplication::activeWindow(),
                       QString::fromUtf8(Text(TextId::MsgCaptionWarning)),
                       QString::fromStdString(TextF(TextId::MsgModuleNotLoaded, {command, module, why})));
}

}  // namespace

// Touches no file; the module is looked for later, in Load. An empty report is replaced by
// ShowReport, so report_ can be called without a check.
CModuleCompanion::CModuleCompanion(std::string file, std::vector<std::string> places,
                                   int firstCommand, std::vector<CMenuCommand> commands,
                                   Report report)
    : file_(std::move(file)),
      places_(std::move(places)),
      first_(firstCommand),
      commands_(std::move(commands)),
      report_(report ? std::move(report) : Report(ShowReport)) {}

// The module stays mapped to the end of the process: Qt keeps the meta
// objects and the windows' classes of a loaded module in its tables.
CModuleCompanion::~CModuleCompanion() = default;

// The first readable file decides: if it fails to load or does not fit, the search ends there and
// later folders are not tried. On failure why is filled and loaded_ stays empty.
bool CModuleCompanion::Load(std::string& why) {
  for (const std::string& place : places_) {
    const std::string path = (std::filesystem::path(place) / file_).lexically_normal().string();
    if (::access(path.c_str(), R_OK) != 0) continue;
    // RTLD_NOW resolves every function at once, so a missing one fails here rather than in the
    // middle of a later call; RTLD_LOCAL keeps the module's names from other modules.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* e = ::dlerror();
      why = e != nullptr ? e : path;
      return false;
    }
    const auto abi = reinterpret_cast<KolvarCompanionAbiFn>(::dlsym(handle, KOLVAR_COMPANION_ABI_SYMBOL));
    const auto create =
        reinterpret_cast<KolvarCompanionCreateFn>(::dlsym(handle, KOLVAR_COMPANION_CREATE_SYMBOL));
    // The version is compared before create is called, because a module built to another interface
    // could not be called reliably.
    if (abi == nullptr || create == nullptr || abi() != kCompanionModuleAbi) {
      ::dlclose(handle);  // nothing of it has run but its static set-up
      why = TextF(TextId::MsgModuleForeign, {path});
      return false;
    }
    // The module numbers its commands from the same first_ as the proxy's menu entries, so a
    // forwarded number means the same on both sides.
    loaded_.reset(create(first_, static_cast<int>(CurrentLanguage())));
    if (!loaded_) {
      why = path;
      return false;
    }
    path_ = path;
    return true;
  }
  // Reached only when no folder held a readable file; the message lists every path tried.
  std::string tried;
  for (const std::string& place : places_)
    tried += (tried.empty() ? "" : ", ") + (std::filesystem::path(place) / file_).lexically_normal().string();
  why = TextF(TextId::MsgModuleNotFound, {tried});
  return false;
}

void CModuleCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  // After a failed load loaded_ is still empty, so the next command tries again.
  if (!loaded_) {
    std::string why;
    if (!Load(why)) {
      std::string text;
      for (const CMenuCommand& c : commands_) {
        if (c.command == command) text = c.text;
      }
      report_(text, file_, why);
      return;
    }
  }
  loaded_->OnMenuCommand(command, design);
}

void CModuleCompanion::DesignChanged(const CDesignSnapshot& design) {
  if (loaded_) loaded_->DesignChanged(design);
}

std::vector<std::string> ModulePlaces(const std::string& exe) {
  if (exe.empty()) return {};
  namespace fs = std::filesystem;
  // With the default relative path, /opt/k/bin/app gives /opt/k/bin and /opt/k/libexec/kolvarqdv.
  const fs::path bin = fs::path(exe).parent_path();
  return {bin.string(), (bin / KOLVAR_MODULES_FROM_BIN).lexically_normal().string()};
}

std::unique_ptr<CModuleCompanion> SketchProxy(const std::vector<std::string>& places,
                                              CModuleCompanion::Report report) {
  const int first = kFirstCompanionCommand;
  return std::make_unique<CModuleCompanion>(
      kSketchModule, places, first,
      std::vector<CMenuCommand>{{first, Text(TextId::SketchTitle)},
                                {first + 1, Text(TextId::SketchMenuSheet)}},
      std::move(report));
}

std::unique_ptr<CModuleCompanion> PlotsProxy(const std::vector<std::string>& places,
                                             CModuleCompanion::Report report) {
  // Starts 10 above the sketch's first number, clear of the two commands used there.
  const int first = kFirstCompanionCommand + 10;
  return std::make_unique<CModuleCompanion>(kPlotsModule, places, first,
                                            std::vector<CMenuCommand>{{first, Text(TextId::PlotsMenu)}},
                                            std::move(report));
}

}  // namespace kolvar
