// The refined evaluation beside the main window: the companion that adds
// "Уточнённый расчёт" to the main window's menu bar, a modeless window that
// follows every run with the run's figures and the refined ones side by
// side (both supplies, every check with its limit, values over a limit in
// red, one line of verdict). The primary turns of least refined loss are
// searched on a worker thread once the user pauses after a run, and the
// next run cancels the search; a button sets
// them in the main window through its turns spin, so that the main window's
// own run evaluates them.
#pragma once

#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "RefinedView.h"
#include "presentation/Companions.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kolvar::ui {
class QtWindow;
}

namespace kolvar::refinedwin {

// The design as the window evaluates it: copies of what the main window
// showed after its last run.
struct CRefinedDesign {
  CDesignInputs inputs;
  std::shared_ptr<const CCoreSeries> series;
  int core = -1;
  CRunOutcome outcome;
};
CRefinedDesign RefinedDesign(const CDesignSnapshot& s);

// The grid of figures, painted from its rows: a run changes texts, the
// grid repaints once (no item views: a run must cost the window little).
class CRefinedGrid : public QWidget {
  Q_OBJECT
 public:
  explicit CRefinedGrid(QWidget* parent = nullptr);
  // Shows `rows`; without rows keeps the names of the last ones, blank.
  void SetRows(const std::vector<CRow>& rows);
  int RowCount() const { return static_cast<int>(cells_.size()); }
  // The row whose name is `name`, -1 when none.
  int RowOf(const std::string& name) const;
  // Column 0 the name, 1..4 the figures (CRow's order), 5 the limit.
  const CCell& Cell(int row, int column) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // Where a cell is painted; row 0 the headings, the rows from 1.
  QRect CellRect(int row, int column) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct CShown {
    CCell cell;
    QStaticText text;  // laid out once per change of the cell
  };
  std::vector<std::array<CShown, 6>> cells_;
  std::array<QStaticText, 6> heads_;
  std::array<int, 6> widths_{};
  int rowHeight_ = 0;
};

// The modeless window "Уточнённый расчёт".
class CRefinedWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CRefinedWindow(QWidget* parent = nullptr);
  ~CRefinedWindow() override;

  // Evaluates `design` and shows it; starts the search of the turns.
  void SetDesign(CRefinedDesign design);
  // The main window whose turns spin the button moves; none: the button
  // stays disabled.
  void SetMainWindow(ui::QtWindow* main);

  const CRefinedOutcome& Refined() const { return refined_; }
  const CRefinedView& View() const { return view_; }
  // The search of the turns of least loss has not ended yet.
  bool Searching() const { return searching_; }
  // How many designs the window has evaluated (SetDesign).
  unsigned Evaluations() const { return evaluations_; }
  CRefinedGrid* Grid() const { return grid_; }
  QPushButton* TurnsButton() const { return turns_; }
  QLabel* Verdict() const { return verdict_; }

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void Show();
  void Cancel();
  void StartSearch();
  void OnTurns(unsigned generation, bool found, double turns, double Ptot);
  void ApplyTurns();

  CRefinedGrid* grid_;
  QLabel* verdict_;
  QLabel* search_;
  QPushButton* turns_;
  QTimer* searchDelay_;
  QPointer<ui::QtWindow> main_;

  CRefinedDesign design_;
  CRefinedOutcome refined_;
  CRefinedView view_;
  bool searching_ = false;
  unsigned evaluations_ = 0;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  unsigned generation_ = 0;
};

// The companion of the main window: the menu command "Уточнённый расчёт"
// opens the window and the window follows every run while it is shown.
class CRefinedCompanion : public ICompanionWindow {
 public:
  explicit CRefinedCompanion(int command = kFirstCompanionCommand + 30);
  ~CRefinedCompanion() override;

  std::vector<CMenuCommand> MenuCommands() const override;
  void OnMenuCommand(int command, const CDesignSnapshot& design) override;
  void DesignChanged(const CDesignSnapshot& design) override;

  // The window, null until the user first opened it and after the main
  // window that owns it has closed.
  CRefinedWindow* Window() const { return window_.data(); }

 private:
  int command_;
  QPointer<CRefinedWindow> window_;
};

}  // namespace kolvar::refinedwin
