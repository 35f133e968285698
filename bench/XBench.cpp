// kolvar_xbench: what the user of the real program sees on an X display.
// An X client of its own (Xlib, no Qt) on a display that scripts/bench.sh
// starts and holds connected: it starts the program `kolvarqdv` in a
// scratch folder holding the bench catalogue, sends real input through the
// X server (XTest: the pointer moved onto a control, then a press and a
// release, or a key), and timestamps every drawing into the frame buffer:
// a DAMAGE object on the root window reports each drawn rectangle
// (XDamageReportRawRectangles), stamped with CLOCK_MONOTONIC when it is
// read from the connection. An action is timed from its input to the last
// drawing before a quiet interval (kQuietMs without any drawing), the time
// of that last drawing, not the end of the quiet.
//
// Each round pairs the action with a bare repaint of the same window: the
// program is asked by a client message to repaint its whole main window at
// once (every widget, as the offscreen bench's repaint()), timed to its last
// drawing in the frame buffer the same way; the figures are medians of the
// per-round ratios. Modal windows that open
// during an action (message boxes, the list dialog of Load) are answered
// by real input once they are drawn; the wait for the answer is not
// counted. The same actions are then timed with the companion windows
// open (the sketch, "Графики" and "Уточнённый расчёт", opened from the
// menu and moved beside the main window): the main window's result (its
// last drawing) and the companions' last drawing. Last the cold start: the
// program and a plain empty QDialog of the same size (kolvar_bench_empty),
// in turn, each from its start to its window's first drawing; the program
// also to its last drawing of the start-up (the results after the start-up
// timer).
//
// Usage: kolvar_xbench --hold                 (a client held connected)
//        kolvar_xbench --self-test            (times a known drawing)
//        kolvar_xbench PROGRAM EMPTY [ROUNDS] (the bench)
// The display is $DISPLAY. Prints the table rows of scripts/bench.sh and
// "goal<TAB>name<TAB>measured<TAB>limit<TAB>ok|MISSED" lines; exit code 0
// when every goal is met, 3 when one is missed, 1 when a measurement failed.
// The program's headers before Xlib's, whose macros (Status, Expose) would
// rename their names.
#include "app/MainLayout.h"
#include "bench/BenchCatalogue.h"
#include "design/DesignFile.h"
#include "presentation/Companions.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>


extern char** environ;

namespace kolvar::xbench {
namespace {

constexpr double kQuietMs = 150;       // no drawing for so long: the frame buffer is final
// The same for the untimed steps that change nothing but the pointer's place
// or an open list's highlight: a change of the design waits kQuietMs, as
// the plots draw their points with gaps of up to 80 ms between them.
constexpr double kSettleMs = 60;
constexpr double kStepLimitMs = 20000;  // a step that never becomes quiet has hung
constexpr int kWarmUp = 2;             // rounds not counted
constexpr int kColdWarmUp = 1;
constexpr int kStartupTimerMs = layout::kStartupTimerMs;
// The companion windows, in the order opened from the menu: the sketch and
// "Графики", whose drawing has its goal, and "Уточнённый расчёт".
constexpr int kCompanions = 3;
constexpr int kCompanionCommands[kCompanions] = {kFirstCompanionCommand, kFirstCompanionCommand + 10,
                                                 kFirstCompanionCommand + 30};
constexpr int kChartCompanions = 2;
constexpr int kFileListId = 1035;      // the list of saved designs in Load's dialog
constexpr int kOkId = 1;               // its "Открыть"
// The caret of a focused field blinks every half second: a rectangle at
// most so wide and high (10 x 14 px here) is not a drawing of an action.
constexpr int kCaretMaxWidth = 12, kCaretMaxHeight = 24;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
  char buf[1024];
  va_list a;
  va_start(a, f);
  std::vsnprintf(buf, sizeof buf, f, a);
  va_end(a);
  return buf;
}

void Row(const std::string& name, const std::string& figure, const std::string& note) {
  std::printf("%-48s %12s  %s\n", name.c_str(), figure.c_str(), note.c_str());
  std::fflush(stdout);
}

struct Goal {
  std::string name;
  double measured, limit;
  bool ok;
};
std::vector<Goal> goals;

// `measured` must stay below `limit` (strict) or at most at it.
bool AddGoal(const std::string& name, double measured, double limit, bool strict) {
  const bool ok = std::isfinite(measured) && (strict ? measured < limit : measured <= limit);
  goals.push_back({name, measured, limit, ok});
  return ok;
}
const char* Verdict(bool ok) { return ok ? "ok" : "MISSED"; }

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Intersects(const Box& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool Inside(const Box& o) const {
    return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
  }
  int Cx() const { return x + w / 2; }
  int Cy() const { return y + h / 2; }
};

// ---- the display: events, drawings, input ------------------------------------------

struct Top {
  Box box;
  bool mapped = false;
  bool overrideRedirect = false;
};

struct Drawing {
  double t;
  Box box;
};

class CDisplay {
 public:
  ~CDisplay() {
    if (d_ != nullptr) XCloseDisplay(d_);
  }

