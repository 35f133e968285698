// Timing of the real window (Qt back end, offscreen platform): how long the
// user waits for one spin click on the primary turns, one pick in the core
// list and one change of series, each until the whole window is repainted,
// measured against a bare repaint of the same window in the same run; and
// the peak memory of the window with calculations against the same window
// that never calculates. Prints one row per figure, in the layout of
// scripts/bench.sh.
//
// Each action is the handler path of a user's click: the arrow button's
// click, or the list's selection followed by its activation signal, then
// QWidget::repaint() of the window. The catalogue is the generated one at
// the format's limits (BenchCatalogue.h); for the default design only its
// largest core can be wound, so a change of series runs the automatic
// calculation on all 100 cores.
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/KolvarDlg.h"
#include "bench/BenchCatalogue.h"
#include "catalogue/TextRules.h"
#include "ui/QtWindow.h"

namespace kolvar::bench {
namespace {

constexpr int kSpinTurns = 1098;   // spin of the primary turns w11
constexpr int kListSeries = 1000;
constexpr int kListCore = 1002;
constexpr int kResultTemp = 1083;  // expected temperature
constexpr int kResultTurns = 1047; // primary turns
constexpr int kRepetitions = 41;   // timed repetitions of each action (odd: a true median)
constexpr int kWarmUp = 3;  // with kRepetitions an even count of spin clicks
constexpr int kMemoryRounds = 20;  // rounds of all actions in the memory measurement

// The row layout shared with scripts/bench.sh.
void Row(const std::string& name, const std::string& figure, const std::string& note) {
  std::printf("%-48s %12s  %s\n", name.c_str(), figure.c_str(), note.c_str());
}

// The offscreen platform tells that it cannot raise windows or pass size
// hints; everything else goes to the standard error stream.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (msg.contains(QLatin1String("does not support raise()")) ||
      msg.contains(QLatin1String("does not support propagateSizeHints()")))
    return;
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
  if (type == QtFatalMsg) std::abort();
}

// The peak resident memory of this process (VmHWM), in KiB; 0 if unknown.
long PeakKiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// The main window of the program on the Qt back end, without state file and
// without start-up timer (the start-up run is called directly).
struct CQtWindow {
  ui::QtFactory factory;
  CKolvarDlg dlg{factory, false, false};
  std::unique_ptr<ui::QtWindow> w = factory.Open(CKolvarDlg::Template(), dlg);
  // Message boxes are not expected here; any that opens is counted and
  // closed at once so that the measurement never waits for a user.
  QTimer closer;
  int messages = 0;
  std::string lastMessage;

  CQtWindow() {
    closer.setInterval(2);
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++messages;
        lastMessage = box->text().toStdString();
        box->done(QMessageBox::Ok);
      }
    });
    closer.start();
  }

  void Repaint() { w->repaint(); }
  void SpinClick(bool up) { static_cast<QAbstractButton*>(w->SpinArrow(kSpinTurns, up))->click(); }
  void Pick(int list, int index) {
    auto* combo = static_cast<QComboBox*>(w->Widget(list));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  void CorePick() { Pick(kListCore, dlg.series.lastCore); }
  void SeriesChange() { Pick(kListSeries, 0); }
};

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median times of a bare repaint and of an action in its two parts, the
// handler (click to the window's state updated) and the repaint that
// follows it, measured in turn so that all see the same machine load;
// posted events are processed between the measurements, outside the timed
// parts.
struct CPairTiming {
  double bare = 0, handler = 0, repaint = 0, total = 0;
};

CPairTiming TimePair(CQtWindow& q, const std::function<void(int)>& handler) {
  std::vector<double> bare, hand, rep, total;
  for (int i = 0; i < kWarmUp + kRepetitions; ++i) {
    QCoreApplication::processEvents();
    auto t0 = std::chrono::steady_clock::now();
    q.Repaint();
    auto t1 = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    auto t2 = std::chrono::steady_clock::now();
    handler(i);
    auto t3 = std::chrono::steady_clock::now();
    q.Repaint();
    auto t4 = std::chrono::steady_clock::now();
    if (i >= kWarmUp) {
      bare.push_back(Ms(t1 - t0));
      hand.push_back(Ms(t3 - t2));
      rep.push_back(Ms(t4 - t3));
      total.push_back(Ms(t4 - t2));
    }
  }
  return {Median(bare), Median(hand), Median(rep), Median(total)};
}

