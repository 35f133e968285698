// The window layer: a small dialog framework of our own on which the main
// window and the program's other dialogs are built. A dialog is described
// by a template (each control's number, kind, text, place and size in
// dialog units, styles, tab order) and driven by control number. Two back
// ends implement it: Qt 6 Widgets for the real program (QtWindow.h) and an
// in-memory one for the tests and the command-line tool (Headless.h).
//
// Texts are UTF-8. The program's own writes (SetText, ListSelect, SetCheck,
// SpinSetPos) never raise an event; only the user's actions do.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kolvar::ui {

enum class ControlKind {
  Button,    // push button; its number is the command it sends
  Edit,      // one-line edit (multi-line with kMultiLine)
  DropList,  // drop-down list with an editable text field; entries in insertion order
  ListBox,   // list box (sorted with kSorted)
  Radio,     // radio button; kGroup marks the first button of a group
  Spin,      // up-down arrows attached to the edit `buddy` on its left
  Result,    // read-only text set by the program (right-aligned unless kCenter/kLeft)
  Label,     // fixed text (left-aligned unless kCenter/kRight)
  GroupBox,  // captioned frame, caption centred in the frame line
  Icon,      // the application icon
};

enum Style : unsigned {
  kNone = 0,
  kDigits = 1u << 0,     // edit accepting only the digits 0 to 9
  kCenter = 1u << 1,     // text centred
  kRight = 1u << 2,      // text right-aligned
  kLeft = 1u << 3,       // text left-aligned
  kDefault = 1u << 4,    // the dialog's default button (Enter presses it)
  kSpinWrites = 1u << 5, // spin writes its position into its buddy edit
  kReadOnly = 1u << 6,
  kMultiLine = 1u << 7,
  kVScroll = 1u << 8,
  kAutoHScroll = 1u << 9,
  kSorted = 1u << 10,    // list box keeps its entries sorted
  kGroup = 1u << 11,     // first radio button of a group
  kWrap = 1u << 12,      // text may wrap onto several lines (labels, buttons)
};

struct ControlDef {
  int id = 0;  // 0 or negative for controls that are never addressed (labels)
  ControlKind kind = ControlKind::Label;
  std::string text;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
  unsigned style = kNone;
  int buddy = 0;  // spins: the edit they are attached to
};

// A top-level command of the menu bar; command 0 is a separator.
struct MenuCommandDef {
  int command = 0;
  std::string text;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int width = 0, height = 0;  // dialog units
  std::string fontFace = "MS Shell Dlg";
  int fontPoints = 8;
  bool minimizeBox = false;
  std::vector<MenuCommandDef> menu;
  std::vector<ControlDef> controls;
  std::vector<int> tabOrder;  // control numbers in Tab order; the first has the focus at start
};

// A rectangle in dialog units of the client area.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The rectangle a control's template gives it.
inline Rect RectOf(const ControlDef& d) { return Rect{d.x, d.y, d.x + d.w, d.y + d.h}; }

enum class MsgButtons { Ok, OkCancel };
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int kCmdHelp = 57670;   // "Помощь", also F1
constexpr int kCmdAbout = 57664;  // "О программе..."

// Scroll codes of a spin event: the new position, then the end of the scroll.
constexpr int kSpinThumbPosition = 4;
constexpr int kSpinEndScroll = 8;

class IWindow;

// The handlers of a dialog. Events reach them one at a time.
class IDialogHandler {
 public:
  virtual ~IDialogHandler() = default;
  // The controls exist; `w` stays valid until the dialog has ended.
  virtual void OnInitDialog(IWindow& w) = 0;
  // A button click, a menu command, Enter (the default button's number),
  // Esc and the close box (IDCANCEL), F1 (kCmdHelp).
  virtual void OnCommand(int id) = 0;
  // The user changed the text of an edit (a keystroke, a paste, a deletion).
  virtual void OnEditChange(int /*id*/) {}
  // The user picked an entry of a list (selection change).
  virtual void OnListPick(int /*id*/) {}
  // The user double-clicked an entry of a list box.
  virtual void OnListDoubleClick(int /*id*/) {}
  // An arrow click of a spin moved its position to `pos` (a writing spin has
  // already written it into its edit); then the same with kSpinEndScroll.
  // A click at an end of the range that cannot move raises nothing.
  virtual void OnSpin(int /*spin*/, int /*code*/, int /*pos*/) {}
  // A timer set with SetTimer fired.
  virtual void OnTimer(int /*timer*/) {}
};

