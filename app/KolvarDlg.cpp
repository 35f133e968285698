// CKolvarDlg: construction, start-up, the exchange between the controls and
// the records, the window side of the series loader, exit, help and About,
// and the dispatch of the window's events to their handlers.
#include "app/KolvarDlg.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/HelpDlg.h"
#include "app/MainLayout.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "design/DesignFile.h"

namespace kolvar {

// The result tips start with the session's fixed texts; the first
// WriteControls pushes them to the tools.
CKolvarDlg::CKolvarDlg(ui::IWindowFactory& factory, bool readStateFile, bool startTimer)
    : factory_(factory),
      readStateFile_(readStateFile),
      startTimer_(startTimer) {}

const ui::DialogTemplate& CKolvarDlg::Template() { return layout::MainTemplate(); }

ui::DialogTemplate CKolvarDlg::WindowTemplate() const {
  ui::DialogTemplate t = Template();
  // The companions' commands follow the two fixed ones after a separator.
  for (const ICompanionWindow* c : companions_) {
    t.menu.push_back({0, ""});
    for (const CMenuCommand& m : c->MenuCommands()) t.menu.push_back({m.command, m.text});
  }
  return t;
}

int CKolvarDlg::DoModal() {
  int result = factory_.RunModal(WindowTemplate(), *this);
  w_ = nullptr;
  return result;
}

CDesignSnapshot CKolvarDlg::Snapshot() const {
  return CDesignSnapshot{inputs, series, selectedCore, results, lastStatus, LastRun()};
}

void CKolvarDlg::NotifyCompanions() {
  if (runs_ != runsShown_) {
    runsShown_ = runs_;
    companionsDue_ = !companions_.empty();
  }
  if (!companionsDue_ || w_ == nullptr || handling_ > 0) return;
  // The result now: the event loop would first hand out what waits before
  // it, a companion's repaint of the design before among it.
  w_->PaintPending();
  w_->SetTimer(kCompanionTimer, 0);
}

void CKolvarDlg::TellCompanions() {
  // Inside a handler (its message box) the design may be half made: the
  // handler's own NotifyCompanions tells it when it ends.
  if (!companionsDue_ || w_ == nullptr || handling_ > 0) return;
  companionsDue_ = false;
  // The action's result first, with whatever else the window still owes
  // the user (a closed drop-down's room), in one paint.
  w_->PaintPending();
  const CDesignSnapshot design = Snapshot();
  for (ICompanionWindow* c : companions_) c->DesignChanged(design);
}

bool CKolvarDlg::CompanionCommand(int id) {
  for (ICompanionWindow* c : companions_) {
    for (const CMenuCommand& m : c->MenuCommands()) {
      if (m.command == id) {
        c->OnMenuCommand(id, Snapshot());
        return true;
      }
    }
  }
  return false;
}

void CKolvarDlg::OnInitDialog(ui::IWindow& w) {
  w_ = &w;
  // The controls show the defaults of the record.
  WriteControls();
  // (The back end shows the application icon itself.)
  for (const auto& sp : layout::kSpinBindings) w.SpinSetRange(sp.spin, sp.lo, sp.hi);

  for (const auto& t : layout::kControlTools) w.AddControlTool(t.id, InCurrentLanguage(t.text));
  for (const auto& t : layout::kResultTools)
    w.AddRectTool(t.tool, layout::ResultToolRect(t), results.Tip(t.tool));

  // The last design, the series list and the design's series; a start-up
  // that cannot go on ends the program, one whose series list is flawed
  // leaves the window open without the rest of the start-up.
  const EStart start = Start(*this, readStateFile_ ? kStateFile : nullptr);
  if (start == EStart::Ended) {
    w.EndDialog(ui::IDCANCEL);
    return;
  }
  if (start == EStart::Stopped) return;

  if (startTimer_) w.SetTimer(layout::kStartupTimer, layout::kStartupTimerMs);
}

namespace {

// Counts a handler under way for as long as it lives.
class CHandling {
 public:
  explicit CHandling(int& depth) : depth_(depth) { ++depth_; }
  ~CHandling() { --depth_; }
  CHandling(const CHandling&) = delete;
  CHandling& operator=(const CHandling&) = delete;

