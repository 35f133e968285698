// The plots beside the main window ("Графики"): where the design sits on
// its material's loss curves, how loss, temperature, efficiency and window
// fill move with the primary turns and with the frequency, and what the
// automatic run gives on every core of the series. Drawn with Qt Charts.
//
// The what-if points are computed on a pool of threads, one run of the
// engine per point on a copy of the design; the charts of the tab shown
// fill in as the points arrive (those of another tab are drawn when it is
// brought up), a progress bar counts them, and a new design cancels the
// points still to come.
//
// Each tab is a column of charts at the window's width, each chart high
// enough for a readable plot; a column taller than the tab scrolls. Axes
// are labelled on round values (see ChartTicks.h), titles are plain text.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "presentation/Companions.h"
#include "explorer/DesignRuns.h"
#include "explorer/MaterialCurves.h"
#include "explorer/WhatIf.h"

class QByteArray;
class QChart;
class QChartView;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;

namespace kolvar::plots {

// What the plots need of the design as the main window last showed it.
struct CPlotDesign {
  CDesignInputs inputs;
  CCoreSeries series;
  int core = -1;          // the selected core, may be outside the table
  bool haveWork = false;  // the last run computed the working flux swing
  double dBwork = 0;      // T
  double F = 0;           // kHz, as the last run read it
  double w11 = 0;         // primary turns of the design
  double tdmax = 0;       // allowed temperature, °C
  double ko = 0;          // allowed window fill
};

// The design of a snapshot of the main window.
CPlotDesign PlotDesign(const CDesignSnapshot& s);

// True when `a` and `b` give the same what-if points (every field of the
// design, the series, the core and the figures the curves mark), and when
// they give the same material plot.
bool SamePoints(const CPlotDesign& a, const CPlotDesign& b);
bool SameMaterial(const CPlotDesign& a, const CPlotDesign& b);

// The points of one what-if curve as they arrive.
struct CCurvePoints {
  std::vector<explorer::CWhatIfJob> jobs;
  std::vector<explorer::CPointResult> results;  // results[i] of jobs[i], in order
};

// What a chart is written as.
enum class ChartFormat { Png, Svg, Csv };

// The format a file's suffix names: ".svg", ".csv", else PNG.
ChartFormat FormatOfPath(const QString& path);

// The charts of `views` one under another, each at its present size, as a
// PNG image or an SVG drawing, or their data as CSV (one chart: series, x,
// y a line; several: the chart's object name first). False when nothing
// could be drawn.
bool ChartBytes(const std::vector<QChartView*>& views, ChartFormat format, QByteArray& bytes);

// ChartBytes written to `path` through a temporary file renamed over it,
// so that an existing file is replaced only by a complete one. False with
// the reason, naming `shownName` (by default `path`), in `error`.
bool WriteCharts(const std::vector<QChartView*>& views, ChartFormat format, const QString& path,
                 QString& error, const QString& shownName = QString());

class CPlotsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit CPlotsWindow(QWidget* parent = nullptr);
  ~CPlotsWindow() override;

  // Shows `design`: the material plot at once, the what-if curves as their
  // points come (the points of an earlier design still to come are
  // cancelled).
  // Only what changed is drawn again: the material plot when its figures
  // changed, the points when the design did.
  void SetDesign(const CPlotDesign& design);
  // As SetDesign, but the charts are drawn after the events queued
  // meanwhile: the points are under way at once, and a design given before
  // then replaces this one's charts before any is drawn. The main window
  // tells its companions after it has painted (CKolvarDlg::NotifyCompanions).
  void FollowDesign(const CPlotDesign& design);

  // True while charts wait to be drawn or what-if points are being
  // computed.
  bool Busy() const;
  // How often the window took up a new design (SetDesign did any work),
  // and how often the progress bar moved: once per batch of points.
  unsigned Rebuilds() const { return rebuilds_; }
  unsigned ProgressSteps() const { return progressSteps_; }
  // Points computed so far and in all, of the current design.
  size_t Done() const { return done_; }
  size_t Total() const { return total_; }

