// The design session: start-up, the series loader, loading a design, the
// runs on the selected core and the core selection flows, over plain
// records, telling the face through ISessionView.
#include "presentation/DesignSession.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "presentation/RunPresenter.h"
#include "text/Text.h"

namespace kolvar {

int CListState::FindPrefix(const std::string& prefix) const {
  const std::string key = FoldCase(prefix);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (FoldCase(entries[i]).compare(0, key.size(), key) == 0) return static_cast<int>(i);
  }
  return -1;
}

int MarkedResult(const CLimitMark& m) {
  const std::string_view name = m.figure;
  if (name == "kfill") return layout::kResultFill;
  if (name == "Tt") return layout::kResultTemp;
  if (name == "dB") return layout::kResultSwing;
  if (name == "kac" && m.winding >= 0 && m.winding < 4) return layout::kResultRacdc[m.winding];
  return 0;
}

// What the presenter of a run needs, on the session's records and its face.
class CSessionRunView : public IRunView {
 public:
  CSessionRunView(CDesignSession& s, ISessionView& view) : s_(s), view_(view) {}
  void WriteControls() override { view_.WriteControls(); }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    view_.ShowMessage(text, caption);
  }
  void SetSpinPos(int spin, int pos) override {
    for (size_t k = 0; k < s_.wireSpins_.size(); ++k) {
      if (layout::kSpinWire[k] == spin) s_.wireSpins_[k] = std::clamp(pos, 0, kWireCount - 1);
    }
    view_.SetSpinPos(spin, pos);
  }
  void SelectCoreEntry(const std::string& name) override {
    s_.Select(layout::kListCore, s_.List(layout::kListCore).FindPrefix(name), view_);
  }
  void DrawLimitWarnings(const CRunOutcome& o) override { s_.AddMarks(o, view_); }

 private:
  CDesignSession& s_;
  ISessionView& view_;
};

CDesignSession::CDesignSession() {
  for (const auto& tool : layout::kResultTools)
    results.Tip(tool.tool) = InCurrentLanguage(tool.text);
}

bool CDesignSession::Marked(int result) const {
  return std::any_of(marks_.begin(), marks_.end(),
                     [result](const CLimitMark& m) { return MarkedResult(m) == result; });
}

void CDesignSession::Clear(int list, ISessionView& view) {
  lists_[ListIndex(list)].Clear();
  view.ListClear(list);
}

void CDesignSession::Append(int list, const std::string& text, ISessionView& view) {
  lists_[ListIndex(list)].entries.push_back(text);
  view.ListAppend(list, text);
}

void CDesignSession::Select(int list, int index, ISessionView& view) {
  lists_[ListIndex(list)].Select(index);
  view.ListSelect(list, index);
}

void CDesignSession::AddMarks(const CRunOutcome& o, ISessionView& view) {
  for (const CLimitMark& m : LimitMarks(o, LimitsOf(inputs.v, series))) {
    const int result = MarkedResult(m);
    if (result == 0) continue;
    marks_.push_back(m);
    view.SetWarning(result);
  }
}

EStart CDesignSession::Start(ISessionView& view, const char* stateFile) {
  wires.FillCopperAreas();
  // The last design; a missing state file leaves the defaults, and so does
  // one that is too large or no design, with a message saying so.
  if (stateFile != nullptr) {
    const Status read = ReadDesign(inputs, stateFile);
    if (!read.ok() && !read.message().empty())
      view.ShowMessage(read.message(), Text(TextId::MsgCaptionWarning));
  }
  view.WriteControls();

  const Status listRead = ReadTextFile(kSeriesListFile, seriesListText_, kTextFileCap);
  if (!listRead.ok()) {
    view.ShowMessage(
        listRead.IsTooLarge() ? listRead.message() : std::string(Text(TextId::MsgNoSeriesList)),
        Text(TextId::MsgCaptionWarning));
    return EStart::Ended;
  }

  std::vector<std::string> names;
  const Status list = ParseSeriesList(seriesListText_, names).InFile(kSeriesListFile);
  for (const std::string& name : names) {
    if (!IsSafeSeriesName(name)) {
      view.ShowMessage(Status::UnsafeName(name).message(), Text(TextId::MsgCaptionWarning));
      continue;
    }
    if (!FileReadable(name + ".txt")) {
      view.ShowMessage(msg::MissingSeriesFile(name), Text(TextId::MsgCaptionWarning));
      return EStart::Ended;
    }
    Append(layout::kListSeries, name, view);
  }
  if (!list.ok()) {
    // The window stays open without the rest of the start-up.
    view.ShowMessage(list.message(), Text(TextId::MsgCaptionError));
    return EStart::Stopped;
  }

  Select(layout::kListSeries, List(layout::kListSeries).FindPrefix(inputs.series), view);
  for (const char* entry : layout::kWindingOrders)
    Append(layout::kListOrder, InCurrentLanguage(entry), view);
  Select(layout::kListOrder, inputs.pri_sec, view);

  view.EnableSwitchFields(inputs.rds == 1);
  LoadSeries(inputs.series, view);
  return EStart::Open;
}