  bool Open(std::string& error) {
    d_ = XOpenDisplay(nullptr);
    if (d_ == nullptr) {
      error = "cannot open the display";
      return false;
    }
    root_ = DefaultRootWindow(d_);
    int err = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(d_, &damageBase_, &err)) {
      error = "the display has no DAMAGE extension";
      return false;
    }
    if (!XTestQueryExtension(d_, &err, &err, &major, &minor)) {
      error = "the display has no XTEST extension";
      return false;
    }
    XSelectInput(d_, root_, SubstructureNotifyMask);
    damage_ = XDamageCreate(d_, root_, XDamageReportRawRectangles);
    XSync(d_, False);
    return true;
  }

  Display* X() const { return d_; }
  Window Root() const { return root_; }

  // Reads every event that has come, waiting at most `ms` for the first.
  void Pump(double ms) {
    if (XPending(d_) == 0) {
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      poll(&p, 1, std::max(0, static_cast<int>(std::ceil(ms))));
    }
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      Handle(e, NowMs());
    }
  }

  // Forgets the drawings so far; those that come later are kept.
  void ForgetDrawings() { drawings_.clear(); }
  const std::vector<Drawing>& Drawings() const { return drawings_; }

  // Waits until nothing has been drawn for `quiet` ms after `from`; false
  // when that never happened within kStepLimitMs.
  bool WaitQuiet(double from, double quiet) {
    const double limit = NowMs() + kStepLimitMs;
    for (;;) {
      double last = from;
      for (const Drawing& dr : drawings_) last = std::max(last, dr.t);
      const double now = NowMs();
      if (now - last >= quiet) return true;
      if (now > limit) return false;
      Pump(quiet - (now - last));
    }
  }

  // Waits until a top-level window not in `known` is mapped (and for
  // `override` one that bypasses the window manager or one that does not);
  // 0 when none came within `ms`.
  Window WaitNewTop(const std::set<Window>& known, bool overrideRedirect, double ms) {
    const double limit = NowMs() + ms;
    for (;;) {
      for (const auto& [w, t] : tops_) {
        if (t.mapped && t.overrideRedirect == overrideRedirect && known.count(w) == 0) return w;
      }
      const double now = NowMs();
      if (now > limit) return 0;
      Pump(limit - now);
    }
  }

  const std::map<Window, Top>& Tops() const { return tops_; }
  Box BoxOf(Window w) const {
    auto it = tops_.find(w);
    return it == tops_.end() ? Box{} : it->second.box;
  }
  std::set<Window> Mapped() const {
    std::set<Window> s;
    for (const auto& [w, t] : tops_) {
      if (t.mapped) s.insert(w);
    }
    return s;
  }

  // The pointer moved to (x, y), then a press and a release of the first
  // button; returns the time just before the press was sent.
  void Move(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    XFlush(d_);
  }
  double Click(int x, int y) {
    Move(x, y);
    WaitQuiet(NowMs(), kSettleMs);  // hover drawings are not the action's
    ForgetDrawings();
    const double t0 = NowMs();
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XFlush(d_);
    return t0;
  }
  double Key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d_, sym);
    ForgetDrawings();
    const double t0 = NowMs();
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    XFlush(d_);
    return t0;
  }
  // The bare repaint: the program asked to repaint its whole window at
  // once (a client message of type STRING with the word "KQDV", which the
  // program answers under KOLVAR_BENCH_GEOMETRY by repainting every widget
  // of that window). An expose would not do: Qt answers it from its
  // backing store without painting a widget.
  double RepaintWindow(Window w) {
    ForgetDrawings();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XA_STRING;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0x4B514456;
    const double t0 = NowMs();
    XSendEvent(d_, w, False, NoEventMask, &e);
    XFlush(d_);
    return t0;
  }
  void Focus(Window w) {
    XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
    XSync(d_, False);
  }
  void MoveWindow(Window w, int x, int y) {
    XMoveWindow(d_, w, x, y);
    XSync(d_, False);
  }

 private:
  void Handle(const XEvent& e, double t) {
    if (e.type == damageBase_ + XDamageNotify) {
      const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(e);
      const Box b{de.area.x, de.area.y, de.area.width, de.area.height};
      if (trace_) std::fprintf(stderr, "%.3f damage %d,%d %dx%d\n", t, b.x, b.y, b.w, b.h);
      if (!Caret(b)) drawings_.push_back({t, b});
      return;
    }
    if (trace_ && (e.type == MapNotify || e.type == UnmapNotify || e.type == DestroyNotify))
      std::fprintf(stderr, "%.3f %s 0x%lx\n", t,
                   e.type == MapNotify ? "map" : e.type == UnmapNotify ? "unmap" : "destroy",
                   e.type == MapNotify ? e.xmap.window : e.xunmap.window);
    switch (e.type) {
      case MapNotify: {
        Top& top = tops_[e.xmap.window];
        top.mapped = true;
        top.overrideRedirect = e.xmap.override_redirect != 0;
        Window r = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (XGetGeometry(d_, e.xmap.window, &r, &x, &y, &w, &h, &border, &depth))
          top.box = {x, y, static_cast<int>(w), static_cast<int>(h)};
        break;
      }
      case UnmapNotify: tops_[e.xunmap.window].mapped = false; break;
      case CreateNotify: break;
      case DestroyNotify: tops_.erase(e.xdestroywindow.window); break;
      case ConfigureNotify: {
        auto it = tops_.find(e.xconfigure.window);
        if (it != tops_.end())
          it->second.box = {e.xconfigure.x, e.xconfigure.y, e.xconfigure.width,
                            e.xconfigure.height};
        break;
      }
      default: break;
    }
  }

  // The caret's blink: a narrow rectangle alone in its window's drawing.
  bool Caret(const Box& b) const { return b.w <= kCaretMaxWidth && b.h <= kCaretMaxHeight; }

  // KOLVAR_XBENCH_TRACE=1: every drawing on the standard error stream.
  const bool trace_ = std::getenv("KOLVAR_XBENCH_TRACE") != nullptr;
  Display* d_ = nullptr;
  Window root_ = 0;
  int damageBase_ = 0;
  Damage damage_ = 0;
  std::map<Window, Top> tops_;
  std::vector<Drawing> drawings_;
};

