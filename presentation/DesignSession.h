// The design session without a window: the state the main window works on
// (the design, the loaded series with its selected core, the wire table, the
// values and texts of the last run, the three lists, the wire-diameter
// spins and the red limit marks) and the flows behind its commands, as
// plain records and functions. The main window runs these very functions
// and writes what they change into its controls; kolvarqdv-calc runs them
// over a plain record of what a window would show (CSessionRecord), so
// that it computes and tells exactly what the window shows.
//
// A face is told through ISessionView at the points where the window shows
// each change, so that every message appears over the window state it
// always had.
#pragma once

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/Status.h"
#include "design/DesignInputs.h"
#include "engine/Flows.h"
#include "engine/LimitMarks.h"
#include "engine/Outcome.h"
#include "engine/Runs.h"
#include "engine/WireTable.h"
#include "presentation/ResultNumbers.h"
#include "presentation/ResultTexts.h"

namespace kolvar {

// One reading of a series database, as the session's loader does it.
struct CSeriesReading {
  std::string file;  // "<series>.txt", as the loader names it
  Status read;       // of the file
  std::string text;  // the decoded text when read
  // The tables the text was read into (fresh ones), what it made of them,
  // and what the reader told.
  CCoreSeries before;
  CCoreSeries series;
  Status parsed;
  std::vector<std::string> warnings;
};

// A reading of the first series made ahead (on a thread, while the window
// connects to its display), handed over once.
class ISeriesReadAhead {
 public:
  virtual ~ISeriesReadAhead() = default;
  // The reading when it is of `file`; false otherwise and on every later
  // call.
  virtual bool Take(const std::string& file, CSeriesReading& out) = 0;
};

// The entries of a list and the selected one (-1: none).
struct CListState {
  std::vector<std::string> entries;
  int selected = -1;

  void Clear() {
    entries.clear();
    selected = -1;
  }
  // An index outside the entries selects none.
  void Select(int index) {
    selected = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
  }
  // The first entry whose text begins with `prefix` (case-insensitive, as
  // FoldCase), -1 when none.
  int FindPrefix(const std::string& prefix) const;
  std::string Text(int index) const {
    return index >= 0 && index < static_cast<int>(entries.size())
               ? entries[static_cast<size_t>(index)]
               : std::string();
  }
  std::string SelectedText() const { return Text(selected); }
};

// A message as the window shows it: its caption and text.
struct CShownMessage {
  std::string caption;
  std::string text;
};

// The result control that a limit mark paints red (layout::kResultFill,
// kResultTemp, kResultSwing, kResultRacdc[k]); 0 for none.
int MarkedResult(const CLimitMark& m);

// What the session tells the face that shows it. The lists are those of
// layout::kListSeries, kListOrder and kListCore; the spins those of
// layout::kSpinWire.
class ISessionView {
 public:
  virtual ~ISessionView() = default;
  // What the user typed (the edits and the radio choices) → the session's
  // design.
  virtual void ReadControls() = 0;
  // The session's design, result texts and result tooltips → the face.
  virtual void WriteControls() = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // The session's list `list` was emptied, got `text` appended, had entry
  // `index` selected (-1: none).
  virtual void ListClear(int list) = 0;
  virtual void ListAppend(int list, const std::string& text) = 0;
  virtual void ListSelect(int list, int index) = 0;
  // A wire-diameter spin moved to `pos`.
  virtual void SetSpinPos(int spin, int pos) = 0;
  // The red marks: all cleared, or result `result` marked.
  virtual void ClearWarnings() = 0;
  virtual void SetWarning(int result) = 0;
  // The switch fields: the on-resistance edit enabled (`onResistance`) or
  // the saturation-voltage edit.
  virtual void EnableSwitchFields(bool onResistance) = 0;
  // A flow of several runs (the automatic choice) begins, and ends once
  // its final state is written: the face shows itself busy meanwhile, then
  // shows that final state.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
};

// How the start of a session ended.
enum class EStart {
  Open,     // the series list and the design's series loaded
  Stopped,  // the series list could not be read in full: no series loaded
  Ended,    // the program cannot run (no series list, a series file missing)
};

class CDesignSession {
 public:
  // The result tooltips start with their fixed texts.
  CDesignSession();
  static constexpr const char* kSeriesListFile = "Cores series.txt";

