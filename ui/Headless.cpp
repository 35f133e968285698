// The headless back end: the controls of a dialog held in memory, the
// program's operations on them, and the user's actions that raise the
// events a real window would raise.
#include "Headless.h"

#include <algorithm>
#include <utility>

#include "catalogue/TextRules.h"

namespace kolvar::ui {

namespace {

// Length in bytes of the UTF-8 character that starts at `i`. A stray byte
// counts as one character of its own.
size_t CharLength(const std::string& s, size_t i) {
  // The lead byte only promises a length; the loop below counts the continuation bytes really
  // there. C3 A9 gives 2, but C3 followed by 'a', or at the end of the string, gives 1. The result
  // is at least 1, so a caller stepping by it makes progress.
  const auto lead = static_cast<unsigned char>(s[i]);
  size_t n = 1;
  if (lead >= 0xF0 && lead <= 0xF7) {
    n = 4;
  } else if (lead >= 0xE0) {
    n = lead <= 0xEF ? 3 : 1;
  } else if (lead >= 0xC0) {
    n = 2;
  }
  size_t len = 1;
  while (len < n && i + len < s.size() &&
         (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) {
    ++len;
  }
  return len;
}

bool IsDigitChar(const std::string& ch) { return ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9'; }

bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The right and bottom edges lie outside, so a point on the border of two adjoining rectangles
// belongs to one of them, and an empty rectangle contains nothing.
bool Contains(const Rect& r, int x, int y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

}  // namespace

// Live state of one control beside a copy of its template definition. The program's operations and
// the user's actions both change this one record, so each sees what the other did.
struct HeadlessWindow::Control {
  ControlDef def;
  std::string text;  // a drop-down list: its edit field, which is never read
  bool enabled = true;
  bool checked = false;
  bool warning = false;
  int group = 0;  // radio buttons: the number of their group, counted from 1
  std::vector<std::string> entries;
  // Either -1 for no selection or a valid index into entries; GetText indexes with it unchecked,
  // so code that changes entries must keep it valid.
  int selected = -1;
  // pos stays within lo..hi: setting the range or the position clamps it.
  int lo = 0, hi = 100, pos = 0;  // spins

  bool IsList() const { return def.kind == ControlKind::DropList || def.kind == ControlKind::ListBox; }
};

HeadlessWindow::HeadlessWindow(HeadlessFactory& factory, const DialogTemplate& t, IDialogHandler& h)
    : factory_(factory), tmpl_(t), handler_(h) {
  int group = 0;
  for (const ControlDef& def : tmpl_.controls) {
    // A radio button opens a new group if it has kGroup or is the first radio of the template.
    // Three radios where the first and third have kGroup get groups 1, 1, 2. This runs before the
    // id test below, so a radio without a positive id still counts.
    if (def.kind == ControlKind::Radio && ((def.style & kGroup) != 0 || group == 0)) ++group;
    if (def.id <= 0) continue;
    auto c = std::make_unique<Control>();
    c->def = def;
    c->text = def.text;
    if (def.kind == ControlKind::Radio) c->group = group;
    // The first button with the default style wins; later ones are ignored.
    if (def.kind == ControlKind::Button && (def.style & kDefault) != 0 && defaultButton_ == 0) {
      defaultButton_ = def.id;
    }
    controls_[def.id] = std::move(c);
  }
  // The initial focus is set directly, not through SetFocus, so a button first in the tab order
  // does not become the default here.
  if (!tmpl_.tabOrder.empty()) focus_ = tmpl_.tabOrder.front();
}

HeadlessWindow::~HeadlessWindow() = default;

HeadlessWindow::Control* HeadlessWindow::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

const HeadlessWindow::Control* HeadlessWindow::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.get();
}

// ---- program operations -------------------------------------------------

std::string HeadlessWindow::GetText(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return {};
  // A list's text is its selected entry, or empty when nothing is selected; whatever was typed
  // into a drop-down's edit field is not returned.
  if (c->IsList()) return c->selected >= 0 ? c->entries[static_cast<size_t>(c->selected)] : std::string();
  return c->text;
}

// Raises no change event, so a handler can write to an edit from within its own OnEditChange
// without being called again. UserSetText is the variant that notifies.
void HeadlessWindow::SetText(int id, const std::string& text) {
  if (Control* c = Find(id)) {
    if (c->text != text) c->text = text;
  }
}

void HeadlessWindow::Enable(int id, bool on) {
  if (Control* c = Find(id)) c->enabled = on;
}

bool HeadlessWindow::IsEnabled(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->enabled;
}

void HeadlessWindow::ListClear(int id) {
  if (Control* c = Find(id)) {
    c->entries.clear();
    c->selected = -1;
  }
}

void HeadlessWindow::ListAppend(int id, const std::string& text) {
  Control* c = Find(id);
  if (c == nullptr || !c->IsList()) return;
  if (c->def.kind == ControlKind::ListBox && (c->def.style & kSorted) != 0) {
    const std::string key = FoldCase(text);
    // The entries are already in folded order, as the search requires, because each one came in
    // this way. An entry equal to existing ones goes after them. Appending "b" to "a", "c" gives
    // index 1; if "c" was selected, its index moves from 1 to 2.
    auto at = std::upper_bound(c->entries.begin(), c->entries.end(), key,
                               [](const std::string& k, const std::string& e) { return k < FoldCase(e); });
    const int index = static_cast<int>(at - c->entries.begin());
    c->entries.insert(at, text);
    if (c->selected >= index) ++c->selected;  // the selected entry stays selected
  } else {
    c->entries.push_back(text);
  }
}

int HeadlessWindow::ListCount(int id) const {
  const Control* c = Find(id);
  return c == nullptr ? 0 : static_cast<int>(c->entries.size());
}

std::string HeadlessWindow::ListText(int id, int index) const {
  const Control* c = Find(id);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->entries.size())) return {};
  return c->entries[static_cast<size_t>(index)];
}

int HeadlessWindow::ListFindPrefix(int id, const std::string& prefix) const {
  const Control* c = Find(id);
  if (c == nullptr) return -1;
  // Both sides are folded, so case does not matter. The first match in list order is returned, and
  // an empty prefix matches the first entry of a non-empty list.
  const std::string key = FoldCase(prefix);
  for (size_t i = 0; i < c->entries.size(); ++i) {
    if (FoldCase(c->entries[i]).compare(0, key.size(), key) == 0) return static_cast<int>(i);
  }
  return -1;
}

void HeadlessWindow::ListSelect(int id, int index) {
  Control* c = Find(id);
  if (c == nullptr) return;
  // An index out of range, such as -1, clears the selection.
  c->selected = (index >= 0 && index < static_cast<int>(c->entries.size())) ? index : -1;
}

int HeadlessWindow::ListSelected(int id) const {
  const Control* c = Find(id);
  return c == nullptr ? -1 : c->selected;
}

void HeadlessWindow::SetCheck(int id, bool on) {
  Control* c = Find(id);
  if (c == nullptr) return;
  // Checking a radio clears its whole group first, itself included, and then sets it. Unchecking
  // one leaves the others alone, so a group may end up with none checked.
  if (on && c->def.kind == ControlKind::Radio) {
    for (auto& [otherId, other] : controls_) {
      if (other->def.kind == ControlKind::Radio && other->group == c->group) other->checked = false;
    }
  }
  c->checked = on;
}

bool HeadlessWindow::IsChecked(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->checked;
}

void HeadlessWindow::SpinSetRange(int id, int lo, int hi) {
  Control* c = Find(id);
  if (c == nullptr) return;
  // Bounds may come in either order. With 10 and 1 the range becomes 1..10, and a position of 0
  // moves up to 1.
  c->lo = std::min(lo, hi);
  c->hi = std::max(lo, hi);
  c->pos = std::clamp(c->pos, c->lo, c->hi);
}

void HeadlessWindow::SpinSetPos(int id, int pos) {
  if (Control* c = Find(id)) c->pos = std::clamp(pos, c->lo, c->hi);
}

int HeadlessWindow::SpinPos(int id) const {
  const Control* c = Find(id);
  return c == nullptr ? 0 : c->pos;
}

void HeadlessWindow::AddControlTool(int id, const std::string& text) { tools_.AddControl(id, text); }

void HeadlessWindow::AddRectTool(int tool, Rect r, const std::string& text) {
  tools_.AddRect(tool, r, text);
}

void HeadlessWindow::SetToolText(int tool, const std::string& text) { tools_.SetText(tool, text); }

std::string HeadlessWindow::ToolText(int tool) const { return tools_.Text(tool); }

Rect HeadlessWindow::ControlRect(int id) const {
  const Control* c = Find(id);
  if (c == nullptr) return {};
  return RectOf(c->def);
}

int HeadlessWindow::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons) {
  factory_.messages_.push_back(ShownMessage{caption, text, buttons});
  // An answer is taken from the queue even for an Ok box, whose result is fixed, so queued answers
  // must count every box shown and not just the questions.
  const int answer = factory_.NextAnswer();
  return buttons == MsgButtons::Ok ? IDOK : answer;
}

