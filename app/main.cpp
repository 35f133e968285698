// The program: the Qt application, its look, and the main window run by
// the application object until it closes, with the windows beside it.
#include <QApplication>

#include "app/KolvarApp.h"
#include "sketch/SketchWindow.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  kolvar::ui::ConfigureApplication(qapp);
  kolvar::ui::QtFactory factory;
  kolvar::sketch::CSketchCompanion sketch;
  kolvar::CKolvarApp app(factory, {&sketch});
  app.InitInstance();
  return 0;
}