  // The design, the loaded series and the selected core (one past the last
  // core when none is selected), the CalcStatus of the last automatic run
  // (0 before any), the wire table, the last run's values and texts.
  CDesignInputs inputs;
  CCoreSeries series;
  int selectedCore = 0;
  int lastStatus = 0;
  CWireTable wires;
  CDesignResults results;

  // The outcome of the last run of either kind (empty before the first).
  const CRunOutcome& LastRun() const { return lastRun_; }
  // The list `id` (layout::kListSeries, kListOrder, kListCore).
  const CListState& List(int id) const { return lists_[ListIndex(id)]; }
  // The position of wire-diameter spin layout::kSpinWire[k].
  int WireSpin(int k) const { return wireSpins_[static_cast<size_t>(k)]; }
  // The limit marks painted red since they were last cleared, and whether
  // result control `result` is one of them.
  const std::vector<CLimitMark>& Marks() const { return marks_; }
  bool Marked(int result) const;

  // The start-up's first load takes its database from `r` when `r` read the
  // same file. REQUIRES: `r` outlives that load.
  void UseReadAhead(ISeriesReadAhead& r) { readAhead_ = &r; }

  // The start of a session: fills the wire table, reads the design of
  // `stateFile` (null: none), reads "Cores series.txt" into the series list
  // (each series file must be there), fills the winding-order list, selects
  // the design's entries and loads its series.
  EStart Start(ISessionView& view, const char* stateFile);
  // Loads the database of the named series and refills the core list,
  // showing what the load has to tell. Returns ok when loaded, else why
  // not: UnsafeName, the read's error (the previous series and its list
  // stay), or the database reader's Incomplete or Unterminated.
  Status LoadSeries(const std::string& name, ISessionView& view);
  // Loads the saved design at `path` without evaluating it, as the Load
  // command does before it selects the stored core: the design shown, the
  // switch fields, the series and winding-order entries, the series'
  // database. Returns ReadDesign's error, changing nothing, when the file
  // cannot be read (no message), is too large or is no saved design (the
  // message naming the file).
  Status LoadDesign(const std::string& path, ISessionView& view);
  // Selects the loaded design's core (the first entry beginning with its
  // name; else the core still selected; else, with a warning, the first
  // core) and evaluates it; no core to evaluate: none selected.
  void SelectLoadedCore(ISessionView& view);

  // The runs on `selectedCore`, guarded so that no run computes on a core
  // index outside the loaded table. RunAutomatic returns the CalcStatus, or
  // kNothingRun; RunOptimisation tells when no core is selected.
  int RunAutomatic(ISessionView& view, ERetry retry = ERetry::Full);
  void RunOptimisation(ISessionView& view);
  // The automatic choice of the smallest fitting core; its closing message
  // over the last run, then the final state written.
  void AutoSelectCore(ISessionView& view);
  // One automatic run on the selected core, its message and its red marks.
  void RunAutoAndReport(ISessionView& view);
  // The red marks of the last run when it was an automatic run on a
  // selected core.
  void DrawLimitWarnings(ISessionView& view);
  // Runs on the core of a size step, or shows why there is none.
  void StepSize(const CSizeStep& step, ISessionView& view);
  // The user picked entry `index` of the core list: the first core of that
  // name is designed.
  void PickCore(int index, ISessionView& view);
  // The user picked entry `index` of the series list: the series loaded,
  // the temperature limit clamped to its own, and the automatic choice.
  void PickSeries(int index, ISessionView& view);
  // The user picked entry `index` (pri_sec) of the winding-order list: the
  // automatic choice.
  void PickOrder(int index, ISessionView& view);
  // The user moved wire-diameter spin layout::kSpinWire[k] to standard wire
  // `pos`: that wire, the parallel wires that carry the last run's current
  // at its density (none before the first run: the count stays), and the
  // evaluation. REQUIRES: 0 <= k < 4, 0 <= pos < kWireCount.
  void StepWire(int k, int pos, ISessionView& view);

