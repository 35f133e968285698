// The program: the Qt application, its look, its working folder, and the
// main window run by the application object until it closes, with the
// windows beside it.
#include <QApplication>
#include <QMessageBox>
#include <string>

#include "app/KolvarApp.h"
#include "app/WorkingFolder.h"
#include "catalogue/Messages.h"
#include "plots/PlotsWindow.h"
#include "sketch/SketchWindow.h"
#include "ui/QtStartCheck.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
  kolvar::ui::PrepareRuntimeDir();
  kolvar::ui::FontConfigAhead fonts;  // while the application connects to its display
  QApplication qapp(argc, argv);
  kolvar::ui::ConfigureApplication(qapp);
  fonts.Wait();
  QGuiApplication::setDesktopFileName(QStringLiteral(KOLVAR_APP_ID));
  kolvar::ui::ArmStartCheck(qapp, 1041, {1041, 1071, 1047, 1097});
  std::string folderError;
  if (!kolvar::EnterProgramFolder(kolvar::ProcessEnv(), kolvar::CurrentExecutable(), folderError)) {
    QMessageBox::warning(nullptr, QString::fromUtf8(kolvar::msg::kCaptionWarning),
                         QString::fromStdString(folderError));
    return 1;
  }
  kolvar::ui::QtFactory factory;
  kolvar::sketch::CSketchCompanion sketch;
  kolvar::plots::CPlotsCompanion plots;
  kolvar::CKolvarApp app(factory, {&sketch, &plots});
  app.InitInstance();
  return 0;
}