// ---- processes -----------------------------------------------------------------------

// Starts `argv` in `dir` with this environment and `env` put first; 0 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& dir) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& mine : env) replaced = replaced || mine.rfind(name, 0) == 0;
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const int devnull = open("/dev/null", O_WRONLY);
  posix_spawn_file_actions_adddup2(&fa, devnull, 1);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(devnull);
  return rc == 0 ? pid : 0;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

// ---- the program's window -------------------------------------------------------------

// The rectangles the program's window wrote (KOLVAR_BENCH_GEOMETRY), in
// pixels within the window: controls, spin arrows, menu commands.
struct Geometry {
  std::map<int, Box> controls, up, down, menu;
};

// The blocks of the geometry file, in the order the windows were shown.
std::vector<Geometry> ReadGeometry(const std::string& path) {
  std::vector<Geometry> blocks;
  std::ifstream f(path);
  std::string line;
  Geometry g;
  bool open = false;
  for (int n = 0; n < 100000 && std::getline(f, line); ++n) {
    if (line == "window") {
      g = Geometry{};
      open = true;
    } else if (line == "end" && open) {
      blocks.push_back(g);
      open = false;
    } else if (open && line.size() > 2) {
      int id = 0;
      Box b;
      if (std::sscanf(line.c_str() + 2, "%d %d %d %d %d", &id, &b.x, &b.y, &b.w, &b.h) != 5)
        continue;
      std::map<int, Box>* m = line[0] == 'c'   ? &g.controls
                              : line[0] == 'u' ? &g.up
                              : line[0] == 'd' ? &g.down
                              : line[0] == 'm' ? &g.menu
                                               : nullptr;
      if (m != nullptr) (*m)[id] = b;
    }
  }
  return blocks;
}

// One timed step's figures: from the input to the last drawing of all,
// of the main window (everything but the companions: its message boxes and
// dialogs too), of each companion (in the order opened; 0 when it drew
// nothing).
struct Times {
  double total = 0, main = 0;
  double companion[kCompanions] = {};
  int drawings = 0;
  int watched = 0;  // drawings over the watched rectangle
  bool quiet = true;
};

class CBench {
 public:
  CBench(CDisplay& x, std::string program, std::string folder)
      : x_(x), program_(std::move(program)), folder_(std::move(folder)) {}

  // Starts the program and waits for its window drawn with its results.
  bool Start(std::string& error) {
    std::remove(GeometryPath().c_str());
    const std::set<Window> before = x_.Mapped();
    pid_ = Spawn({program_}, Environment(true), folder_);
    if (pid_ == 0) {
      error = "cannot start " + program_;
      return false;
    }
    main_ = x_.WaitNewTop(before, false, kStepLimitMs);
    if (main_ == 0) {
      error = "the program's window never came";
      return false;
    }
    x_.ForgetDrawings();
    if (!x_.WaitQuiet(NowMs(), 3 * kQuietMs)) {
      error = "the program's window never became quiet";
      return false;
    }
    const std::vector<Geometry> g = ReadGeometry(GeometryPath());
    if (g.empty() || g[0].controls.count(layout::kBtnAutoSelect) == 0) {
      error = "the program's window wrote no geometry";
      return false;
    }
    geometry_ = g[0];
    // At the screen's corner, so that the companions find room beside it.
    x_.MoveWindow(main_, 0, 0);
    x_.WaitQuiet(NowMs(), kQuietMs);
    known_ = x_.Mapped();
    x_.Focus(main_);
    x_.WaitQuiet(NowMs(), kSettleMs);
    return true;
  }
  void End() {
    Stop(pid_);
    pid_ = 0;
    x_.WaitQuiet(NowMs(), kSettleMs);
  }
  ~CBench() { Stop(pid_); }

  Window Main() const { return main_; }
  // Takes `w` as the main window, without starting a program (the
  // self-test's window).
  void Adopt(Window w) {
    main_ = w;
    known_ = x_.Mapped();
  }
  pid_t Pid() const { return pid_; }

