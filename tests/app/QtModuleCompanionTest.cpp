// The companion windows kept in modules: the proxy on the menu bar loads its
// module at the first command only, hands it the language and every later
// design change, and says why when the module is missing or of another
// build. On a real main window on an X server of its own (OnXvfb.sh), the
// start maps none of Qt Charts, printing, SVG and OpenGL; a real click on
// "Графики" and on "Эскиз намотки" loads their modules and opens the windows.
#include <dlfcn.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/KolvarDlg.h"
#include "app/ModuleCompanion.h"
#include "tests/support/QtTestSupport.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

namespace {

// The Qt libraries of the first window's start that it must not map.
const char* const kLateLibraries[] = {"libQt6Charts", "libQt6PrintSupport", "libQt6Svg",
                                      "libQt6OpenGL"};

QStringList MappedOf(const std::vector<const char*>& names) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("/proc/self/maps unreadable")};
  const QByteArray text = maps.read(16 << 20);
  QStringList found;
  for (const char* n : names) {
    if (text.contains(QByteArray("/") + n)) found << QString::fromLatin1(n);
  }
  return found;
}

// A snapshot of nothing in particular but the selected core.
struct CBlankDesign {
  CDesignInputs inputs;
  CCoreSeries series;
  CDesignResults results;
  CRunOutcome outcome;
  CDesignSnapshot Snapshot(int core) const { return {inputs, series, core, results, 0, outcome}; }
};

// The calls the fake module recorded (FakeCompanionModule.cpp).
const int* FakeCalls(const std::string& path) {
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h == nullptr) return nullptr;
  auto calls = reinterpret_cast<const int* (*)()>(::dlsym(h, "fake_companion_calls"));
  ::dlclose(h);  // drops the reference RTLD_NOLOAD took
  return calls != nullptr ? calls() : nullptr;
}

}  // namespace

class QtModuleCompanionTest : public QObject {
  Q_OBJECT

 private slots:
  // The fake module: nothing loaded before the first command and design
  // changes before it dropped; the command loads it with the proxy's first
  // command number and language and is passed on with its design, as is
  // every later change; the menu texts stay the proxy's.
  void loadsAtTheFirstCommandAndPassesOnFromThen() {
    const std::string dir = KOLVAR_FAKE_MODULE_DIR;
    const std::string path = dir + "/fake-companion.so";
    std::vector<std::string> reports;
    const auto report = [&](const std::string& c, const std::string& m, const std::string& w) {
      reports.push_back(c + "|" + m + "|" + w);
    };
    SetLanguage(Language::English);
    CModuleCompanion proxy("fake-companion.so", {"/nonexistent-folder", dir}, 40077,
                           {{40077, "Plots"}}, report);
    const CBlankDesign d;
    proxy.DesignChanged(d.Snapshot(3));
    QVERIFY(FakeCalls(path) == nullptr);  // not mapped
    QCOMPARE(proxy.MenuCommands().size(), size_t(1));
    QCOMPARE(proxy.MenuCommands()[0].command, 40077);

    proxy.OnMenuCommand(40077, d.Snapshot(5));
    const int* calls = FakeCalls(path);
    QVERIFY(calls != nullptr);
    QVERIFY(proxy.Loaded() != nullptr);
    QCOMPARE(proxy.Path(), path);
    const std::vector<int> afterCommand(calls, calls + 7);
    // created once, first command, English, one command, its number, no change, core 5
    QCOMPARE(afterCommand, (std::vector<int>{1, 40077, int(Language::English), 1, 40077, 0, 5}));
    // The module's texts are in the language the proxy passed, not its own default.
    QCOMPARE(proxy.Loaded()->MenuCommands()[0].text, std::string("Plots"));

    proxy.DesignChanged(d.Snapshot(7));
    proxy.OnMenuCommand(40077, d.Snapshot(8));
    const std::vector<int> later(calls, calls + 7);
    QCOMPARE(later, (std::vector<int>{1, 40077, int(Language::English), 2, 40077, 1, 8}));
    QVERIFY(reports.empty());
    SetLanguage(Language::Russian);
  }