// Runs in a child process: the window with or without calculations, the
// same number of repaints, then reports its peak memory through `fd`.
[[noreturn]] void MemoryChild(int fd, bool calculate, int argc, char** argv) {
  QApplication app(argc, argv);
  ui::ConfigureApplication(app);
  long peak = 0;
  {
    CQtWindow q;
    if (calculate) q.dlg.SelectLoadedCore();
    for (int r = 0; r < kMemoryRounds; ++r) {
      if (calculate) {
        q.SpinClick(true);
        q.Repaint();
        q.SpinClick(false);
        q.Repaint();
        q.CorePick();
        q.Repaint();
        q.SeriesChange();
        q.Repaint();
      } else {
        for (int k = 0; k < 4; ++k) q.Repaint();
      }
      QCoreApplication::processEvents();
    }
    peak = PeakKiB();
    if (calculate && (q.messages != 0 || q.w->GetText(kResultTemp).empty())) peak = -1;
  }
  ssize_t n = write(fd, &peak, sizeof peak);
  _exit(n == static_cast<ssize_t>(sizeof peak) ? 0 : 1);
}

// Peak memory of a child running MemoryChild, KiB; -1 on failure.
long MeasureMemory(bool calculate, int argc, char** argv) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    MemoryChild(fds[1], calculate, argc, argv);
  }
  close(fds[1]);
  long peak = -1;
  if (read(fds[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) peak = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return peak;
}

std::string Verdict(bool ok) { return ok ? "ok" : "OVER GOAL"; }

}  // namespace
}  // namespace kolvar::bench