 protected:
  // The read-ahead is for the first load only.
  void ForgetReadAhead() { readAhead_ = nullptr; }
  // Runs started (the companion windows are told after each action that
  // ran one).
  int runs_ = 0;

 private:
  friend class CSessionRunView;
  static size_t ListIndex(int id) {
    return id == layout::kListSeries ? 0 : id == layout::kListOrder ? 1 : 2;
  }
  void Clear(int list, ISessionView& view);
  void Append(int list, const std::string& text, ISessionView& view);
  void Select(int list, int index, ISessionView& view);
  void AddMarks(const CRunOutcome& o, ISessionView& view);

  std::array<CListState, 3> lists_{};
  std::array<int, 4> wireSpins_{};
  std::vector<CLimitMark> marks_;
  ISeriesReadAhead* readAhead_ = nullptr;  // until the first LoadSeries
  std::string seriesListText_;             // "Cores series.txt" as read last
  // The last two readings of a series database: the text read, the tables
  // the reading started from and what it made of them and told, so that
  // LoadSeries knows a reading it has already done (a design loaded in the
  // series it names, a user going back to the series before). A reading
  // depends on the text and on the tables it reads into, and on nothing else.
  struct CParsedDatabase {
    std::string text;
    CCoreSeries before;
    CCoreSeries after;
    Status status;
    std::vector<std::string> warnings;
  };
  std::array<CParsedDatabase, 2> parsed_{};
  int parsedCount_ = 0;  // readings kept, at most 2, the newest first
  // Whether the figures of the last run decide the flows' red marking: an
  // automatic run on a selected core.
  bool marksOfLastRun_ = false;
  CRunOutcome lastRun_;
};

// What a window would show of a session, as plain records: the design and
// the result texts and tooltips as last written, the messages in the order
// shown. A face without a window (kolvarqdv-calc) runs the session over it.
struct CShownState {
  CDesignInputs inputs;  // as last written (the edits and the radio choices)
  // The result texts by layout::kResultIds, the tips by layout::kResultTools.
  std::array<std::string, layout::kResultCount> texts{};
  std::array<std::string, std::tuple_size_v<decltype(layout::kResultTools)>> tips{};
  std::vector<CShownMessage> messages;

  // The text of result control `id`, the tip of result tool `tool`.
  const std::string& Text(int id) const;
  const std::string& Tip(int tool) const;
};

class CSessionRecord : public ISessionView {
 public:
  // Shows the session as it is now.
  explicit CSessionRecord(CDesignSession& session);

  const CShownState& Shown() const { return shown_; }
  const std::vector<CShownMessage>& Messages() const { return shown_.messages; }

  // ISessionView: the edits read back as the window reads them (a radio
  // choice other than 0 and 1 as −1), the texts kept, the messages
  // recorded; the lists, spins and marks are the session's own records.
  void ReadControls() override;
  void WriteControls() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ListClear(int) override {}
  void ListAppend(int, const std::string&) override {}
  void ListSelect(int, int) override {}
  void SetSpinPos(int, int) override {}
  void ClearWarnings() override {}
  void SetWarning(int) override {}
  void EnableSwitchFields(bool) override {}
  void BeginBusy() override {}
  void EndBusy() override {}

 private:
  CDesignSession& session_;
  CShownState shown_;
};

// Whether the window shows field `f` of the design in an edit (every text
// field but the series and the core, which the lists show) or in a radio
// group (rds, setevoe, stab).
bool ShownInEdit(const CDesignField& f);
bool ShownInRadios(const CDesignField& f);

}  // namespace kolvar