  // A module that is not there, or of another build: the user is told which
  // command failed, the module and why; nothing is created, and the next
  // design change and command are harmless.
  void aMissingOrForeignModuleIsReported() {
    const std::string dir = KOLVAR_FAKE_MODULE_DIR;
    struct Case {
      const char* file;
      std::vector<std::string> places;
      std::string why;  // a piece of the reason
    };
    const Case cases[] = {
        {"absent-companion.so", {dir, "/nonexistent-folder"},
         TextF(TextId::MsgModuleNotFound,
               {dir + "/absent-companion.so, /nonexistent-folder/absent-companion.so"})},
        {"foreign-companion.so", {dir}, TextF(TextId::MsgModuleForeign, {dir + "/foreign-companion.so"})},
        {"not-a-module.so", {dir}, "not-a-module.so"},
    };
    for (const Case& c : cases) {
      std::vector<std::string> reports;
      CModuleCompanion proxy(c.file, c.places, 40077, {{40077, "Графики"}},
                             [&](const std::string& command, const std::string& module,
                                 const std::string& why) {
                               reports.push_back(command + "|" + module + "|" + why);
                             });
      const CBlankDesign d;
      proxy.OnMenuCommand(40077, d.Snapshot(1));
      proxy.DesignChanged(d.Snapshot(2));
      QVERIFY2(proxy.Loaded() == nullptr, c.file);
      QCOMPARE(reports.size(), size_t(1));
      const std::string& r = reports[0];
      QVERIFY2(r.rfind(std::string("Графики|") + c.file + "|", 0) == 0, r.c_str());
      QVERIFY2(r.find(c.why) != std::string::npos, r.c_str());
    }
    const int* foreign = FakeCalls(dir + "/foreign-companion.so");
    QVERIFY(foreign == nullptr || foreign[0] == 0);  // never asked to create a companion
  }

  // The program's start on a real X server maps none of the late libraries;
  // a real click on "Графики" loads the plots module (Qt Charts with it) and
  // opens its window, "Эскиз намотки" the sketch module and its window. The
  // proxies' commands are those of the companions the modules make.
  void theFirstWindowMapsNoDrawingLibraryUntilAWindowNeedsIt() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("needs an X11 display (run by OnXvfb.sh)");
    QTemporaryDir folder;
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder, QStringLiteral(KOLVAR_DATA_DIR)));
    ::setenv("KOLVARQDV_HOME", folder.path().toLocal8Bit().constData(), 1);
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    const std::vector<std::string> places = {KOLVAR_MODULE_DIR};
    QStringList reports;  // a module that did not load
    const auto report = [&](const std::string& c, const std::string& m, const std::string& why) {
      reports << QString::fromStdString(c + " " + m + ": " + why);
    };
    const auto sketch = SketchProxy(places, report);
    const auto plots = PlotsProxy(places, report);

    QtFactory factory;
    CKolvarDlg dlg(factory);
    dlg.AddCompanion(*sketch);
    dlg.AddCompanion(*plots);
    std::unique_ptr<QtWindow> w = factory.Open(dlg.WindowTemplate(), dlg);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(QTest::qWaitForWindowActive(w.get(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(!w->GetText(1041).empty(), 5000);  // the first run is over
    const std::vector<const char*> late(std::begin(kLateLibraries), std::end(kLateLibraries));
    QCOMPARE(MappedOf(late), QStringList());

    struct Step {
      CModuleCompanion* proxy;
      int command;
      const char* windowClass;
      std::vector<const char*> mapped;  // by then
    };
    const Step steps[] = {
        {plots.get(), kFirstCompanionCommand + 10, "kolvar::plots::CPlotsWindow", {"libQt6Charts"}},
        {sketch.get(), kFirstCompanionCommand, "kolvar::sketch::CSketchWindow",
         {"libQt6Charts", "libQt6Svg", "libQt6PrintSupport"}},
    };
    for (const Step& s : steps) {
      QAction* a = w->MenuAction(s.command);
      QVERIFY(a != nullptr);
      const QPoint at = w->Menu()->mapTo(w.get(), w->Menu()->actionGeometry(a).center());
      // The window opened before may stand over the main window's menu bar.
      const QString err = testing::Xdotool({QStringLiteral("windowraise"), QString::number(w->winId()),
                                   QStringLiteral("mousemove"), QStringLiteral("--window"),
                                   QString::number(w->winId()), QString::number(at.x()),
                                   QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
      QVERIFY2(err.isEmpty(), qPrintable(err));
      QTRY_VERIFY2_WITH_TIMEOUT(s.proxy->Loaded() != nullptr, qPrintable(reports.join('\n')), 10000);
      QWidget* shown = nullptr;
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            for (QWidget* t : QApplication::topLevelWidgets()) {
              if (t->isVisible() && QLatin1String(t->metaObject()->className()) == QLatin1String(s.windowClass))
                shown = t;
            }
            return shown != nullptr;
          }(),
          10000);
      QCOMPARE(MappedOf(s.mapped).size(), qsizetype(s.mapped.size()));
      const std::vector<CMenuCommand> mine = s.proxy->MenuCommands();
      const std::vector<CMenuCommand> theirs = s.proxy->Loaded()->MenuCommands();
      QCOMPARE(mine.size(), theirs.size());
      for (size_t i = 0; i < mine.size(); ++i) {
        QCOMPARE(mine[i].command, theirs[i].command);
        QCOMPARE(mine[i].text, theirs[i].text);
      }
    }
    w->close();
  }
};

QTEST_MAIN(QtModuleCompanionTest)
#include "QtModuleCompanionTest.moc"
