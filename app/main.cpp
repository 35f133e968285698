// The program: the Qt application, its look, and the main window run by
// the application object until it closes.
#include <QApplication>

#include "app/KolvarApp.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
  kolvar::ui::PrepareRuntimeDir();
  QApplication qapp(argc, argv);
  kolvar::ui::ConfigureApplication(qapp);
  kolvar::ui::QtFactory factory;
  kolvar::CKolvarApp app(factory);
  app.InitInstance();
  return 0;
}
