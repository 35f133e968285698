#include "plots/PlotsWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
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
#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "explorer/OrderedPool.h"

namespace kolvar::plots {
namespace {

using explorer::CPlotPoint;
using explorer::CPointFigures;
using explorer::CPointResult;
using explorer::WhatIfCurve;

// The charts fill in at most this often while points arrive.
constexpr int kRedrawMs = 100;

QString Q(const std::string& s) { return QString::fromStdString(s); }

const QColor kPalette[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                           QColor(214, 39, 40),  QColor(148, 103, 189), QColor(140, 86, 75),
                           QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),
                           QColor(23, 190, 207)};
QColor PaletteColor(size_t i) { return kPalette[i % (sizeof kPalette / sizeof kPalette[0])]; }

// Axis ranges grown over the values put on them.
struct CRange {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  bool Empty() const { return !(lo <= hi); }
};

void HideLegend(QChart* chart, QAbstractSeries* s) {
  for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
}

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

void Attach(QChart* chart, QAbstractAxis* x, QAbstractAxis* y) {
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
}

QValueAxis* ValueAxis(const QString& title, CRange r, const char* format, bool fromZero = false) {
  auto* a = new QValueAxis;
  a->setTitleText(title);
  a->setLabelFormat(format);
  if (r.Empty()) r = {0, 1};
  if (fromZero) r.lo = std::min(r.lo, 0.0);
  double pad = (r.hi - r.lo) * 0.05;
  if (pad == 0) pad = std::max(std::fabs(r.hi) * 0.05, 1e-3);
  a->setRange(r.lo - (fromZero && r.lo == 0 ? 0 : pad), r.hi + pad);
  a->applyNiceNumbers();
  return a;
}

QLogValueAxis* LogAxis(const QString& title, CRange r) {
  auto* a = new QLogValueAxis;
  a->setTitleText(title);
  if (r.Empty() || !(r.lo > 0)) r = {1, 10};
  // Labels stand at the powers of the base: decades over a wide range, and
  // powers of two where a decade would leave one label or none.
  const bool wide = r.hi / r.lo > 100;
  a->setBase(wide ? 10 : 2);
  a->setLabelFormat("%g");
  a->setMinorTickCount(wide ? 8 : 0);
  a->setRange(r.lo / 1.25, r.hi * 1.25);
  return a;
}

QChart* FreshChart(QChartView* view, const QString& title) {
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
  if (r.status == explorer::kNothingRun) return "не рассчитано";
  std::string t = Format("код %i", r.status);
  if (!r.message.empty()) t += ": " + r.message;
  return t;
}

}  // namespace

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

CPlotsWindow::CPlotsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("KolvarQDV - графики");
  setObjectName("plotsWindow");
  resize(1100, 760);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);

  auto page = [this](const QString& title, bool rows) {
    auto* w = new QWidget;
    if (rows) new QVBoxLayout(w);
    else new QHBoxLayout(w);
    tabs_->addTab(w, title);
    return w;
  };
  QWidget* material = page("Материал", false);
  AddView(material, "chartLoss");
  AddView(material, "chartMu");
  QWidget* turns = page("Витки", true);
  AddView(turns, "chartTurnsLoss");
  AddView(turns, "chartTurnsTemp");
  AddView(turns, "chartTurnsFill");
  QWidget* freq = page("Частота", true);
  AddView(freq, "chartFreqLoss");
  AddView(freq, "chartFreqTemp");
  AddView(freq, "chartFreqFill");
  QWidget* cores = page("Магнитопроводы серии", true);
  AddView(cores, "chartCoresLoss");
  AddView(cores, "chartCoresTemp");
  static_cast<QHBoxLayout*>(material->layout())->setStretch(0, 3);
  static_cast<QHBoxLayout*>(material->layout())->setStretch(1, 2);

  auto* bottom = new QHBoxLayout;
  status_ = new QLabel(this);
  status_->setObjectName("plotsStatus");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("plotsProgress");
  progress_->setVisible(false);
  bottom->addWidget(status_, 1);
  bottom->addWidget(progress_);
  layout->addLayout(bottom);

  redraw_ = new QTimer(this);
  redraw_->setInterval(kRedrawMs);
  connect(redraw_, &QTimer::timeout, this, [this] {
    if (dirty_) Redraw();
  });
}

CPlotsWindow::~CPlotsWindow() { Cancel(); }

QChartView* CPlotsWindow::AddView(QWidget* page, const QString& name) {
  auto* view = new QChartView(page);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(300, 180);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this,
          [this, view](const QPoint& at) { ContextMenu(view, at); });
  page->layout()->addWidget(view);
  views_.push_back(view);
  return view;
}

