#include "plots/PlotsWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "explorer/OrderedPool.h"
#include "text/Text.h"
#include "plots/ChartTicks.h"

namespace kolvar::plots {
namespace {

using explorer::CPlotPoint;
using explorer::CPointFigures;
using explorer::CPointResult;
using explorer::WhatIfCurve;

// The charts fill in at most this often while points arrive.
constexpr int kRedrawMs = 100;
// The points that arrived are taken (and the progress bar moved) this often.
constexpr int kBatchMs = 15;

// The window's smallest size, and a chart's: a plot area of at least 150 px
// beside its title, axes and legend, every title and label in full.
constexpr int kMinWindowWidth = 820, kMinWindowHeight = 600;
constexpr int kMinViewWidth = 700, kMinViewHeight = 330;

// Converts from UTF-8, which the Russian texts built with std::string need.
QString Q(const std::string& s) { return QString::fromStdString(s); }

const QColor kPalette[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                           QColor(214, 39, 40),  QColor(148, 103, 189), QColor(140, 86, 75),
                           QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),
                           QColor(23, 190, 207)};
// Wraps around after the last colour: with ten entries, index 10 gets the colour of index 0 again.
QColor PaletteColor(size_t i) { return kPalette[i % (sizeof kPalette / sizeof kPalette[0])]; }

// Axis ranges grown over the values put on them.
struct CRange {
  // The inverted start (low end at plus infinity, high end at minus infinity) makes the first
  // finite value set both ends, and marks a range that got no value.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    // NaN stands for a figure that was not computed; letting it or an infinity in would spoil the
    // axis limits.
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // A range holding one value has lo == hi and is not empty, so code that divides by or pads with
  // the span must handle zero.
  bool Empty() const { return !(lo <= hi); }
};

// Works only after the series was added to the chart, because the legend has no markers for it
// before. Line() adds its series, so its result can be passed straight in.
void HideLegend(QChart* chart, QAbstractSeries* s) {
  for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
}

// The chart owns the returned series from addSeries on; callers must not delete it. The series has
// no axes until Attach runs.
QLineSeries* Line(QChart* chart, const std::vector<CPlotPoint>& pts, const QString& name, QColor color,
                  Qt::PenStyle style = Qt::SolidLine, qreal width = 2) {
  auto* s = new QLineSeries;
  s->setName(name);
  for (const CPlotPoint& p : pts) s->append(p.x, p.y);
  QPen pen(color);
  pen.setWidthF(width);
  pen.setStyle(style);
  s->setPen(pen);
  chart->addSeries(s);
  return s;
}

// Same ownership and axis rules as Line(); the border is a darker shade of the fill so that
// markers stand out on a curve of the same colour.
QScatterSeries* Markers(QChart* chart, const std::vector<CPlotPoint>& pts, const QString& name,
                        QColor color, qreal size = 7) {
  auto* s = new QScatterSeries;
  s->setName(name);
  for (const CPlotPoint& p : pts) s->append(p.x, p.y);
  s->setMarkerSize(size);
  s->setColor(color);
  s->setBorderColor(color.darker(130));
  chart->addSeries(s);
  return s;
}

// Call this last: it ties the axes to the series present at that moment, and a series added
// afterwards would not be scaled by them. The chart takes ownership of both axes.
void Attach(QChart* chart, QAbstractAxis* x, QAbstractAxis* y) {
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
}

// A linear axis over `r` on round ticks (1-2-5 steps), labelled with as
// many decimals as the step needs.
QValueAxis* ValueAxis(const QString& title, CRange r, bool fromZero = false) {
  auto* a = new QValueAxis;
  a->setTitleText(title);
  if (r.Empty()) r = {0, 1};
  if (fromZero) r.lo = std::min(r.lo, 0.0);
  const CLinearTicks t = LinearTicks(r.lo, r.hi, 6);
  a->setRange(t.lo, t.hi);
  a->setTickType(QValueAxis::TicksFixed);
  a->setTickCount(t.intervals + 1);
  a->setMinorTickCount(0);
  a->setLabelFormat(Q(Format("%%.%if", t.decimals)));
  return a;
}

// A logarithmic axis over whole decades, labelled at the powers of ten with
// the minor ticks of 2..9 between them.
QLogValueAxis* LogAxis(const QString& title, CRange r) {
  auto* a = new QLogValueAxis;
  a->setTitleText(title);
  const CDecades d = r.Empty() ? CDecades{} : LogDecades(r.lo, r.hi);
  a->setBase(10);
  a->setLabelFormat("%g");
  a->setMinorTickCount(8);
  a->setRange(d.lo, d.hi);
  return a;
}

// Replaces the whole chart, so each redraw starts without series, axes or legend entries of the
// last one. Pointers to anything in the old chart are invalid afterwards.
QChart* FreshChart(QChartView* view, const QString& title) {
  // Must be fetched before setChart, which releases the previous chart to the caller without
  // deleting it.
  QChart* old = view->chart();
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setAnimationOptions(QChart::NoAnimation);
  view->setChart(chart);  // the view takes the new chart; the old one goes
  delete old;
  return chart;
}

// A figure of a point with its value on the chart.
struct CFigureLine {
  const char* name;
  double CPointFigures::*value;
  double scale;
  QColor color;
};

std::string StatusText(const CPointResult& r) {
  if (r.status == explorer::kNothingRun) return Text(TextId::PlotNotRun);
  std::string t = TextF(TextId::PlotStatusCode, {std::to_string(r.status)});
  if (!r.message.empty()) t += ": " + r.message;
  return t;
}

}  // namespace

