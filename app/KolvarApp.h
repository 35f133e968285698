// CKolvarApp: the application object. It runs the main window modally and
// ends the program when that window has closed.
#pragma once

#include <utility>
#include <vector>

#include "app/Companions.h"
#include "ui/Window.h"

namespace kolvar {

class CKolvarApp {
 public:
  // `companions` are handed to the main window (see CKolvarDlg::AddCompanion).
  explicit CKolvarApp(ui::IWindowFactory& factory, std::vector<ICompanionWindow*> companions = {})
      : factory_(factory), companions_(std::move(companions)) {}

  // Runs the main window until it closes; returns false, so that the
  // program ends then.
  bool InitInstance();

 private:
  ui::IWindowFactory& factory_;
  std::vector<ICompanionWindow*> companions_;
};

}  // namespace kolvar