// No clock runs here: the timer is only recorded, and its event is raised by FireTimer. Setting
// the same id again replaces the interval.
void HeadlessWindow::SetTimer(int id, int ms) { timers_[id] = ms; }

void HeadlessWindow::KillTimer(int id) { timers_.erase(id); }

bool HeadlessWindow::TimerSet(int id) const { return timers_.count(id) != 0; }

void HeadlessWindow::BeginWaitCursor() { ++waitDepth_; }

void HeadlessWindow::EndWaitCursor() {
  // An unmatched end is ignored, so the depth does not fall below zero.
  if (waitDepth_ > 0) --waitDepth_;
}

// Repainting also drops the warning marks, so a mark meant to remain has to be set after the
// repaint.
void HeadlessWindow::Repaint() {
  ++repaints_;
  ClearWarnings();
}

void HeadlessWindow::SetWarning(int id) {
  if (Control* c = Find(id)) c->warning = true;
}

void HeadlessWindow::ClearWarnings() {
  for (auto& [id, c] : controls_) c->warning = false;
}

bool HeadlessWindow::HasWarning(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->warning;
}

void HeadlessWindow::SetFocus(int id) {
  focus_ = id;
  const Control* c = Find(id);
  // A button that takes the focus also becomes the one Enter presses, and it remains so when the
  // focus moves on to a control that is not a button.
  if (c != nullptr && c->def.kind == ControlKind::Button) defaultButton_ = id;
}