 private:
  int& depth_;
};

}  // namespace

void CKolvarDlg::OnCommand(int id) {
  {
    const CHandling handling(handling_);
    switch (id) {
      case layout::kBtnAutoSelect: OnAutoSelect(); break;
      case layout::kBtnExit: OnExit(); break;
      case layout::kBtnSave: OnSave(); break;
      case layout::kBtnLoad: OnLoad(); break;
      case layout::kBtnPrevSize: OnPrevSize(); break;
      case layout::kBtnNextSize: OnNextSize(); break;
      case layout::kBtnStart: RunOptimisation(); break;
      case layout::kRadioUnas: OnRadioUnas(); break;
      case layout::kRadioRds: OnRadioRds(); break;
      case layout::kRadioDc: OnRadioDc(); break;
      case layout::kRadioAc: OnRadioAc(); break;
      case ui::kCmdHelp: OnHelp(); break;
      case ui::kCmdAbout: OnAbout(); break;
      default: CompanionCommand(id); break;
    }
  }
  NotifyCompanions();
}

void CKolvarDlg::OnEditChange(int id) {
  {
    const CHandling handling(handling_);
    switch (id) {
      case layout::kEditF: OnChangeF(); break;
      case layout::kEditKi: OnChangeKi(); break;
      case layout::kEditKo: OnChangeKo(); break;
      case layout::kEditTdmax: OnChangeTdmax(); break;
      default: break;
    }
  }
  NotifyCompanions();
}

void CKolvarDlg::OnListPick(int id) {
  {
    const CHandling handling(handling_);
    switch (id) {
      case layout::kListSeries: OnSelchangeSeries(); break;
      case layout::kListOrder: OnSelchangeOrder(); break;
      case layout::kListCore: OnSelchangeCore(); break;
      default: break;
    }
  }
  NotifyCompanions();
}

void CKolvarDlg::OnSpin(int spin, int code, int pos) {
  {
    const CHandling handling(handling_);
    OnVScroll(spin, code, pos);
  }
  NotifyCompanions();
}

void CKolvarDlg::OnTimer(int timer) {
  if (w_ == nullptr) return;
  if (timer == kCompanionTimer) {
    w_->KillTimer(kCompanionTimer);  // once per notification
    TellCompanions();
    return;
  }
  if (timer != layout::kStartupTimer) return;
  w_->KillTimer(layout::kStartupTimer);  // fires once
  {
    const CHandling handling(handling_);
    SelectLoadedCore();
  }
  NotifyCompanions();
}

namespace {

// The bound edits with the text members they show, resolved once from the
// binding table (the exchange runs several times per calculation).
const std::vector<std::pair<int, std::string CDesignInputs::*>>& EditFields() {
  static const auto fields = [] {
    std::vector<std::pair<int, std::string CDesignInputs::*>> v;
    for (const auto& b : layout::kEditBindings) {
      for (const CDesignField& f : kDesignFields) {
        if (f.text != nullptr && std::string_view(b.key) == f.key) v.emplace_back(b.id, f.text);
      }
    }
    return v;
  }();
  return fields;
}

}  // namespace

void CKolvarDlg::ReadControls() {
  if (w_ == nullptr) return;
  for (const auto& [id, field] : EditFields()) inputs.*field = w_->GetText(id);
  for (const auto& g : layout::kRadioBindings) {
    int value = -1;  // no button of the group checked
    if (w_->IsChecked(g.button0)) value = 0;
    else if (w_->IsChecked(g.button1)) value = 1;
    inputs.*g.field = value;
  }
}

void CKolvarDlg::WriteControls() {
  if (w_ == nullptr) return;
  for (const auto& [id, field] : EditFields()) w_->SetText(id, inputs.*field);
  for (const auto& g : layout::kRadioBindings) {
    const int value = inputs.*g.field;
    if (value == 0) {
      w_->SetCheck(g.button0, true);
    } else if (value == 1) {
      w_->SetCheck(g.button1, true);
    } else {
      w_->SetCheck(g.button0, false);
      w_->SetCheck(g.button1, false);
    }
  }
  for (int id : layout::kResultIds) w_->SetText(id, results.Text(id));
  for (const auto& t : layout::kResultTools) w_->SetToolText(t.tool, results.Tip(t.tool));
}

void CKolvarDlg::ShowMessage(const std::string& text, const std::string& caption) {
  if (w_ != nullptr) w_->MessageBox(text, caption, ui::MsgButtons::Ok);
}

void CKolvarDlg::ListClear(int list) {
  if (w_ != nullptr) w_->ListClear(list);
}

void CKolvarDlg::ListAppend(int list, const std::string& text) {
  if (w_ != nullptr) w_->ListAppend(list, text);
}

void CKolvarDlg::ListSelect(int list, int index) {
  if (w_ != nullptr) w_->ListSelect(list, index);
}

void CKolvarDlg::SetSpinPos(int spin, int pos) {
  if (w_ != nullptr) w_->SpinSetPos(spin, pos);
}

void CKolvarDlg::ClearWarnings() {
  if (w_ != nullptr) w_->ClearWarnings();
}

void CKolvarDlg::SetWarning(int result) {
  if (w_ != nullptr) w_->SetWarning(result);
}

void CKolvarDlg::EnableSwitchFields(bool onResistance) {
  if (w_ == nullptr) return;
  w_->Enable(layout::kEditUnas, !onResistance);
  w_->Enable(layout::kEditRds, onResistance);
}

void CKolvarDlg::BeginBusy() {
  if (w_ != nullptr) w_->BeginWaitCursor();
}

void CKolvarDlg::EndBusy() {
  if (w_ == nullptr) return;
  w_->EndWaitCursor();
  // The whole window as it is now, background included; the window need
  // repaint only what changed.
  w_->RepaintChanged();
}

Status CKolvarDlg::LoadSeries(const std::string& name) {
  if (w_ == nullptr) {
    // The start-up's reading made ahead serves the first load only.
    ForgetReadAhead();
    return Status::NotFound(name + ".txt");
  }
  return CDesignSession::LoadSeries(name, *this);
}

void CKolvarDlg::OnExit() {
  if (w_ == nullptr) return;
  ReadControls();
  const Status written = WriteDesign(inputs, kStateFile);
  if (!written.ok()) {
    ShowMessage(msg::WriteFailed(kStateFile, written.message()), Text(TextId::MsgCaptionError));
    // The cause may last (a read-only folder, a full disk): the user decides
    // whether to leave without the state file or to stay with the design.
    if (w_->MessageBox(Text(TextId::MsgExitWithoutState),
        Text(TextId::MsgCaptionWarning), ui::MsgButtons::OkCancel) !=
        ui::IDOK)
      return;
  }
  w_->EndDialog(ui::IDCANCEL);
}

void CKolvarDlg::OnHelp() {
  CHelpDlg dlg([this] { OnHelp(); });
  factory_.RunModal(CHelpDlg::Template(), dlg);
}

void CKolvarDlg::OnAbout() {
  CAboutDlg dlg([this] { OnHelp(); });
  factory_.RunModal(CAboutDlg::Template(), dlg);
}

void CKolvarDlg::FocusStart() {
  if (w_ != nullptr) w_->SetFocus(layout::kBtnStart);
}

}  // namespace kolvar
