// The program: the Qt application, its look, and the main window run by
// the application object until it closes, with the windows beside it.
#include <QApplication>

#include "app/KolvarApp.h"
#include "plots/PlotsWindow.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  kolvar::ui::ConfigureApplication(qapp);
  kolvar::ui::QtFactory factory;
  kolvar::plots::CPlotsCompanion plots;
  kolvar::CKolvarApp app(factory, {&plots});
  app.InitInstance();
  return 0;
}