  // The environment of the program: its own scratch home and XDG folders,
  // and the geometry hook for `geometry`.
  std::vector<std::string> Environment(bool geometry) const {
    std::vector<std::string> env = {"HOME=" + folder_ + "/home",
                                    "XDG_CONFIG_HOME=" + folder_ + "/home/.config",
                                    "XDG_CACHE_HOME=" + folder_ + "/home/.cache",
                                    "XDG_DATA_HOME=" + folder_ + "/home/.local/share",
                                    "XDG_RUNTIME_DIR=" + folder_ + "/xdg",
                                    "KOLVARQDV_HOME=",
                                    "QT_QPA_PLATFORM=xcb",
                                    "LC_ALL=C"};
    env.push_back(std::string("KOLVAR_BENCH_GEOMETRY=") + (geometry ? GeometryPath() : ""));
    return env;
  }
  std::string GeometryPath() const { return folder_ + "/geometry.txt"; }

  // The screen point of `b` in the window `w`.
  Box OnScreen(Window w, Box b) const {
    const Box at = x_.BoxOf(w);
    b.x += at.x;
    b.y += at.y;
    return b;
  }
  Box Control(int id) const { return OnScreen(main_, Lookup(geometry_.controls, id)); }
  Box Arrow(int id, bool up) const {
    return OnScreen(main_, Lookup(up ? geometry_.up : geometry_.down, id));
  }
  Box Menu(int command) const { return OnScreen(main_, Lookup(geometry_.menu, command)); }
  bool Has(int id) const { return geometry_.controls.count(id) > 0; }

  // A timed step: `input` sends it and returns its time; the drawings are
  // then followed until quiet, and every modal window that opens meanwhile
  // is answered once quiet (Load's list: its first entry, then "Открыть";
  // a message box: Return), each answer a segment of its own.
  Times Timed(const std::function<double()>& input, int* modals = nullptr,
              const Box* watch = nullptr) {
    Times t;
    double start = input();
    for (int segment = 0; segment < 8; ++segment) {
      t.quiet = x_.WaitQuiet(start, kQuietMs) && t.quiet;
      double all = start, mainEnd = -1, companionEnd[kCompanions] = {-1, -1, -1};
      for (const Drawing& d : x_.Drawings()) {
        if (d.t < start) continue;
        ++t.drawings;
        if (watch != nullptr && d.box.Intersects(*watch)) ++t.watched;
        all = std::max(all, d.t);
        const int c = Companion(d.box);
        if (c >= 0)
          companionEnd[c] = std::max(companionEnd[c], d.t);
        else
          mainEnd = std::max(mainEnd, d.t);
      }
      // The waits for the answers are left out: each figure runs through
      // the segments before and ends at its window's last drawing.
      if (mainEnd >= start) t.main = t.total + mainEnd - start;
      for (int c = 0; c < kCompanions; ++c) {
        if (companionEnd[c] >= start) t.companion[c] = t.total + companionEnd[c] - start;
      }
      t.total += all - start;
      const Window modal = x_.WaitNewTop(known_, false, 0);
      if (modal == 0) break;
      known_.insert(modal);
      if (modals != nullptr) ++*modals;
      start = Answer(modal);
    }
    // Windows closed meanwhile are forgotten, so that a later one with the
    // same number counts as new.
    known_ = KnownNow();
    return t;
  }
  // An untimed step, answered in the same way.
  void Untimed(const std::function<double()>& input, int* modals = nullptr) {
    double start = input();
    for (int segment = 0; segment < 8; ++segment) {
      x_.WaitQuiet(start, kQuietMs);
      const Window modal = x_.WaitNewTop(known_, false, 0);
      if (modal == 0) break;
      known_.insert(modal);
      if (modals != nullptr) ++*modals;
      start = Answer(modal);
    }
    known_ = KnownNow();
  }

  // Opens the drop-down list `id` (a click on its arrow), moves to its
  // entry by keys (Home, End, then `ups` times Up), untimed; Return then
  // picks it.
  void OpenAt(int id, KeySym key, int ups) {
    const Box b = Control(id);
    const double t0 = x_.Click(b.x + b.w - 6, b.Cy());
    x_.WaitQuiet(t0, kSettleMs);
    x_.WaitQuiet(x_.Key(key), kSettleMs);
    for (int i = 0; i < ups; ++i) x_.WaitQuiet(x_.Key(XK_Up), kSettleMs);
  }

  // Opens a companion window from the menu and places it at (x, y).
  Window OpenCompanion(int command, int x, int y, std::string& error) {
    const Box m = Menu(command);
    if (m.w == 0) {
      error = Fmt("no menu command %d", command);
      return 0;
    }
    const std::set<Window> before = x_.Mapped();
    const double t0 = x_.Click(m.Cx(), m.Cy());
    const Window w = x_.WaitNewTop(before, false, kStepLimitMs);
    if (w == 0) {
      error = Fmt("the menu command %d opened no window", command);
      return 0;
    }
    x_.WaitQuiet(t0, kQuietMs);
    x_.MoveWindow(w, x, y);
    x_.WaitQuiet(NowMs(), kQuietMs);
    companions_.push_back(w);
    known_ = KnownNow();
    return w;
  }
  Box BoxOf(Window w) const { return x_.BoxOf(w); }

