// What the user of the real window waits for (Qt back end, offscreen
// platform): every action goes through Qt's input path (QTest mouse events
// on the window's widgets, a pick in the opened drop-down, the list dialog
// of Load and the message boxes answered from code by mouse clicks) and is
// timed from the input event to the event loop idle after the window's last
// repaint and flush. Each round pairs the action with one bare repaint()
// of the same window, so that the ratio holds under any machine load; the
// figures are medians over kRounds rounds. Also: the cold start to the
// first painted window against an empty Qt window of the same size started
// the same way, the start-up to the first painted results, the peak memory
// (VmHWM) of the window after start-up and after 50 automatic choices
// against the same window that never calculates and against an empty
// window, and the actions on a pathological but legal catalogue.
//
// Prints one row per figure in the layout of scripts/bench.sh, then one
// machine line per goal:
//
//     goal<TAB>name<TAB>measured<TAB>limit<TAB>ok|MISSED
//
// Exit code 0 when every goal is met, 3 when a goal is missed, 1 when the
// measurement itself failed. With "--child=MODE" the executable is one of
// the measured processes (cold start, memory), started by the parent.
#include <poll.h>
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/FileDialogs.h"
#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "bench/BenchCatalogue.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "plots/PlotsWindow.h"
#include "refinedwin/RefinedWindow.h"
#include "sketch/SketchWindow.h"
#include "ui/QtWindow.h"

extern char** environ;

namespace kolvar::bench {
namespace {

using Clock = std::chrono::steady_clock;

int kRounds = 41;                   // timed rounds of each action (odd: a true median)
constexpr int kWarmUp = 3;          // with kRounds an even count of spin clicks
constexpr int kColdRounds = 21;     // cold starts of each kind
constexpr int kMemoryChoices = 50;  // automatic choices before the peak memory is read
constexpr int kChildSilenceMs = 30000;  // a measured process silent for so long has hung
constexpr auto kQuiet = std::chrono::milliseconds(5);  // no paint for so long: idle
constexpr auto kIdleLimit = std::chrono::seconds(20);  // an action that never idles
constexpr int kStartupTimerMs = layout::kStartupTimerMs;
const char* const kSavedDesign = "bench.sav";

// ---- the row layout shared with scripts/bench.sh --------------------------------

void Row(const std::string& name, const std::string& figure, const std::string& note) {
  std::printf("%-48s %12s  %s\n", name.c_str(), figure.c_str(), note.c_str());
}

struct Goal {
  std::string name;
  double measured;
  double limit;
  bool ok;
};
std::vector<Goal> goals;

// `measured` must stay below `limit` (strict) or at most at it.
bool AddGoal(const std::string& name, double measured, double limit, bool strict) {
  const bool ok = strict ? measured < limit : measured <= limit;
  goals.push_back({name, measured, limit, ok});
  return ok;
}

const char* Verdict(bool ok) { return ok ? "ok" : "MISSED"; }

// The offscreen platform tells that it cannot raise windows or pass size
// hints; everything else goes to the standard error stream.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (msg.contains(QLatin1String("does not support raise()")) ||
      msg.contains(QLatin1String("does not support propagateSizeHints()")) ||
      msg.contains(QLatin1String("does not support grabbing the keyboard")))
    return;
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
  if (type == QtFatalMsg) std::abort();
}

// The peak resident memory of this process (VmHWM), in KiB; 0 if unknown.
long PeakKiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  for (int i = 0; i < 200 && std::getline(f, line); ++i) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
long long Ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- the application: every event passes here ----------------------------------

// Notes the end of every event whose handling painted a widget (the paint
// events and the expose or update request around them, which ends with
// the flush of the window), and what one window had repainted: which
// widgets, and the area of the window they cover.
class CBenchApp : public QApplication {
 public:
  CBenchApp(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* o, QEvent* e) override {
    // Events of other threads (the session bus's, the painting pool's) come
    // here too; they are passed on untouched: only the window's thread
    // paints, and counting their nesting would race with its own.
    if (QThread::currentThread() != thread()) return QApplication::notify(o, e);
    if (e->type() == QEvent::Paint && o->isWidgetType()) {
      ++paints;
      auto* widget = static_cast<QWidget*>(o);
      if (watched != nullptr && widget->window() == watched) {
        painted.insert(widget);
        area +=
            static_cast<QPaintEvent*>(e)->region().translated(widget->mapTo(watched, QPoint(0, 0)));
      }
    }
    const long before = paints;
    ++depth;
    const bool r = QApplication::notify(o, e);
    --depth;
    if (paints != before) {
      lastPaintEnd = Clock::now();
      if (MainPaint(o)) lastMainPaintEnd = lastPaintEnd;
      // A window's first paint ends with the outermost event that painted:
      // its own paint event ends before its children are painted and
      // flushed.
      if (depth == 0 && onPainted) onPainted();
    }
    return r;
  }

  // Forgets the widgets and the area repainted so far.
  void ResetPainted() {
    painted.clear();
    area = QRegion();
  }
  long long AreaPx() const {
    long long a = 0;
    for (const QRect& r : area) a += static_cast<long long>(r.width()) * r.height();
    return a;
  }

