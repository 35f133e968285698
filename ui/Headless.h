// The headless back end of the window layer: every operation in memory, and
// the user's actions (typing, pasting, clicks, picks, spin arrows, keys,
// the close box) for the tests and the command-line tool. Message boxes are
// recorded and answered from a script (OK by default); modal child dialogs
// run a scripted action or are cancelled.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ToolTable.h"
#include "Window.h"

namespace kolvar::ui {

class HeadlessFactory;

// One message box as it was shown.
struct ShownMessage {
  std::string caption;
  std::string text;
  MsgButtons buttons = MsgButtons::Ok;
};

class HeadlessWindow : public IWindow {
 public:
  HeadlessWindow(HeadlessFactory& factory, const DialogTemplate& t, IDialogHandler& h);
  ~HeadlessWindow() override;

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
  void SetWarning(int id) override;
  void ClearWarnings() override;
  bool HasWarning(int id) const override;
  void SetFocus(int id) override;
  int Focus() const override;
  void EndDialog(int result) override;

  // The user's actions. Each delivers the events a real window would and
  // does nothing once the dialog has ended or when the control is disabled.
  // Types `text` character by character (UTF-8 characters, one change
  // event each); with `replace` the first keystroke replaces the whole
  // field as after selecting it. A digits-only edit refuses other keys.
  void Type(int id, const std::string& text, bool replace = true);
  // Pastes `text` over the whole field: one change event.
  void Paste(int id, const std::string& text);
  // Deletes the last character: one change event.
  void Backspace(int id);
  // Clicks a button (its command) or a radio button (checks it, then its command).
  void Click(int id);
  // Picks entry `index` of a list: selects it and raises the pick event;
  // picking the entry a drop-down list already shows raises nothing.
  void Pick(int id, int index);
  void DoubleClick(int id, int index);
  // Clicks the upper (up = true) or lower arrow of a spin.
  void SpinArrow(int id, bool up);
  void PressEnter();  // the default button's command
  void PressEsc();    // IDCANCEL
  void PressF1();     // kCmdHelp
  void CloseBox();    // IDCANCEL
  // Fires the timer `id` if it is set; returns whether it was.
  bool FireTimer(int id);
  // The tooltip text shown at the point
  // (dialog units), empty when none.
  std::string ToolTipAt(int x, int y) const;

  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  bool TimerSet(int id) const;
  bool WaitCursorShown() const { return waitDepth_ > 0; }
  int RepaintCount() const { return repaints_; }
  const DialogTemplate& Template() const { return tmpl_; }

 private:
  struct Control;
  Control* Find(int id);
  const Control* Find(int id) const;
  void UserSetText(int id, const std::string& text);

  HeadlessFactory& factory_;
  DialogTemplate tmpl_;
  IDialogHandler& handler_;
  std::map<int, std::unique_ptr<Control>> controls_;
  ToolTable tools_;
  std::map<int, int> timers_;
  int focus_ = 0;
  int defaultButton_ = 0;
  int waitDepth_ = 0;
  int repaints_ = 0;
  bool ended_ = false;
  int result_ = 0;
};

class HeadlessFactory : public IWindowFactory {
 public:
  // Creates the dialog, calls OnInitDialog and, for child dialogs run from
  // a handler, the next script queued for its template id; a dialog that is
  // still open then is cancelled. Returns its result.
  int RunModal(const DialogTemplate& t, IDialogHandler& h) override;

  // Creates the dialog and calls OnInitDialog, leaving it open for the
  // caller to drive (the main window in tests and the command-line tool).
  std::unique_ptr<HeadlessWindow> Open(const DialogTemplate& t, IDialogHandler& h);

  // What the next modal dialog with template id `templateId` does once it
  // is initialised (for example type a name and click button 1).
  void Script(int templateId, std::function<void(HeadlessWindow&)> action);
  // Answers for the next message boxes, in order (IDOK when none is left).
  void Answer(int result) { answers_.push_back(result); }

  const std::vector<ShownMessage>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }
  // Template ids of the modal dialogs run so far, in order.
  const std::vector<int>& DialogsRun() const { return dialogsRun_; }

 private:
  friend class HeadlessWindow;
  int NextAnswer();

  std::vector<ShownMessage> messages_;
  std::deque<int> answers_;
  std::map<int, std::deque<std::function<void(HeadlessWindow&)>>> scripts_;
  std::vector<int> dialogsRun_;
};

}  // namespace kolvar::ui