  CDisplay& X() { return x_; }

 private:
  static Box Lookup(const std::map<int, Box>& m, int id) {
    auto it = m.find(id);
    return it == m.end() ? Box{} : it->second;
  }
  std::set<Window> KnownNow() const {
    std::set<Window> s = x_.Mapped();
    return s;
  }
  // The companion that `b` was drawn into, -1 for none.
  int Companion(const Box& b) const {
    for (size_t i = 0; i < companions_.size(); ++i) {
      if (b.Intersects(x_.BoxOf(companions_[i]))) return static_cast<int>(i);
    }
    return -1;
  }
  // Answers the modal window `w`; returns the time of its answer's input.
  double Answer(Window w) {
    const std::vector<Geometry> g = ReadGeometry(GeometryPath());
    const bool fresh = g.size() > blocksSeen_;
    blocksSeen_ = g.size();
    if (fresh && g.size() > 1 && g.back().controls.count(kFileListId) > 0) {
      // Load's list dialog: a click on its first entry, then on "Открыть".
      const Box list = OnScreen(w, g.back().controls.at(kFileListId));
      const Box ok = OnScreen(w, Lookup(g.back().controls, kOkId));
      double t0 = x_.Click(list.x + 30, list.y + 10);
      x_.WaitQuiet(t0, kQuietMs);
      ++answeredLists;
      return x_.Click(ok.Cx(), ok.Cy());
    }
    x_.Focus(w);
    ++answeredMessages;
    return x_.Key(XK_Return);
  }

 public:
  int answeredLists = 0, answeredMessages = 0;

 private:
  CDisplay& x_;
  std::string program_, folder_;
  pid_t pid_ = 0;
  Window main_ = 0;
  Geometry geometry_;
  std::set<Window> known_;       // top-levels mapped and not to be answered
  std::vector<Window> companions_;  // the companion windows, as opened
  size_t blocksSeen_ = 1;        // geometry blocks read: the main window's
};

// ---- the actions ------------------------------------------------------------------------

struct Action {
  std::string goal, row;
  std::function<void(CBench&, int round)> prepare;  // untimed
  std::function<double(CBench&, int round)> input;  // timed: returns the input's time
  int messages = 0;  // modal windows each round
  int drawnIn = 0;   // a control the action must redraw every round (0: none)
};

std::vector<Action> Actions() {
  auto spin = [](std::vector<int> ids) {
    return [ids](CBench& b, int i) {
      const int id = ids[static_cast<size_t>(i / 2) % ids.size()];
      const Box a = b.Arrow(id, i % 2 == 0);
      return b.X().Click(a.Cx(), a.Cy());
    };
  };
  auto click = [](int id) {
    return [id](CBench& b, int) {
      const Box c = b.Control(id);
      return b.X().Click(c.Cx(), c.Cy());
    };
  };
  auto returnKey = [](CBench& b, int) { return b.X().Key(XK_Return); };
  // Untimed: the core `ups` entries before the last picked in the list.
  auto pickCore = [](int ups) {
    return [ups](CBench& b, int) {
      b.OpenAt(layout::kListCore, XK_End, ups);
      b.Untimed([&] { return b.X().Key(XK_Return); });
    };
  };
  // Untimed: the list's first entry picked in even rounds, its last in odd
  // ones; then the timed pick opens it at the other end.
  auto pickOther = [](int id) {
    return [id](CBench& b, int i) {
      b.OpenAt(id, i % 2 == 0 ? XK_Home : XK_End, 0);
      b.Untimed([&] { return b.X().Key(XK_Return); });
      b.OpenAt(id, i % 2 == 0 ? XK_End : XK_Home, 0);
    };
  };
  return {
      {"spin-turns", "spin click, turns (1098)", nullptr, spin({1098}), 0, layout::kResultTurns[0]},
      {"spin-diameter", "spin click, diameters (1099..1102)", nullptr,
       spin({1099, 1100, 1101, 1102})},
      {"spin-count", "spin click, wire counts (1103..1106)", nullptr,
       spin({1103, 1104, 1105, 1106})},
      {"core-pick", "core pick in the drop-down (1002), the largest",
       [pickCore](CBench& b, int i) {
         pickCore(1)(b, i);
         b.OpenAt(layout::kListCore, XK_End, 0);
       },
       returnKey, 0, layout::kListCore},
      {"series-change", "series change (1000), 100 automatic runs", pickOther(layout::kListSeries),
       returnKey, 0, layout::kListSeries},
      {"order-change", "winding-order change (1001)", pickOther(layout::kListOrder), returnKey, 0,
       layout::kListOrder},
      {"auto-choice", "button 1, automatic choice", nullptr, click(layout::kBtnAutoSelect)},
      {"auto-choice-changed", "button 1 after a turns spin click",
       [spin](CBench& b, int i) { b.Untimed([&] { return spin({1098})(b, i); }); },
       click(layout::kBtnAutoSelect)},
      {"next-size", "button 6, next size (to the largest)", pickCore(1),
       click(layout::kBtnNextSize), 0, layout::kListCore},
      {"prev-size", "button 5, previous size (its message)", pickCore(0),
       click(layout::kBtnPrevSize), 1},
      {"start-optimisation", "button 7, start of the optimisation", pickCore(0),
       click(layout::kBtnStart)},
      {"load", "Load: button 4, entry and OK in its dialog", nullptr, click(layout::kBtnLoad), 1},
  };
}