// Copies what the charts need out of the snapshot, so later edits of the design do not reach a
// calculation under way. dBwork has a meaning only while haveWork is true.
CPlotDesign PlotDesign(const CDesignSnapshot& s) {
  CPlotDesign d;
  d.inputs = s.inputs;
  d.series = s.series;
  d.core = s.selectedCore;
  d.haveWork = s.outcome.figures.dB.computed;
  d.dBwork = s.outcome.figures.dB.value;
  d.F = s.inputs.v.F;
  d.w11 = CAtof(s.inputs.w11);
  d.tdmax = CAtof(s.inputs.tdmax);
  d.ko = s.inputs.v.ko;
  return d;
}

bool SamePoints(const CPlotDesign& a, const CPlotDesign& b) {
  for (const CDesignField& f : kDesignFields) {
    if (f.text != nullptr && a.inputs.*f.text != b.inputs.*f.text) return false;
    if (f.integer != nullptr && a.inputs.*f.integer != b.inputs.*f.integer) return false;
  }
  return a.core == b.core && a.F == b.F && a.w11 == b.w11 && a.tdmax == b.tdmax && a.ko == b.ko &&
         a.series == b.series;
}

bool SameMaterial(const CPlotDesign& a, const CPlotDesign& b) {
  return a.haveWork == b.haveWork && a.dBwork == b.dBwork && a.F == b.F &&
         a.inputs.series == b.inputs.series && a.series == b.series;
}

CPlotsWindow::CPlotsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(Text(TextId::PlotsCaption));
  setObjectName("plotsWindow");
  setMinimumSize(kMinWindowWidth, kMinWindowHeight);
  resize(1100, 760);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);

  // Each tab a column of charts at the full width, each chart at least
  // readable height: a column taller than the tab scrolls.
  auto page = [this](const QString& title) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* w = new QWidget;
    new QVBoxLayout(w);
    scroll->setWidget(w);
    tabs_->addTab(scroll, title);
    return w;
  };
  QWidget* material = page(Text(TextId::PlotTabMaterial));
  AddView(material, "chartLoss");
  AddView(material, "chartMu");
  QWidget* turns = page(Text(TextId::PlotTabTurns));
  AddView(turns, "chartTurnsLoss");
  AddView(turns, "chartTurnsTemp");
  AddView(turns, "chartTurnsFill");
  QWidget* freq = page(Text(TextId::PlotTabFrequency));
  AddView(freq, "chartFreqLoss");
  AddView(freq, "chartFreqTemp");
  AddView(freq, "chartFreqFill");
  QWidget* cores = page(Text(TextId::PlotTabCores));
  AddView(cores, "chartCoresLoss");
  AddView(cores, "chartCoresTemp");

  auto* bottom = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setObjectName("plotsStatus");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("plotsProgress");
  progress_->setVisible(false);
  // The bar comes and goes with the points; its room stays, so that the
  // charts above keep their size (a resize lays out and repaints them all).
  QSizePolicy keepRoom = progress_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  progress_->setSizePolicy(keepRoom);
  bottom->addWidget(status_, 1);
  bottom->addWidget(progress_);
  layout->addLayout(bottom);

  redraw_ = new QTimer(this);
  redraw_->setInterval(kRedrawMs);
  connect(redraw_, &QTimer::timeout, this, [this] { Redraw(true); });
  batch_ = new QTimer(this);
  batch_->setInterval(kBatchMs);
  connect(batch_, &QTimer::timeout, this, [this] { TakeBatch(); });
  // The charts of a design taken up by FollowDesign, after the events
  // queued meanwhile.
  drawLater_ = new QTimer(this);
  drawLater_->setSingleShot(true);
  drawLater_->setInterval(0);
  connect(drawLater_, &QTimer::timeout, this, [this] { DrawDue(); });

  // A tab brought up shows the points that came while it was hidden.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { Redraw(true); });
}

