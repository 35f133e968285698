// CKolvarApp: the application object. It runs the main window modally and
// ends the program when that window has closed.
#pragma once

#include <utility>
#include <vector>

#include "presentation/Companions.h"
#include "app/StartupReadAhead.h"
#include "ui/Window.h"

namespace kolvar {

class CKolvarApp {
 public:
  // `companions` are handed to the main window (see CKolvarDlg::AddCompanion).
  // `readAhead`, when given, serves the main window's start-up.
  explicit CKolvarApp(ui::IWindowFactory& factory, std::vector<ICompanionWindow*> companions = {},
                      CStartupReadAhead* readAhead = nullptr)
      : factory_(factory), companions_(std::move(companions)), readAhead_(readAhead) {}

  // Runs the main window until it closes; returns false, so that the
  // program ends then.
  bool InitInstance();

 private:
  ui::IWindowFactory& factory_;
  std::vector<ICompanionWindow*> companions_;
  CStartupReadAhead* readAhead_;
};

}  // namespace kolvar