QChartView* CPlotsWindow::View(const QString& name) const {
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
  const Kind kinds[] = {{"Сохранить график как PNG...", "Изображение PNG (*.png)", ".png"},
                        {"Сохранить график как SVG...", "Рисунок SVG (*.svg)", ".svg"},
                        {"Сохранить данные графика в CSV...", "Таблица CSV (*.csv)", ".csv"}};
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

bool CPlotsWindow::Export(QChartView* view, const QString& path, bool quiet) {
  // The chart is made whole in memory, then written by the program's safe
  // write (the old file kept on any failure).
  QByteArray bytes;
  QBuffer file(&bytes);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok && path.endsWith(".csv", Qt::CaseInsensitive)) {
    // One line per point of every series: series, x, y (bars: set, category, value).
    std::string text = "series,x,y\r\n";
    for (QAbstractSeries* s : view->chart()->series()) {
      if (auto* xy = qobject_cast<QXYSeries*>(s)) {
        for (const QPointF& p : xy->points())
          text += CsvCell(xy->name().toStdString()) + Format(",%.10g,%.10g\r\n", p.x(), p.y());
      } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
        QStringList categories;
        for (QAbstractAxis* a : view->chart()->axes(Qt::Horizontal)) {
          if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) categories = c->categories();
        }
        for (QBarSet* set : bars->barSets()) {
          for (int i = 0; i < set->count(); ++i) {
            const std::string category = i < categories.size() ? categories[i].toStdString() : Format("%i", i);
            text += CsvCell(set->label().toStdString()) + "," + CsvCell(category) +
                    Format(",%.10g\r\n", set->at(i));
          }
        }
      }
    }
    ok = file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  } else if (ok && path.endsWith(".svg", Qt::CaseInsensitive)) {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(view->size());
    svg.setViewBox(QRect(QPoint(0, 0), view->size()));
    svg.setTitle(view->chart()->title());
    QPainter painter;
    ok = painter.begin(&svg);
    if (ok) {
      view->render(&painter);
      ok = painter.end();
    }
  } else if (ok) {
    ok = view->grab().save(&file, "PNG");
  }
  Status written = Status::WriteFailed(path.toStdString(), "график не создается");
  if (ok) {
    written = WriteFileAtomic(QFile::encodeName(path).toStdString(),
                              std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
  if (!written.ok() && !quiet) {
    QMessageBox::warning(this, "Внимание!",
                         "Не удалось записать файл " + path + ":\n" +
                             QString::fromStdString(written.message()));
  }
  return written.ok();
}

void CPlotsWindow::hideEvent(QHideEvent* e) {
  Cancel();
  ++generation_;  // the points already on their way are dropped
  total_ = done_;
  redraw_->stop();
  progress_->setVisible(false);
  QWidget::hideEvent(e);
}

void CPlotsWindow::Cancel() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
}

void CPlotsWindow::SetDesign(const CPlotDesign& design) {
  Cancel();
  design_ = design;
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
  DrawMaterial();
  Redraw();
  Start();
}

void CPlotsWindow::Start() {
  if (total_ == 0) {
    progress_->setVisible(false);
    status_->setText("Нет точек для расчета: не выбран магнитопровод.");
    return;
  }
  progress_->setRange(0, static_cast<int>(total_));
  progress_->setValue(0);
  progress_->setVisible(true);
  status_->setText("Расчет точек...");
  redraw_->start();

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
    const std::function<void(size_t, CPointResult&&)> deliver = [this, generation](size_t i,
                                                                                 CPointResult&& r) {
      QMetaObject::invokeMethod(
          this, [this, generation, i, r = std::move(r)] { OnPoint(generation, i, r); },
          Qt::QueuedConnection);
    };
    try {
      explorer::RunOrdered<CPointResult>(jobs->size(), threads, make, deliver, &cancel_);
    } catch (...) {
      // Out of memory in a run: the curves stay as far as they came.
    }
  });
}

void CPlotsWindow::OnPoint(unsigned generation, size_t index, CPointResult result) {
  if (generation != generation_) return;  // a point of an earlier design
  for (CCurvePoints& c : curves_) {
    if (index < c.jobs.size()) {
      c.results.push_back(std::move(result));
      break;
    }
    index -= c.jobs.size();
  }
  ++done_;
  progress_->setValue(static_cast<int>(done_));
  dirty_ = true;
  if (done_ == total_) {
    redraw_->stop();
    progress_->setVisible(false);
    status_->setText(Q(Format("Рассчитано точек: %zu.", total_)));
    Redraw();
  }
}