// The worker uses this object and its jobs, so it must be joined before the members go; destroying
// a joinable std::thread would also end the program.
CPlotsWindow::~CPlotsWindow() { Cancel(); }

QChartView* CPlotsWindow::AddView(QWidget* page, const QString& name) {
  auto* view = new QChartView(page);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(kMinViewWidth, kMinViewHeight);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& at) { ContextMenu(view, at); });
  page->layout()->addWidget(view);
  views_.push_back(view);
  return view;
}

QChartView* CPlotsWindow::View(const QString& name) {
  // The curves of a tab not shown are drawn when asked for.
  static const char* const kCurvePrefix[3] = {"chartTurns", "chartFreq", "chartCores"};
  for (int c = 0; c < 3; ++c) {
    if (!stale_[c] || !name.startsWith(QLatin1String(kCurvePrefix[c]))) continue;
    stale_[c] = false;
    if (c == 2) DrawCores();
    else DrawCurve(static_cast<WhatIfCurve>(c));
  }
  return ViewOf(name);
}

QChartView* CPlotsWindow::ViewOf(const QString& name) const {
  for (QChartView* v : views_) {
    if (v->objectName() == name) return v;
  }
  return nullptr;
}

void CPlotsWindow::ContextMenu(QChartView* view, const QPoint& at) {
  QMenu menu(this);
  struct Kind {
    const char* text;
    const char* filter;
    const char* suffix;
  };
  const Kind kinds[] = {{Text(TextId::PlotSavePng), Text(TextId::PlotFilterPng), ".png"},
                        {Text(TextId::PlotSaveSvg), Text(TextId::PlotFilterSvg), ".svg"},
                        {Text(TextId::PlotSaveCsv), Text(TextId::PlotFilterCsv), ".csv"}};
  for (const Kind& k : kinds) {
    menu.addAction(k.text, this, [this, view, k] {
      QString path = QFileDialog::getSaveFileName(this, k.text, view->objectName() + k.suffix, k.filter);
      if (path.isEmpty()) return;
      if (!path.endsWith(k.suffix, Qt::CaseInsensitive)) path += k.suffix;
      Export(view, path);
    });
  }
  menu.exec(view->mapToGlobal(at));
}

ChartFormat FormatOfPath(const QString& path) {
  if (path.endsWith(".svg", Qt::CaseInsensitive)) return ChartFormat::Svg;
  if (path.endsWith(".csv", Qt::CaseInsensitive)) return ChartFormat::Csv;
  return ChartFormat::Png;
}

namespace {

// The data of a chart: one line per point of every series, series, x, y
// (bars: set, category, value), each line after `lead`.
void ChartCsv(const QChart* chart, const std::string& lead, std::string& text) {
  for (QAbstractSeries* s : chart->series()) {
    if (auto* xy = qobject_cast<QXYSeries*>(s)) {
      for (const QPointF& p : xy->points())
        text += lead + CsvCell(xy->name().toStdString()) + Format(",%.10g,%.10g\r\n", p.x(), p.y());
    } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
      QStringList categories;
      for (QAbstractAxis* a : chart->axes(Qt::Horizontal)) {
        if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) categories = c->categories();
      }
      for (QBarSet* set : bars->barSets()) {
        for (int i = 0; i < set->count(); ++i) {
          const std::string category = i < categories.size() ? categories[i].toStdString() : Format("%i", i);
          text += lead + CsvCell(set->label().toStdString()) + "," + CsvCell(category) +
                  Format(",%.10g\r\n", set->at(i));
        }
      }
    }
  }
}

}  // namespace

bool ChartBytes(const std::vector<QChartView*>& views, ChartFormat format, QByteArray& bytes) {
  bytes.clear();
  if (views.empty()) return false;
  if (format == ChartFormat::Csv) {
    // One chart: series, x, y; several: the chart's name first.
    const bool several = views.size() > 1;
    std::string text = several ? "chart,series,x,y\r\n" : "series,x,y\r\n";
    for (QChartView* v : views)
      ChartCsv(v->chart(), several ? CsvCell(v->objectName().toStdString()) + "," : std::string(), text);
    bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return true;
  }
  // The charts one under another, each at its size on the screen.
  QSize size(0, 0);
  for (QChartView* v : views) size = QSize(std::max(size.width(), v->width()), size.height() + v->height());
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  auto paint = [&views](QPainter& painter) {
    int y = 0;
    for (QChartView* v : views) {
      v->QWidget::render(&painter, QPoint(0, y));
      y += v->height();
    }
  };
  if (format == ChartFormat::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The generator writes the title and the description as they are:
    // escaped here, so that the file stays well-formed XML.
    QStringList titles;
    for (QChartView* v : views) titles << v->chart()->title();
    svg.setTitle(titles.join("; ").toHtmlEscaped());
    svg.setDescription(QStringLiteral("KolvarQDV"));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    paint(painter);
    return painter.end();
  }
  const qreal ratio = views.front()->devicePixelRatioF();
  QImage image(size * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    paint(painter);
  }
  return image.save(&buffer, "PNG");
}