  QWidget* watched = nullptr;
  long paints = 0;
  int depth = 0;  // notify calls under way
  Clock::time_point lastPaintEnd{};
  // Of an event that painted a window other than the companions': the main
  // window and its message boxes and dialogs.
  Clock::time_point lastMainPaintEnd{};
  std::set<QWidget*> companions;  // the sketch's and the plots' windows

 private:
  // `o`, whose event painted, is a widget of another window than the
  // companions' or the platform window of one.
  bool MainPaint(QObject* o) const {
    if (o->isWidgetType()) return companions.count(static_cast<QWidget*>(o)->window()) == 0;
    auto* handle = qobject_cast<QWindow*>(o);
    if (handle == nullptr) return false;
    for (QWidget* c : companions) {
      if (c->windowHandle() == handle) return false;
    }
    return true;
  }

 public:
  std::set<QWidget*> painted;
  QRegion area;
  std::function<void()> onPainted;  // after an outermost event that painted
};

CBenchApp* App() { return static_cast<CBenchApp*>(QCoreApplication::instance()); }

// True while the companion windows have work left of the last action (the
// plots' points and charts, a design not yet told them); none: never.
std::function<bool()> companionsBusy;

// Processes events until no paint has happened for kQuiet and the
// companions have finished; returns the end of the last event that painted
// after `from`, or `from` when none did. False in `ok` when the window
// never became idle.
Clock::time_point WaitIdle(Clock::time_point from, bool* ok = nullptr) {
  CBenchApp* a = App();
  Clock::time_point last = std::max(from, a->lastPaintEnd > from ? a->lastPaintEnd : from);
  const Clock::time_point deadline = Clock::now() + kIdleLimit;
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // What the event loop of the program deletes once control comes back to
    // it; processEvents leaves it to the next nested loop (a message box's).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Clock::time_point now = Clock::now();
    if (a->lastPaintEnd > last) last = a->lastPaintEnd;
    if (now - last >= kQuiet && !(companionsBusy && companionsBusy())) break;
    if (now > deadline) {
      if (ok != nullptr) *ok = false;
      break;
    }
  }
  return last;
}

// What the user waits for, in segments: each from an input event to the
// window idle after it; the time a modal window waits for its answer is
// not counted.
// `main` counts each segment only to the last paint of a window other than
// the companions'.
struct CStopwatch {
  Clock::time_point start{};
  double total = 0, main = 0;
  void Start() { start = Clock::now(); }
  void StopAt(Clock::time_point end, Clock::time_point mainEnd) {
    total += Ms(end - start);
    main += Ms(std::max(start, mainEnd) - start);
  }
};

void Click(QWidget* w, QPoint at = QPoint()) {
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

// ---- the main window -------------------------------------------------------------

// The program's main window on the Qt back end, without state file and
// without start-up timer (the start-up run is called directly).
struct CQtWindow {
  ui::QtFactory factory;
  CKolvarDlg dlg{factory, false, false};
  std::unique_ptr<ui::QtWindow> w = factory.Open(CKolvarDlg::Template(), dlg);

  QWidget* Widget(int id) const { return w->Widget(id); }
};

// Answers the modal windows that open during an action, from a timer: waits
// until the modal window is idle (the user sees it), ends the stopwatch's
// segment there, and answers it by mouse clicks, each click a new segment.
// A message box is answered with OK and its text kept; the list dialog of
// Load gets a click on its first entry and one on "Открыть".
class CModalAnswerer {
 public:
  CModalAnswerer() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  CStopwatch* watch = nullptr;        // the action's stopwatch, if timed
  QWidget* main = nullptr;            // the main window, never answered
  std::vector<std::string> messages;  // texts of the message boxes answered
  int dialogs = 0;                    // list dialogs answered

 private:
  void Poll() {
    QWidget* m = QApplication::activeModalWidget();
    if (busy_ || m == nullptr || m == main || m == answered_) return;
    busy_ = true;
    answered_ = m;
    EndSegment();
    if (auto* box = qobject_cast<QMessageBox*>(m)) {
      messages.push_back(box->text().toStdString());
      Begin();
      Click(box->button(QMessageBox::Ok));
    } else if (auto* d = qobject_cast<ui::QtWindow*>(m)) {
      ++dialogs;
      auto* list = static_cast<QListWidget*>(d->Widget(kIdcFileList));
      if (list != nullptr && list->count() > 0) {
        Begin();
        Click(list->viewport(), list->visualItemRect(list->item(0)).center());
        EndSegment();
      }
      Begin();
      Click(d->Widget(ui::IDOK));
    } else if (auto* dialog = qobject_cast<QDialog*>(m)) {
      messages.push_back("unknown modal window: " + dialog->windowTitle().toStdString());
      dialog->reject();
    }
    busy_ = false;
  }
  void EndSegment() {
    const Clock::time_point end = WaitIdle(watch != nullptr ? watch->start : Clock::now());
    if (watch != nullptr) watch->StopAt(end, App()->lastMainPaintEnd);
  }
  void Begin() {
    if (watch != nullptr) watch->Start();
  }

  QTimer timer_;
  bool busy_ = false;
  QPointer<QWidget> answered_;
};

// One user action: an untimed preparation, the timed input event(s), and
// the messages it is expected to show.
struct CAction {
  std::string goal;  // the goal line's name
  std::string row;   // the table's row
  std::function<void(int round)> prepare;
  std::function<void(int round)> input;
  int expectedMessages = 0;  // per round
};

struct CActionTiming {
  double bare = 0, total = 0, ratio = 0;
  // From the input to the main window's last paint, and that over the bare
  // repaint: what the user waits for while companions are open (the total
  // then runs until the companions are done as well).
  double main = 0, mainRatio = 0;
  size_t widgets = 0;
  long long area = 0;
  bool idle = true;
};

// Opens the drop-down of `combo` (the user's first click, untimed: the pick
// is the action) and returns the view's point of entry `row`.
QPoint OpenDropDown(QComboBox* combo, int row) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  const QModelIndex index =
      combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
  view->scrollTo(index);
  WaitIdle(Clock::now());

  return view->visualRect(index).center();
}

