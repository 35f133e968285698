// CKolvarDlg: the main window of the program. Its state and the logic of
// its flows are those of the design session (presentation/DesignSession.h):
// the design inputs, the loaded core series with the selected core, the
// wire table, the results of the last run, the lists, the spins and the
// red marks, with the start-up, the series loader, loading a design and the
// core selection flows. The window adds what is about its controls: it
// lays itself out, writes the session's records into its controls and
// reads what the user typed, shows the message boxes, moves the focus and
// dispatches every event. The window is reached only through the window
// layer (ui/), so the same class runs in the Qt program and in the tests.
//
// Members are split over two files: KolvarDlg.cpp (layout binding,
// start-up, exit, help and About, the exchange with the controls),
// KolvarFlows.cpp (the flows behind the buttons and lists, the input
// handlers, the spins, saving and loading).
#pragma once

#include <string>
#include <vector>

#include "app/StartupReadAhead.h"
#include "catalogue/Status.h"
#include "engine/Flows.h"
#include "engine/Runs.h"
#include "presentation/Companions.h"
#include "presentation/DesignSession.h"
#include "ui/Window.h"

namespace kolvar {

class CKolvarDlg : public ui::IDialogHandler, public CDesignSession, public ISessionView {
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
  void UseReadAhead(CStartupReadAhead& r) { CDesignSession::UseReadAhead(r); }

  // ui::IDialogHandler: dispatch of the window's events.
  void OnInitDialog(ui::IWindow& w) override;
  void OnCommand(int id) override;
  void OnEditChange(int id) override;
  void OnListPick(int id) override;
  void OnSpin(int spin, int code, int pos) override;
  void OnTimer(int timer) override;

  // ISessionView, the exchange with the window: controls → design inputs
  // (texts and radio choices); design inputs, result texts and result
  // tooltips → controls; a modal message box with one OK button; the
  // session's lists, spin positions, red marks and switch fields → the
  // controls.
  void ReadControls() override;
  void WriteControls() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void ListClear(int list) override;
  void ListAppend(int list, const std::string& text) override;
  void ListSelect(int list, int index) override;
  void SetSpinPos(int spin, int pos) override;
  void ClearWarnings() override;
  void SetWarning(int result) override;
  void EnableSwitchFields(bool onResistance) override;
  // The busy cursor, then the window repainted where its final state
  // changed it.
  void BeginBusy() override;
  void EndBusy() override;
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
  void EnableSwitchFields() { EnableSwitchFields(inputs.rds == 1); }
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
  std::vector<ICompanionWindow*> companions_;
  // How many of the runs started (runs_) the companion windows have been
  // told.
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