bool WriteCharts(const std::vector<QChartView*>& views, ChartFormat format, const QString& path,
                 QString& error, const QString& shownName) {
  const std::string name = (shownName.isEmpty() ? path : shownName).toStdString();
  QByteArray bytes;
  if (!ChartBytes(views, format, bytes)) {
    error = Q(msg::WriteFailed(name, Text(TextId::PlotNotDrawn)));
    return false;
  }
  const Status written =
      WriteFileAtomic(QFile::encodeName(path).toStdString(), std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!written.ok()) {
    error = Q(msg::WriteFailed(name, written.message()));
    return false;
  }
  return true;
}

std::vector<QChartView*> CPlotsWindow::Charts(const std::string& tab) {
  static const struct {
    const char* tab;
    std::vector<const char*> views;
  } kTabs[] = {{"material", {"chartLoss", "chartMu"}},
               {"turns", {"chartTurnsLoss", "chartTurnsTemp", "chartTurnsFill"}},
               {"frequency", {"chartFreqLoss", "chartFreqTemp", "chartFreqFill"}},
               {"cores", {"chartCoresLoss", "chartCoresTemp"}}};
  std::vector<QChartView*> out;
  for (const auto& t : kTabs) {
    if (tab != t.tab) continue;
    for (const char* name : t.views) out.push_back(View(name));
  }
  return out;
}

bool CPlotsWindow::Export(QChartView* view, const QString& path, bool quiet) {
  QString error;
  const bool ok = WriteCharts({view}, FormatOfPath(path), path, error);
  if (!ok && !quiet) QMessageBox::warning(this, Text(TextId::CaptionAttention), error);
  return ok;
}

void CPlotsWindow::hideEvent(QHideEvent* e) {
  Cancel();
  ++generation_;  // the points already on their way are dropped
  if (done_ < total_) pointsValid_ = false;
  total_ = done_;
  if (materialDue_ || tabDue_) shown_ = false;  // drawn afresh when opened again
  materialDue_ = tabDue_ = false;
  drawLater_->stop();
  batch_->stop();
  redraw_->stop();
  progress_->setVisible(false);
  QWidget::hideEvent(e);
}

void CPlotsWindow::Cancel() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
  const std::lock_guard<std::mutex> lock(inboxMutex_);
  inbox_.clear();
}

bool CPlotsWindow::Busy() const { return materialDue_ || tabDue_ || done_ < total_; }

void CPlotsWindow::SetDesign(const CPlotDesign& design) { TakeUp(design, true); }

void CPlotsWindow::FollowDesign(const CPlotDesign& design) { TakeUp(design, false); }

namespace {

// Before the plots take the event loop for a while: every window paints
// what it owes the user first (the main window the result of an action
// whose companions are still to be told).
void LetOthersPaint() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

}  // namespace

void CPlotsWindow::DrawDue() {
  drawLater_->stop();
  if (materialDue_ || tabDue_) LetOthersPaint();
  if (materialDue_) DrawMaterial();
  if (tabDue_) Redraw(true);
  materialDue_ = tabDue_ = false;
}

void CPlotsWindow::TakeUp(const CPlotDesign& design, bool drawNow) {
  // What an earlier design left undrawn is drawn for this one.
  const bool materialLeft = materialDue_, tabLeft = tabDue_;
  materialDue_ = tabDue_ = false;
  drawLater_->stop();
  const bool material = materialLeft || !shown_ || !SameMaterial(design_, design);
  const bool points = !shown_ || !pointsValid_ || !SamePoints(design_, design);
  if (!material && !points && !tabLeft) return;
  ++rebuilds_;
  if (points) Cancel();
  design_ = design;
  shown_ = true;
  materialDue_ = material;
  tabDue_ = points || tabLeft;
  if (points) StartPoints();
  // The points are under way first; the charts are drawn now or after the
  // events queued meanwhile, so that no repaint waits for all of it at once.
  if (drawNow) DrawDue();
  else if (materialDue_ || tabDue_) drawLater_->start();
}

void CPlotsWindow::StartPoints() {
  ++generation_;
  curves_[0].jobs = explorer::WhatIfJobs(WhatIfCurve::Turns, design_.inputs, design_.series, design_.core);
  curves_[1].jobs = explorer::WhatIfJobs(WhatIfCurve::Frequency, design_.inputs, design_.series, design_.core);
  curves_[2].jobs = explorer::WhatIfJobs(WhatIfCurve::Cores, design_.inputs, design_.series, design_.core);
  total_ = 0;
  for (CCurvePoints& c : curves_) {
    c.results.clear();
    total_ += c.jobs.size();
  }
  done_ = 0;
  pointsValid_ = true;
  // Only the tab shown is drawn (DrawDue); the others when they are brought
  // up or their charts are asked for (View).
  for (bool& s : stale_) s = true;
  Start();
}