// Picks asked for and selection changes the drop-downs reported
// (CountPicks): every click on an entry must pick another entry.
int picksAsked = 0;
int picksSeen = 0;

void PickInDropDown(QComboBox* combo, QPoint at) {
  ++picksAsked;
  Click(combo->view()->viewport(), at);
}

void CountPicks(CQtWindow& q) {
  for (int id : {layout::kListSeries, layout::kListOrder, layout::kListCore}) {
    // A pick changes the selection (the program's own selections raise no signal).
    QObject::connect(static_cast<QComboBox*>(q.Widget(id)), &QComboBox::currentIndexChanged,
                     [] { ++picksSeen; });
  }
}

CActionTiming TimeAction(CQtWindow& q, CModalAnswerer& answerer, const CAction& a,
                         std::string& error) {
  CBenchApp* app = App();
  std::vector<double> bare, total, ratio, main, mainRatio;
  CActionTiming t;
  for (int i = 0; i < kWarmUp + kRounds; ++i) {
    WaitIdle(Clock::now());
    // The bare repaint of the round: the whole window painted and flushed.
    const Clock::time_point b0 = Clock::now();
    q.w->repaint();
    const Clock::time_point b1 = Clock::now();
    WaitIdle(b1);
    // The preparation's messages are answered untimed and not counted.
    const size_t messagesBefore = answerer.messages.size();
    if (a.prepare) {
      a.prepare(i);
      WaitIdle(Clock::now());
      answerer.messages.resize(messagesBefore);
    }
    app->ResetPainted();
    CStopwatch watch;
    answerer.watch = &watch;
    watch.Start();
    a.input(i);
    bool idle = true;
    watch.StopAt(WaitIdle(watch.start, &idle), app->lastMainPaintEnd);
    const double mainMs = watch.main;
    answerer.watch = nullptr;
    t.idle = t.idle && idle;
    const size_t shown = answerer.messages.size() - messagesBefore;
    if (static_cast<int>(shown) != a.expectedMessages && error.empty()) {
      error = a.goal + ": " + std::to_string(shown) + " message(s) in round " + std::to_string(i) +
              (shown > 0 ? ", the last: " + answerer.messages.back() : std::string());
    }
    if (i >= kWarmUp) {
      bare.push_back(Ms(b1 - b0));
      total.push_back(watch.total);
      ratio.push_back(watch.total / Ms(b1 - b0));
      main.push_back(mainMs);
      mainRatio.push_back(mainMs / Ms(b1 - b0));
    }
    t.widgets = app->painted.size();
    t.area = app->AreaPx();
  }
  t.bare = Median(bare);
  t.total = Median(total);
  t.ratio = Median(ratio);
  t.main = Median(main);
  t.mainRatio = Median(mainRatio);
  return t;
}

// ---- child processes ------------------------------------------------------------------

std::string SelfPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}

// Starts this executable with `args` and this process's environment with
// the "NAME=value" entries of `env` put first, returns its standard output
// (at most 4 KiB) and whether it ended with status 0. `started` is the time
// just before the process was created.
bool RunChild(const std::vector<std::string>& args, std::string& out, Clock::time_point& started,
              const std::vector<std::string>& env = {}) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  const std::string self = SelfPath();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(self.c_str()));
  for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& mine : env) replaced = replaced || mine.rfind(name + "=", 0) == 0;
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  started = Clock::now();
  const int rc = posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  out.clear();
  char buf[512];
  // A child that tells nothing for so long has hung (a window never shown):
  // it is killed and the measurement fails instead of waiting for ever.
  bool hung = false;
  while (out.size() < 4096) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, kChildSilenceMs) <= 0) {
      hung = true;
      break;
    }
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (hung) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (hung) std::fprintf(stderr, "bench: a child (%s) hung and was killed\n", args[0].c_str());
  return !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The numbers a child printed, one a line.
