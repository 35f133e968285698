// The program: the Qt application, its look, its working folder, and the
// main window run by the application object until it closes, with the
// windows beside it.
#include <QApplication>
#include <QMessageBox>
#include <optional>
#include <string>
#include <vector>

#include "app/KolvarApp.h"
#include "app/KolvarDlg.h"
#include "app/LanguageCompanion.h"
#include "app/ModuleCompanion.h"
#include "app/Settings.h"
#include "app/StartupReadAhead.h"
#include "workfolder/WorkingFolder.h"
#include "catalogue/Messages.h"
#include "exchange/ExportCompanion.h"
#include "refinedwin/RefinedWindow.h"
#include "ui/QtStartCheck.h"
#include "ui/QtWindow.h"

int main(int argc, char** argv) {
  kolvar::ui::PrepareRuntimeDir();
  kolvar::ui::PrepareSessionBus();
  kolvar::ui::FontConfigAhead fonts;  // while the application connects to its display
  // The working folder first, so that the start-up's series database is
  // read meanwhile too; a folder that cannot be entered is told once the
  // application can show a message.
  std::string folderError;
  const bool inFolder =
      kolvar::EnterProgramFolder(kolvar::ProcessEnv(), kolvar::CurrentExecutable(), folderError);
  // The language before any text is taken or window built: the settings
  // file lives in the working folder, the variable wins over it.
  kolvar::SetLanguage(
      kolvar::ChooseLanguage(kolvar::ProcessEnv(), inFolder ? kolvar::kSettingsFile : ""));
  std::optional<kolvar::CStartupReadAhead> readAhead;
  if (inFolder) readAhead.emplace(kolvar::CKolvarDlg::kStateFile);
  QApplication qapp(argc, argv);
  kolvar::ui::ConfigureApplication(qapp);
  fonts.Wait();
  const kolvar::ui::SessionBusAhead bus;  // while the window is built
  QGuiApplication::setDesktopFileName(QStringLiteral(KOLVAR_APP_ID));
  kolvar::ui::ArmStartCheck(qapp, 1041, {1041, 1071, 1047, 1097});
  if (!inFolder) {
    QMessageBox::warning(nullptr,
                         QString::fromUtf8(kolvar::Text(kolvar::TextId::MsgCaptionWarning)),
                         QString::fromStdString(folderError));
    return 1;
  }
  kolvar::ui::QtFactory factory;
  // The sketch and the plots draw with Qt SVG, printing and Qt Charts:
  // modules loaded when the user first opens them.
  const std::vector<std::string> modules = kolvar::ModulePlaces(kolvar::CurrentExecutable());
  const auto sketch = kolvar::SketchProxy(modules);
  const auto plots = kolvar::PlotsProxy(modules);
  kolvar::refinedwin::CRefinedCompanion refined;
  kolvar::exchange::CExportCompanion exchange;
  kolvar::CLanguageCompanion language;
  kolvar::CKolvarApp app(factory, {sketch.get(), plots.get(), &refined, &exchange, &language}, &*readAhead);
  app.InitInstance();
  return 0;
}