void CPlotsWindow::Start() {
  if (total_ == 0) {
    progress_->setVisible(false);
    status_->setText(Text(TextId::PlotNoCore));
    return;
  }
  progress_->setRange(0, static_cast<int>(total_));
  progress_->setValue(0);
  progress_->setVisible(true);
  status_->setText(Text(TextId::PlotComputing));
  redraw_->start();
  batch_->start();

  // The points of all three curves in one list, each job on its own copy.
  auto jobs = std::make_shared<std::vector<const explorer::CWhatIfJob*>>();
  for (const CCurvePoints& c : curves_) {
    for (const explorer::CWhatIfJob& j : c.jobs) jobs->push_back(&j);
  }
  auto series = std::make_shared<const CCoreSeries>(design_.series);
  const unsigned generation = generation_;
  // One core stays free for the window.
  const int threads = std::max(1, explorer::DefaultThreadCount() - 1);
  worker_ = std::thread([this, jobs, series, generation, threads] {
    const std::function<std::function<CPointResult(size_t)>()> make = [jobs, series] {
      auto runner = std::make_shared<explorer::CDesignRunner>(*series);
      return std::function<CPointResult(size_t)>([jobs, runner](size_t i) {
        const explorer::CWhatIfJob& j = *(*jobs)[i];
        return runner->Run(j.design, j.kind, j.core);
      });
    };
    // The points wait in the inbox for the window's next batch: no event
    // per point, so that the main window's repaints never queue behind them.
    const std::function<void(size_t, CPointResult&&)> deliver = [this, generation](size_t i,
                                                                                 CPointResult&& r) {
      const std::lock_guard<std::mutex> lock(inboxMutex_);
      inbox_.push_back(CDelivered{generation, i, std::move(r)});
    };
    try {
      explorer::RunOrdered<CPointResult>(jobs->size(), threads, make, deliver, &cancel_);
    } catch (...) {
      // Out of memory in a run: the curves stay as far as they came.
    }
  });
}

void CPlotsWindow::TakeBatch() {
  std::vector<CDelivered> batch;
  {
    const std::lock_guard<std::mutex> lock(inboxMutex_);
    batch.swap(inbox_);
  }
  const size_t before = done_;
  for (CDelivered& d : batch) {
    if (d.generation == generation_ && done_ < total_) OnPoint(d.index, std::move(d.result));
  }
  if (done_ == before) return;
  ++progressSteps_;
  progress_->setValue(static_cast<int>(done_));
  if (done_ == total_) {
    batch_->stop();
    redraw_->stop();
    progress_->setVisible(false);
    status_->setText(Q(TextF(TextId::PlotPointsDone, {std::to_string(total_)})));
    Redraw(true);
  }
}

void CPlotsWindow::OnPoint(size_t index, CPointResult result) {
  for (int c = 0; c < 3; ++c) {
    if (index < curves_[c].jobs.size()) {
      curves_[c].results.push_back(std::move(result));
      stale_[c] = true;
      break;
    }
    index -= curves_[c].jobs.size();
  }
  ++done_;
}

void CPlotsWindow::Redraw(bool shownOnly) {
  // The tabs of the curves follow the material's.
  for (int c = 0; c < 3; ++c) {
    if (!stale_[c] || (shownOnly && tabs_->currentIndex() != c + 1)) continue;
    LetOthersPaint();
    stale_[c] = false;
    if (c == 2) DrawCores();
    else DrawCurve(static_cast<WhatIfCurve>(c));
  }
}