struct ActionResult {
  double bare = 0, ratio = 0, total = 0, main = 0, mainRatio = 0;
  double charts = 0;  // the later of the sketch's and the plots' last drawing
  double refined = 0;
  bool ok = true;
};

ActionResult TimeAction(CBench& b, const Action& a, int rounds, std::string& error) {
  std::vector<double> bare, ratio, total, main, mainRatio, charts, refined;
  ActionResult r;
  for (int i = 0; i < kWarmUp + rounds && error.empty(); ++i) {
    CDisplay& x = b.X();
    const double b0 = x.RepaintWindow(b.Main());
    x.WaitQuiet(b0, kQuietMs);
    // Only the main window's drawings: the companions may still be busy.
    const Box mainBox = x.BoxOf(b.Main());
    double b1 = b0;
    for (const Drawing& d : x.Drawings()) {
      if (d.box.Intersects(mainBox)) b1 = std::max(b1, d.t);
    }
    if (a.prepare) a.prepare(b, i);
    int modals = 0;
    const Box watch = b.Control(a.drawnIn);
    const Times t = b.Timed([&] { return a.input(b, i); }, &modals,
                            a.drawnIn != 0 ? &watch : nullptr);
    if (a.drawnIn != 0 && t.watched == 0)
      error = a.goal + Fmt(": control %d not redrawn in round %d", a.drawnIn, i);
    if (!t.quiet) error = a.goal + ": the window never became quiet";
    if (t.drawings == 0) error = a.goal + Fmt(": nothing drawn in round %d", i);
    if (b1 <= b0) error = a.goal + Fmt(": the expose drew nothing in round %d", i);
    if (modals != a.messages)
      error = a.goal + Fmt(": %d modal window(s) in round %d, %d expected", modals, i, a.messages);
    if (i < kWarmUp) continue;
    const double bareMs = b1 - b0;
    bare.push_back(bareMs);
    total.push_back(t.total);
    ratio.push_back(t.total / bareMs);
    main.push_back(t.main);
    mainRatio.push_back(t.main / bareMs);
    charts.push_back(*std::max_element(t.companion, t.companion + kChartCompanions));
    refined.push_back(t.companion[kCompanions - 1]);
  }
  r.bare = Median(bare);
  r.ratio = Median(ratio);
  r.total = Median(total);
  r.main = Median(main);
  r.mainRatio = Median(mainRatio);
  r.charts = Median(charts);
  r.refined = Median(refined);
  return r;
}

// ---- the cold start -------------------------------------------------------------------

// From the start of `args` to its window's first drawing, and to its last
// drawing before a quiet interval; NAN when none.
bool ColdStart(CDisplay& x, const std::vector<std::string>& args,
               const std::vector<std::string>& env, const std::string& dir, double& first,
               double& last) {
  const std::set<Window> before = x.Mapped();
  x.ForgetDrawings();
  const double t0 = NowMs();
  const pid_t pid = Spawn(args, env, dir);
  if (pid == 0) return false;
  const Window w = x.WaitNewTop(before, false, kStepLimitMs);
  bool ok = w != 0 && x.WaitQuiet(t0, kQuietMs);
  first = last = NAN;
  const Box box = x.BoxOf(w);
  for (const Drawing& d : x.Drawings()) {
    if (!d.box.Intersects(box) || d.t < t0) continue;
    if (std::isnan(first)) first = d.t - t0;
    last = d.t - t0;
  }
  Stop(pid);
  x.WaitQuiet(NowMs(), kSettleMs);
  return ok && !std::isnan(first);
}

// ---- the self-test ----------------------------------------------------------------------

// A window of a child process of its own draws two rectangles after a key:
// the first kFirstMs after it, the second kSecondMs after the first; with
// `modal`, the second is a small window of its own mapped there, which on
// Return is taken away kAnswerMs later, a last rectangle drawn in the
// window. The measurement must find the last drawing there, not the end of
// the quiet interval, leave out the wait for the answer, and see no drawing
// before the first.
constexpr int kFirstMs = 30, kSecondMs = 40, kAnswerMs = 20;

