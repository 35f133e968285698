// CKolvarDlg: the main window of the program. It owns all state for its
// whole life (the design inputs, the loaded core series with the selected
// core, the wire table and the results of the last run), lays out the
// window, exchanges the records with the controls, handles every event and
// runs the core selection flows. The calculations live in engine/; the
// window is reached only through the window layer (ui/), so the same class
// runs in the Qt program, in the tests and in the command-line tool.
//
// Members are split over two files: KolvarDlg.cpp (layout binding,
// start-up, exit, help and About, the window side of the series loader),
// KolvarFlows.cpp (core selection flows, evaluation of the saved core, the
// input handlers, the spins, saving and loading).
#pragma once

#include <string>
#include <vector>

#include "presentation/ResultTexts.h"
#include "RunPresenter.h"
#include "presentation/Companions.h"
#include "app/StartupReadAhead.h"
#include "catalogue/CoreSeries.h"
#include "catalogue/Status.h"
#include "design/DesignInputs.h"
#include "engine/Flows.h"
#include "engine/Outcome.h"
#include "engine/Results.h"
#include "engine/Runs.h"
#include "engine/WireTable.h"
#include "ui/Window.h"

namespace kolvar {

class CKolvarDlg : public ui::IDialogHandler, public IRunView {
 public:
  // `readStateFile` false leaves the state file unread at start-up and
  // `startTimer` false starts no start-up timer (the command-line tool).
  explicit CKolvarDlg(ui::IWindowFactory& factory, bool readStateFile = true, bool startTimer = true);
  // The state file in the program's folder: the design of the last session.
  static constexpr const char* kStateFile = "KolvarQDV.ini";

  // The main window's template (dialog 102).
  static const ui::DialogTemplate& Template();

  // The template with the menu commands of the companion windows added.
  ui::DialogTemplate WindowTemplate() const;

  // Runs the main window modally; returns its result (IDCANCEL on exit).
  int DoModal();

  // Adds a window beside the main window: its menu commands follow the two
  // fixed ones, and it is told the design after every action that ran a
  // calculation, once the main window has painted the action's result (see
  // NotifyCompanions). REQUIRES: before DoModal; `c` outlives the main
  // window.
  void AddCompanion(ICompanionWindow& c) { companions_.push_back(&c); }
  // The start-up's load takes its database from `r` when `r` read the same
  // file. REQUIRES: before DoModal; `r` outlives the start-up.
  void UseReadAhead(CStartupReadAhead& r) { readAhead_ = &r; }

  // ui::IDialogHandler: dispatch of the window's events.
  void OnInitDialog(ui::IWindow& w) override;
  void OnCommand(int id) override;
  void OnEditChange(int id) override;
  void OnListPick(int id) override;
  void OnSpin(int spin, int code, int pos) override;
  void OnTimer(int timer) override;

  // The exchange with the window: controls → design inputs (texts and
  // radio choices); design inputs, result texts and result tooltips →
  // controls.
  void ReadControls();
  void WriteControls() override;
  // IRunView: a modal message box with one OK button, the position of a
  // spin, the core entry, the red marking.
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void SetSpinPos(int spin, int pos) override;
  // Selects, without notification, the first entry of the core list 1002
  // whose text begins with `name` (case-insensitive).
  void SelectCoreEntry(const std::string& name) override;
  void DrawLimitWarnings(const CRunOutcome& o) override;
  // The red marking of the window fill, the expected temperature, the flux
  // swing and the Rac/Rdc factors, where the last automatic run computed
  // them beyond their limits.
  void DrawLimitWarnings();

  // Start-up, exit, help (KolvarDlg.cpp).
  // Loads the database of the named series and refills the core list,
  // showing what the load has to tell. Returns ok when loaded, else why
  // not: UnsafeName, the read's error (the previous series and its list
  // stay), or the database reader's Incomplete or Unterminated.
  Status LoadSeries(const std::string& name);
  // Writes the state file and closes the window. When the state file cannot
  // be written: an error message, then the question "Выйти без сохранения
  // состояния?" (OK closes the window without it, Cancel keeps it open).
  void OnExit();
  void OnHelp();
  void OnAbout();
  // Enables Rds or Unas from `rds`.
  void EnableSwitchFields();
  // Moves the keyboard focus to button 7 "Старт оптимизации".
  void FocusStart();