void CPlotsWindow::DrawMaterial() {
  const explorer::CMaterialPlot plot =
      explorer::MaterialPlot(design_.series, design_.F, design_.dBwork, design_.haveWork);
  QChart* chart = FreshChart(ViewOf("chartLoss"), Q(TextF(TextId::PlotLossTitle, {design_.inputs.series})));
  CRange bx, by;
  for (size_t i = 0; i < plot.curves.size(); ++i) {
    const explorer::CLossCurve& c = plot.curves[i];
    const QColor color = PaletteColor(i);
    for (const auto& piece : c.model) {
      HideLegend(chart, Line(chart, piece, "", color, Qt::SolidLine, 1.5));
      for (const CPlotPoint& p : piece) {
        bx.Add(p.x);
        by.Add(p.y);
      }
    }
    Markers(chart, c.table, Q(TextF(TextId::PlotAtFrequency, {Format("%g", c.F)})), color);
    for (const CPlotPoint& p : c.table) {
      bx.Add(p.x);
      by.Add(p.y);
    }
  }
  bool first = true;
  for (const auto& piece : plot.atWork.model) {
    QLineSeries* s = Line(chart, piece, Q(TextF(TextId::PlotModelAtFrequency, {Format("%g", plot.atWork.F)})), Qt::black, Qt::DashLine, 1.5);
    if (!first) HideLegend(chart, s);
    first = false;
  }
  if (plot.haveWork) {
    // The working point's figures in its legend entry (the frequency is the
    // model line's): the title stays one line of plain text.
    Markers(chart, {plot.work}, Q(TextF(TextId::PlotWorkPoint, {Format("%.3f", plot.work.x), Format("%.1f", plot.work.y)})),
            Qt::red, 13);
    bx.Add(plot.work.x);
    by.Add(plot.work.y);
  }
  // Many frequencies: the legend in a column beside the chart.
  chart->legend()->setAlignment(Qt::AlignRight);
  Attach(chart, LogAxis(Text(TextId::PlotAxisFluxDensity), bx), LogAxis(Text(TextId::PlotAxisSpecificLoss), by));

  QChart* mu = FreshChart(ViewOf("chartMu"), Text(TextId::PlotMuTitle));
  CRange fx, my;
  for (const CPlotPoint& p : plot.muModel) {
    fx.Add(p.x);
    my.Add(p.y);
  }
  for (const CPlotPoint& p : plot.muTable) my.Add(p.y);
  HideLegend(mu, Line(mu, plot.muModel, Text(TextId::PlotModel), PaletteColor(0)));
  Markers(mu, plot.muTable, Text(TextId::PlotSeriesTable), PaletteColor(0));
  if (std::isfinite(plot.muWork.y) && plot.muWork.x > 0 && !plot.muTable.empty()) {
    Markers(mu, {plot.muWork}, Q(TextF(TextId::PlotMuAtWork, {Format("%g", plot.muWork.x), Format("%.0f", plot.muWork.y)})), Qt::red, 11);
    fx.Add(plot.muWork.x);
    my.Add(plot.muWork.y);
  }
  Attach(mu, LogAxis(Text(TextId::PlotAxisFrequency), fx), ValueAxis(Text(TextId::PlotAxisPermeability), my));
}