int HeadlessWindow::Focus() const { return focus_; }

void HeadlessWindow::EndDialog(int result) {
  // The first result stands; a later call changes nothing.
  if (ended_) return;
  ended_ = true;
  result_ = result;
}

// ---- user actions ---------------------------------------------------------

void HeadlessWindow::UserSetText(int id, const std::string& text) {
  Control* c = Find(id);
  if (c == nullptr) return;
  // The text is stored before the event, so the handler already reads the new value. Whether the
  // control accepts input is checked by Type, Paste and Backspace, not here.
  c->text = text;
  if (c->def.kind == ControlKind::Edit) handler_.OnEditChange(id);
}

namespace {

// Whether the user can type into the control: an enabled edit that is not
// read-only, or the text field of an enabled drop-down list (which raises
// no change event and is never read).
bool Typable(const ControlDef& d, bool enabled) {
  if (!enabled) return false;
  if (d.kind == ControlKind::Edit) return (d.style & kReadOnly) == 0;
  return d.kind == ControlKind::DropList;
}

}  // namespace

void HeadlessWindow::Type(int id, const std::string& text, bool replace) {
  // Replacement waits for the first accepted character: typing "x5" over "7" in a digits-only edit
  // refuses the x and then gives "5". An empty text therefore leaves the old one in place.
  bool replacing = replace;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    const std::string ch = text.substr(i, n);
    i += n;
    // Looked up and tested again for each character, because the change event of the previous one
    // may have ended the dialog or disabled the control.
    Control* c = Find(id);
    if (ended_ || c == nullptr || !Typable(c->def, c->enabled)) return;
    if ((c->def.style & kDigits) != 0 && !IsDigitChar(ch)) continue;  // the key is refused
    UserSetText(id, replacing ? ch : c->text + ch);
    replacing = false;
  }
}

void HeadlessWindow::Paste(int id, const std::string& text) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !Typable(c->def, c->enabled)) return;
  // A paste is taken or refused whole: "1a" leaves a digits-only edit unchanged, whereas typing it
  // would enter the 1. When accepted, it replaces the entire text and raises one event.
  if ((c->def.style & kDigits) != 0 && !AllDigits(text)) return;
  UserSetText(id, text);
}

void HeadlessWindow::Backspace(int id) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !Typable(c->def, c->enabled) || c->text.empty()) return;
  // Steps back over UTF-8 continuation bytes so that a whole character goes. For the bytes 61 C3
  // A9, end moves from 2 to 1 and only 61 remains.
  size_t end = c->text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(c->text[end]) & 0xC0) == 0x80) --end;
  UserSetText(id, c->text.substr(0, end));
}

void HeadlessWindow::Click(int id) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !c->enabled) return;
  if (c->def.kind == ControlKind::Radio) {
    // Checked before the command is raised, so the handler sees the new choice. Clicking a radio
    // that is already checked still raises the command.
    SetCheck(id, true);
    handler_.OnCommand(id);
  } else if (c->def.kind == ControlKind::Button) {
    handler_.OnCommand(id);
  }
}

void HeadlessWindow::Pick(int id, int index) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !c->enabled || !c->IsList()) return;
  if (index < 0 || index >= static_cast<int>(c->entries.size())) return;
  // Picking the entry a drop-down list already shows changes no selection.
  if (c->def.kind == ControlKind::DropList && c->selected == index) return;
  // The selection changes before the event, so a handler asking for the selected entry gets the
  // new one. In a list box, picking the same entry again raises the event again.
  c->selected = index;
  handler_.OnListPick(id);
}

void HeadlessWindow::DoubleClick(int id, int index) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !c->enabled || !c->IsList()) return;
  if (index < 0 || index >= static_cast<int>(c->entries.size())) return;
  // Raises only the double-click event, with no OnListPick before it, even if the selection
  // changes.
  c->selected = index;
  handler_.OnListDoubleClick(id);
}