void CPlotsWindow::Redraw() {
  dirty_ = false;
  DrawCurve(WhatIfCurve::Turns);
  DrawCurve(WhatIfCurve::Frequency);
  DrawCores();
}

void CPlotsWindow::DrawMaterial() {
  const explorer::CMaterialPlot plot =
      explorer::MaterialPlot(design_.series, design_.F, design_.dBwork, design_.haveWork);
  QChart* chart = FreshChart(View("chartLoss"), Q("Удельные потери в материале серии " + design_.inputs.series));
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
    Markers(chart, c.table, Q(Format("%g кГц", c.F)), color);
    for (const CPlotPoint& p : c.table) {
      bx.Add(p.x);
      by.Add(p.y);
    }
  }
  bool first = true;
  for (const auto& piece : plot.atWork.model) {
    QLineSeries* s = Line(chart, piece, Q(Format("модель, %g кГц", plot.atWork.F)), Qt::black, Qt::DashLine, 1.5);
    if (!first) HideLegend(chart, s);
    first = false;
  }
  if (plot.haveWork) {
    Markers(chart, {plot.work}, "рабочая точка", Qt::red, 13);
    chart->setTitle(chart->title() +
                    Q(Format("<br>рабочая точка: B = %.3f Т (половина размаха) при F = %g кГц, "
                             "%.1f Вт/кг",
                             plot.work.x, plot.atWork.F, plot.work.y)));
    bx.Add(plot.work.x);
    by.Add(plot.work.y);
  }
  // Many frequencies: the legend in a column beside the chart.
  chart->legend()->setAlignment(Qt::AlignRight);
  Attach(chart, LogAxis("Амплитуда индукции B, Т", bx), LogAxis("Удельные потери, Вт/кг", by));

  QChart* mu = FreshChart(View("chartMu"), "Магнитная проницаемость");
  CRange fx, my;
  for (const CPlotPoint& p : plot.muModel) {
    fx.Add(p.x);
    my.Add(p.y);
  }
  for (const CPlotPoint& p : plot.muTable) my.Add(p.y);
  HideLegend(mu, Line(mu, plot.muModel, "модель", PaletteColor(0)));
  Markers(mu, plot.muTable, "таблица серии", PaletteColor(0));
  if (std::isfinite(plot.muWork.y) && plot.muWork.x > 0 && !plot.muTable.empty()) {
    Markers(mu, {plot.muWork}, Q(Format("при F = %g кГц: %.0f", plot.muWork.x, plot.muWork.y)), Qt::red, 11);
    fx.Add(plot.muWork.x);
    my.Add(plot.muWork.y);
  }
  Attach(mu, LogAxis("Частота, кГц", fx), ValueAxis("Проницаемость", my, "%.0f"));
}

