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
#include "text/RussianText.h"
#include "design/DesignFile.h"

namespace kolvar {
namespace {

constexpr const char* kStateFile = CKolvarDlg::kStateFile;
constexpr const char* kSeriesListFile = "Cores series.txt";

}  // namespace

namespace {

// The current language's text of an entry of the layout's constant tables,
// which hold the Russian table's own strings (RussianText): the id whose
// Russian string it is; an empty text as it is.
const char* InCurrentLanguage(const char* russian) {
  if (russian[0] == '\0') return russian;
  for (int i = 0; i < kTextCount; ++i) {
    if (kRussianTexts[i] == russian) return Text(static_cast<TextId>(i));
  }
  // Another copy of the same literal: the first id with that text.
  for (int i = 0; i < kTextCount; ++i) {
    if (std::string_view(kRussianTexts[i]) == russian) return Text(static_cast<TextId>(i));
  }
  return russian;
}

}  // namespace

CKolvarDlg::CKolvarDlg(ui::IWindowFactory& factory, bool readStateFile, bool startTimer)
    : factory_(factory),
      readStateFile_(readStateFile),
      startTimer_(startTimer) {
  // The result tips start with their fixed texts; the first WriteControls
  // pushes them to the tools.
  for (const auto& tool : layout::kResultTools) results.Tip(tool.tool) = InCurrentLanguage(tool.text);
}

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
  return CDesignSnapshot{inputs, series, selectedCore, results, lastStatus, lastRun_};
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
  wires.FillCopperAreas();

  for (const auto& s : layout::kSpinBindings) w.SpinSetRange(s.spin, s.lo, s.hi);

  for (const auto& t : layout::kControlTools) w.AddControlTool(t.id, InCurrentLanguage(t.text));
  for (const auto& t : layout::kResultTools)
    w.AddRectTool(t.tool, layout::ResultToolRect(t), results.Tip(t.tool));

  // The last design; a missing state file leaves the defaults, and so does
  // one that is too large or no design, with a message saying so.
  if (readStateFile_) {
    const Status read = ReadDesign(inputs, kStateFile);
    if (!read.ok() && !read.message().empty()) ShowMessage(read.message(),
        Text(TextId::MsgCaptionWarning));
  }
  WriteControls();

  const Status listRead = ReadTextFile(kSeriesListFile, seriesListText_, kTextFileCap);
  if (!listRead.ok()) {
    if (listRead.IsTooLarge()) {
      ShowMessage(listRead.message(), Text(TextId::MsgCaptionWarning));
      w.EndDialog(ui::IDCANCEL);
      return;
    }
    ShowMessage(Text(TextId::MsgNoSeriesList), Text(TextId::MsgCaptionWarning));
    w.EndDialog(ui::IDCANCEL);
    return;
  }

  std::vector<std::string> names;
  const Status list = ParseSeriesList(seriesListText_, names).InFile(kSeriesListFile);
  for (const std::string& name : names) {
    if (!IsSafeSeriesName(name)) {
      ShowMessage(Status::UnsafeName(name).message(), Text(TextId::MsgCaptionWarning));
      continue;
    }
    if (!FileReadable(name + ".txt")) {
      ShowMessage(msg::MissingSeriesFile(name), Text(TextId::MsgCaptionWarning));
      w.EndDialog(ui::IDCANCEL);
      return;
    }
    w.ListAppend(layout::kListSeries, name);
  }
  if (!list.ok()) {
    // The window stays open without the rest of the start-up.
    ShowMessage(list.message(), Text(TextId::MsgCaptionError));
    return;
  }

  w.ListSelect(layout::kListSeries, w.ListFindPrefix(layout::kListSeries, inputs.series));

  for (const char* entry : layout::kWindingOrders) w.ListAppend(layout::kListOrder, InCurrentLanguage(entry));
  w.ListSelect(layout::kListOrder, inputs.pri_sec);

  EnableSwitchFields();
  LoadSeries(inputs.series);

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

void CKolvarDlg::SetSpinPos(int spin, int pos) {
  if (w_ != nullptr) w_->SpinSetPos(spin, pos);
}

void CKolvarDlg::SelectCoreEntry(const std::string& name) {
  if (w_ == nullptr) return;
  w_->ListSelect(layout::kListCore, w_->ListFindPrefix(layout::kListCore, name));
}

Status CKolvarDlg::LoadSeries(const std::string& name) {
  // The start-up's reading made ahead serves the first load only.
  CStartupReadAhead* const ahead = readAhead_;
  readAhead_ = nullptr;
  if (w_ == nullptr) return Status::NotFound(name + ".txt");
  // An empty name (a design file without its series) names the file ".txt"
  // in the program's folder, which is no path: it is looked for like any
  // other database.
  if (!name.empty() && !IsSafeSeriesName(name)) {
    const Status unsafe = Status::UnsafeName(name);
    ShowMessage(unsafe.message(), Text(TextId::MsgCaptionWarning));
    return unsafe;
  }
  const std::string file = name + ".txt";
  std::string text;
  CSeriesReading early;
  const bool readEarly = ahead != nullptr && ahead->Take(file, early);
  const Status read = readEarly ? early.read : ReadTextFile(file, text, kDatabaseFileCap);
  if (readEarly) text = std::move(early.text);
  if (!read.ok()) {
    // The previous series, its tables and the core list stay as they were.
    ShowMessage(read.IsTooLarge() ? read.message() : std::string(Text(TextId::MsgNoDatabase)),
                Text(TextId::MsgCaptionWarning));
    return read;
  }
  w_->ListClear(layout::kListCore);
  // The same text read into the very tables its last reading left gives
  // those tables again: a design loaded in the series it names is not
  // read twice.
  if (!(haveParsed_ && text == databaseText_ && series == parsedSeries_)) {
    databaseText_ = std::move(text);
    if (readEarly && series == early.before) {
      series = std::move(early.series);
      parsedStatus_ = early.parsed;
      parsedWarnings_ = std::move(early.warnings);
    } else {
      parsedStatus_ = ParseSeriesDatabase(databaseText_, series, &parsedWarnings_);
    }
    parsedSeries_ = series;
    haveParsed_ = true;
  }
  const std::vector<std::string>& warnings = parsedWarnings_;
  const Status loaded = parsedStatus_.InFile(file);
  for (int i = 0; i <= series.lastCore; ++i) w_->ListAppend(layout::kListCore, series.cores[i].name);
  // No core is selected until a flow selects one.
  selectedCore = series.lastCore + 1;

  if (series.lastCore < 0) ShowMessage(msg::NoCoreInFile(file), Text(TextId::MsgCaptionWarning));

  for (const std::string& warning : warnings)
    ShowMessage(msg::FileWarning(file, warning), Text(TextId::MsgCaptionWarning));
  if (loaded.IsUnterminated()) ShowMessage(loaded.message(), Text(TextId::MsgCaptionError));
  return loaded;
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

void CKolvarDlg::EnableSwitchFields() {
  if (w_ == nullptr) return;
  const bool onResistance = inputs.rds == 1;
  w_->Enable(layout::kEditUnas, !onResistance);
  w_->Enable(layout::kEditRds, onResistance);
}

void CKolvarDlg::FocusStart() {
  if (w_ != nullptr) w_->SetFocus(layout::kBtnStart);
}

}  // namespace kolvar