int main(int argc, char** argv) {
  using namespace kolvar;
  using namespace kolvar::bench;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qInstallMessageHandler(QuietHandler);

  CTempCatalogue cat;
  if (!cat.Ok()) {
    std::fprintf(stderr, "bench: %s\n", cat.Error().c_str());
    return 1;
  }

  // Memory first, each window in a process of its own (the peak of a
  // process only grows), before this process starts Qt.
  const long withCalc = MeasureMemory(true, argc, argv);
  const long withoutCalc = MeasureMemory(false, argc, argv);

  QApplication app(argc, argv);
  ui::ConfigureApplication(app);
  CQtWindow q;
  q.dlg.SelectLoadedCore();  // the start-up run: the window shows results
  if (q.messages != 0 || q.w->GetText(kResultTemp).empty()) {
    std::fprintf(stderr, "bench: the window did not start to its results (%s)\n", q.lastMessage.c_str());
    return 1;
  }
  const std::string turnsBefore = q.dlg.inputs.w11;
  // One click up must reach the optimisation run: one more primary turn,
  // shown in the turns result 1047.
  q.SpinClick(true);
  const std::string turnsUp = Format("%i", CAtoi(turnsBefore) + 1);
  if (q.dlg.inputs.w11 != turnsUp || q.w->GetText(kResultTurns) != turnsUp) {
    std::fprintf(stderr, "bench: a spin click did not run the optimisation (w11 %s, result %s)\n",
                 q.dlg.inputs.w11.c_str(), q.w->GetText(kResultTurns).c_str());
    return 1;
  }
  q.SpinClick(false);

  struct Case {
    const char* name;
    std::function<void(int)> action;
  };
  const Case cases[] = {
      {"Qt: spin 1098 click through repaint", [&](int i) { q.SpinClick(i % 2 == 0); }},
      {"Qt: core pick (list 1002) through repaint", [&](int) { q.CorePick(); }},
      {"Qt: series change (list 1000) through repaint", [&](int) { q.SeriesChange(); }},
  };
  std::vector<std::pair<std::string, CPairTiming>> timings;
  for (const Case& c : cases) {
    timings.emplace_back(c.name, TimePair(q, c.action));
    // The spin clicks go up and down in turn, an even number of them: the
    // primary turns must be back where they began.
    if (timings.size() == 1 && q.dlg.inputs.w11 != turnsBefore) {
      std::fprintf(stderr, "bench: the spin clicks left w11 at %s, it was %s\n", q.dlg.inputs.w11.c_str(),
                   turnsBefore.c_str());
      return 1;
    }
  }
  QCoreApplication::processEvents();
  // The core pick and the change of series both end on the largest core,
  // the one the default design fits.
  if (q.dlg.selectedCore != q.dlg.series.lastCore || q.dlg.lastStatus != 0) {
    std::fprintf(stderr, "bench: the flows ended on core %i with status %i\n", q.dlg.selectedCore, q.dlg.lastStatus);
    return 1;
  }
  if (q.messages != 0) {
    std::fprintf(stderr, "bench: %i unexpected message(s), the last: %s\n", q.messages, q.lastMessage.c_str());
    return 1;
  }

  double bare = 0;
  for (const auto& t : timings) bare += t.second.bare;
  bare /= static_cast<double>(timings.size());
  const QSize size = q.w->size();
  Row("Qt: bare repaint of the window", Format("%.3f ms", bare),
      Format("%ix%i px, median of %i, offscreen", size.width(), size.height(), kRepetitions));
  bool allOk = true;
  for (const auto& [name, t] : timings) {
    // The action's own cost in bare repaints: its handler against the bare
    // repaint measured beside it.
    const double ratio = t.handler / t.bare;
    allOk = allOk && ratio < 1.0;
    Row(name, Format("%.3f ms", t.total),
        Format("handler %.3f ms = %.2f x bare repaint (goal < 1.0): %s; repaint after %.3f ms", t.handler,
               ratio, Verdict(ratio < 1.0).c_str(), t.repaint));
  }
  // Where the change of series spends its time: the loading of the
  // database into the window, and the automatic choice over its cores.
  {
    std::vector<double> load, choice, handler;
    for (int i = 0; i < kWarmUp + kRepetitions; ++i) {
      QCoreApplication::processEvents();
      auto t0 = std::chrono::steady_clock::now();
      q.dlg.LoadSeries(kSeriesName);
      auto t1 = std::chrono::steady_clock::now();
      q.dlg.AutoSelectCore();
      auto t2 = std::chrono::steady_clock::now();
      QCoreApplication::processEvents();
      auto t3 = std::chrono::steady_clock::now();
      q.dlg.OnSelchangeSeries();
      auto t4 = std::chrono::steady_clock::now();
      if (i >= kWarmUp) {
        load.push_back(Ms(t1 - t0));
        choice.push_back(Ms(t2 - t1));
        handler.push_back(Ms(t4 - t3));
      }
    }
    Row("Qt:   OnSelchangeSeries called directly", Format("%.3f ms", Median(handler)),
        "the handler alone, without the list's signal");
    Row("Qt:   of which LoadSeries (100 cores)", Format("%.3f ms", Median(load)), "through the Qt window");
    Row("Qt:   of which AutoSelectCore (100 runs)", Format("%.3f ms", Median(choice)),
        "through the Qt window; the whole-window repaint it asks for comes at the next turn of the event loop");
  }
  if (withCalc > 0 && withoutCalc > 0) {
    const double ratio = static_cast<double>(withCalc) / static_cast<double>(withoutCalc);
    Row("Qt: peak memory, window without calculations", Format("%.1f MiB", withoutCalc / 1024.0), "VmHWM");
    Row("Qt: peak memory, window with calculations", Format("%.1f MiB", withCalc / 1024.0),
        Format("%.3f x without (goal <= 1.2): %s; %i rounds of the 3 actions", ratio,
               Verdict(ratio <= 1.2).c_str(), kMemoryRounds));
    allOk = allOk && ratio <= 1.2;
  } else {
    Row("Qt: peak memory", "failed", "a measuring process did not report");
    allOk = false;
  }
  // A goal missed is a figure to report, not a failure of the measurement.
  std::fflush(stdout);
  if (!allOk) std::fprintf(stderr, "bench: a goal was missed (see the table)\n");
  return 0;
}