// Operations on one open dialog, by control number.
class IWindow {
 public:
  virtual ~IWindow() = default;

  virtual std::string GetText(int id) const = 0;
  // Sets an edit's, result's, label's or button's text. A text equal to the
  // current one leaves the control untouched.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void Enable(int id, bool on) = 0;
  virtual bool IsEnabled(int id) const = 0;

  // Lists (drop-down lists and list boxes).
  virtual void ListClear(int id) = 0;
  // Appends an entry (a sorted list box inserts it in alphabetical order).
  virtual void ListAppend(int id, const std::string& text) = 0;
  virtual int ListCount(int id) const = 0;
  virtual std::string ListText(int id, int index) const = 0;
  // Index of the first entry that begins with `prefix`, letter case
  // ignored (Cyrillic too); -1 when none does.
  virtual int ListFindPrefix(int id, const std::string& prefix) const = 0;
  // Selects entry `index`; an index outside the list selects nothing.
  virtual void ListSelect(int id, int index) = 0;
  // The selected index, -1 for none.
  virtual int ListSelected(int id) const = 0;

  // Radio buttons: checking one unchecks the others of its group.
  virtual void SetCheck(int id, bool on) = 0;
  virtual bool IsChecked(int id) const = 0;

  virtual void SpinSetRange(int id, int lo, int hi) = 0;
  virtual void SpinSetPos(int id, int pos) = 0;  // clamped to the range; never writes the edit
  virtual int SpinPos(int id) const = 0;

  // Tooltips: over a whole control, or over a rectangle under a tool number.
  // An empty text shows no tip; texts may hold line breaks.
  virtual void AddControlTool(int id, const std::string& text) = 0;
  virtual void AddRectTool(int tool, Rect r, const std::string& text) = 0;
  // Replaces the text of a rectangle tool; no effect for an unknown tool.
  virtual void SetToolText(int tool, const std::string& text) = 0;
  virtual std::string ToolText(int tool) const = 0;
  // Rectangle of a control in dialog units.
  virtual Rect ControlRect(int id) const = 0;

  // A modal message box; returns IDOK or IDCANCEL.
  virtual int MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons) = 0;

  // A timer that fires every `ms` milliseconds until killed.
  virtual void SetTimer(int id, int ms) = 0;
  virtual void KillTimer(int id) = 0;

  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Repaints the whole window, background included; clears every red marking.
  virtual void Repaint() = 0;
  // Shows the same as Repaint, repainting only what differs from what the
  // window shows: clears every red marking and repaints the controls whose
  // texts, selections or markings changed since they were last painted.
  // A back end that cannot tell repaints the whole window.
  virtual void RepaintChanged() { Repaint(); }
  // Paints at once what the window would paint on its next pass through
  // the event loop: the controls changed since they were last painted.
  // A back end that paints as it goes does nothing.
  virtual void PaintPending() {}
  // Red limit marking: shows the current text of result `id` right-aligned
  // in red semi-bold until the next repaint or ClearWarnings.
  virtual void SetWarning(int id) = 0;
  virtual void ClearWarnings() = 0;
  virtual bool HasWarning(int id) const = 0;

  // Keyboard focus; a button that gets it also becomes the default button.
  virtual void SetFocus(int id) = 0;
  virtual int Focus() const = 0;

  // Ends the modal run with `result`; the handlers get no further events.
  virtual void EndDialog(int result) = 0;
};

// Creates and runs dialogs.
class IWindowFactory {
 public:
  virtual ~IWindowFactory() = default;
  // Creates the dialog from `t`, calls h.OnInitDialog, delivers the user's
  // events to `h` until EndDialog, and returns its result.
  virtual int RunModal(const DialogTemplate& t, IDialogHandler& h) = 0;
};

}  // namespace kolvar::ui