  // The chart views by object name: chartLoss, chartMu, chartTurnsLoss,
  // chartTurnsTemp, chartTurnsFill, chartFreqLoss, chartFreqTemp,
  // chartFreqFill, chartCoresLoss, chartCoresTemp. The charts of a tab not
  // shown are drawn when its tab is brought up or when they are asked for
  // here, with the points computed so far.
  QChartView* View(const QString& name);
  // The charts of a tab by its name on the command line: "material",
  // "turns", "frequency", "cores" (in the tab's order); empty for another.
  std::vector<QChartView*> Charts(const std::string& tab);
  const CCurvePoints& Curve(explorer::WhatIfCurve c) const { return curves_[static_cast<int>(c)]; }

  // Writes the chart of `view` to `path`: PNG or SVG by the suffix, or its
  // data as CSV (".csv"), as WriteCharts does. Returns false and shows the
  // reason in a message box (unless `quiet`) when the file cannot be
  // written.
  bool Export(QChartView* view, const QString& path, bool quiet = false);

 protected:
  // A closed window computes nothing; opening it again starts afresh.
  void hideEvent(QHideEvent* e) override;

 private:
  void Cancel();
  // Shows `design` (SetDesign); `drawNow` false draws its charts after the
  // events queued meanwhile (FollowDesign).
  void TakeUp(const CPlotDesign& design, bool drawNow);
  // Draws what TakeUp left to draw.
  void DrawDue();
  // The what-if jobs of design_ and their computation.
  void StartPoints();
  void Start();
  // Takes the points the worker delivered since the last batch, then moves
  // the progress bar once.
  void TakeBatch();
  void OnPoint(size_t index, explorer::CPointResult result);
  // Draws the curves that got points since they were last drawn: only the
  // one on the tab shown with `shownOnly` (the others when their tab is
  // brought up or their charts are asked for), else all.
  void Redraw(bool shownOnly);

  void DrawMaterial();
  void DrawCurve(explorer::WhatIfCurve c);
  void DrawCores();
  QChartView* AddView(QWidget* page, const QString& name);
  // The chart view named `name` as it is.
  QChartView* ViewOf(const QString& name) const;
  void ContextMenu(QChartView* view, const QPoint& at);

  CPlotDesign design_;
  CCurvePoints curves_[3];
  std::vector<QChartView*> views_;
  QTabWidget* tabs_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* redraw_ = nullptr;
  QTimer* batch_ = nullptr;
  QTimer* drawLater_ = nullptr;
  bool materialDue_ = false, tabDue_ = false;  // left to DrawDue
  bool stale_[3] = {};  // curves_[i] got points since it was drawn
  size_t done_ = 0, total_ = 0;
  bool shown_ = false;        // design_ has been drawn
  bool pointsValid_ = false;  // curves_ hold (or are receiving) design_'s points
  unsigned rebuilds_ = 0, progressSteps_ = 0;

  // The computation of the what-if points.
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  unsigned generation_ = 0;
  // The points the worker delivered, not yet taken by TakeBatch.
  struct CDelivered {
    unsigned generation;
    size_t index;
    explorer::CPointResult result;
  };
  std::mutex inboxMutex_;
  std::vector<CDelivered> inbox_;
};

// The companion of the main window: the menu command "Графики" opens the
// window (modeless) and the window follows every run.
class CPlotsCompanion : public ICompanionWindow {
 public:
  explicit CPlotsCompanion(int command = kFirstCompanionCommand + 10);
  ~CPlotsCompanion() override;

  std::vector<CMenuCommand> MenuCommands() const override;
  void OnMenuCommand(int command, const CDesignSnapshot& design) override;
  void DesignChanged(const CDesignSnapshot& design) override;

  // The window, null until the user first opened it and after the main
  // window that owns it has closed.
  CPlotsWindow* Window() const { return window_.data(); }

 private:
  int command_;
  QPointer<CPlotsWindow> window_;
};

}  // namespace kolvar::plots