int SelfTestChild(int readyFd) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  const int s = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 200, 120, 0,
                                       BlackPixel(d, s), WhitePixel(d, s));
  const Window box = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 40, 100, 60, 0,
                                         BlackPixel(d, s), WhitePixel(d, s));
  XSelectInput(d, w, KeyPressMask | ExposureMask);
  XSelectInput(d, box, KeyPressMask);
  XMapWindow(d, w);
  XSync(d, False);
  GC gc = XCreateGC(d, w, 0, nullptr);
  XSetForeground(d, gc, BlackPixel(d, s));
  if (write(readyFd, "r", 1) != 1) return 1;
  for (int keys = 0; keys < 50;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != KeyPress) continue;
    ++keys;
    if (e.xkey.window == box) {
      usleep(kAnswerMs * 1000);
      XUnmapWindow(d, box);
      XFillRectangle(d, w, gc, 10, 70, 50, 40);
      XSync(d, False);
      continue;
    }
    const bool modal = XLookupKeysym(&e.xkey, 0) == XK_m;
    usleep(kFirstMs * 1000);
    XFillRectangle(d, w, gc, 10, 10, 50, 50);
    XSync(d, False);
    usleep(kSecondMs * 1000);
    if (modal)
      XMapWindow(d, box);
    else
      XFillRectangle(d, w, gc, 100, 10, 50, 50);
    XSync(d, False);
  }
  return 0;
}

