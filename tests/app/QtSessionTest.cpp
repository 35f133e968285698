// One whole user session on the real main window over the Qt back end
// (offscreen platform), driven with real mouse and key events, side by side
// with the same session on the headless back end: start-up and the first
// timer, automatic core selection, a click on the primary turns' up arrow,
// saving under a typed Cyrillic name, one more turn, loading that file back
// and Esc. After every step both windows must show the same thing: every
// result, every bound edit (text and whether it is enabled), the radio
// buttons, the spin positions, the three lists, the red markings and the
// result tooltips; the message boxes and dialogs shown must match too, and
// the saved design and the state file must be byte-identical.
//
// The two windows live in two folders that each hold copies of the shipped
// data files; the current directory is switched to the side that acts.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "app/FileDialogs.h"
#include "ui/Headless.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

namespace {

// The name typed into the save dialog: Cyrillic letters, a blank and a digit.
const char* const kTypedName = "Сеанс проверки 1";
const char* const kSavedFile = "Сеанс проверки 1.sav";
const char* const kStateFile = "KolvarQDV.ini";

// How long any one wait may take.
constexpr int kWaitMs = 5000;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What a window shows, as (what, value) pairs in a fixed order; taken
// through the window layer only, so that both back ends give the same list.
using Shown = std::vector<std::pair<std::string, std::string>>;

Shown Capture(const IWindow& w) {
  Shown s;
  auto add = [&s](const std::string& what, int id, const std::string& value) {
    s.emplace_back(what + " " + std::to_string(id), value);
  };
  for (int id : layout::kResultIds) {
    add("result", id, w.GetText(id));
    add("red marking of result", id, w.HasWarning(id) ? "yes" : "no");
  }
  for (const auto& b : layout::kEditBindings) {
    add("edit", b.id, w.GetText(b.id));
    add("enabled edit", b.id, w.IsEnabled(b.id) ? "yes" : "no");
  }
  for (const auto& g : layout::kRadioBindings) {
    for (int id : {g.button0, g.button1}) add("radio checked", id, w.IsChecked(id) ? "yes" : "no");
  }
  for (const auto& sp : layout::kSpinBindings) {
    add("spin position", sp.spin, std::to_string(w.SpinPos(sp.spin)));
    add("enabled spin", sp.spin, w.IsEnabled(sp.spin) ? "yes" : "no");
  }
  for (int id : {layout::kListSeries, layout::kListOrder, layout::kListCore}) {
    add("list selection", id, std::to_string(w.ListSelected(id)));
    add("list text", id, w.GetText(id));
    std::string entries;
    for (int i = 0; i < w.ListCount(id); ++i) entries += w.ListText(id, i) + "|";
    add("list entries", id, entries);
  }
  for (const auto& t : layout::kResultTools) add("result tool", t.tool, w.ToolText(t.tool));
  for (int id = 1; id <= 7; ++id) add("enabled button", id, w.IsEnabled(id) ? "yes" : "no");
  return s;
}

std::string MessageLine(const ShownMessage& m) {
  return m.caption + " / " + m.text + (m.buttons == MsgButtons::Ok ? " [OK]" : " [OK, Cancel]");
}

// What one of the two file dialogs showed while the session ran it.
struct DialogSeen {
  int templateId = 0;
  std::string nameShown;   // its name field when it opened (the save dialog's suggestion)
  std::string entries;     // its list of saved designs
  std::string nameAfter;   // its name field just before the accepting click
  int picked = -1;         // the list entry picked (open dialog)
};

std::string DialogLine(const DialogSeen& d) {
  return std::to_string(d.templateId) + " opened with «" + d.nameShown + "», list «" + d.entries +
         "», picked " + std::to_string(d.picked) + ", accepted «" + d.nameAfter + "»";
}

std::string Entries(const IWindow& w) {
  std::string entries;
  for (int i = 0; i < w.ListCount(kIdcFileList); ++i) entries += w.ListText(kIdcFileList, i) + "|";
  return entries;
}

// A file dialog as it opened, its name shown in control `nameControl`.
DialogSeen Opened(const IWindow& w, int templateId, int nameControl) {
  DialogSeen d;
  d.templateId = templateId;
  d.nameShown = w.GetText(nameControl);
  d.entries = Entries(w);
  return d;
}

int FindEntry(const IWindow& w, const std::string& name) {
  for (int i = 0; i < w.ListCount(kIdcFileList); ++i) {
    if (w.ListText(kIdcFileList, i) == name) return i;
  }
  return -1;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<cannot open ") + path.toUtf8() + ">";
  return f.readAll();
}

}  // namespace

class QtSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    previousDir_ = QDir::currentPath();
    QVERIFY(qtDir_.isValid());
    QVERIFY(headlessDir_.isValid());
    const QDir data(QStringLiteral(KOLVAR_DATA_DIR));
    const QStringList files = data.entryList({QStringLiteral("*.txt")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
      QVERIFY(QFile::copy(data.filePath(name), qtDir_.filePath(name)));
      QVERIFY(QFile::copy(data.filePath(name), headlessDir_.filePath(name)));
    }

    // Every modal window the Qt session opens is answered from here: the
    // file dialogs by the script queued for the step, message boxes with
    // OK. An unexpected dialog is cancelled and one that does not close
    // within the wait limit is closed by force, so no click hangs.
    connect(&poll_, &QTimer::timeout, this, [this] { AnswerModal(); });
    poll_.start(20);
  }

  void cleanupTestCase() {
    poll_.stop();
    qtWin_.reset();
    qtDlg_.reset();
    headlessWin_.reset();
    headlessDlg_.reset();
    QDir::setCurrent(previousDir_);
  }

  void wholeSessionMatchesHeadless() {
    // ---- start-up: both windows open in their folders without a state file.
    QVERIFY(!QFile::exists(qtDir_.filePath(kStateFile)));
    QVERIFY(!QFile::exists(headlessDir_.filePath(kStateFile)));
    QVERIFY(QDir::setCurrent(qtDir_.path()));
    qtDlg_ = std::make_unique<CKolvarDlg>(qtFactory_);
    qtWin_ = qtFactory_.Open(CKolvarDlg::Template(), *qtDlg_);
    QVERIFY(!qtWin_->Ended());
    // The start-up timer is the window's only running timer.
    QCOMPARE(RunningTimers(), 1);
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessDlg_ = std::make_unique<CKolvarDlg>(headlessFactory_);
    headlessWin_ = headlessFactory_.Open(CKolvarDlg::Template(), *headlessDlg_);
    QVERIFY(!headlessWin_->Ended());
    QVERIFY(headlessWin_->TimerSet(layout::kStartupTimer));
    // No event has been processed yet: the Qt timer cannot have fired.
    CompareWindows("opened");
    if (QTest::currentTestFailed()) return;

    // ---- the first timer evaluates the restored (default) design.
    QVERIFY(QDir::setCurrent(qtDir_.path()));
    QVERIFY(QTest::qWaitForWindowExposed(qtWin_.get(), kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(RunningTimers() == 0, kWaitMs);
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    QVERIFY(headlessWin_->FireTimer(layout::kStartupTimer));
    QVERIFY(!headlessWin_->GetText(1041).empty());  // the core's name
    QVERIFY(!headlessWin_->GetText(1047).empty());  // the primary turns
    CompareWindows("first timer");
    if (QTest::currentTestFailed()) return;

    // ---- button 1 "Автоматический выбор магнитопровода и его расчет".
    QtClick(qtWin_->Widget(layout::kBtnAutoSelect));
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessWin_->Click(layout::kBtnAutoSelect);
    CompareWindows("automatic selection");
    if (QTest::currentTestFailed()) return;

    // ---- the up arrow of spin 1098, the primary turns.
    const std::string turnsBefore = headlessWin_->GetText(1030);
    QtClick(qtWin_->SpinArrow(1098, true));
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessWin_->SpinArrow(1098, true);
    QVERIFY(headlessWin_->GetText(1030) != turnsBefore);  // the click moved the turns
    CompareWindows("primary turns up");
    if (QTest::currentTestFailed()) return;
    const std::string turnsSaved = headlessWin_->GetText(1030);

    // ---- button 3 "Сохранить": a name typed over the suggested one, then "Сохранить".
    qtScript_.push_back({kSaveFileDlgId, [this](QtWindow& d) {
                           DialogSeen seen = Opened(d, kSaveFileDlgId, kIdcSaveFileName);
                           QWidget* edit = d.Widget(kIdcSaveFileName);
                           QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // select all
                           // One key per character: keyClicks refuses Cyrillic.
                           for (QChar ch : QString::fromUtf8(kTypedName))
                             QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch),
                                                 Qt::NoModifier);
                           seen.nameAfter = d.GetText(kIdcSaveFileName);
                           qtDialogs_.push_back(seen);
                           QTest::mouseClick(d.Widget(IDOK), Qt::LeftButton);
                         }});
    headlessFactory_.Script(kSaveFileDlgId, [this](HeadlessWindow& d) {
      DialogSeen seen = Opened(d, kSaveFileDlgId, kIdcSaveFileName);
      d.Type(kIdcSaveFileName, kTypedName);
      seen.nameAfter = d.GetText(kIdcSaveFileName);
      headlessDialogs_.push_back(seen);
      d.Click(IDOK);
    });
    QtClick(qtWin_->Widget(layout::kBtnSave));
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessWin_->Click(layout::kBtnSave);
    QCOMPARE(headlessDialogs_.size(), size_t{1});
    QCOMPARE(Q(headlessDialogs_.back().nameAfter), QString::fromUtf8(kTypedName));
    CompareWindows("save");
    if (QTest::currentTestFailed()) return;
    QCOMPARE(qtWin_->Focus(), layout::kBtnStart);
    QCOMPARE(headlessWin_->Focus(), layout::kBtnStart);
    const QByteArray saved = FileBytes(headlessDir_.filePath(kSavedFile));
    QVERIFY2(saved.startsWith("[INI_DATA]"), saved.left(80).constData());
    QCOMPARE(FileBytes(qtDir_.filePath(kSavedFile)), saved);

    // ---- one more turn, so that loading has something to bring back.
    QtClick(qtWin_->SpinArrow(1098, true));
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessWin_->SpinArrow(1098, true);
    QVERIFY(headlessWin_->GetText(1030) != turnsSaved);
    CompareWindows("primary turns up again");
    if (QTest::currentTestFailed()) return;

    // ---- button 4 "Загрузить": the saved file picked in the list, then "Открыть".
    qtScript_.push_back({kOpenFileDlgId, [this](QtWindow& d) {
                           DialogSeen seen = Opened(d, kOpenFileDlgId, kIdcOpenFileName);
                           seen.picked = FindEntry(d, kSavedFile);
                           auto* list = qobject_cast<QListWidget*>(d.Widget(kIdcFileList));
                           if (list != nullptr && seen.picked >= 0) {
                             const QRect r = list->visualItemRect(list->item(seen.picked));
                             QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                               r.center());
                           }
                           seen.nameAfter = d.GetText(kIdcOpenFileName);
                           qtDialogs_.push_back(seen);
                           QTest::mouseClick(d.Widget(IDOK), Qt::LeftButton);
                         }});
    headlessFactory_.Script(kOpenFileDlgId, [this](HeadlessWindow& d) {
      DialogSeen seen = Opened(d, kOpenFileDlgId, kIdcOpenFileName);
      seen.picked = FindEntry(d, kSavedFile);
      d.Pick(kIdcFileList, seen.picked);
      seen.nameAfter = d.GetText(kIdcOpenFileName);
      headlessDialogs_.push_back(seen);
      d.Click(IDOK);
    });
    QtClick(qtWin_->Widget(layout::kBtnLoad));
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessWin_->Click(layout::kBtnLoad);
    QCOMPARE(headlessDialogs_.size(), size_t{2});
    QVERIFY(headlessDialogs_.back().picked >= 0);
    QCOMPARE(Q(headlessDialogs_.back().nameAfter), QString::fromUtf8(kSavedFile));
    QCOMPARE(Q(headlessWin_->GetText(1030)), Q(turnsSaved));  // the saved turns are back
    CompareWindows("load");
    if (QTest::currentTestFailed()) return;
    QCOMPARE(qtWin_->Focus(), layout::kBtnStart);
    QCOMPARE(headlessWin_->Focus(), layout::kBtnStart);

    // ---- Esc writes the state file and ends the window.
    QVERIFY(QDir::setCurrent(qtDir_.path()));
    QWidget* focused = qtWin_->focusWidget() != nullptr ? qtWin_->focusWidget()
                                                        : qtWin_->Widget(layout::kBtnStart);
    QTest::keyClick(focused, Qt::Key_Escape);
    QVERIFY(QDir::setCurrent(headlessDir_.path()));
    headlessWin_->PressEsc();
    QVERIFY(headlessWin_->Ended());
    QCOMPARE(headlessWin_->Result(), IDCANCEL);
    QVERIFY(qtWin_->Ended());
    QCOMPARE(qtWin_->Result(), IDCANCEL);
    QVERIFY(!qtWin_->isVisible());
    CompareWindows("Esc");
    if (QTest::currentTestFailed()) return;
    const QByteArray state = FileBytes(headlessDir_.filePath(kStateFile));
    QVERIFY2(state.startsWith("[INI_DATA]"), state.left(80).constData());
    QCOMPARE(FileBytes(qtDir_.filePath(kStateFile)), state);

    // Nothing else was written in either folder.
    QCOMPARE(QDir(qtDir_.path()).entryList(QDir::Files, QDir::Name),
             QDir(headlessDir_.path()).entryList(QDir::Files, QDir::Name));
  }

 private:
  struct QtAction {
    int templateId;
    std::function<void(QtWindow&)> act;
  };

  // Running QTimers of the Qt main window (the start-up timer is one).
  int RunningTimers() const {
    int n = 0;
    for (const QTimer* t : qtWin_->findChildren<QTimer*>()) n += t->isActive() ? 1 : 0;
    return n;
  }

  // A real mouse click on a widget of the Qt window, in the Qt folder. The
  // click returns once every modal window it opened has been answered.
  void QtClick(QWidget* widget) {
    QVERIFY(widget != nullptr);
    QVERIFY(QDir::setCurrent(qtDir_.path()));
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  void AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == qtWin_.get()) return;
    if (modal == answered_) {
      // Still open long after its answer: close it so the session goes on.
      if (answeredAt_.elapsed() > kWaitMs) {
        problems_.push_back(QStringLiteral("a modal window did not close: ") + modal->windowTitle());
        if (auto* d = qobject_cast<QtWindow*>(modal)) d->EndDialog(IDCANCEL);
        else if (auto* box = qobject_cast<QMessageBox*>(modal)) box->reject();
      }
      return;
    }
    answered_ = modal;
    answeredAt_.start();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      qtMessages_.push_back(ShownMessage{box->windowTitle().toStdString(), box->text().toStdString(),
                                         box->buttons().size() > 1 ? MsgButtons::OkCancel
                                                                   : MsgButtons::Ok});
      box->button(QMessageBox::Ok)->click();
      return;
    }
    auto* d = qobject_cast<QtWindow*>(modal);
    if (d == nullptr) {
      problems_.push_back(QStringLiteral("an unknown modal window: ") + modal->windowTitle());
      return;
    }
    qtDialogsRun_.push_back(d->Template().id);
    std::function<void(QtWindow&)> act;
    if (!qtScript_.empty() && qtScript_.front().templateId == d->Template().id) {
      act = std::move(qtScript_.front().act);
      qtScript_.pop_front();
    } else {
      // As the headless back end does with an unscripted dialog.
      act = [](QtWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); };
    }
    // Run from its own timer: the answer may open a message box, which this
    // poll then answers.
    QPointer<QtWindow> target(d);
    QTimer::singleShot(0, this, [target, act] {
      if (target != nullptr && !target->Ended()) act(*target);
    });
  }

  // Both windows, the messages and the dialogs shown so far, compared
  // entry by entry; every difference is listed with both values.
  void CompareWindows(const char* step) {
    QStringList diffs = problems_;
    problems_.clear();
    const Shown qt = Capture(*qtWin_);
    const Shown headless = Capture(*headlessWin_);
    for (size_t i = 0; i < qt.size() && i < headless.size(); ++i) {
      if (qt[i].second != headless[i].second) {
        diffs.push_back(QStringLiteral("%1: Qt «%2», headless «%3»")
                            .arg(Q(qt[i].first), Q(qt[i].second), Q(headless[i].second)));
      }
    }
    auto compareLists = [&diffs](const char* what, const std::vector<std::string>& a,
                                 const std::vector<std::string>& b) {
      for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>";
        const std::string y = i < b.size() ? b[i] : "<none>";
        if (x != y)
          diffs.push_back(QStringLiteral("%1 %2: Qt «%3», headless «%4»")
                              .arg(QLatin1String(what))
                              .arg(i + 1)
                              .arg(Q(x), Q(y)));
      }
    };
    std::vector<std::string> qm, hm, qd, hd;
    for (const ShownMessage& m : qtMessages_) qm.push_back(MessageLine(m));
    for (const ShownMessage& m : headlessFactory_.Messages()) hm.push_back(MessageLine(m));
    compareLists("message box", qm, hm);
    for (int id : qtDialogsRun_) qd.push_back(std::to_string(id));
    for (int id : headlessFactory_.DialogsRun()) hd.push_back(std::to_string(id));
    compareLists("dialog run", qd, hd);
    qd.clear();
    hd.clear();
    for (const DialogSeen& d : qtDialogs_) qd.push_back(DialogLine(d));
    for (const DialogSeen& d : headlessDialogs_) hd.push_back(DialogLine(d));
    compareLists("dialog seen", qd, hd);
    if (headlessDlg_->lastStatus != qtDlg_->lastStatus)
      diffs.push_back(QStringLiteral("run status: Qt %1, headless %2")
                          .arg(qtDlg_->lastStatus)
                          .arg(headlessDlg_->lastStatus));
    if (headlessDlg_->selectedCore != qtDlg_->selectedCore)
      diffs.push_back(QStringLiteral("selected core: Qt %1, headless %2")
                          .arg(qtDlg_->selectedCore)
                          .arg(headlessDlg_->selectedCore));
    if (!qtScript_.empty()) diffs.push_back(QStringLiteral("a scripted Qt dialog was not shown"));
    if (!diffs.isEmpty())
      QFAIL(qPrintable(QStringLiteral("after step \"%1\":\n").arg(QLatin1String(step)) +
                       diffs.join(QLatin1Char('\n'))));
  }

  QString previousDir_;
  QTemporaryDir qtDir_;
  QTemporaryDir headlessDir_;
  QTimer poll_;
  QPointer<QWidget> answered_;
  QElapsedTimer answeredAt_;
  std::deque<QtAction> qtScript_;
  std::vector<ShownMessage> qtMessages_;
  std::vector<int> qtDialogsRun_;
  std::vector<DialogSeen> qtDialogs_;
  std::vector<DialogSeen> headlessDialogs_;
  QStringList problems_;

  QtFactory qtFactory_;
  std::unique_ptr<CKolvarDlg> qtDlg_;
  std::unique_ptr<QtWindow> qtWin_;
  HeadlessFactory headlessFactory_;
  std::unique_ptr<CKolvarDlg> headlessDlg_;
  std::unique_ptr<HeadlessWindow> headlessWin_;
};

QTEST_MAIN(QtSessionTest)
#include "QtSessionTest.moc"
