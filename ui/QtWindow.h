// The Qt 6 Widgets back end of the window layer: a dialog template becomes
// a fixed-size window whose controls are placed by the Windows dialog-unit
// rule, and the user's actions on the widgets become the events of
// IDialogHandler. It behaves as the headless back end does (Headless.h):
// the program's own writes raise no event, Enter presses the default (or
// the focused) button, Esc and the close box send IDCANCEL and never close
// the window by themselves, F1 sends kCmdHelp, and after EndDialog the
// handler gets nothing more. A drop-down list opens as wide as its widest
// entry needs, and one whose field cuts its text off (a long core name)
// shows the whole text as the tip over it, unless it has a tip of its own.
//
// Also here: the application's look (ConfigureApplication) and its icon.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ToolTable.h"
#include "Window.h"

class QApplication;
class QLabel;
class QMenuBar;
class QAction;
class QTimer;

namespace kolvar::ui {

// The program's icon, a wound toroid (a ferrite ring with copper turns),
// drawn at 16, 32 and 48 pixels.
QIcon ApplicationIcon();

// Sets up the application for the program's windows; call it once right
// after the QApplication is created: the dialog font "MS Shell Dlg" 8 pt
// (mapped to DejaVu Sans Condensed, whose metrics match the Windows font),
// the C number locale, Russian texts on Qt's own buttons, the tooltip
// colours and delays, and the application icon.
void ConfigureApplication(QApplication& app);

// Gives the program a private runtime folder when XDG_RUNTIME_DIR is not
// set, as Qt expects one (and warns on every start without it): the folder
// "kolvarqdv-runtime-<uid>" in the temporary folder, made with mode 0700 when
// missing; when that name is taken by anything but the user's own private
// folder, a fresh folder of a unique name is made instead. Call it before
// the QApplication is created. Returns the value XDG_RUNTIME_DIR has then
// (empty when it was not set and no folder could be made).
std::string PrepareRuntimeDir();

// Tells the session-bus library that there is no session bus, when there is
// none to be found or started: no DBUS_SESSION_BUS_ADDRESS, no bus socket in
// XDG_RUNTIME_DIR and no `launcher` (the bus library's launcher, also looked
// for by its name on the PATH). The library would otherwise copy the whole
// program into a child process to try the missing launcher, and the first
// window's accessibility layer would wait for that. Sets
// DBUS_SESSION_BUS_ADDRESS to "disabled:" then and returns true; otherwise
// changes nothing. Call it after PrepareRuntimeDir and before the
// QApplication is created.
bool PrepareSessionBus(const std::string& launcher = "/usr/bin/dbus-launch");

// Reads the system's font configuration and its font list on a thread of
// its own, so that the window's first text does not wait for them while the
// application is still connecting to its display. Made before the
// QApplication; Wait() (or the end of the object) joins the thread before
// the first window is built. Qt reads the same configuration afterwards and
// finds it loaded.
class FontConfigAhead {
 public:
  FontConfigAhead();
  ~FontConfigAhead();
  FontConfigAhead(const FontConfigAhead&) = delete;
  FontConfigAhead& operator=(const FontConfigAhead&) = delete;
  void Wait();

 private:
  std::thread thread_;
};

// Connects to the session bus on a thread of its own. The first window's
// accessibility layer asks that bus whether a screen reader listens, and
// the window would otherwise wait there for the connection to be made (or
// to fail where there is no bus). Made right after the QApplication; the end
// of the object joins the thread.
class SessionBusAhead {
 public:
  SessionBusAhead();
  ~SessionBusAhead();
  SessionBusAhead(const SessionBusAhead&) = delete;
  SessionBusAhead& operator=(const SessionBusAhead&) = delete;

 private:
  std::thread thread_;
};

// Splits `text` into lines no wider than `widthPx` in the font `font`,
// breaking at blanks; the line breaks of the text are kept. A word wider
// than the width stands on a line of its own.
QStringList WrapText(const QString& text, const QFont& font, int widthPx);

// Pixels of a dialog-unit coordinate: MulDiv(du, base, divisor), halves
// rounded away from zero (divisor 4 for x with the horizontal base unit,
// 8 for y with the vertical one).
int DialogUnitsToPixels(int du, int base, int divisor);

// Horizontal and vertical base units of a dialog font: the average width of
// "A".."Z","a".."z" (width of the 52 letters / 26, halved and rounded) and
// the font's height.
QSize DialogBaseUnits(const QFont& font);

class QtWindow : public QDialog, public IWindow {
  Q_OBJECT

 public:
  // Builds the window and its controls from `t`; `parent` is the window it
  // stands over (null for the main window). OnInitDialog is not called here.
  QtWindow(const DialogTemplate& t, IDialogHandler& h, QWidget* parent = nullptr);
  ~QtWindow() override;