int SelfTest() {
  // Connected before the test window exists, so that its mapping is seen.
  CDisplay x;
  std::string error;
  int fds[2];
  if (!x.Open(error) || pipe(fds) != 0) {
    std::fprintf(stderr, "xbench self-test: %s\n", error.c_str());
    return 1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    _exit(SelfTestChild(fds[1]));
  }
  close(fds[1]);
  char c = 0;
  if (read(fds[0], &c, 1) != 1) {
    std::fprintf(stderr, "xbench self-test: no test window\n");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  }
  x.Pump(0);
  x.WaitQuiet(NowMs(), kQuietMs);
  Window w = 0;
  for (const auto& [win, t] : x.Tops()) {
    if (t.mapped && t.box.w == 200 && t.box.h == 120) w = win;
  }
  bool ok = w != 0;
  // Timed as an action is, by the same code.
  CBench b(x, "", "");
  b.Adopt(w);
  std::vector<double> firsts, lasts, answered;
  for (int i = 0; i < 10 && ok; ++i) {
    x.Focus(w);
    double t0 = 0;
    int modals = 0;
    const bool modal = i % 2 == 1;
    const Times t = b.Timed([&] { return t0 = x.Key(modal ? XK_m : XK_a); }, &modals);
    ok = t.quiet && t.drawings > 0 && modals == (modal ? 1 : 0);
    if (modal) {
      answered.push_back(t.main);
      continue;
    }
    double first = NAN;
    for (const Drawing& d : x.Drawings()) {
      if (d.t >= t0 && std::isnan(first)) first = d.t - t0;
    }
    firsts.push_back(first);
    lasts.push_back(t.main);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  const double first = Median(firsts), last = Median(lasts), modal = Median(answered);
  // A busy machine may oversleep by a few milliseconds, never undersleep.
  const int lastMs = kFirstMs + kSecondMs, modalMs = lastMs + kAnswerMs;
  ok = ok && first >= kFirstMs && first < kFirstMs + 15 && last >= lastMs && last < lastMs + 15 &&
       modal >= modalMs && modal < modalMs + 20;
  std::printf("xbench self-test: first drawing %.1f ms, last %.1f ms, with a modal window "
              "answered %.1f ms (drawn at %d, %d and %d): %s\n",
              first, last, modal, kFirstMs, lastMs, modalMs, ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}

// ---- the bench ----------------------------------------------------------------------------

int RunBench(const std::string& program, const std::string& empty, int rounds) {
  CDisplay x;
  std::string error;
  if (!x.Open(error)) {
    std::fprintf(stderr, "xbench: %s\n", error.c_str());
    return 1;
  }
  // The scratch folder: the bench catalogue, a saved design for Load, a
  // home and runtime folder of its own.
  bench::CTempCatalogue cat;
  if (!cat.Ok()) {
    std::fprintf(stderr, "xbench: %s\n", cat.Error().c_str());
    return 1;
  }
  const std::string folder = cat.Dir();
  for (const char* sub : {"/home", "/xdg"}) mkdir((folder + sub).c_str(), 0700);
  if (const auto s = WriteDesign(CDesignInputs{}, folder + "/bench.sav"); !s.ok()) {
    std::fprintf(stderr, "xbench: bench.sav: %s\n", s.message().c_str());
    return 1;
  }
  x.Pump(0);

  CBench b(x, program, folder);
  if (!b.Start(error)) {
    std::fprintf(stderr, "xbench: %s\n", error.c_str());
    return 1;
  }
  const Box mainBox = b.BoxOf(b.Main());
  Row("screen: main window", Fmt("%dx%d px", mainBox.w, mainBox.h),
      Fmt("real input (XTest), drawings timed by DAMAGE, last drawing before %.0f ms quiet; "
          "medians of %d rounds",
          kQuietMs, rounds));
  const std::vector<Action> actions = Actions();
  // KOLVAR_BENCH_ONLY=NAME: only the action of that goal (or "cold-start").
  const char* only = std::getenv("KOLVAR_BENCH_ONLY");
  for (const Action& a : actions) {
    if (only != nullptr && a.goal != only) continue;
    const ActionResult r = TimeAction(b, a, rounds, error);
    if (!error.empty()) break;
    const bool ok = AddGoal("screen-" + a.goal, r.ratio, 1.0, true);
    Row("screen: " + a.row, Fmt("%.3f ms", r.total),
        Fmt("%.2f x bare repaint (%.3f ms, goal < 1.0): %s", r.ratio, r.bare, Verdict(ok)));
  }
  // The companions: opened from the menu, beside the main window.
  int at = mainBox.x + mainBox.w + 10;
  std::string sizes;
  for (int command : kCompanionCommands) {
    if (!error.empty()) break;
    const Window w = b.OpenCompanion(command, at, 0, error);
    const Box c = b.BoxOf(w);
    at += c.w + 10;
    sizes += Fmt("%s%dx%d", sizes.empty() ? "" : ", ", c.w, c.h);
  }
  if (error.empty()) {
    x.Focus(b.Main());
    x.WaitQuiet(NowMs(), kSettleMs);
    Row("screen: companions opened from the menu", sizes + " px",
        "the sketch, the plots and the refined window, beside the main window");
  }
  for (const Action& a : actions) {
    if (!error.empty()) break;
    if (only != nullptr && a.goal != only) continue;
    const ActionResult r = TimeAction(b, a, rounds, error);
    if (!error.empty()) break;
    const bool okMain = AddGoal("screen-" + a.goal + "-companions", r.mainRatio, 1.0, true);
    const bool okDone = AddGoal("screen-" + a.goal + "-companions-done", r.charts, 100.0, true);
    Row("screen, companions open: " + a.row, Fmt("%.3f ms", r.main),
        Fmt("main window %.2f x bare repaint (%.3f ms, goal < 1.0): %s; sketch and plots drawn "
            "after %.1f ms (goal < 100): %s; refined after %.1f ms",
            r.mainRatio, r.bare, Verdict(okMain), r.charts, Verdict(okDone), r.refined));
  }
  b.End();
  if (!error.empty()) {
    std::fprintf(stderr, "xbench: %s\n", error.c_str());
    return 1;
  }

  // The cold starts, in turn.
  if (only == nullptr || std::strcmp(only, "cold-start") == 0) {
    std::vector<double> mainFirst, emptyFirst, ratio, results;
    const std::vector<std::string> env = b.Environment(false);
    const std::vector<std::string> emptyArgs = {empty, std::to_string(mainBox.w),
                                                std::to_string(mainBox.h)};
    for (int i = 0; i < kColdWarmUp + rounds; ++i) {
      double f1 = 0, l1 = 0, f2 = 0, l2 = 0;
      if (!ColdStart(x, {program}, env, folder, f1, l1) ||
          !ColdStart(x, emptyArgs, env, folder, f2, l2)) {
        std::fprintf(stderr, "xbench: a cold start drew nothing\n");
        return 1;
      }
      if (i < kColdWarmUp) continue;
      mainFirst.push_back(f1);
      emptyFirst.push_back(f2);
      ratio.push_back(f1 / f2);
      results.push_back(l1 - f1 - kStartupTimerMs);
    }
    const double r = Median(ratio), late = Median(results);
    const bool ok1 = AddGoal("screen-cold-start-paint", r, 1.5, false);
    const bool ok2 = AddGoal("screen-first-results", late, 10, false);
    Row("screen: cold start, empty QDialog", Fmt("%.1f ms", Median(emptyFirst)),
        Fmt("to its first drawing, %dx%d px, median of %d", mainBox.w, mainBox.h, rounds));
    Row("screen: cold start, kolvarqdv", Fmt("%.1f ms", Median(mainFirst)),
        Fmt("to its first drawing: %.2f x the empty QDialog (goal <= 1.5): %s", r, Verdict(ok1)));
    Row("screen: first results after the first drawing", Fmt("%+.1f ms", late),
        Fmt("beyond the %d ms start-up timer (goal <= +10): %s", kStartupTimerMs, Verdict(ok2)));
  }

  bool allOk = true;
  for (const Goal& g : goals) {
    std::printf("goal\t%s\t%.3f\t%g\t%s\n", g.name.c_str(), g.measured, g.limit, Verdict(g.ok));
    allOk = allOk && g.ok;
  }
  std::fflush(stdout);
  return allOk ? 0 : 3;
}

}  // namespace
}  // namespace kolvar::xbench

int main(int argc, char** argv) {
  using namespace kolvar::xbench;
  if (argc == 2 && std::strcmp(argv[1], "--hold") == 0) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    pause();  // until killed
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--self-test") == 0) return SelfTest();
  if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) {
    // Every drawing for so many seconds, for finding what draws by itself.
    setenv("KOLVAR_XBENCH_TRACE", "1", 1);
    CDisplay x;
    std::string error;
    if (!x.Open(error)) return 1;
    const double end = NowMs() + 1000 * std::atof(argv[2]);
    while (NowMs() < end) x.Pump(end - NowMs());
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: kolvar_xbench --hold | --self-test | PROGRAM EMPTY [ROUNDS]\n");
    return 1;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
  return RunBench(argv[1], argv[2], rounds);
}
