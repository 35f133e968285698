// A companion window built as a module of its own, which the program loads
// only when the user first opens the window (CModuleCompanion, app/): the
// libraries the window draws with (Qt Charts, SVG, printing) are then not
// mapped at every start. A module exports these two functions (C linkage);
// it carries its own copies of the layers below the window, so the caller
// passes the interface language it runs in.
#pragma once

#include "presentation/Companions.h"

namespace kolvar {

// Changed whenever ICompanionWindow, CDesignSnapshot or what the snapshot
// refers to changes, so that a module of another build is refused.
constexpr int kCompanionModuleAbi = 1;

}  // namespace kolvar

extern "C" {
// kCompanionModuleAbi of the module's build.
using KolvarCompanionAbiFn = int (*)();
// A new companion whose commands start at `firstCommand`, its texts in
// `language` (kolvar::Language as a number); the caller deletes it.
using KolvarCompanionCreateFn = kolvar::ICompanionWindow* (*)(int firstCommand, int language);
}

#define KOLVAR_COMPANION_ABI_SYMBOL "kolvar_companion_module_abi"
#define KOLVAR_COMPANION_CREATE_SYMBOL "kolvar_companion_create"