  // Core selection flows and the saved core (KolvarFlows.cpp).
  void AutoSelectCore();
  void RunAutoAndReport();
  void OnAutoSelect();
  void OnNextSize();
  void OnPrevSize();
  // Runs on the core of a size step, or shows why there is none.
  void StepSize(const CSizeStep& step);
  void OnSelchangeCore();
  void OnSelchangeSeries();
  void OnSelchangeOrder();
  void SelectLoadedCore();
  // The runs on `selectedCore`, guarded so that no run computes on a core
  // index outside the loaded table.
  int RunAutomatic(ERetry retry = ERetry::Full);
  void RunOptimisation();

  // Input handlers and spins (KolvarFlows.cpp).
  void OnChangeF();
  void OnChangeKi();
  void OnChangeKo();
  void OnChangeTdmax();
  void OnRadioRds();
  void OnRadioUnas();
  void OnRadioDc();
  void OnRadioAc();
  void OnVScroll(int spin, int code, int pos);

  // Saving and loading (KolvarFlows.cpp).
  void OnSave();
  void OnLoad();
  // Loads the saved design at `path` without evaluating it, as the Load
  // command does before it selects the stored core: the record and the
  // window, the switch fields, the series and winding-order entries, the
  // series' database. Returns ReadDesign's error, changing nothing, when
  // the file cannot be read (no message), is too large or is no saved
  // design (the message naming the file).
  Status LoadDesign(const std::string& path);

  // The window's state, open to the tests and the command-line tool.
  CDesignInputs inputs;
  CCoreSeries series;
  int selectedCore = 0;
  // CalcStatus of the last automatic run (0 before any).
  int lastStatus = 0;
  CWireTable wires;
  CDesignResults results;

  // The outcome of the last run of either kind (empty before the first).
  const CRunOutcome& LastRun() const { return lastRun_; }
  // A run happened that the companion windows have not been told yet.
  bool CompanionsDue() const { return companionsDue_; }
  // The timer that tells the companion windows the design.
  static constexpr int kCompanionTimer = 2;

  // The open window, null before OnInitDialog and after the end.
  ui::IWindow* Window() const { return w_; }
  ui::IWindowFactory& Factory() const { return factory_; }

 private:
  ui::IWindowFactory& factory_;
  ui::IWindow* w_ = nullptr;
  bool readStateFile_;
  bool startTimer_;
  std::string seriesListText_;  // "Cores series.txt" as read last
  std::string databaseText_;    // the series database as read last
  // What reading databaseText_ made of `series` and told, for LoadSeries
  // to know a reading it has already done.
  bool haveParsed_ = false;
  CCoreSeries parsedSeries_;
  Status parsedStatus_;
  std::vector<std::string> parsedWarnings_;
  // Whether the figures of the last run decide the flows' red marking: an
  // automatic run on a selected core (KolvarFlows.cpp).
  bool marksOfLastRun_ = false;

  // The outcome of the last run of either kind, for the companion windows.
  CRunOutcome lastRun_;
  std::vector<ICompanionWindow*> companions_;
  CStartupReadAhead* readAhead_ = nullptr;  // until the first LoadSeries
  // Runs started, and how many of them the companion windows have been told.
  int runs_ = 0;
  int runsShown_ = 0;
  // The companions are yet to be told of a run; handlers under way (a
  // message box of one runs the event loop inside it).
  bool companionsDue_ = false;
  int handling_ = 0;
  CDesignSnapshot Snapshot() const;
  // Called once at the end of every event's dispatch. When a run happened
  // since the companions were last told, the window paints the action's
  // result at once and the companions are told on the next pass of the
  // event loop (TellCompanions): so that no companion's work, of this
  // design or of one before, comes between the user's action and the main
  // window's result, and of several actions that come before that pass
  // only the last design is told.
  void NotifyCompanions();
  void TellCompanions();
  // Gives a menu command to the companion window that added it.
  bool CompanionCommand(int id);
};

}  // namespace kolvar