Status CDesignSession::LoadSeries(const std::string& name, ISessionView& view) {
  // The start-up's reading made ahead serves the first load only.
  ISeriesReadAhead* const ahead = readAhead_;
  readAhead_ = nullptr;
  // An empty name (a design file without its series) names the file ".txt"
  // in the program's folder, which is no path: it is looked for like any
  // other database.
  if (!name.empty() && !IsSafeSeriesName(name)) {
    const Status unsafe = Status::UnsafeName(name);
    view.ShowMessage(unsafe.message(), Text(TextId::MsgCaptionWarning));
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
    view.ShowMessage(read.IsTooLarge() ? read.message() : std::string(Text(TextId::MsgNoDatabase)),
                     Text(TextId::MsgCaptionWarning));
    return read;
  }
  Clear(layout::kListCore, view);
  // A text read before into the same tables gives what it gave then; the
  // same text read into the very tables its reading left gives those tables
  // again (a design loaded in the series it names is not read twice).
  int kept = -1;
  for (int i = 0; i < parsedCount_ && kept < 0; ++i) {
    const CParsedDatabase& p = parsed_[static_cast<size_t>(i)];
    if (p.text == text && (series == p.before || series == p.after)) kept = i;
  }
  if (kept < 0) {
    // The newest reading goes first; the oldest of two is forgotten.
    parsed_[1] = std::move(parsed_[0]);
    parsedCount_ = std::min(parsedCount_ + 1, 2);
    CParsedDatabase& p = parsed_[0];
    p.text = std::move(text);
    p.before = series;
    p.warnings.clear();
    if (readEarly && series == early.before) {
      series = std::move(early.series);
      p.status = early.parsed;
      p.warnings = std::move(early.warnings);
    } else {
      p.status = ParseSeriesDatabase(p.text, series, &p.warnings);
    }
    p.after = series;
    kept = 0;
  } else {
    series = parsed_[static_cast<size_t>(kept)].after;
  }
  const CParsedDatabase& reading = parsed_[static_cast<size_t>(kept)];
  const std::vector<std::string>& warnings = reading.warnings;
  const Status loaded = reading.status.InFile(file);
  for (int i = 0; i <= series.lastCore; ++i)
    Append(layout::kListCore, series.cores[static_cast<size_t>(i)].name, view);
  // No core is selected until a flow selects one.
  selectedCore = series.lastCore + 1;

  if (series.lastCore < 0)
    view.ShowMessage(msg::NoCoreInFile(file), Text(TextId::MsgCaptionWarning));

  for (const std::string& warning : warnings)
    view.ShowMessage(msg::FileWarning(file, warning), Text(TextId::MsgCaptionWarning));
  if (loaded.IsUnterminated()) view.ShowMessage(loaded.message(), Text(TextId::MsgCaptionError));
  return loaded;
}

Status CDesignSession::LoadDesign(const std::string& path, ISessionView& view) {
  Status s = ReadDesign(inputs, path);
  if (!s.ok()) return s;
  view.WriteControls();
  view.EnableSwitchFields(inputs.rds == 1);
  Select(layout::kListSeries, List(layout::kListSeries).FindPrefix(inputs.series), view);
  Select(layout::kListOrder, inputs.pri_sec, view);
  LoadSeries(inputs.series, view);
  return s;
}