std::vector<long long> Numbers(const std::string& out) {
  std::vector<long long> v;
  size_t at = 0;
  while (at < out.size() && v.size() < 16) {
    const size_t end = out.find('\n', at);
    v.push_back(std::strtoll(out.c_str() + at, nullptr, 10));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return v;
}

// An empty window of the main window's size, as Qt shows it.
struct CEmptyWindow {
  QDialog d;
  explicit CEmptyWindow(QSize size) {
    d.setWindowTitle(QStringLiteral("KolvarQDV"));
    d.setFixedSize(size);
    d.show();
    d.activateWindow();
  }
};

// Child: the program's start as its main does it (the session bus looked
// for, the font configuration and the start-up's series database read
// ahead, the application, its look, the session bus connected ahead, the
// main window run modally with its state file and its start-up timer; the
// catalogue folder is the current one); prints the end of the first paint
// of the window and that of the first paint that shows results, in
// nanoseconds of the steady clock.
int ChildColdMain(int argc, char** argv) {
  ui::PrepareRuntimeDir();
  ui::PrepareSessionBus();
  ui::FontConfigAhead fonts;
  CStartupReadAhead readAhead(CKolvarDlg::kStateFile);
  CBenchApp app(argc, argv);
  ui::ConfigureApplication(app);
  fonts.Wait();
  const ui::SessionBusAhead bus;
  ui::QtFactory factory;
  CKolvarDlg dlg(factory);
  dlg.UseReadAhead(readAhead);
  long long firstPaint = 0;
  app.onPainted = [&] {
    const Clock::time_point now = app.lastPaintEnd;
    if (firstPaint == 0) firstPaint = Ns(now);
    if (dlg.results.run.haveRun) {
      std::printf("%lld\n%lld\n", firstPaint, Ns(now));
      std::fflush(stdout);
      _exit(0);
    }
  };
  dlg.DoModal();
  return 1;  // ended without results
}

// Child: an empty window of the same size started the same way.
int ChildColdEmpty(int argc, char** argv, QSize size) {
  ui::PrepareRuntimeDir();
  CBenchApp app(argc, argv);
  ui::ConfigureApplication(app);
  app.onPainted = [&] {
    std::printf("%lld\n", Ns(app.lastPaintEnd));
    std::fflush(stdout);
    _exit(0);
  };
  QDialog d;
  d.setWindowTitle(QStringLiteral("KolvarQDV"));
  d.setFixedSize(size);
  d.exec();
  return 1;
}

// Child: peak memory. "main": the window after its start-up run, then
// after kMemoryChoices clicks on button 1; "loaded": the window with its
// catalogue loaded that never calculates, repainted as often; "empty": an
// empty window of the same size, repainted as often. Prints the peaks in
// KiB (after start-up, at the end).
int ChildMemory(int argc, char** argv, const std::string& kind, QSize size) {
  CBenchApp app(argc, argv);
  ui::ConfigureApplication(app);
  long afterStart = 0;
  long atEnd = 0;
  if (kind == "empty") {
    CEmptyWindow e(size);
    WaitIdle(Clock::now());
    afterStart = PeakKiB();
    for (int i = 0; i < kMemoryChoices; ++i) {
      e.d.repaint();
      WaitIdle(Clock::now());
    }
    atEnd = PeakKiB();
  } else {
    CQtWindow q;
    if (kind == "main") q.dlg.SelectLoadedCore();
    WaitIdle(Clock::now());
    afterStart = PeakKiB();
    for (int i = 0; i < kMemoryChoices; ++i) {
      if (kind == "main")
        Click(q.Widget(layout::kBtnAutoSelect));
      else
        q.w->repaint();
      WaitIdle(Clock::now());
    }
    atEnd = PeakKiB();
    if (kind == "main" && (q.dlg.lastStatus != 0 || q.w->GetText(layout::kResultTemp).empty()))
      return 1;
  }
  std::printf("%ld\n%ld\n", afterStart, atEnd);
  return 0;
}

int Child(const std::string& mode, int argc, char** argv) {
  const QSize size(argc > 2 ? std::atoi(argv[2]) : 1023, argc > 3 ? std::atoi(argv[3]) : 666);
  int qargc = 1;
  if (mode == "cold-main") return ChildColdMain(qargc, argv);
  if (mode == "cold-empty") return ChildColdEmpty(qargc, argv, size);
  if (mode.rfind("memory-", 0) == 0) return ChildMemory(qargc, argv, mode.substr(7), size);
  std::fprintf(stderr, "bench: unknown child %s\n", mode.c_str());
  return 1;
}

// Cold starts of the window and of the empty window in turn, so that both
// see the same load; with `goal` the figures become goal lines.
bool TimeColdStart(QSize size, const std::vector<std::string>& env, const char* platform,
                   bool goal) {
  std::vector<double> mainPaint, emptyPaint, ratio, results;
  const std::string w = std::to_string(size.width()), h = std::to_string(size.height());
  for (int i = 0; i < kColdRounds; ++i) {
    std::string out;
    Clock::time_point t0;
    // A start that hung is made again, twice at most.
    const auto start = [&](const char* child, Clock::time_point& t) {
      for (int attempt = 0; attempt < 3; ++attempt) {
        if (RunChild({child, w, h}, out, t, env)) return true;
      }
      return false;
    };
    if (!start("--child=cold-main", t0)) {
      std::fprintf(stderr, "bench: the cold start of the window failed (%s)\n", platform);
      return false;
    }
    const std::vector<long long> m = Numbers(out);
    Clock::time_point t1;
    if (!start("--child=cold-empty", t1)) {
      std::fprintf(stderr, "bench: the cold start of the empty window failed (%s)\n", platform);
      return false;
    }
    const std::vector<long long> e = Numbers(out);
    if (m.size() < 2 || e.empty()) {
      std::fprintf(stderr, "bench: a cold start reported nothing (%s)\n", platform);
      return false;
    }
    const double mp = static_cast<double>(m[0] - Ns(t0)) / 1e6;
    const double ep = static_cast<double>(e[0] - Ns(t1)) / 1e6;
    mainPaint.push_back(mp);
    emptyPaint.push_back(ep);
    ratio.push_back(mp / ep);
    results.push_back(static_cast<double>(m[1] - m[0]) / 1e6);
  }
  const double r = Median(ratio);
  const double extra = Median(results) - kStartupTimerMs;
  const bool ok = goal ? AddGoal("cold-start-paint", r, 1.25, false) : r <= 1.25;
  const bool ok2 = goal ? AddGoal("first-results", extra, 10, false) : extra <= 10;
  Row(Format("Qt: cold start to the first paint, %s", platform),
      Format("%.1f ms", Median(mainPaint)),
      Format("%.2f x an empty window of the same size (%.1f ms, goal <= 1.25): %s; median of %i", r,
             Median(emptyPaint), Verdict(ok), kColdRounds));
  Row(Format("Qt: first paint to painted results, %s", platform),
      Format("%.1f ms", Median(results)),
      Format("the %i ms start-up timer %+.1f ms (goal <= +10 ms): %s", kStartupTimerMs, extra,
             Verdict(ok2)));
  return true;
}

// ---- the pathological catalogue ------------------------------------------------------------

// Times button 1, a core pick and a change of series on a window over the
// pathological catalogue (PathologicalDatabaseBytes) with 1 mA outputs, in
// milliseconds from the input event to the window idle; medians of a few
// rounds. Every automatic choice there ends with its message that no core
// fits.
bool TimePathological(std::string& error) {
  CTempCatalogue cat(PathologicalDatabaseBytes(), PathologicalDatabaseBytes(true));
  if (!cat.Ok()) {
    error = cat.Error();
    return false;
  }
  CQtWindow q;
  CountPicks(q);
  CModalAnswerer answerer;
  answerer.main = q.w.get();
  for (std::string* i : {&q.dlg.inputs.I2_1, &q.dlg.inputs.I2_2, &q.dlg.inputs.I2_3}) *i = "0.001";
  q.dlg.WriteControls();
  q.dlg.SelectLoadedCore();
  WaitIdle(Clock::now());
  constexpr int kPathoRounds = 5;
  auto* series = static_cast<QComboBox*>(q.Widget(layout::kListSeries));
  auto* seriesList = series;
  auto* cores = static_cast<QComboBox*>(q.Widget(layout::kListCore));
  struct Case {
    const char* goal;
    const char* row;
    std::function<std::function<void()>()> prepare;  // returns the timed input
    size_t messages;                                 // per round
  };
  const Case cases[] = {
      {"patho-auto-choice", "pathological: button 1, automatic choice",
       [&] { return std::function<void()>([&] { Click(q.Widget(layout::kBtnAutoSelect)); }); }, 1},
      {"patho-core-pick", "pathological: core pick",
       [&] {
         const QPoint at = OpenDropDown(cores, q.dlg.selectedCore == 0 ? 1 : 0);
         return std::function<void()>([&, at] { PickInDropDown(cores, at); });
       },
       0},
      {"patho-series-change", "pathological: series change",
       [&] {
         const QPoint at = OpenDropDown(series, 1 - seriesList->currentIndex());
         return std::function<void()>([&, at] { PickInDropDown(series, at); });
       },
       1},
  };
  for (const Case& c : cases) {
    std::vector<double> ms;
    size_t messages = 0;
    for (int r = 0; r < kPathoRounds; ++r) {
      WaitIdle(Clock::now());
      const std::function<void()> input = c.prepare();
      WaitIdle(Clock::now());
      answerer.messages.clear();
      CStopwatch watch;
      answerer.watch = &watch;
      watch.Start();
      input();
      watch.StopAt(WaitIdle(watch.start), App()->lastMainPaintEnd);
      answerer.watch = nullptr;
      ms.push_back(watch.total);
      messages += answerer.messages.size();
    }
    if (messages != c.messages * kPathoRounds) {
      error = Format("%s: %zu message(s) in %i rounds", c.goal, messages, kPathoRounds);
      return false;
    }
    const double m = Median(ms);
    const bool ok = AddGoal(c.goal, m, 100, true);
    Row(c.row, Format("%.1f ms", m),
        Format("median of %i, goal < 100 ms: %s; ends on core %i with status %i", kPathoRounds,
               Verdict(ok), q.dlg.selectedCore, q.dlg.lastStatus));
  }
  return true;
}

}  // namespace
}  // namespace kolvar::bench

