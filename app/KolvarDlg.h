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

#include "app/Companions.h"
#include "catalogue/CoreSeries.h"
#include "design/DesignInputs.h"
#include "engine/CalcEngine.h"
#include "engine/Results.h"
#include "engine/WireTable.h"
#include "ui/Window.h"

namespace kolvar {

class CKolvarDlg : public ui::IDialogHandler, public IRunHost {
 public:
  // `readStateFile` false leaves the state file unread at start-up and
  // `startTimer` false starts no start-up timer (the command-line tool).
  explicit CKolvarDlg(ui::IWindowFactory& factory, bool readStateFile = true, bool startTimer = true);

  // The main window's template (dialog 102).
  static const ui::DialogTemplate& Template();

  // The template with the menu commands of the companion windows added.
  ui::DialogTemplate WindowTemplate() const;

  // Runs the main window modally; returns its result (IDCANCEL on exit).
  int DoModal();

  // Adds a window beside the main window: its menu commands follow the two
  // fixed ones, and it is told the design after every action that ran a
  // calculation. REQUIRES: before DoModal; `c` outlives the main window.
  void AddCompanion(ICompanionWindow& c) { companions_.push_back(&c); }

  // ui::IDialogHandler: dispatch of the window's events.
  void OnInitDialog(ui::IWindow& w) override;
  void OnCommand(int id) override;
  void OnEditChange(int id) override;
  void OnListPick(int id) override;
  void OnSpin(int spin, int code, int pos) override;
  void OnTimer(int timer) override;

  // IRunHost: what the calculation runs need of the window.
  void ReadControls() override;
  void WriteControls() override;
  void ShowMessage(const std::string& text, const std::string& caption) override;
  void SetSpinPos(int spin, int pos) override;
  void SelectCoreEntry(const std::string& name) override;
  void DrawLimitWarnings() override;

  // Start-up, exit, help (KolvarDlg.cpp).
  // Loads the database of the named series and refills the core list;
  // returns 1 when loaded, 0 when not (with its message).
  int LoadSeries(const std::string& name);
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
  void OnSelchangeCore();
  void OnSelchangeSeries();
  void OnSelchangeOrder();
  void SelectLoadedCore();
  // The runs on `selectedCore`, guarded so that no run computes on a core
  // index outside the loaded table.
  int RunAutomatic();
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

  // The window's state, open to the tests and the command-line tool.
  CDesignInputs inputs;
  CCoreSeries series;
  int selectedCore = 0;
  // CalcStatus of the last automatic run (0 before any).
  int lastStatus = 0;
  CWireTable wires;
  CDesignResults results;

  // The open window, null before OnInitDialog and after the end.
  ui::IWindow* Window() const { return w_; }
  ui::IWindowFactory& Factory() const { return factory_; }

 private:
  ui::IWindowFactory& factory_;
  ui::IWindow* w_ = nullptr;
  CCalcEngine engine_;
  bool readStateFile_;
  bool startTimer_;
  std::string seriesListText_;  // "Cores series.txt" as read last
  std::string databaseText_;    // the series database as read last
  // Whether the last run computed the window fill and the expected
  // temperature that DrawLimitWarnings compares (KolvarFlows.cpp).
  bool fillComputed_ = false;
  bool tempComputed_ = false;
  std::vector<ICompanionWindow*> companions_;
  // Runs started, and how many of them the companion windows have been told.
  int runs_ = 0;
  int runsShown_ = 0;
  CDesignSnapshot Snapshot() const;
  // Tells the companion windows the design when a run happened since the
  // last time; called once at the end of every event's dispatch.
  void NotifyCompanions();
  // Gives a menu command to the companion window that added it.
  bool CompanionCommand(int id);
};

}  // namespace kolvar