  // IWindow
  std::string GetText(int id) const override;
  void SetText(int id, const std::string& text) override;
  void Enable(int id, bool on) override;
  bool IsEnabled(int id) const override;
  void ListClear(int id) override;
  void ListAppend(int id, const std::string& text) override;
  int ListCount(int id) const override;
  std::string ListText(int id, int index) const override;
  int ListFindPrefix(int id, const std::string& prefix) const override;
  void ListSelect(int id, int index) override;
  int ListSelected(int id) const override;
  void SetCheck(int id, bool on) override;
  bool IsChecked(int id) const override;
  void SpinSetRange(int id, int lo, int hi) override;
  void SpinSetPos(int id, int pos) override;
  int SpinPos(int id) const override;
  void AddControlTool(int id, const std::string& text) override;
  void AddRectTool(int tool, Rect r, const std::string& text) override;
  void SetToolText(int tool, const std::string& text) override;
  std::string ToolText(int tool) const override;
  Rect ControlRect(int id) const override;
  int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons) override;
  void SetTimer(int id, int ms) override;
  void KillTimer(int id) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void Repaint() override;
  void RepaintChanged() override;
  void PaintPending() override;
  void SetWarning(int id) override;
  void ClearWarnings() override;
  bool HasWarning(int id) const override;
  void SetFocus(int id) override;
  int Focus() const override;
  void EndDialog(int result) override;

  // For the tests and the program's shell.
  // The widget of control `id` (for a spin its up arrow), null when none.
  QWidget* Widget(int id) const;
  // The up or down arrow of spin `id`.
  QWidget* SpinArrow(int id, bool up) const;
  // The area below the menu bar that holds the controls.
  QWidget* Client() const { return client_; }
  QMenuBar* Menu() const { return menuBar_; }
  // The menu action of `command`, null when none.
  QAction* MenuAction(int command) const;
  // Pixel rectangle of a dialog-unit rectangle in the client area.
  QRect ToPixels(const Rect& r) const;
  QSize BaseUnits() const { return base_; }
  bool Ended() const { return ended_; }
  int Result() const { return endResult_; }
  const DialogTemplate& Template() const { return tmpl_; }

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void WriteBenchGeometry(const char* path) const;
  static void ListenForBenchRepaints();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  struct Control;
  Control* Find(int id);
  const Control* Find(int id) const;
  void Build();
  void BuildControl(const ControlDef& def, int group);
  // Enter, Esc and F1 wherever the focus is; returns whether the key was one of them.
  bool HandleDialogKey(QKeyEvent* e);
  void PressEnter();
  void OnSpinArrow(int id, bool up);
  void OnRadioClicked(int id);
  void ShowToolTip(const QPoint& clientPos, const QPoint& globalPos);
  QString Wrapped(const std::string& text) const;
  void ApplyWarning(Control& c, bool on);
  // Shows the texts and selections that were set while the wait cursor was
  // up: of one control, or of all.
  void ShowPending(Control& c);
  void ShowPending();
  // Tells an X11 window manager that the frame is fixed: move, close and
  // (with a minimise box) minimise, but no resizing and no maximise button.
  // Qt itself always lets the frame be resized, so a window manager may
  // offer a maximise button that does nothing on the fixed-size window.
  // Nothing on other platforms.
  void FixFrame();

  DialogTemplate tmpl_;
  IDialogHandler& handler_;
  QSize base_;
  QMenuBar* menuBar_ = nullptr;
  QWidget* client_ = nullptr;
  std::map<int, std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<Control>> unnamed_;  // labels and frames without a number
  std::vector<QAction*> actions_;
  std::vector<int> actionCommands_;
  ToolTable tools_;
  std::map<int, QTimer*> timers_;
  int defaultButton_ = 0;
  int waitDepth_ = 0;
  int warnings_ = 0;  // results marked in red
  static constexpr int kFlatIds = 4096;
  std::vector<Control*> byId_;  // controls_ by number below kFlatIds, for Find
  std::vector<Control*> radios_;  // the radio buttons with a number, in template order
  bool pending_ = false;  // a control has a text or selection not yet shown
  // While Build makes the widgets: the captions whose fonts are being found
  // on the fitting thread, in template order.
  std::vector<QLabel*>* captionsFitted_ = nullptr;
  static constexpr size_t kCaptionsForAThread = 16;
  // Width of a drop-down entry in the dialog font; the widths measured so
  // far by entry text, for lists that are filled again with the same
  // entries (a series loaded again).
  int EntryWidth(const std::string& text, const QString& q);
  static constexpr size_t kEntryWidthsKept = 4096;
  std::unordered_map<std::string, int> entryWidths_;
  bool ended_ = false;
  int endResult_ = 0;
};

class QtFactory : public IWindowFactory {
 public:
  // Creates the window over the active window, calls h.OnInitDialog and,
  // unless the handler ended it there, runs it modally until EndDialog.
  int RunModal(const DialogTemplate& t, IDialogHandler& h) override;

  // Creates the window, calls OnInitDialog and shows it without a modal
  // loop, for the caller to drive (the tests). Null parent.
  std::unique_ptr<QtWindow> Open(const DialogTemplate& t, IDialogHandler& h);
};

}  // namespace kolvar::ui
