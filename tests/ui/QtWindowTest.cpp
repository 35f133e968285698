// The Qt back end driven like the user drives it, on a small dialog: its
// size by the dialog-unit rule, which actions raise which events (and that
// the program's own writes raise none), keys, spins, radio groups, lists,
// message boxes, tooltips and the red marking.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar::ui;

namespace {

// Records every event as a short line ("cmd 1", "edit 102", "spin 301 4 6").
class Recorder : public IDialogHandler {
 public:
  std::function<void(IWindow&)> init;
  std::function<void(IWindow&, int)> onCommand;
  std::function<void(IWindow&, int)> onTimer;
  std::function<void(IWindow&, int)> onEdit;
  IWindow* w = nullptr;

  void OnInitDialog(IWindow& win) override {
    w = &win;
    if (init) init(win);
  }
  void OnCommand(int id) override {
    Log(QStringLiteral("cmd %1").arg(id));
    if (onCommand) onCommand(*w, id);
  }
  void OnEditChange(int id) override {
    Log(QStringLiteral("edit %1").arg(id));
    if (onEdit) onEdit(*w, id);
  }
  void OnListPick(int id) override { Log(QStringLiteral("pick %1").arg(id)); }
  void OnListDoubleClick(int id) override { Log(QStringLiteral("dbl %1").arg(id)); }
  void OnSpin(int spin, int code, int pos) override {
    Log(QStringLiteral("spin %1 %2 %3").arg(spin).arg(code).arg(pos));
  }
  void OnTimer(int timer) override {
    Log(QStringLiteral("timer %1").arg(timer));
    if (onTimer) onTimer(*w, timer);
  }

  // The events since the last Take, joined by '|'.
  QString Peek() const { return events_.join(QLatin1Char('|')); }
  // The same, forgetting them.
  QString Take() {
    const QString s = events_.join(QLatin1Char('|'));
    events_.clear();
    return s;
  }

 private:
  void Log(const QString& s) { events_.push_back(s); }
  QStringList events_;
};

DialogTemplate SmallTemplate() {
  DialogTemplate t;
  t.id = 900;
  t.caption = "Проба окна";
  t.width = 200;
  t.height = 120;
  t.minimizeBox = true;
  t.menu = {{kCmdHelp, "Помощь"}, {0, ""}, {kCmdAbout, "О программе..."}};
  using K = ControlKind;
  t.controls = {
      {0, K::GroupBox, "Рамка", 7, 3, 190, 80, kNone, 0},
      {101, K::Edit, "", 7, 10, 40, 12, kDigits, 0},
      {102, K::Edit, "5", 60, 10, 25, 12, kNone, 0},
      {301, K::Spin, "", 85, 10, 11, 12, kSpinWrites, 102},
      {103, K::Edit, "0,25", 100, 10, 25, 12, kNone, 0},
      {302, K::Spin, "", 125, 10, 11, 12, kNone, 103},
      {201, K::Radio, "А", 10, 30, 25, 10, kGroup, 0},
      {202, K::Radio, "Б", 40, 30, 25, 10, kNone, 0},
      {203, K::Radio, "В", 80, 30, 25, 10, kGroup, 0},
      {204, K::Radio, "Г", 110, 30, 25, 10, kNone, 0},
      {401, K::DropList, "", 10, 45, 60, 12, kNone, 0},
      {402, K::ListBox, "", 80, 45, 60, 30, kSorted, 0},
      {501, K::Result, "", 150, 45, 40, 8, kNone, 0},
      {0, K::Label, "Подпись", 150, 60, 40, 8, kNone, 0},
      {1, K::Button, "OK", 10, 90, 50, 16, kDefault, 0},
      {3, K::Button, "Другая", 70, 90, 50, 16, kNone, 0},
  };
  t.tabOrder = {1, 101, 102, 103, 3, 401, 402};
  return t;
}

// Sends a tooltip request for the point `p` of the client area to the
// widget under it, as the platform does when the mouse rests there.
void HoverForTip(QtWindow& w, QPoint p) {
  QWidget* target = w.Client()->childAt(p);
  if (target == nullptr) target = w.Client();
  const QPoint local = target->mapFrom(w.Client(), p);
  QHelpEvent e(QEvent::ToolTip, local, target->mapToGlobal(local));
  QApplication::sendEvent(target, &e);
}

// Answers the next modal message box: records its caption, text and button
// texts, then clicks the button of `role`.
struct BoxAnswer {
  QString caption, text;
  QStringList buttons;
  bool seen = false;
};

void AnswerNextBox(BoxAnswer* out, QMessageBox::StandardButton which) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, out, which] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    out->seen = true;
    out->caption = box->windowTitle();
    out->text = box->text();
    for (QAbstractButton* b : box->buttons()) out->buttons.push_back(b->text());
    out->buttons.sort();
    box->button(which)->click();
    poll->stop();
    poll->deleteLater();
  });
  poll->start();
}

}  // namespace

class QtWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
  }

  void init() {
    rec_ = std::make_unique<Recorder>();
    w_ = factory_.Open(SmallTemplate(), *rec_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void cleanup() {
    QToolTip::hideText();
    w_.reset();
    rec_.reset();
  }

  // Without XDG_RUNTIME_DIR the program makes its own private runtime
  // folder, which Qt accepts without a warning; a folder of that name that
  // is not private is not used.
  void runtimeFolderWhenUnset() {
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    qunsetenv("XDG_RUNTIME_DIR");

    const std::string expected =
        tmp.path().toStdString() + "/kolvarqdv-runtime-" + std::to_string(::getuid());
    const std::string dir = PrepareRuntimeDir();
    QCOMPARE(dir, expected);
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR").toStdString(), expected);
    const auto mode = [](const std::string& d) {
      struct stat st {};
      return ::lstat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(mode(dir), 0700);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { warnings.push_back(m); });
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    QCOMPARE(runtime, QString::fromStdString(dir));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(PrepareRuntimeDir(), dir);  // set now: kept

    // Someone else's (here: not private) folder of that name is not used.
    qunsetenv("XDG_RUNTIME_DIR");
    QVERIFY(::chmod(dir.c_str(), 0755) == 0);
    const std::string other = PrepareRuntimeDir();
    QVERIFY(!other.empty());
    QVERIFY(other != dir);
    QCOMPARE(mode(other), 0700);
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR").toStdString(), other);

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTmp.isNull()) qunsetenv("TMPDIR"); else qputenv("TMPDIR", savedTmp);
  }

  // The session bus is declared missing only where the bus library could
  // neither find one nor start one.
  void sessionBusDeclaredMissingOnlyWhenItIs() {
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    for (const char* d : {"/run-socket", "/run-file", "/run-empty", "/bin-with", "/bin-without"})
      QVERIFY(::mkdir((root + d).c_str(), 0700) == 0);
    // A bus socket, a plain file of the socket's name, a launcher on a PATH.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string socketPath = root + "/run-socket/bus";
    QVERIFY(socketPath.size() < sizeof addr.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
    QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    QVERIFY(QFile(QString::fromStdString(root + "/run-file/bus")).open(QIODevice::WriteOnly));
    const std::string launcherOnPath = root + "/bin-with/dbus-launch";
    {
      QFile f(QString::fromStdString(launcherOnPath));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(::chmod(launcherOnPath.c_str(), 0755) == 0);
    const std::string noLauncher = root + "/none/dbus-launch";

    const struct {
      const char* name;
      const char* address;  // null: unset
      const char* runtime;
      const char* path;
      std::string launcher;
      bool declared;
    } cases[] = {
        {"an address given", "unix:path=/nowhere", "/run-empty", "/bin-without", noLauncher, false},
        {"a bus socket", nullptr, "/run-socket", "/bin-without", noLauncher, false},
        {"the launcher in its place", nullptr, "/run-empty", "/bin-without", launcherOnPath, false},
        {"the launcher on the PATH", nullptr, "/run-empty", "/bin-without:/bin-with", noLauncher, false},
        {"none of them", nullptr, "/run-empty", "/bin-without", noLauncher, true},
        {"a file where the socket would be", nullptr, "/run-file", "/bin-without", noLauncher, true},
        {"an empty address", "", "/run-empty", "/bin-without", noLauncher, true},
    };
    for (const auto& c : cases) {
      if (c.address != nullptr) qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
      else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(root + c.runtime));
      QString path = QString::fromLatin1(c.path);
      path.replace(QLatin1String("/bin"), QString::fromStdString(root + "/bin"));
      qputenv("PATH", path.toLocal8Bit());
      QVERIFY2(PrepareSessionBus(c.launcher) == c.declared, c.name);
      const QByteArray now = qgetenv("DBUS_SESSION_BUS_ADDRESS");
      QVERIFY2(c.declared ? now == "disabled:" : now == QByteArray(c.address), c.name);
    }
    ::close(fd);
    if (savedAddress.isNull()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("PATH", savedPath);
  }

  // The dialog font maps to DejaVu Sans Condensed, whose base units are
  // those of MS Shell Dlg 8 pt on Windows: 6 x 13 pixels. Then
  // x px = du*6/4 and y px = du*13/8, halves away from zero.
  void sizeFollowsDialogUnits() {
    QCOMPARE(QFontInfo(w_->font()).family(), QStringLiteral("DejaVu Sans Condensed"));
    QCOMPARE(w_->BaseUnits(), QSize(6, 13));
    QCOMPARE(DialogUnitsToPixels(7, 6, 4), 11);    // 10.5 rounds up
    QCOMPARE(DialogUnitsToPixels(-7, 6, 4), -11);  // and away from zero below it
    QCOMPARE(DialogUnitsToPixels(22, 13, 8), 36);  // 35.75
    QCOMPARE(DialogUnitsToPixels(10, 13, 8), 16);  // 16.25

    // Client 200 x 120 du = 300 x 195 px, below the menu bar.
    QCOMPARE(w_->Client()->size(), QSize(300, 195));
    QVERIFY(w_->Menu() != nullptr);
    QVERIFY(!w_->Menu()->isNativeMenuBar());  // never taken out by a desktop's global menu
    QVERIFY(w_->Menu()->height() > 0);
    QCOMPARE(w_->Client()->y(), w_->Menu()->height());
    QCOMPARE(w_->size(), QSize(300, 195 + w_->Menu()->height()));
    QCOMPARE(w_->minimumSize(), w_->size());
    QCOMPARE(w_->maximumSize(), w_->size());
    // Edit 101 at 7,10 size 40 x 12: left 10.5 -> 11, right 47 du = 70.5 -> 71,
    // top 16.25 -> 16, bottom 22 du = 35.75 -> 36.
    QCOMPARE(w_->Widget(101)->geometry(), QRect(11, 16, 60, 20));

    const Qt::WindowFlags f = w_->windowFlags();
    QVERIFY(f.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w_->windowTitle(), QStringLiteral("Проба окна"));
    QCOMPARE(w_->Focus(), 1);  // the first of the Tab order

    // The menu's top-level commands, with the separator between them.
    QVERIFY(w_->MenuAction(kCmdHelp) != nullptr);
    QCOMPARE(w_->Menu()->actions().size(), 3);
    QVERIFY(w_->Menu()->actions().at(1)->isSeparator());
    w_->MenuAction(kCmdAbout)->trigger();
    QCOMPARE(rec_->Take(), QStringLiteral("cmd 57664"));
  }

  void typingRaisesChangesProgramWritesDoNot() {
    auto* e102 = qobject_cast<QLineEdit*>(w_->Widget(102));
    QVERIFY(e102 != nullptr);
    // An edit without an alignment style is left-aligned, as the platform's are.
    QCOMPARE(e102->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    e102->setFocus();
    e102->selectAll();
    QTest::keyClicks(e102, "12");
    QCOMPARE(rec_->Take(), QStringLiteral("edit 102|edit 102"));
    QCOMPARE(w_->GetText(102), std::string("12"));

    // Cyrillic letters one by one (keyClicks handles Latin-1 only).
    auto* e103 = qobject_cast<QLineEdit*>(w_->Widget(103));
    e103->setFocus();
    e103->end(false);
    QTest::sendKeyEvent(QTest::Click, e103, Qt::Key_unknown, QStringLiteral("ф"), Qt::NoModifier);
    QCOMPARE(rec_->Take(), QStringLiteral("edit 103"));
    QCOMPARE(w_->GetText(103), std::string("0,25ф"));

    // A digits-only edit refuses the letter, and the refused key raises nothing.
    auto* e101 = qobject_cast<QLineEdit*>(w_->Widget(101));
    e101->setFocus();
    QTest::keyClicks(e101, "1a2");
    QCOMPARE(w_->GetText(101), std::string("12"));
    QCOMPARE(rec_->Take(), QStringLiteral("edit 101|edit 101"));

    // The program's writes: no event, and an equal text leaves the edit alone.
    QSignalSpy changed(e102, &QLineEdit::textChanged);
    w_->SetText(102, "77");
    w_->SetText(102, "77");
    w_->SetText(501, "0,5");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rec_->Take(), QString());
    QCOMPARE(w_->GetText(102), std::string("77"));
    QCOMPARE(w_->GetText(501), std::string("0,5"));
    QCOMPARE(qobject_cast<QLabel*>(w_->Widget(501))->text(), QStringLiteral("0,5"));
  }

  // A handler that replaces the text of the field being typed into (a
  // clamp): the field shows the handler's text and GetText gives the same,
  // after the keystroke and after the next one; the keystroke's own
  // textChanged, which comes after the handler's write and still carries
  // the typed text, changes neither.
  void handlerWriteDuringTypingIsTheFieldsText() {
    rec_->onEdit = [](IWindow& w, int id) {
      if (id == 102 && std::atoi(w.GetText(102).c_str()) > 50) w.SetText(102, "50");
    };
    auto* e102 = qobject_cast<QLineEdit*>(w_->Widget(102));
    e102->setFocus();
    e102->selectAll();
    QTest::keyClicks(e102, "7");
    QCOMPARE(w_->GetText(102), std::string("7"));
    QTest::keyClicks(e102, "0");
    QCOMPARE(e102->text(), QStringLiteral("50"));
    QCOMPARE(w_->GetText(102), std::string("50"));
    QTest::keyClick(e102, Qt::Key_Backspace);
    QCOMPARE(e102->text(), QStringLiteral("5"));
    QCOMPARE(w_->GetText(102), std::string("5"));
    QCOMPARE(rec_->Take(), QStringLiteral("edit 102|edit 102|edit 102"));
  }

  void keysReachTheHandler() {
    QWidget* e101 = w_->Widget(101);
    w_->SetFocus(101);
    QTest::keyClick(e101, Qt::Key_Return);
    QTest::keyClick(e101, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(rec_->Take(), QStringLiteral("cmd 1|cmd 1"));

    // A button that gets the focus becomes the default button.
    w_->SetFocus(3);
    QCOMPARE(w_->Focus(), 3);
    QTest::keyClick(w_->Widget(3), Qt::Key_Return);
    w_->SetFocus(101);
    QTest::keyClick(e101, Qt::Key_Return);
    QCOMPARE(rec_->Take(), QStringLiteral("cmd 3|cmd 3"));

    // Esc and the close box ask; only EndDialog closes.
    QTest::keyClick(e101, Qt::Key_Escape);
    QVERIFY(!w_->close());
    QCOMPARE(rec_->Take(), QStringLiteral("cmd 2|cmd 2"));
    QVERIFY(w_->isVisible());

    QTest::keyClick(e101, Qt::Key_F1);
    QTest::keyClick(e101, Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(rec_->Take(), QStringLiteral("cmd 57670"));

    // Tab follows the template's order and skips disabled controls.
    w_->SetFocus(1);
    w_->Enable(103, false);
    QList<int> visited;
    for (int i = 0; i < 6; ++i) {
      QTest::keyClick(
          QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w_.get(),
          Qt::Key_Tab);
      visited.push_back(w_->Focus());
    }
    QCOMPARE(visited, (QList<int>{101, 102, 3, 401, 402, 1}));
    w_->Enable(103, true);
    rec_->Take();

    // A disabled default button is not pressed by Enter.
    w_->SetFocus(101);
    w_->Enable(1, false);  // the default again since it had the focus
    QVERIFY(!w_->IsEnabled(1));
    QTest::keyClick(e101, Qt::Key_Return);
    QCOMPARE(rec_->Take(), QString());

    // After EndDialog nothing reaches the handler.
    w_->EndDialog(7);
    QVERIFY(w_->Ended());
    QCOMPARE(w_->Result(), 7);
    QVERIFY(!w_->isVisible());
    QTest::mouseClick(w_->Widget(1), Qt::LeftButton);
    QTest::keyClick(e101, Qt::Key_Escape);
    w_->close();
    QCOMPARE(rec_->Take(), QString());
  }

  void runModalEndsOnEndDialog() {
    Recorder modal;
    modal.init = [](IWindow& w) { w.SetTimer(5, 10); };
    modal.onTimer = [](IWindow& w, int) {
      w.KillTimer(5);
      w.EndDialog(42);
    };
    QtFactory factory;
    QCOMPARE(factory.RunModal(SmallTemplate(), modal), 42);
    QCOMPARE(modal.Take(), QStringLiteral("timer 5"));

    // Ended during its initialisation: never shown, no loop.
    Recorder early;
    early.init = [](IWindow& w) { w.EndDialog(IDCANCEL); };
    QCOMPARE(factory.RunModal(SmallTemplate(), early), IDCANCEL);
  }

  void messageBoxIsAnswered() {
    BoxAnswer cancel;
    AnswerNextBox(&cancel, QMessageBox::Cancel);
    QCOMPARE(w_->MessageBox("Заменить файл a.sav ?", "Внимание!", MsgButtons::OkCancel), IDCANCEL);
    QVERIFY(cancel.seen);
    QCOMPARE(cancel.caption, QStringLiteral("Внимание!"));
    QCOMPARE(cancel.text, QStringLiteral("Заменить файл a.sav ?"));
    QCOMPARE(cancel.buttons.size(), 2);
    QVERIFY2(cancel.buttons.contains(QStringLiteral("Отмена")),
             qPrintable(cancel.buttons.join(',')));

    BoxAnswer ok;
    AnswerNextBox(&ok, QMessageBox::Ok);
    QCOMPARE(w_->MessageBox("   Расчеты прерваны.\nПадение велико.", "Внимание!", MsgButtons::Ok),
             IDOK);
    QVERIFY(ok.seen);
    QCOMPARE(ok.buttons.size(), 1);
    QCOMPARE(ok.text, QStringLiteral("   Расчеты прерваны.\nПадение велико."));
    QCOMPARE(rec_->Take(), QString());
  }

  // F1 in a message box is the help command of the window behind it (which
  // opens the help window over the box); the box stays until answered.
  void f1InAMessageBoxAsksForHelp() {
    QString during;
    bool stillOpen = false;
    QTimer::singleShot(50, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_F1);
      during = rec_->Take();
      stillOpen = box->isVisible();
      box->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(w_->MessageBox("Текст", "Внимание!", MsgButtons::OkCancel), IDOK);
    QCOMPARE(during, QStringLiteral("cmd %1").arg(kCmdHelp));
    QVERIFY(stillOpen);
  }

  void tooltipsShowOverTheirTools() {
    const QRect result = w_->ToPixels(w_->ControlRect(501));
    w_->AddRectTool(501, w_->ControlRect(501), "Число слоев 3");
    w_->AddControlTool(101, "Подсказка поля");
    w_->AddRectTool(777, Rect{150, 60, 190, 68}, "");  // over the label: empty, shows nothing

    HoverForTip(*w_, result.center());
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Число слоев 3"));

    HoverForTip(*w_, w_->Widget(101)->geometry().center());
    QCOMPARE(QToolTip::text(), QStringLiteral("Подсказка поля"));

    HoverForTip(*w_, w_->ToPixels(Rect{150, 60, 190, 68}).center());
    QTRY_VERIFY(!QToolTip::isVisible());  // Qt hides a tip after a short fade

    // The runs replace a tip's text; a long one is wrapped at 300 px.
    const QString longText = QStringLiteral(
        "Не стоит гнаться за большой частотой. При высокой частоте увеличиваются коммутационные "
        "потери в транзисторах и диодах.\nВторая строка");
    w_->SetToolText(501, longText.toStdString());
    QCOMPARE(w_->ToolText(501), longText.toStdString());
    HoverForTip(*w_, result.center());
    QVERIFY(QToolTip::isVisible());
    const QStringList lines = QToolTip::text().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 3, qPrintable(QToolTip::text()));
    const QFontMetrics fm(QToolTip::font());
    for (const QString& line : lines) QVERIFY2(fm.horizontalAdvance(line) <= 300, qPrintable(line));
    QCOMPARE(lines.back(), QStringLiteral("Вторая строка"));
    QString rejoined = QToolTip::text();
    rejoined.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString flat = longText;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QCOMPARE(rejoined, flat);

    // The tip colour of the program.
    QCOMPARE(QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase),
             QColor(255, 240, 160));
  }

  // Writing spin 301 on edit 102 steps from the edit's number; spin 302
  // keeps its own position and leaves its edit alone.
  void spinsStepAndWrite() {
    w_->SpinSetRange(301, 10, 1);  // the bounds in either order
    w_->SpinSetPos(301, 3);
    QTest::mouseClick(w_->SpinArrow(301, true), Qt::LeftButton);
    QCOMPARE(w_->GetText(102), std::string("6"));
    QCOMPARE(w_->SpinPos(301), 6);
    QCOMPARE(rec_->Take(), QStringLiteral("spin 301 4 6|spin 301 8 6"));

    w_->SetText(102, "10");
    QTest::mouseClick(w_->SpinArrow(301, true), Qt::LeftButton);  // at the top: nothing
    QCOMPARE(rec_->Take(), QString());
    QCOMPARE(w_->GetText(102), std::string("10"));

    w_->SetText(102, "abc");  // no number: from the lower end, which cannot go down
    QTest::mouseClick(w_->SpinArrow(301, false), Qt::LeftButton);
    QCOMPARE(rec_->Take(), QString());
    QTest::mouseClick(w_->SpinArrow(301, true), Qt::LeftButton);
    QCOMPARE(w_->GetText(102), std::string("2"));
    QCOMPARE(rec_->Take(), QStringLiteral("spin 301 4 2|spin 301 8 2"));

    w_->SpinSetRange(302, 0, 48);
    w_->SpinSetPos(302, 99);  // clamped
    QCOMPARE(w_->SpinPos(302), 48);
    QTest::mouseClick(w_->SpinArrow(302, false), Qt::LeftButton);
    QCOMPARE(w_->SpinPos(302), 47);
    QCOMPARE(w_->GetText(103), std::string("0,25"));
    QCOMPARE(rec_->Take(), QStringLiteral("spin 302 4 47|spin 302 8 47"));

    w_->Enable(302, false);
    QTest::mouseClick(w_->SpinArrow(302, false), Qt::LeftButton);
    QCOMPARE(rec_->Take(), QString());
  }

  void radioGroups() {
    w_->SetCheck(201, true);
    w_->SetCheck(203, true);
    QCOMPARE(rec_->Take(), QString());

    QTest::mouseClick(w_->Widget(202), Qt::LeftButton);
    QVERIFY(w_->IsChecked(202));
    QVERIFY(!w_->IsChecked(201));
    QVERIFY(w_->IsChecked(203));                         // the other group is untouched
    QTest::mouseClick(w_->Widget(202), Qt::LeftButton);  // a checked button stays checked
    QVERIFY(w_->IsChecked(202));
    QCOMPARE(rec_->Take(), QStringLiteral("cmd 202|cmd 202"));

    w_->SetCheck(202, false);  // a group may have none checked
    QVERIFY(!w_->IsChecked(201));
    QVERIFY(!w_->IsChecked(202));
    w_->SetCheck(204, true);
    QVERIFY(!w_->IsChecked(203));
    QCOMPARE(rec_->Take(), QString());
  }

  void listsKeepTheirOrder() {
    // The drop-down list keeps insertion order and has no selection of its own.
    for (const char* s : {"QDVN-TH cores", "QDVF cores", "ферриты"}) w_->ListAppend(401, s);
    QCOMPARE(w_->ListCount(401), 3);
    QCOMPARE(w_->ListSelected(401), -1);
    QCOMPARE(w_->GetText(401), std::string());
    QCOMPARE(w_->ListText(401, 1), std::string("QDVF cores"));
    QCOMPARE(w_->ListText(401, 3), std::string());
    QCOMPARE(w_->ListFindPrefix(401, "qdvf"), 1);
    QCOMPARE(w_->ListFindPrefix(401, "ФЕРР"), 2);
    QCOMPARE(w_->ListFindPrefix(401, "x"), -1);
    w_->ListSelect(401, 1);
    QCOMPARE(w_->GetText(401), std::string("QDVF cores"));
    w_->ListSelect(401, 9);
    QCOMPARE(w_->ListSelected(401), -1);
    QCOMPARE(rec_->Take(), QString());
    // A pick by the user.
    w_->ListSelect(401, 0);
    auto* combo = qobject_cast<QComboBox*>(w_->Widget(401));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(w_->ListSelected(401), 1);
    QCOMPARE(rec_->Take(), QStringLiteral("pick 401"));
    // Clicking in the open list: the entry already selected is no pick (Qt
    // raises `activated` for it all the same), another entry is one.
    const auto clickInPopup = [&](int row) {
      combo->showPopup();
      QAbstractItemView* view = combo->view();
      QTRY_VERIFY(view->isVisible());
      const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
      QTest::mouseMove(view->viewport(), at);
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTRY_VERIFY(!view->isVisible());
    };
    QSignalSpy activated(combo, &QComboBox::activated);
    clickInPopup(1);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(rec_->Take(), QString());
    QCOMPARE(w_->ListSelected(401), 1);
    clickInPopup(2);
    QCOMPARE(rec_->Take(), QStringLiteral("pick 401"));
    QCOMPARE(w_->ListSelected(401), 2);
    w_->ListSelect(401, 1);
    // Typing an entry's name into the field and leaving it picks nothing.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "QDVN-TH cores");
    w_->SetFocus(101);
    QCOMPARE(w_->ListSelected(401), 1);
    QCOMPARE(rec_->Take(), QString());

    // The sorted list box, letter case ignored (Cyrillic too).
    for (const char* s : {"в.sav", "Б.sav", "а.sav", "Аб.sav", "b.sav", "A.sav"})
      w_->ListAppend(402, s);
    QStringList order;
    for (int i = 0; i < w_->ListCount(402); ++i)
      order.push_back(QString::fromStdString(w_->ListText(402, i)));
    QCOMPARE(order.join(QLatin1Char(',')), QStringLiteral("A.sav,b.sav,а.sav,Аб.sav,Б.sav,в.sav"));
    QCOMPARE(w_->ListFindPrefix(402, "аБ"), 3);
    w_->ListSelect(402, 4);
    QCOMPARE(w_->GetText(402), std::string("Б.sav"));
    QCOMPARE(rec_->Take(), QString());

    auto* list = qobject_cast<QListWidget*>(w_->Widget(402));
    const QPoint at = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(w_->ListSelected(402), 1);
    QCOMPARE(rec_->Take(), QStringLiteral("pick 402"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY2(rec_->Take().endsWith(QLatin1String("dbl 402")), "double click");

    w_->ListClear(402);
    QCOMPARE(w_->ListCount(402), 0);
    QCOMPARE(w_->ListSelected(402), -1);
    QCOMPARE(rec_->Take(), QString());
  }

  // A drop-down list whose widest entry would be cut off in its field is
  // shown condensed just enough for that entry (one step wider would not
  // fit); entries that fit leave the font alone, and a cleared list is back
  // in the window's font.
  void dropDownCondensedForItsWidestEntry() {
    auto* combo = qobject_cast<QComboBox*>(w_->Widget(401));
    QVERIFY(combo != nullptr);
    const int room = combo->lineEdit()->width() - 4;  // the field's inner margins
    const auto advance = [](const QFont& f, const QString& s) {
      return QFontMetrics(f).horizontalAdvance(s);
    };
    const auto check = [&](const QString& widest, bool condensed) {
      const QFont f = combo->font();
      QCOMPARE(f != w_->font(), condensed);
      QVERIFY2(advance(f, widest) <= room, qPrintable(widest));
      if (!condensed) return;
      QFont wider(f);
      wider.setStretch(f.stretch() + 1);
      QVERIFY2(advance(wider, widest) > room, qPrintable(widest));
    };
    w_->ListAppend(401, "Ш");
    check(QStringLiteral("Ш"), false);
    QVERIFY(!QTest::currentTestFailed());
    // Growing entries, up to 22 % wider than the field: fitted anew each
    // time one is wider than all before.
    int condensedEntries = 0;
    QString widest = QStringLiteral("Ш");
    for (int n = 0; n < 40; ++n) {
      widest += QLatin1Char(n % 4 == 0 ? 'W' : 'i');
      if (advance(w_->font(), widest) > room * 122 / 100) break;
      w_->ListAppend(401, widest.toStdString());
      const bool condensed = advance(w_->font(), widest) > room;
      condensedEntries += condensed ? 1 : 0;
      check(widest, condensed);
      if (QTest::currentTestFailed()) return;
    }
    QVERIFY(condensedEntries >= 2);
    const QFont fitted = combo->font();
    w_->ListAppend(401, "Ш");  // narrower: the font stays
    QCOMPARE(combo->font(), fitted);
    w_->ListClear(401);
    QCOMPARE(combo->font(), w_->font());
    QVERIFY(!combo->testAttribute(Qt::WA_SetFont));  // inherited again
    w_->ListAppend(401, "Ш");
    check(QStringLiteral("Ш"), false);
  }

  // Entries wider than the list's field (long core names): the open list
  // is wider than the field and shows every entry whole, also when it
  // scrolls; resting the mouse on the field tips its whole text, while a
  // text that fits tips nothing. A list filled again with short entries
  // opens as wide as its field.
  void dropDownShowsLongEntriesWhole() {
    auto* combo = qobject_cast<QComboBox*>(w_->Widget(401));
    QVERIFY(combo != nullptr);
    QStringList names = {QStringLiteral("QDV-R12.7x7.9x6.35-N87"),
                         QStringLiteral("QDV-R38.1x19.05x12.7-N87"), QStringLiteral("R6")};
    for (int i = 0; i < 22; ++i) names.push_back(QStringLiteral("QDV-R%1x4-N87").arg(i + 10));
    for (const QString& n : names) w_->ListAppend(401, n.toStdString());
    QVERIFY(combo->count() > combo->maxVisibleItems());
    w_->ListSelect(401, 1);

    const auto open = [&] {
      combo->showPopup();
      QTRY_VERIFY(combo->view()->isVisible());
    };
    const auto close = [&] {
      combo->hidePopup();
      QTRY_VERIFY(!combo->view()->isVisible());
    };
    open();
    QAbstractItemView* view = combo->view();
    QVERIFY(view->verticalScrollBar()->isVisible());
    QVERIFY2(view->window()->width() > combo->width(), "the open list is not wider than its field");
    // The text room of an entry as the item views draw it, the focus
    // frame's margins off both sides: no entry is elided there, and the
    // view has the room it asks for its widest entry.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->viewport()->width() - 2 * margin;
    const QFontMetrics fm(view->font());
    for (int row = 0; row < combo->count(); ++row) {
      const QString text = combo->itemText(row);
      QVERIFY2(fm.elidedText(text, Qt::ElideMiddle, room) == text, qPrintable(text));
    }
    QVERIFY(view->viewport()->width() >= view->sizeHintForColumn(combo->modelColumn()));
    close();

    // The tip over the field: its whole text when it is cut off.
    const QPoint field = combo->geometry().center();
    QVERIFY(QFontMetrics(combo->lineEdit()->font()).horizontalAdvance(names[1]) >
            combo->lineEdit()->width());
    HoverForTip(*w_, field);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), names[1]);
    w_->ListSelect(401, 2);
    HoverForTip(*w_, field);
    QTRY_VERIFY(!QToolTip::isVisible());

    // Short entries only: the list opens as wide as its field.
    w_->ListClear(401);
    for (const char* n : {"R6", "R9"}) w_->ListAppend(401, n);
    open();
    QCOMPARE(combo->view()->window()->width(), combo->width());
    close();
  }

  void warningMarksInRedUntilRepaint() {
    w_->SetText(501, "0.412");
    w_->SetWarning(501);
    w_->SetWarning(101);  // not a result: ignored
    QVERIFY(w_->HasWarning(501));
    QVERIFY(!w_->HasWarning(101));
    auto* label = qobject_cast<QLabel*>(w_->Widget(501));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(label->font().weight(), QFont::DemiBold);
    QVERIFY(QFontMetrics(label->font()).height() <= 12);
    QVERIFY(label->alignment() & Qt::AlignRight);
    QCOMPARE(label->text(), QStringLiteral("0.412"));

    w_->Repaint();
    QVERIFY(!w_->HasWarning(501));
    QVERIFY(label->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
    QCOMPARE(label->font(), w_->font());

    w_->SetWarning(501);
    w_->ClearWarnings();
    QVERIFY(!w_->HasWarning(501));
  }

  void timerFiresUntilKilled() {
    w_->SetTimer(1, 10);
    QTRY_VERIFY(rec_->Peek().startsWith(QLatin1String("timer 1")));
    w_->KillTimer(1);
    rec_->Take();
    QTest::qWait(50);
    QCOMPARE(rec_->Take(), QString());
  }

  void waitCursorNests() {
    w_->BeginWaitCursor();
    w_->BeginWaitCursor();
    w_->EndWaitCursor();
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    w_->EndWaitCursor();
    w_->EndWaitCursor();  // one too many: nothing to restore
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // A window that goes while busy gives the cursor back.
    w_->BeginWaitCursor();
    w_.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
  }

  // While the wait cursor is up the program still reads back what it
  // wrote; the window shows the last texts and selection once the cursor
  // goes, or as soon as a message box opens over it. A marking removed
  // meanwhile leaves no red font behind.
  void busyWindowShowsItsLastState() {
    for (const char* s : {"К10", "К16", "К20"}) w_->ListAppend(401, s);
    w_->ListSelect(401, 0);
    w_->SetText(501, "1.5");
    w_->SetWarning(501);
    auto* label = qobject_cast<QLabel*>(w_->Widget(501));
    auto* combo = qobject_cast<QComboBox*>(w_->Widget(401));

    w_->BeginWaitCursor();
    w_->ClearWarnings();
    for (int core = 0; core < 3; ++core) {
      w_->SetText(501, core == 2 ? "0.412" : "9");
      w_->ListSelect(401, core);
      QCOMPARE(w_->GetText(501), std::string(core == 2 ? "0.412" : "9"));
      QCOMPARE(w_->ListSelected(401), core);
      QCOMPARE(w_->GetText(401), w_->ListText(401, core));
    }
    w_->ListSelect(401, 1);
    w_->EndWaitCursor();
    QCOMPARE(label->text(), QStringLiteral("0.412"));
    QCOMPARE(label->font(), w_->font());
    QCOMPARE(label->palette().color(QPalette::WindowText), w_->palette().color(QPalette::WindowText));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(combo->currentText(), QStringLiteral("К16"));
    QCOMPARE(rec_->Take(), QString());

    // A message while busy: the window behind it is up to date.
    w_->BeginWaitCursor();
    w_->SetText(501, "2.25");
    w_->ListSelect(401, 2);
    QString shownText;
    int shownRow = -1;
    QTimer::singleShot(0, [&] {
      shownText = label->text();
      shownRow = combo->currentIndex();
    });
    BoxAnswer ok;
    AnswerNextBox(&ok, QMessageBox::Ok);
    QCOMPARE(w_->MessageBox("Ни один сердечник не подходит.", "Внимание!", MsgButtons::Ok), IDOK);
    w_->EndWaitCursor();
    QCOMPARE(shownText, QStringLiteral("2.25"));
    QCOMPARE(shownRow, 2);
  }

  // A frame as on Windows: its line, in the mid colour, runs round the
  // box with its top through the middle of the caption; the caption, in
  // the frame's own regular font, stands centred on a gap of the window's
  // colour a few pixels wider than its text.
  void frameCaptionStandsInTheTopLine() {
    auto* box = w_->Client()->findChild<QGroupBox*>();
    QVERIFY(box != nullptr);
    QCOMPARE(box->title(), QStringLiteral("Рамка"));
    const QImage img = box->grab().toImage();
    const QRgb line = box->palette().color(QPalette::Mid).rgb();
    const QRgb window = box->palette().color(QPalette::Window).rgb();
    const QFontMetrics fm(box->font());
    const int top = fm.height() / 2;
    const int w = img.width(), h = img.height();
    const auto at = [&](int x, int y) { return img.pixel(x, y); };
    // The sides and the bottom.
    for (int y = top + 1; y < h; y += 7) {
      QCOMPARE(at(0, y), line);
      QCOMPARE(at(w - 1, y), line);
    }
    for (int x = 0; x < w; x += 7) QCOMPARE(at(x, h - 1), line);
    // The top line, broken by the caption's gap.
    int gapFrom = -1, gapTo = -1;
    for (int x = 0; x < w; ++x) {
      if (at(x, top) == line) continue;
      if (gapFrom < 0) gapFrom = x;
      gapTo = x;
    }
    QVERIFY(gapFrom > 0);
    for (int x = gapFrom; x <= gapTo; ++x) QVERIFY(at(x, top) != line);
    const int gap = gapTo - gapFrom + 1;
    QVERIFY2(std::abs(gapFrom - (w - 1 - gapTo)) <= 1, "the caption is centred");
    const int advance = fm.horizontalAdvance(box->title());
    QVERIFY2(gap >= advance + 4 && gap <= advance + 10, qPrintable(QString::number(gap)));
    // The caption's ink lies inside the gap, clear of the line, and is as
    // wide as the regular font's text (a bold caption would be wider).
    int inkFrom = w, inkTo = -1;
    for (int y = 0; y < fm.height(); ++y) {
      for (int x = 0; x < w; ++x) {
        if (qGray(at(x, y)) < qGray(window) - 60) {
          inkFrom = std::min(inkFrom, x);
          inkTo = std::max(inkTo, x);
        }
      }
    }
    QVERIFY(inkFrom >= gapFrom + 2 && inkTo <= gapTo - 2);
    QVERIFY(inkTo - inkFrom + 1 <= advance);
    QVERIFY(inkTo - inkFrom + 1 >= advance - 4);
  }

  // A repaint of the window is done at the next turn of the event loop,
  // and it reaches the window's background and every control on it.
  void repaintReachesTheWholeWindow() {
    struct PaintCounter : QObject {
      std::map<QObject*, int> paints;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints[o];
        return false;
      }
    } counter;
    QCoreApplication::processEvents();
    const std::vector<QObject*> watched = {w_.get(), w_->Client(), w_->Widget(501), w_->Widget(401),
                                           w_->Widget(101)};
    for (QObject* o : watched) o->installEventFilter(&counter);
    w_->Repaint();
    w_->Repaint();
    for (QObject* o : watched) {
      QTRY_VERIFY2(counter.paints[o] > 0, qPrintable(o->objectName()));
    }
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints[w_.get()], 1);  // two requests, one repaint
    QCOMPARE(counter.paints[w_->Client()], 1);
    for (QObject* o : watched) o->removeEventFilter(&counter);
  }

  // Repainting what changed clears the marks as a whole repaint does, but
  // paints only where a control's look changed: the marked result comes
  // back in its normal colour, the window behind it is painted within its
  // rectangle only, the other controls not at all; with nothing changed
  // nothing is painted.
  void repaintChangedPaintsOnlyWhatChanged() {
    struct PaintCounter : QObject {
      QWidget* window = nullptr;
      std::map<QObject*, int> paints;
      QRegion area;  // in window coordinates
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
          ++paints[o];
          auto* w = static_cast<QWidget*>(o);
          area += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window, QPoint(0, 0)));
        }
        return false;
      }
    } counter;
    counter.window = w_.get();
    w_->SetText(501, "0.412");
    w_->SetWarning(501);
    QTest::qWait(20);  // the window has shown its state
    const std::vector<QObject*> watched = {w_.get(),        w_->Client(),    w_->Widget(501),
                                           w_->Widget(401), w_->Widget(101), w_->Widget(1)};
    for (QObject* o : watched) o->installEventFilter(&counter);
    w_->RepaintChanged();
    QVERIFY(!w_->HasWarning(501));
    auto* label = qobject_cast<QLabel*>(w_->Widget(501));
    QCOMPARE(label->palette().color(QPalette::WindowText),
             w_->palette().color(QPalette::WindowText));
    QCOMPARE(label->font(), w_->font());
    QCOMPARE(label->text(), QStringLiteral("0.412"));
    QTRY_VERIFY(counter.paints[label] > 0);
    QTest::qWait(20);
    for (int id : {401, 101, 1})
      QVERIFY2(counter.paints[w_->Widget(id)] == 0, qPrintable(QString::number(id)));
    const QRect labelRect(label->mapTo(w_.get(), QPoint(0, 0)), label->size());
    QCOMPARE(counter.area.boundingRect(), labelRect);

    counter.paints.clear();
    w_->RepaintChanged();
    QTest::qWait(20);
    for (QObject* o : watched) QVERIFY2(counter.paints[o] == 0, qPrintable(o->objectName()));
    for (QObject* o : watched) o->removeEventFilter(&counter);
  }

  // A busy time that ends on the text a result showed leaves it unpainted;
  // one whose marking went meanwhile shows it in its normal font.
  void busyTimeEndingOnTheShownTextPaintsNothing() {
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
      }
    } counter;
    auto* label = qobject_cast<QLabel*>(w_->Widget(501));
    w_->SetText(501, "1.5");
    w_->SetWarning(501);
    QTest::qWait(20);
    w_->BeginWaitCursor();
    w_->ClearWarnings();
    w_->SetText(501, "");
    w_->SetText(501, "1.5");
    w_->EndWaitCursor();
    QCOMPARE(label->text(), QStringLiteral("1.5"));
    QCOMPARE(label->font(), w_->font());
    QCOMPARE(label->palette().color(QPalette::WindowText),
             w_->palette().color(QPalette::WindowText));

    QTest::qWait(20);
    label->installEventFilter(&counter);
    w_->BeginWaitCursor();
    w_->SetText(501, "9");
    w_->SetText(501, "1.5");
    w_->EndWaitCursor();
    QTest::qWait(20);
    label->removeEventFilter(&counter);
    QCOMPARE(counter.paints, 0);
    QCOMPARE(w_->GetText(501), std::string("1.5"));
  }

  void applicationIconHasThreeSizes() {
    const QIcon icon = ApplicationIcon();
    for (int size : {16, 32, 48}) {
      QVERIFY(icon.availableSizes().contains(QSize(size, size)));
      const QImage img = icon.pixmap(size, size).toImage();
      // The ring is painted (not transparent), the hole in the middle is not.
      QVERIFY(qAlpha(img.pixel(size / 2, size / 2)) == 0);
      QVERIFY(qAlpha(img.pixel(size / 2, size / 6)) > 0);
    }
  }

 private:
  QtFactory factory_;
  std::unique_ptr<Recorder> rec_;
  std::unique_ptr<QtWindow> w_;
};

QTEST_MAIN(QtWindowTest)
#include "QtWindowTest.moc"