void CDesignSession::SelectLoadedCore(ISessionView& view) {
  const int found = List(layout::kListCore).FindPrefix(inputs.core);
  if (found >= 0) {
    selectedCore = found;
    Select(layout::kListCore, selectedCore, view);
    view.WriteControls();
    RunOptimisation(view);
    return;
  }
  if (selectedCore >= 0 && selectedCore <= series.lastCore) {
    // Not found, but a loaded core is selected (the series named by the
    // design could not be loaded, so the previous one stays): that core
    // keeps its place and is evaluated.
    Select(layout::kListCore, selectedCore, view);
    view.WriteControls();
    RunOptimisation(view);
    return;
  }
  if (series.lastCore < 0 || List(layout::kListCore).entries.empty()) {
    // No core to evaluate; the loader has already told the user why.
    Select(layout::kListCore, -1, view);
    view.WriteControls();
    return;
  }
  view.ShowMessage(msg::CoreNotInSeries(inputs.core, inputs.series),
                   Text(TextId::MsgCaptionWarning));
  selectedCore = 0;
  Select(layout::kListCore, 0, view);
  view.WriteControls();
  RunOptimisation(view);
}

// ---------------------------------------------------------------------------
// The runs on the selected core.

int CDesignSession::RunAutomatic(ISessionView& view, ERetry retry) {
  marks_.clear();
  view.ClearWarnings();
  marksOfLastRun_ = false;
  if (selectedCore < 0 || selectedCore > series.lastCore) return kNothingRun;
  ++runs_;
  view.ReadControls();
  ConvertForAutomatic(inputs);
  lastRun_ = kolvar::RunAutomatic(inputs, series, selectedCore, wires, results.run, retry);
  CSessionRunView runView(*this, view);
  PresentRun(lastRun_, series, selectedCore, inputs, results, runView);
  marksOfLastRun_ = true;
  lastStatus = lastRun_.status;
  return lastStatus;
}

void CDesignSession::RunOptimisation(ISessionView& view) {
  marks_.clear();
  view.ClearWarnings();
  marksOfLastRun_ = false;
  if (selectedCore < 0 || selectedCore > series.lastCore) {
    view.ShowMessage(Text(TextId::MsgNoCoreSelected), Text(TextId::MsgCaptionWarning));
    return;
  }
  ++runs_;
  view.ReadControls();
  ConvertForOptimisation(inputs);
  // The optimisation run draws its marking itself; the automatic flows'
  // marking never shows its figures.
  lastRun_ = kolvar::RunOptimisation(inputs, series, selectedCore, wires, results.run);
  CSessionRunView runView(*this, view);
  PresentRun(lastRun_, series, selectedCore, inputs, results, runView);
}

// ---------------------------------------------------------------------------
// Core selection flows.

void CDesignSession::AutoSelectCore(ISessionView& view) {
  view.BeginBusy();
  // Each run is shown as it ends; the choice's closing message over the
  // last one.
  auto run = [this, &view](int core, ERetry retry) {
    selectedCore = core;
    return RunAutomatic(view, retry);
  };
  const CCoreChoice choice = ChooseSmallestCore(series.lastCore, CCoreRun(run));
  if (choice.notice != EFlowNotice::None)
    view.ShowMessage(FlowNoticeText(choice.notice, choice.status, results.refusal),
                     Text(TextId::MsgCaptionWarning));
  // The final state is written while the face is still busy: it then
  // shows only that, and leaves the fields whose text came back to what it
  // showed as they are.
  view.WriteControls();
  view.EndBusy();
}

void CDesignSession::RunAutoAndReport(ISessionView& view) {
  const int status = RunAutomatic(view);
  const EFlowNotice notice = DesignRunNotice(status);
  if (notice != EFlowNotice::None)
    view.ShowMessage(FlowNoticeText(notice, status, results.refusal),
                     Text(TextId::MsgCaptionWarning));
  view.WriteControls();
  DrawLimitWarnings(view);
}

void CDesignSession::DrawLimitWarnings(ISessionView& view) {
  if (marksOfLastRun_) AddMarks(lastRun_, view);
}

void CDesignSession::StepSize(const CSizeStep& step, ISessionView& view) {
  selectedCore = step.core;
  if (step.notice == EFlowNotice::None) {
    RunAutoAndReport(view);
  } else {
    view.ShowMessage(FlowNoticeText(step.notice, CalcOk, {}), Text(TextId::MsgCaptionWarning));
  }
}

void CDesignSession::PickCore(int index, ISessionView& view) {
  lists_[ListIndex(layout::kListCore)].Select(index);
  inputs.core = List(layout::kListCore).Text(index);
  // Two cores of one name: the first of them is meant.
  for (int i = 0; i <= series.lastCore; ++i) {
    if (series.cores[static_cast<size_t>(i)].name == inputs.core) {
      selectedCore = i;
      break;
    }
  }
  RunAutoAndReport(view);
}