int main(int argc, char** argv) {
  using namespace kolvar;
  using namespace kolvar::bench;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qInstallMessageHandler(QuietHandler);
  // A child runs in the parent's catalogue folder, its current directory.
  if (argc > 1 && std::strncmp(argv[1], "--child=", 8) == 0) return Child(argv[1] + 8, argc, argv);

  CTempCatalogue cat;
  if (!cat.Ok()) {
    std::fprintf(stderr, "bench: %s\n", cat.Error().c_str());
    return 1;
  }

  int qargc = 1;
  CBenchApp app(qargc, argv);
  ui::ConfigureApplication(app);
  CQtWindow q;
  CountPicks(q);
  app.watched = q.w.get();
  CModalAnswerer answerer;
  answerer.main = q.w.get();
  q.dlg.SelectLoadedCore();  // the start-up run: the window shows results
  WaitIdle(Clock::now());
  if (!answerer.messages.empty() || q.w->GetText(layout::kResultTemp).empty()) {
    std::fprintf(stderr, "bench: the window did not start to its results (%s)\n",
                 answerer.messages.empty() ? "" : answerer.messages.back().c_str());
    return 1;
  }
  // The design that Load reads back: the window's own.
  {
    q.dlg.ReadControls();
    const Status written = WriteDesign(q.dlg.inputs, kSavedDesign);
    if (!written.ok()) {
      std::fprintf(stderr, "bench: %s: %s\n", kSavedDesign, written.message().c_str());
      return 1;
    }
  }
  // The window "Уточнённый расчёт" open beside the main window, following
  // every action's run as in the program (its search of the turns on its
  // worker thread); KOLVAR_BENCH_REFINED=0 times the main window alone.
  refinedwin::CRefinedCompanion refined;
  if (const char* r = std::getenv("KOLVAR_BENCH_REFINED"); r == nullptr || std::strcmp(r, "0") != 0) {
    q.dlg.AddCompanion(refined);
    const CDesignSnapshot snapshot{q.dlg.inputs,  q.dlg.series,     q.dlg.selectedCore,
                                   q.dlg.results, q.dlg.lastStatus, q.dlg.LastRun()};
    refined.OnMenuCommand(refined.MenuCommands()[0].command, snapshot);
    q.w->activateWindow();
    WaitIdle(Clock::now());
  }
  // KOLVAR_BENCH_COMPANIONS=1: the sketch and "Графики" open as well; each
  // action is then timed to the main window's last paint (goal < 1.0 bare
  // repaint) and, separately, to the companions' last paint (goal: within
  // 100 ms of the input).
  sketch::CSketchCompanion sketchCompanion;
  plots::CPlotsCompanion plotsCompanion;
  const char* withCompanions = std::getenv("KOLVAR_BENCH_COMPANIONS");
  const bool companions = withCompanions != nullptr && std::strcmp(withCompanions, "1") == 0;
  if (companions) {
    q.dlg.AddCompanion(sketchCompanion);
    q.dlg.AddCompanion(plotsCompanion);
    const CDesignSnapshot snapshot{q.dlg.inputs,  q.dlg.series,     q.dlg.selectedCore,
                                   q.dlg.results, q.dlg.lastStatus, q.dlg.LastRun()};
    sketchCompanion.OnMenuCommand(sketchCompanion.MenuCommands()[0].command, snapshot);
    plotsCompanion.OnMenuCommand(plotsCompanion.MenuCommands()[0].command, snapshot);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != q.w.get() && w->isVisible()) App()->companions.insert(w);
    }
    // The companions are done when they have been told and the plots have
    // drawn every chart of their points.
    companionsBusy = [&q, &plotsCompanion] {
      return q.dlg.CompanionsDue() ||
             (plotsCompanion.Window() != nullptr && plotsCompanion.Window()->Busy());
    };
    q.w->activateWindow();
    // The offscreen platform puts every window at the same place: the
    // companions stand beside the main window instead, and the pointer is
    // on the main window, where the user's clicks are (a companion that the
    // pointer leaves when a message box opens redraws its hovered charts).
    for (QWidget* w : App()->companions) w->move(q.w->frameGeometry().right() + 20, 0);
    QTest::mouseMove(q.w.get(), QPoint(q.w->width() / 2, q.w->height() / 2));
    WaitIdle(Clock::now());
  }
  const std::string turnsBefore = q.dlg.inputs.w11;
  const QSize size = q.w->size();
  const int lastCore = q.dlg.series.lastCore;

  auto* seriesList = static_cast<QComboBox*>(q.Widget(layout::kListSeries));
  auto* orderList = static_cast<QComboBox*>(q.Widget(layout::kListOrder));
  auto* coreList = static_cast<QComboBox*>(q.Widget(layout::kListCore));
  QPoint pickAt;
  // The spins of one kind in turn; each up click is followed by a down
  // click of the same spin, so that the design comes back.
  auto spinClick = [&](std::vector<int> spins) {
    return [&q, spins](int i) {
      const int spin = spins[static_cast<size_t>(i / 2) % spins.size()];
      Click(q.w->SpinArrow(spin, i % 2 == 0));
    };
  };
  auto atCore = [&](int core, int button) {
    return [&q, core, button](int) {
      if (q.dlg.selectedCore != core) Click(q.Widget(button));
    };
  };
  const std::vector<CAction> actions = {
      {"spin-turns", "spin click, turns (1098)", nullptr, spinClick({1098})},
      {"spin-diameter", "spin click, diameters (1099..1102)", nullptr,
       spinClick({1099, 1100, 1101, 1102})},
      {"spin-count", "spin click, wire counts (1103..1106)", nullptr,
       spinClick({1103, 1104, 1105, 1106})},
      {"core-pick", "core pick in the drop-down (1002), the largest",
       [&](int i) {
         atCore(lastCore - 1, layout::kBtnPrevSize)(i);
         WaitIdle(Clock::now());
         pickAt = OpenDropDown(coreList, lastCore);
       },
       [&](int) { PickInDropDown(coreList, pickAt); }},
      {"series-change", "series change (1000), 100 automatic runs",
       [&](int i) { pickAt = OpenDropDown(seriesList, (i + 1) % 2); },
       [&](int) { PickInDropDown(seriesList, pickAt); }},
      {"order-change", "winding-order change (1001)",
       [&](int i) { pickAt = OpenDropDown(orderList, (i + 1) % 2); },
       [&](int) { PickInDropDown(orderList, pickAt); }},
      {"auto-choice", "button 1, automatic choice", nullptr,
       [&](int) { Click(q.Widget(layout::kBtnAutoSelect)); }},
      {"next-size", "button 6, next size (to the largest)",
       atCore(lastCore - 1, layout::kBtnPrevSize),
       [&](int) { Click(q.Widget(layout::kBtnNextSize)); }},
      {"prev-size", "button 5, previous size (its message)", atCore(lastCore, layout::kBtnNextSize),
       [&](int) { Click(q.Widget(layout::kBtnPrevSize)); }, 1},
      {"start-optimisation", "button 7, start of the optimisation",
       atCore(lastCore, layout::kBtnNextSize), [&](int) { Click(q.Widget(layout::kBtnStart)); }},
      {"load", "Load: button 4, entry and OK in its dialog", nullptr,
       [&](int) { Click(q.Widget(layout::kBtnLoad)); }},
  };

  // KOLVAR_BENCH_ONLY=NAME times only the action of that goal, or only the
  // section "cold-start-paint", "memory" or "patho", with more rounds for
  // an action: for a profiler; "actions" times every action and nothing
  // else.
  const char* only = std::getenv("KOLVAR_BENCH_ONLY");
  if (only != nullptr && std::strchr(only, '-') != nullptr) kRounds = 1001;
  // KOLVAR_BENCH_ROUNDS=N: N timed rounds of each action instead.
  if (const char* rounds = std::getenv("KOLVAR_BENCH_ROUNDS"); rounds != nullptr && std::atoi(rounds) > 0)
    kRounds = std::atoi(rounds) | 1;  // odd: a true median
  std::vector<CAction> chosen;
  for (const CAction& a : actions) {
    if (only == nullptr || a.goal == only || std::strcmp(only, "actions") == 0) chosen.push_back(a);
  }
  std::string error;
  std::vector<CActionTiming> timings;
  for (const CAction& a : chosen) {
    timings.push_back(TimeAction(q, answerer, a, error));
    if (a.goal == "spin-turns" && q.dlg.inputs.w11 != turnsBefore && error.empty())
      error = "the spin clicks left w11 at " + q.dlg.inputs.w11 + ", it was " + turnsBefore;
    if (a.goal == "spin-turns" && error.empty()) {
      // The clicks reached the optimisation run: the turns result shows w11.
      if (q.w->GetText(1047) != q.dlg.inputs.w11)
        error = "the turns spin did not run the optimisation";
    }
    if (!timings.back().idle && error.empty()) error = a.goal + ": the window never became idle";
  }
  if (picksSeen != picksAsked && error.empty())
    error = Format("%i picks in the drop-downs raised %i", picksAsked, picksSeen);
  if (only == nullptr && answerer.dialogs != kWarmUp + kRounds && error.empty())
    error = "the list dialog of Load was answered " + std::to_string(answerer.dialogs) + " times";
  if (only == nullptr && (q.dlg.selectedCore != lastCore || q.dlg.lastStatus != 0) && error.empty())
    error =
        Format("the actions ended on core %i with status %i", q.dlg.selectedCore, q.dlg.lastStatus);
  if (!error.empty()) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return 1;
  }

  double bare = 0;
  for (const CActionTiming& t : timings) bare += t.bare;
  bare /= static_cast<double>(std::max<size_t>(1, timings.size()));
  const long long windowArea = static_cast<long long>(size.width()) * size.height();
  if (!timings.empty())
    Row("Qt: bare repaint of the window", Format("%.3f ms", bare),
        Format("%ix%i px, %lli widgets, median of %i, offscreen", size.width(), size.height(),
               static_cast<long long>(q.w->findChildren<QWidget*>().size()) + 1, kRounds));
  for (size_t i = 0; i < chosen.size(); ++i) {
    const CActionTiming& t = timings[i];
    if (companions) {
      const bool okMain = AddGoal(chosen[i].goal + "-companions", t.mainRatio, 1.0, true);
      const bool okDone = AddGoal(chosen[i].goal + "-companions-done", t.total, 100.0, true);
      Row("Qt, sketch and plots open: " + chosen[i].row, Format("%.3f ms", t.main),
          Format("main window %.2f x bare repaint (%.3f ms, goal < 1.0): %s; companions done "
                 "after %.1f ms (goal < 100): %s",
                 t.mainRatio, t.bare, Verdict(okMain), t.total, Verdict(okDone)));
      continue;
    }
    const bool ok = AddGoal(chosen[i].goal, t.ratio, 1.0, true);
    Row("Qt: " + chosen[i].row, Format("%.3f ms", t.total),
        Format("%.2f x bare repaint (%.3f ms, goal < 1.0): %s; repainted %zu widgets, %.0f %% of "
               "the window",
               t.ratio, t.bare, Verdict(ok), t.widgets,
               100.0 * static_cast<double>(t.area) / windowArea));
  }
  const std::string section = only != nullptr ? only : "";
  // Where the change of series spends its time, called directly.
  if (section.empty()) {
    std::vector<double> load, choice;
    for (int i = 0; i < kWarmUp + kRounds; ++i) {
      WaitIdle(Clock::now());
      const Clock::time_point t0 = Clock::now();
      q.dlg.LoadSeries(kSeriesName);
      const Clock::time_point t1 = Clock::now();
      q.dlg.AutoSelectCore();
      const Clock::time_point t2 = Clock::now();
      if (i >= kWarmUp) {
        load.push_back(Ms(t1 - t0));
        choice.push_back(Ms(t2 - t1));
      }
    }
    WaitIdle(Clock::now());
    Row("Qt:   LoadSeries (100 cores), called directly", Format("%.3f ms", Median(load)),
        "through the Qt window");
    Row("Qt:   AutoSelectCore (100 runs), called directly", Format("%.3f ms", Median(choice)),
        "through the Qt window, without its repaint");
  }

  // Cold starts under the offscreen platform, and on the X server that
  // scripts/bench.sh starts (Xvfb) when there is one: the goal is taken
  // there, where the window system takes part as it does for a user.
  const char* display = std::getenv("KOLVAR_BENCH_DISPLAY");
  const bool haveX = display != nullptr && *display != '\0';
  if (section.empty() || section == "cold-start-paint") {
    if (!TimeColdStart(size, {}, "offscreen", !haveX) ||
        (haveX && !TimeColdStart(size, {"QT_QPA_PLATFORM=xcb", std::string("DISPLAY=") + display},
                                 "Xvfb", true)))
      return 1;
  }

  // Peak memory, each window in a process of its own.
  if (section.empty() || section == "memory") {
    const std::string w = std::to_string(size.width()), h = std::to_string(size.height());
    std::vector<long long> peaks[3];
    const char* kinds[3] = {"--child=memory-main", "--child=memory-loaded", "--child=memory-empty"};
    for (int k = 0; k < 3; ++k) {
      std::string out;
      Clock::time_point t0;
      if (!RunChild({kinds[k], w, h}, out, t0) || (peaks[k] = Numbers(out)).size() < 2 ||
          peaks[k][1] <= 0) {
        std::fprintf(stderr, "bench: the memory of %s was not measured\n", kinds[k]);
        return 1;
      }
    }
    const double startRatio = static_cast<double>(peaks[0][0]) / static_cast<double>(peaks[1][1]);
    const double endRatio = static_cast<double>(peaks[0][1]) / static_cast<double>(peaks[1][1]);
    const double emptyRatio = static_cast<double>(peaks[0][1]) / static_cast<double>(peaks[2][1]);
    const bool ok1 = AddGoal("memory-startup", startRatio, 1.2, false);
    const bool ok2 = AddGoal("memory", endRatio, 1.2, false);
    Row("Qt: peak memory, empty window", Format("%.1f MiB", peaks[2][1] / 1024.0), "VmHWM");
    Row("Qt: peak memory, window never calculating", Format("%.1f MiB", peaks[1][1] / 1024.0),
        Format("VmHWM, catalogue loaded, %i repaints", kMemoryChoices));
    Row("Qt: peak memory, window after start-up", Format("%.1f MiB", peaks[0][0] / 1024.0),
        Format("%.3f x never calculating (goal <= 1.2): %s", startRatio, Verdict(ok1)));
    Row("Qt: peak memory, after 50 automatic choices", Format("%.1f MiB", peaks[0][1] / 1024.0),
        Format("%.3f x never calculating (goal <= 1.2): %s; %.3f x the empty window", endRatio,
               Verdict(ok2), emptyRatio));
  }

  if ((section.empty() || section == "patho") && !TimePathological(error)) {
    std::fprintf(stderr, "bench: pathological catalogue: %s\n", error.c_str());
    return 1;
  }
  if ((picksSeen != picksAsked && error.empty())) {
    std::fprintf(stderr, "bench: %i picks in the drop-downs raised %i\n", picksAsked, picksSeen);
    return 1;
  }

  bool allOk = true;
  for (const Goal& g : goals) {
    std::printf("goal\t%s\t%.3f\t%g\t%s\n", g.name.c_str(), g.measured, g.limit, Verdict(g.ok));
    allOk = allOk && g.ok;
  }
  std::fflush(stdout);
  return allOk ? 0 : 3;
}
