// The winding sketch and sheet as a module the program loads when one of
// them is first opened (presentation/CompanionModule.h).
#include "sketch/SketchWindow.h"
#include "presentation/CompanionModule.h"
#include "text/Text.h"

extern "C" __attribute__((visibility("default"))) int kolvar_companion_module_abi() {
  return kolvar::kCompanionModuleAbi;
}

extern "C" __attribute__((visibility("default"))) kolvar::ICompanionWindow* kolvar_companion_create(
    int firstCommand, int language) {
  kolvar::SetLanguage(static_cast<kolvar::Language>(language));
  return new kolvar::sketch::CSketchCompanion(firstCommand);
}
