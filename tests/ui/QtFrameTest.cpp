// The frame of the Qt back end's windows on a real X11 display (run under
// Xvfb): a fixed-size dialog frame, which the window manager is told cannot
// be resized or maximised (so it shows no maximise button), with a minimise
// button only where the template asks for one.
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar::ui;

namespace {

class Nothing : public IDialogHandler {
 public:
  void OnInitDialog(IWindow&) override {}
  void OnCommand(int) override {}
};

// The window's _MOTIF_WM_HINTS: flags, functions, decorations (empty when unset).
QList<uint32_t> MotifHints(const QWidget& w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  QList<uint32_t> out;
  if (atom == nullptr) return out;
  xcb_get_property_reply_t* p = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w.winId()), atom->atom, atom->atom, 0, 5),
      nullptr);
  if (p != nullptr) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
    for (int i = 0; i < xcb_get_property_value_length(p) / 4 && i < 3; ++i) out.push_back(v[i]);
    std::free(p);
  }
  std::free(atom);
  return out;
}

}  // namespace

class QtFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("needs an X11 display (run under xvfb-run)");
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
  }

  void fixedFrameWithoutMaximise() {
    constexpr uint32_t kFuncResize = 2, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
    constexpr uint32_t kDecorResize = 4, kDecorMinimize = 32, kDecorMaximize = 64;
    for (bool minimizeBox : {true, false}) {
      DialogTemplate t;
      t.id = 9;
      t.caption = "Окно";
      t.width = 100;
      t.height = 50;
      t.minimizeBox = minimizeBox;
      Nothing handler;
      QtFactory factory;
      std::unique_ptr<QtWindow> w = factory.Open(t, handler);
      QVERIFY(QTest::qWaitForWindowExposed(w.get()));
      QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
      QCOMPARE(w->minimumSize(), w->maximumSize());
      const QList<uint32_t> hints = MotifHints(*w);
      QCOMPARE(hints.size(), 3);
      QVERIFY2((hints[1] & (kFuncResize | kFuncMaximize)) == 0, qPrintable(QString::number(hints[1], 16)));
      QVERIFY2((hints[2] & (kDecorResize | kDecorMaximize)) == 0, qPrintable(QString::number(hints[2], 16)));
      QVERIFY(hints[1] & kFuncClose);
      QCOMPARE(bool(hints[1] & kFuncMinimize), minimizeBox);
      QCOMPARE(bool(hints[2] & kDecorMinimize), minimizeBox);
    }
  }
};

QTEST_MAIN(QtFrameTest)
#include "QtFrameTest.moc"