void CPlotsWindow::DrawCurve(WhatIfCurve which) {
  const CCurvePoints& c = curves_[static_cast<int>(which)];
  const bool turns = which == WhatIfCurve::Turns;
  const QString prefix = turns ? "chartTurns" : "chartFreq";
  const QString xTitle = turns ? Text(TextId::PlotAxisPrimaryTurns) : Text(TextId::PlotAxisFrequency);
  const double current = turns ? design_.w11 : design_.F;
  const QString versus = turns ? Text(TextId::PlotVersusTurns)
                               : Text(TextId::PlotVersusFrequency);

  // A panel has its figures on the left axis and, where a figure of
  // another kind shares the chart (the window fill beside the efficiency),
  // those on an axis of their own on the right.
  struct Axis {
    const char* title = nullptr;  // null: no such axis
    std::vector<CFigureLine> lines;
  };
  struct Panel {
    const char* view;
    const char* title;
    Axis left, right;
    double limit;  // NaN: none
    const char* limitName;
    bool limitRight;  // the limit belongs to the right axis
  };
  const Panel panels[] = {
      {"Loss", Text(TextId::PlotLossPanel),
       {Text(TextId::PlotAxisLoss),
        {{Text(TextId::PlotTotalLoss), &CPointFigures::Ptot, 1, PaletteColor(3)},
         {Text(TextId::PlotCopperLoss), &CPointFigures::Pcu, 1, PaletteColor(1)},
         {Text(TextId::PlotCoreLoss), &CPointFigures::Pfe, 1, PaletteColor(0)}}},
       {},
       NAN, "", false},
      {"Temp", Text(TextId::PlotTemperaturePanel),
       {Text(TextId::PlotAxisTemperature), {{Text(TextId::PlotTransformerTemperature), &CPointFigures::Tt, 1, PaletteColor(3)}}},
       {},
       design_.tdmax, Text(TextId::PlotTdmaxLimit), false},
      {"Fill", Text(TextId::PlotEfficiencyFillPanel),
       {Text(TextId::PlotAxisEfficiency), {{Text(TextId::PlotEfficiency), &CPointFigures::eta, 100, PaletteColor(2)}}},
       {Text(TextId::PlotAxisWindowFill), {{Text(TextId::PlotWindowFill), &CPointFigures::kfill, 1, PaletteColor(4)}}},
       design_.ko, Text(TextId::PlotKoLimit), true},
  };

  CRange xr;
  for (const explorer::CWhatIfJob& j : c.jobs) xr.Add(j.x);
  if (std::isfinite(current) && current > 0) xr.Add(current);
  for (const Panel& p : panels) {
    QChart* chart = FreshChart(ViewOf(prefix + p.view), QString(p.title) + versus);
    CRange yr[2];
    std::vector<QAbstractSeries*> on[2];  // the series of each y axis
    const Axis* axes[2] = {&p.left, &p.right};
    for (int side = 0; side < 2; ++side) {
      for (const CFigureLine& f : axes[side]->lines) {
        // Unbroken pieces of the computed points; a point the run did not
        // reach breaks the line.
        std::vector<CPlotPoint> piece;
        bool named = false;
        auto flush = [&] {
          if (piece.empty()) return;
          QLineSeries* s = Line(chart, piece, f.name, f.color);
          on[side].push_back(s);
          if (named) HideLegend(chart, s);
          named = true;
          piece.clear();
        };
        for (size_t i = 0; i < c.results.size(); ++i) {
          const double y = c.results[i].figures.*f.value * f.scale;
          if (std::isfinite(y)) {
            piece.push_back({c.jobs[i].x, y});
            yr[side].Add(y);
          } else {
            flush();
          }
        }
        flush();
      }
    }
    const int limitSide = p.limitRight ? 1 : 0;
    if (std::isfinite(p.limit)) yr[limitSide].Add(p.limit);
    const CLinearTicks yt = LinearTicks(yr[0].Empty() ? 0 : yr[0].lo, yr[0].Empty() ? 1 : yr[0].hi, 6);
    const double ylo = yt.lo, yhi = yt.hi;
    // The points where the run stopped (a winding that does not fit…),
    // on the bottom of the chart, with the reason on hover.
    std::vector<CPlotPoint> failed;
    std::vector<std::string> reasons;
    for (size_t i = 0; i < c.results.size(); ++i) {
      if (!explorer::Finished(c.results[i].status)) {
        failed.push_back({c.jobs[i].x, ylo});
        reasons.push_back((turns ? TextF(TextId::PlotFailedAtTurns, {Format("%.0f", c.jobs[i].x)})
                                 : TextF(TextId::PlotFailedAtFrequency, {Format("%.1f", c.jobs[i].x)})) +
                          StatusText(c.results[i]));
      }
    }
    if (!failed.empty()) {
      QScatterSeries* s = Markers(chart, failed, Text(TextId::PlotRunStopped), QColor(120, 120, 120), 8);
      on[0].push_back(s);
      s->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
      connect(s, &QScatterSeries::hovered, chart, [failed, reasons](const QPointF& at, bool state) {
        if (!state) {
          QToolTip::hideText();
          return;
        }
        size_t best = 0;
        for (size_t i = 1; i < failed.size(); ++i) {
          if (std::fabs(failed[i].x - at.x()) < std::fabs(failed[best].x - at.x())) best = i;
        }
        QToolTip::showText(QCursor::pos(), Q(reasons[best]));
      });
    }
    if (std::isfinite(p.limit) && !xr.Empty()) {
      on[limitSide].push_back(
          Line(chart, {{xr.lo, p.limit}, {xr.hi, p.limit}}, p.limitName, Qt::red, Qt::DashLine, 1.5));
    }
    if (std::isfinite(current) && current > 0) {
      on[0].push_back(
          Line(chart, {{current, ylo}, {current, yhi}}, Text(TextId::PlotCurrentDesign), Qt::black, Qt::DotLine, 1.5));
    }
    QValueAxis* x = ValueAxis(xTitle, xr);
    if (!xr.Empty() && xr.hi > xr.lo) {
      // The points' own span, with round ticks inside it.
      const CLinearTicks t = InnerTicks(xr.lo, xr.hi);
      x->setRange(xr.lo, xr.hi);
      x->setTickType(QValueAxis::TicksDynamic);
      x->setTickAnchor(t.lo);
      x->setTickInterval(t.step);
      x->setLabelFormat(Q(Format("%%.%if", t.decimals)));
    }
    chart->addAxis(x, Qt::AlignBottom);
    for (int side = 0; side < 2; ++side) {
      if (axes[side]->title == nullptr) continue;
      QValueAxis* y = ValueAxis(axes[side]->title, yr[side]);
      if (side == 0) y->setRange(ylo, yhi);  // as the stop markers and the mark were placed
      if (p.right.title != nullptr) {
        // Two axes: each in the colour of its figure.
        const QColor colour = axes[side]->lines.front().color;
        y->setLinePenColor(colour);
        y->setTitleBrush(colour);
      }
      chart->addAxis(y, side == 0 ? Qt::AlignLeft : Qt::AlignRight);
      for (QAbstractSeries* s : on[side]) {
        s->attachAxis(x);
        s->attachAxis(y);
      }
    }
  }
}