void CPlotsWindow::DrawCurve(WhatIfCurve which) {
  const CCurvePoints& c = curves_[static_cast<int>(which)];
  const bool turns = which == WhatIfCurve::Turns;
  const QString prefix = turns ? "chartTurns" : "chartFreq";
  const QString xTitle = turns ? "Число витков первичной обмотки" : "Частота, кГц";
  const double current = turns ? design_.w11 : design_.F;
  const QString versus = turns ? " от числа витков (оптимизационный расчет)"
                               : " от частоты (автоматический расчет на выбранном магнитопроводе)";

  struct Panel {
    const char* view;
    const char* title;
    const char* yTitle;
    std::vector<CFigureLine> lines;
    double limit;  // NaN: none
    const char* limitName;
  };
  const Panel panels[] = {
      {"Loss", "Потери", "Вт",
       {{"полные потери", &CPointFigures::Ptot, 1, PaletteColor(3)},
        {"в обмотках", &CPointFigures::Pcu, 1, PaletteColor(1)},
        {"в магнитопроводе", &CPointFigures::Pfe, 1, PaletteColor(0)}},
       NAN, ""},
      {"Temp", "Ожидаемая температура", "град.",
       {{"температура трансформатора", &CPointFigures::Tt, 1, PaletteColor(3)}},
       design_.tdmax, "допустимая tdmax"},
      {"Fill", "КПД и заполнение окна", "доля",
       {{"КПД", &CPointFigures::eta, 1, PaletteColor(2)},
        {"заполнение окна", &CPointFigures::kfill, 1, PaletteColor(4)}},
       design_.ko, "допустимое ko"},
  };

  CRange xr;
  for (const explorer::CWhatIfJob& j : c.jobs) xr.Add(j.x);
  for (const Panel& p : panels) {
    QChart* chart = FreshChart(View(prefix + p.view), QString(p.title) + versus);
    CRange yr;
    for (const CFigureLine& f : p.lines) {
      // Unbroken pieces of the computed points; a point the run did not
      // reach breaks the line.
      std::vector<CPlotPoint> piece;
      bool named = false;
      auto flush = [&] {
        if (piece.empty()) return;
        QLineSeries* s = Line(chart, piece, f.name, f.color);
        if (named) HideLegend(chart, s);
        named = true;
        piece.clear();
      };
      for (size_t i = 0; i < c.results.size(); ++i) {
        const double y = c.results[i].figures.*f.value * f.scale;
        if (std::isfinite(y)) {
          piece.push_back({c.jobs[i].x, y});
          yr.Add(y);
        } else {
          flush();
        }
      }
      flush();
    }
    if (std::isfinite(p.limit)) yr.Add(p.limit);
    if (yr.Empty()) yr = {0, 1};
    const double pad = std::max((yr.hi - yr.lo) * 0.05, 1e-3);
    const double ylo = yr.lo - pad, yhi = yr.hi + pad;
    // The points where the run stopped (a winding that does not fit…),
    // on the bottom of the chart, with the reason on hover.
    std::vector<CPlotPoint> failed;
    std::vector<std::string> reasons;
    for (size_t i = 0; i < c.results.size(); ++i) {
      if (!explorer::Finished(c.results[i].status)) {
        failed.push_back({c.jobs[i].x, ylo});
        reasons.push_back(Format(turns ? "%.0f витков: " : "%.1f кГц: ", c.jobs[i].x) +
                          StatusText(c.results[i]));
      }
    }
    if (!failed.empty()) {
      QScatterSeries* s = Markers(chart, failed, "расчет прерван (подробности при наведении)",
                                  QColor(120, 120, 120), 8);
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
      Line(chart, {{xr.lo, p.limit}, {xr.hi, p.limit}}, p.limitName, Qt::red, Qt::DashLine, 1.5);
    }
    if (std::isfinite(current) && current > 0) {
      Line(chart, {{current, ylo}, {current, yhi}}, "текущий проект", Qt::black, Qt::DotLine, 1.5);
      xr.Add(current);
    }
    QValueAxis* x = ValueAxis(xTitle, xr, "%.0f");
    if (!xr.Empty() && xr.hi > xr.lo) x->setRange(xr.lo, xr.hi);  // the points' own span
    auto* y = new QValueAxis;
    y->setTitleText(p.yTitle);
    y->setLabelFormat("%.3g");
    y->setRange(ylo, yhi);
    Attach(chart, x, y);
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
       "Полные потери на магнитопроводах серии (автоматический расчет; [код результата], "
       "выбранный выделен)",
       "полные потери, Вт", &CPointFigures::Ptot},
      {"chartCoresTemp", "Ожидаемая температура на магнитопроводах серии", "температура, град.",
       &CPointFigures::Tt},
  };
  for (const Panel& p : panels) {
    QChart* chart = FreshChart(View(p.view), p.title);
    auto* bars = new QStackedBarSeries;
    auto* set = new QBarSet(p.set);
    set->setColor(PaletteColor(0));
    set->setSelectedColor(QColor(214, 39, 40));
    // A core on which the run did not go through gets a grey stub instead
    // of its figure.
    auto* stub = new QBarSet("расчет не прошел");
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
    x->append(categories);
    x->setLabelsAngle(-90);
    x->setTruncateLabels(false);
    Attach(chart, x, ValueAxis(p.set, yr, "%.3g", true));
  }
}

CPlotsCompanion::CPlotsCompanion(int command) : command_(command) {}

CPlotsCompanion::~CPlotsCompanion() { delete window_.data(); }

std::vector<ui::MenuCommandDef> CPlotsCompanion::MenuCommands() const { return {{command_, "Графики"}}; }

void CPlotsCompanion::OnMenuCommand(int command, const CDesignSnapshot& design) {
  if (command != command_) return;
  if (!window_) {
    // A window of its own that belongs to the main window: the main window
    // runs modally and blocks every window but its own, and it closes its
    // windows when it goes.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr) owner = QApplication::activeWindow();
    window_ = new CPlotsWindow(owner);
  }
  window_->SetDesign(PlotDesign(design));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void CPlotsCompanion::DesignChanged(const CDesignSnapshot& design) {
  // A hidden window is brought up to date when it is opened again.
  if (window_ && window_->isVisible()) window_->SetDesign(PlotDesign(design));
}

}  // namespace kolvar::plots