void CDesignSession::PickSeries(int index, ISessionView& view) {
  lists_[ListIndex(layout::kListSeries)].Select(index);
  view.ReadControls();
  inputs.series = List(layout::kListSeries).Text(index);
  LoadSeries(inputs.series, view);
  ClampTdmax(inputs, series.tmax);
  view.WriteControls();
  AutoSelectCore(view);
}

void CDesignSession::PickOrder(int index, ISessionView& view) {
  lists_[ListIndex(layout::kListOrder)].Select(index);
  inputs.pri_sec = index;
  AutoSelectCore(view);
}

void CDesignSession::StepWire(int k, int pos, ISessionView& view) {
  struct Winding {
    std::string CDesignInputs::*d;
    std::string CDesignInputs::*n;
    int CDesignValues::*nValue;
    double CRunValues::*Irms;
  };
  static const Winding kWindings[] = {
      {&CDesignInputs::d11, &CDesignInputs::n11, &CDesignValues::n11, &CRunValues::Irms11},
      {&CDesignInputs::d21, &CDesignInputs::n21, &CDesignValues::n21, &CRunValues::Irms21},
      {&CDesignInputs::d22, &CDesignInputs::n22, &CDesignValues::n22, &CRunValues::Irms22},
      {&CDesignInputs::d23, &CDesignInputs::n23, &CDesignValues::n23, &CRunValues::Irms23},
  };
  const Winding& wd = kWindings[k];
  wireSpins_[static_cast<size_t>(k)] = pos;
  // What the user typed elsewhere since the last run is kept: the face is
  // read before the stepped texts are written back.
  view.ReadControls();
  const double d = CWireTable::bareDiameter[pos];
  inputs.*wd.d = Format("%.3f", d);
  // Before the first run there is no current to size the wires for: the
  // count stays as the user set it.
  if (results.run.haveRun) {
    const double kac = CWireTable::AcFactor(d, results.run.delta);
    const double j = inputs.v.j;
    const double area = wires.copperArea[pos];
    if (std::isfinite(j) && j > 0 && area > 0) {
      const double x = results.run.*wd.Irms / j / area * kac;
      if (std::isfinite(x) && x >= 0 && x < 1e9) {
        const int n = static_cast<int>(x) + 1;
        inputs.v.*wd.nValue = n;
        inputs.*wd.n = Format("%i", n);
      }
    }
  }
  view.WriteControls();
  RunOptimisation(view);
}

// ---------------------------------------------------------------------------
// A face without a window.

bool ShownInEdit(const CDesignField& f) {
  const std::string_view key = f.key;
  return f.text != nullptr && key != "series" && key != "core";
}

bool ShownInRadios(const CDesignField& f) {
  const std::string_view key = f.key;
  return f.integer != nullptr && (key == "rds" || key == "setevoe" || key == "stab");
}

const std::string& CShownState::Text(int id) const {
  static const std::string kNone;
  for (size_t i = 0; i < layout::kResultIds.size(); ++i)
    if (layout::kResultIds[i] == id) return texts[i];
  return kNone;
}

const std::string& CShownState::Tip(int tool) const {
  static const std::string kNone;
  for (size_t i = 0; i < layout::kResultTools.size(); ++i)
    if (layout::kResultTools[i].tool == tool) return tips[i];
  return kNone;
}

CSessionRecord::CSessionRecord(CDesignSession& session) : session_(session) { WriteControls(); }

void CSessionRecord::ReadControls() {
  for (const CDesignField& f : kDesignFields) {
    if (ShownInEdit(f)) {
      session_.inputs.*f.text = shown_.inputs.*f.text;
    } else if (ShownInRadios(f)) {
      // A radio group with neither button checked reads back as −1.
      const int shown = shown_.inputs.*f.integer;
      session_.inputs.*f.integer = shown == 0 || shown == 1 ? shown : -1;
    }
  }
}

void CSessionRecord::WriteControls() {
  shown_.inputs = session_.inputs;
  for (size_t i = 0; i < layout::kResultIds.size(); ++i)
    shown_.texts[i] = session_.results.Text(layout::kResultIds[i]);
  for (size_t i = 0; i < layout::kResultTools.size(); ++i)
    shown_.tips[i] = session_.results.Tip(layout::kResultTools[i].tool);
}

void CSessionRecord::ShowMessage(const std::string& text, const std::string& caption) {
  shown_.messages.push_back({caption, text});
}

}  // namespace kolvar