void CPlotsWindow::DrawCores() {
  const CCurvePoints& c = curves_[static_cast<int>(WhatIfCurve::Cores)];
  struct Panel {
    const char* view;
    const char* title;
    const char* set;
    double CPointFigures::*value;
  };
  const Panel panels[] = {
      {"chartCoresLoss",
       Text(TextId::PlotCoresLossTitle),
       Text(TextId::PlotCoresLoss), &CPointFigures::Ptot},
      {"chartCoresTemp", Text(TextId::PlotCoresTemperatureTitle), Text(TextId::PlotCoresTemperature),
       &CPointFigures::Tt},
  };
  for (const Panel& p : panels) {
    QChart* chart = FreshChart(ViewOf(p.view), p.title);
    auto* bars = new QStackedBarSeries;
    auto* set = new QBarSet(p.set);
    set->setColor(PaletteColor(0));
    set->setSelectedColor(QColor(214, 39, 40));
    // A core on which the run did not go through gets a grey stub instead
    // of its figure.
    auto* stub = new QBarSet(Text(TextId::PlotCoreFailed));
    stub->setColor(QColor(160, 160, 160));
    stub->setSelectedColor(QColor(214, 39, 40));
    QStringList categories;
    CRange yr;
    std::vector<std::string> tips;
    for (size_t i = 0; i < c.results.size(); ++i) yr.Add(c.results[i].figures.*p.value);
    const double stubHeight = yr.Empty() ? 1 : std::max(yr.hi, 0.0) * 0.03 + 1e-9;
    for (size_t i = 0; i < c.results.size(); ++i) {
      const CPointResult& r = c.results[i];
      const double y = r.figures.*p.value;
      const bool shown = std::isfinite(y) && explorer::Finished(r.status);
      set->append(shown ? y : 0);
      stub->append(shown ? 0 : stubHeight);
      yr.Add(0);
      const std::string& name = design_.series.cores[i].name;
      // The status code beside the core's name: 0 within the limits, 8/16/24
      // too hot or overfilled, 1..5 a winding does not fit, …
      categories << Q(name + Format(" [%i]", r.status));
      tips.push_back(name + ": " + StatusText(r) +
                     (std::isfinite(y) ? Format(", %s %.3f", p.set, y) : std::string()));
    }
    if (design_.core >= 0 && static_cast<size_t>(design_.core) < c.results.size()) {
      set->selectBar(design_.core);
      stub->selectBar(design_.core);
    }
    bars->append(set);
    bars->append(stub);
    chart->addSeries(bars);
    auto hover = [tips](bool state, int index) {
      if (state && index >= 0 && static_cast<size_t>(index) < tips.size())
        QToolTip::showText(QCursor::pos(), Q(tips[static_cast<size_t>(index)]));
      else
        QToolTip::hideText();
    };
    connect(set, &QBarSet::hovered, chart, hover);
    connect(stub, &QBarSet::hovered, chart, hover);
    auto* x = new QBarCategoryAxis;
    x->setTitleText(Text(TextId::PlotAxisCore));
    x->append(categories);
    x->setLabelsAngle(-90);
    x->setTruncateLabels(false);
    // The names stand upright under the bars: the chart grows by the
    // longest, so that the plot keeps its height.
    int longest = 0;
    const QFontMetrics metrics(x->labelsFont());
    for (const QString& name : categories) longest = std::max(longest, metrics.horizontalAdvance(name));
    ViewOf(p.view)->setMinimumHeight(kMinViewHeight + longest);
    Attach(chart, x, ValueAxis(p.set, yr, true));
  }
}

CPlotsCompanion::CPlotsCompanion(int command) : command_(command) {}

// Deleting a null pointer does nothing, which covers a menu command that was never used.
CPlotsCompanion::~CPlotsCompanion() { delete window_.data(); }

std::vector<CMenuCommand> CPlotsCompanion::MenuCommands() const { return {{command_, Text(TextId::PlotsMenu)}}; }

void CPlotsCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  // The host may pass on commands of other menu entries; the number given to the constructor tells
  // this one apart.
  if (command != command_) return;
  if (!window_) {
    // A window of its own that belongs to the main window: the main window
    // runs modally and blocks every window but its own, and it closes its
    // windows when it goes.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    window_ = new CPlotsWindow(owner);
  }
  // Set before showing, because a hidden window is not kept up to date by DesignChanged. The
  // window is reused on later calls.
  window_->SetDesign(PlotDesign(design));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void CPlotsCompanion::DesignChanged(const CDesignSnapshot& design) {
  // A hidden window is brought up to date when it is opened again; the main
  // window tells a shown one after it has painted its result.
  if (window_ && window_->isVisible()) window_->FollowDesign(PlotDesign(design));
}

}  // namespace kolvar::plots
