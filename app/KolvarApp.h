// CKolvarApp: the application object. It runs the main window modally and
// ends the program when that window has closed.
#pragma once

#include "ui/Window.h"

namespace kolvar {

class CKolvarApp {
 public:
  explicit CKolvarApp(ui::IWindowFactory& factory) : factory_(factory) {}

  // Runs the main window until it closes; returns false, so that the
  // program ends then.
  bool InitInstance();

 private:
  ui::IWindowFactory& factory_;
};

}  // namespace kolvar