void HeadlessWindow::SpinArrow(int id, bool up) {
  Control* c = Find(id);
  if (ended_ || c == nullptr || !c->enabled || c->def.kind != ControlKind::Spin) return;
  const bool writes = (c->def.style & kSpinWrites) != 0;
  Control* buddy = Find(c->def.buddy);
  int pos = c->pos;
  // A spin that writes starts from the number in its buddy, not from its own last position, so
  // typed values count. With range 1..10 and "50" in the buddy, down starts at 10 and writes 9,
  // while up finds itself at the end and leaves "50" standing.
  if (writes && buddy != nullptr) pos = std::clamp(CAtoi(buddy->text), c->lo, c->hi);
  if ((up && pos >= c->hi) || (!up && pos <= c->lo)) return;  // at the end: nothing moves
  pos += up ? 1 : -1;
  c->pos = pos;
  // Written through SetText, so the buddy raises no change event; the handler learns of the step
  // from OnSpin, by which time the text is up to date.
  if (writes && buddy != nullptr) SetText(c->def.buddy, Format("%i", pos));
  handler_.OnSpin(id, kSpinThumbPosition, pos);
  // The first event may have ended the dialog; the end-of-scroll event is then left out.
  if (ended_) return;
  handler_.OnSpin(id, kSpinEndScroll, pos);
}

void HeadlessWindow::PressEnter() {
  if (ended_) return;
  const Control* focused = Find(focus_);
  // A focused button takes precedence over the default one, and IDOK stands in when there is
  // neither. If the chosen button is disabled, Enter does nothing; if no control has that id, the
  // command is still sent.
  int command = defaultButton_ != 0 ? defaultButton_ : IDOK;
  if (focused != nullptr && focused->def.kind == ControlKind::Button) command = focus_;
  const Control* button = Find(command);
  if (button != nullptr && !button->enabled) return;
  handler_.OnCommand(command);
}

void HeadlessWindow::PressEsc() {
  if (!ended_) handler_.OnCommand(IDCANCEL);
}

void HeadlessWindow::PressF1() {
  if (!ended_) handler_.OnCommand(kCmdHelp);
}

void HeadlessWindow::CloseBox() {
  if (!ended_) handler_.OnCommand(IDCANCEL);
}

bool HeadlessWindow::FireTimer(int id) {
  // Only a timer that is set can fire. Firing does not remove it, so it can fire repeatedly until
  // KillTimer.
  if (ended_ || timers_.count(id) == 0) return false;
  handler_.OnTimer(id);
  return true;
}

std::string HeadlessWindow::ToolTipAt(int x, int y) const {
  // A tool bound to a control gets its rectangle through ControlRect, which derives it from the
  // control's template definition.
  const ToolTable::Tool* t = tools_.Find([this](int id) { return ControlRect(id); },
                                         [x, y](const Rect& r) { return Contains(r, x, y); });
  return t == nullptr ? std::string() : t->text;
}

// ---- factory ----------------------------------------------------------------

int HeadlessFactory::NextAnswer() {
  // Without queued answers every question is answered IDOK; otherwise answers are used in the
  // order they were queued.
  if (answers_.empty()) return IDOK;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::unique_ptr<HeadlessWindow> HeadlessFactory::Open(const DialogTemplate& t, IDialogHandler& h) {
  auto w = std::make_unique<HeadlessWindow>(*this, t, h);
  // Called once the constructor has created all controls, so the handler can fill them. No script
  // runs here: the caller owns the window and drives it through the user actions.
  h.OnInitDialog(*w);
  return w;
}

void HeadlessFactory::Script(int templateId, std::function<void(HeadlessWindow&)> action) {
  // Actions queue up per template id, and each run of that dialog uses up one, in the order given.
  scripts_[templateId].push_back(std::move(action));
}

int HeadlessFactory::RunModal(const DialogTemplate& t, IDialogHandler& h) {
  dialogsRun_.push_back(t.id);
  HeadlessWindow w(*this, t, h);
  h.OnInitDialog(w);
  // If OnInitDialog already ended the dialog, its script is not run and stays queued for the next
  // run of the same template.
  if (!w.Ended()) {
    auto it = scripts_.find(t.id);
    if (it != scripts_.end() && !it->second.empty()) {
      // Taken off the queue first: the action may run further dialogs.
      auto action = std::move(it->second.front());
      it->second.pop_front();
      action(w);
    }
  }
  // A dialog that nothing has ended, for want of a script or because the script left it open,
  // counts as cancelled, so RunModal returns instead of waiting.
  if (!w.Ended()) w.EndDialog(IDCANCEL);
  return w.Result();
}

}  // namespace kolvar::ui
