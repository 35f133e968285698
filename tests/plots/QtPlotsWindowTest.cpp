// The plots window beside the real main window on the Qt back end
// (offscreen platform), in a folder holding the shipped catalogue: the menu
// command "Графики" opens it with every chart filled, point counts as the
// design gives them; a spin click in the main window redraws it for the new
// design; its charts export as PNG, SVG and CSV, and a failed export leaves
// the old file. The window is photographed for the README.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QTextDocument>
#include <QPushButton>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <QGraphicsTextItem>
#include <QtTest>
#include <cmath>
#include <memory>
#include <unistd.h>

#include "app/KolvarDlg.h"
#include "catalogue/TextRules.h"
#include "explorer/MaterialCurves.h"
#include "plots/PlotsWindow.h"
#include "sketch/SheetPainter.h"
#include "sketch/WindingSketch.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::plots;

namespace {

constexpr int kPlotsCommand = kFirstCompanionCommand + 10;
constexpr int kSpinTurns = 1098;

// The series of a chart with that name (legend text).
template <typename Series>
std::vector<Series*> Named(QChartView* v, const QString& name) {
  std::vector<Series*> out;
  for (QAbstractSeries* s : v->chart()->series()) {
    if (auto* x = qobject_cast<Series*>(s); x && x->name() == name) out.push_back(x);
  }
  return out;
}

// Points of all the line pieces of a figure (the first piece carries the name,
// the others have none and follow it until the next named series).
int FigurePoints(QChartView* v, const QString& name) {
  int n = 0;
  bool in = false;
  for (QAbstractSeries* s : v->chart()->series()) {
    auto* l = qobject_cast<QLineSeries*>(s);
    if (l == nullptr) continue;
    if (l->name() == name) in = true;
    else if (!l->name().isEmpty()) in = false;
    if (in) n += l->count();
  }
  return n;
}

}  // namespace

class QtPlotsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ui::ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_ << box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    poll->start(20);

    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    dlg_->AddCompanion(plots_);
    w_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // The start-up timer evaluates the design on its core.
    QTRY_VERIFY(!w_->GetText(1083).empty());
  }

  // The program runs the main window modally: the plots window opened from
  // its menu must still take the user's clicks (a real click through the
  // platform, which a modal window would block).
  void plotsWindowTakesClicksWhileTheMainWindowIsModal() {
    CKolvarDlg dlg(factory_);
    CPlotsCompanion plots;
    dlg.AddCompanion(plots);
    int tabAfterClick = -1;
    bool closedWithMain = false, allPoints = false;
    QTimer::singleShot(200, this, [&] {
      auto* main = qobject_cast<ui::QtWindow*>(QApplication::activeModalWidget());
      if (main == nullptr) return;
      main->MenuAction(kPlotsCommand)->trigger();
      if (CPlotsWindow* p = plots.Window(); p != nullptr && QTest::qWaitForWindowExposed(p)) {
        auto* tabs = p->findChild<QTabWidget*>();
        QTabBar* bar = tabs->tabBar();
        const QPoint at = bar->mapTo(p, bar->tabRect(2).center());
        QTest::mouseClick(p->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        tabAfterClick = tabs->currentIndex();
        allPoints = QTest::qWaitFor([p] { return !p->Busy(); }, 20000);
      }
      main->EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    QCOMPARE(tabAfterClick, 2);
    QVERIFY(allPoints);
    // The main window took its plots window with it.
    closedWithMain = plots.Window() == nullptr;
    QVERIFY(closedWithMain);
  }

  // The main window has told the plots its last design and they have drawn
  // it.
  bool Settled(const CPlotsWindow* p) const { return !dlg_->CompanionsDue() && !p->Busy(); }

  void cleanupTestCase() {
    w_.reset();
    dlg_.reset();
  }

  void menuCommandOpensTheFilledWindow() {
    QAction* a = w_->MenuAction(kPlotsCommand);
    QVERIFY(a != nullptr);
    QCOMPARE(a->text(), QStringLiteral("Графики"));
    a->trigger();
    CPlotsWindow* p = plots_.Window();
    QVERIFY(p != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(p));
    QTRY_VERIFY_WITH_TIMEOUT(!p->Busy(), 20000);
    QVERIFY(p->Total() > 0);
    QCOMPARE(p->Done(), p->Total());

    // Material: a marker series per frequency row with the row's cells,
    // the model lines, the working point at half the swing of the run.
    const CCoreSeries& s = dlg_->series;
    QChartView* loss = p->View("chartLoss");
    for (int v = 1; v <= s.nF; ++v) {
      int cells = 0;
      for (int k = 1; k <= s.nB; ++k) cells += s.lossTable[v][k] > 0;
      const QString name = QString::fromStdString(Format("%g кГц", s.lossTable[v][0]));
      const auto markers = Named<QScatterSeries>(loss, name);
      QCOMPARE(markers.size(), size_t{1});
      QCOMPARE(markers[0]->count(), cells);
    }
    const explorer::CMaterialPlot plot =
        explorer::MaterialPlot(s, dlg_->inputs.v.F, dlg_->results.run.dBwork, true);
    QVERIFY(plot.haveWork);
    // The working point's figures in its legend entry, the title plain text.
    const auto work = Named<QScatterSeries>(
        loss, QString::fromStdString(Format("рабочая точка: B = %.3f Т, %.1f Вт/кг", plot.work.x, plot.work.y)));
    QCOMPARE(work.size(), size_t{1});
    QCOMPARE(work[0]->count(), 1);
    QCOMPARE(work[0]->at(0), QPointF(plot.work.x, plot.work.y));
    QVERIFY(!Qt::mightBeRichText(loss->chart()->title()));
    QCOMPARE(Named<QLineSeries>(loss, QString::fromStdString(Format("модель, %g кГц", dlg_->inputs.v.F))).size(),
             size_t{1});
    QCOMPARE(plot.work.x, dlg_->results.run.dBwork / 2);
    int modelPoints = 0;
    for (const auto& c : plot.curves)
      for (const auto& piece : c.model) modelPoints += static_cast<int>(piece.size());
    int linePoints = 0;
    for (QAbstractSeries* x : loss->chart()->series())
      if (auto* l = qobject_cast<QLineSeries*>(x); l && l->name().isEmpty()) linePoints += l->count();
    QCOMPARE(linePoints, modelPoints);
    QCOMPARE(Named<QScatterSeries>(p->View("chartMu"), "таблица серии")[0]->count(), s.nF);

    // What-if: every point at which the run reached a figure is on that
    // figure's line (the window fill comes before the layout, so a winding
    // that does not fit still has it); the design's own turns are among
    // the points.
    const CCurvePoints& turns = p->Curve(explorer::WhatIfCurve::Turns);
    QVERIFY(turns.jobs.size() >= 40);
    int withPtot = 0, withTt = 0, withFill = 0, stopped = 0;
    bool own = false;
    for (size_t i = 0; i < turns.results.size(); ++i) {
      const explorer::CPointFigures& f = turns.results[i].figures;
      withPtot += std::isfinite(f.Ptot);
      withTt += std::isfinite(f.Tt);
      withFill += std::isfinite(f.kfill);
      stopped += !explorer::Finished(turns.results[i].status);
      own = own || turns.jobs[i].x == CAtof(dlg_->inputs.w11);
    }
    QVERIFY(own);
    QVERIFY(withPtot > 0);
    QCOMPARE(FigurePoints(p->View("chartTurnsLoss"), "полные потери"), withPtot);
    QCOMPARE(FigurePoints(p->View("chartTurnsTemp"), "температура трансформатора"), withTt);
    QCOMPARE(FigurePoints(p->View("chartTurnsFill"), "заполнение окна"), withFill);
    // Half the turns overheat nothing but twice the turns overfill the
    // window: the points where a winding does not fit are the gap markers.
    QVERIFY(stopped > 0);
    const auto gaps = Named<QScatterSeries>(p->View("chartTurnsLoss"), "расчет прерван");
    QCOMPARE(gaps.size(), size_t{1});
    QCOMPARE(gaps[0]->count(), stopped);
    // Hovering a gap tells why the run stopped there.
    size_t firstStop = 0;
    while (explorer::Finished(turns.results[firstStop].status)) ++firstStop;
    emit gaps[0]->hovered(gaps[0]->at(0), true);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             QString::fromStdString(Format("%.0f витков: код %i: ", turns.jobs[firstStop].x,
                                           turns.results[firstStop].status) +
                                    turns.results[firstStop].message));
    emit gaps[0]->hovered(gaps[0]->at(0), false);
    QCOMPARE(Named<QLineSeries>(p->View("chartTurnsTemp"), "допустимая tdmax").size(), size_t{1});
    const auto mark = Named<QLineSeries>(p->View("chartTurnsLoss"), "текущий проект");
    QCOMPARE(mark.size(), size_t{1});
    QCOMPARE(mark[0]->at(0).x(), CAtof(dlg_->inputs.w11));
    QVERIFY(FigurePoints(p->View("chartFreqLoss"), "полные потери") > 0);

    // Cores: one bar per core of the series, the selected one highlighted.
    for (const char* name : {"chartCoresLoss", "chartCoresTemp"}) {
      QChartView* v = p->View(name);
      auto* bars = qobject_cast<QAbstractBarSeries*>(v->chart()->series().value(0));
      QVERIFY(bars != nullptr);
      QCOMPARE(bars->barSets().size(), 2);
      QBarSet* figure = bars->barSets()[0];
      QBarSet* stub = bars->barSets()[1];
      QCOMPARE(figure->count(), s.lastCore + 1);
      QCOMPARE(stub->count(), s.lastCore + 1);
      QCOMPARE(figure->selectedBars(), QList<int>{dlg_->selectedCore});
      // A core either has its figure or, when the run did not go through, the stub.
      const CCurvePoints& cores = p->Curve(explorer::WhatIfCurve::Cores);
      int failed = 0;
      for (int i = 0; i <= s.lastCore; ++i) {
        const bool through = explorer::Finished(cores.results[static_cast<size_t>(i)].status);
        failed += !through;
        QCOMPARE(figure->at(i) > 0, through);
        QCOMPARE(stub->at(i) > 0, !through);
      }
      QVERIFY(failed > 0);  // the smallest cores cannot carry the default design
    }
    QVERIFY(messages_.isEmpty());
    QVERIFY(p->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/plots.png")));
    auto* tabs = p->findChild<QTabWidget*>();
    for (int t = 1; t < tabs->count(); ++t) {
      tabs->setCurrentIndex(t);
      QVERIFY(p->grab().save(QString(KOLVAR_SHOT_DIR "/plots-%1.png").arg(t)));
    }
    tabs->setCurrentIndex(0);
  }

  void spinClickRedrawsForTheNewDesign() {
    CPlotsWindow* p = plots_.Window();
    QVERIFY(p != nullptr && p->isVisible());
    const double before = CAtof(dlg_->inputs.w11);
    // A real click on the turns spin's up arrow runs the optimisation run.
    QTest::mouseClick(w_->SpinArrow(kSpinTurns, true), Qt::LeftButton);
    QTRY_COMPARE(CAtof(dlg_->inputs.w11), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(p), 20000);
    const auto mark = Named<QLineSeries>(p->View("chartTurnsLoss"), "текущий проект");
    QCOMPARE(mark[0]->at(0).x(), before + 1);
    QCOMPARE(p->Curve(explorer::WhatIfCurve::Turns).results.size(),
             p->Curve(explorer::WhatIfCurve::Turns).jobs.size());
  }

  // A spin click: the main window paints its result before the plots take
  // up the new design, the points come in batches (the progress bar moves
  // once per batch, not once per point), and the same design given again
  // draws nothing.
  void mainWindowPaintsBeforeThePlotsRebuild() {
    CPlotsWindow* p = plots_.Window();
    QVERIFY(p != nullptr && p->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!p->Busy(), 20000);
    auto* progress = p->findChild<QProgressBar*>("plotsProgress");
    QVERIFY(progress != nullptr);
    int valueChanges = 0;
    const auto counted =
        connect(progress, &QProgressBar::valueChanged, this, [&valueChanges] { ++valueChanges; });
    // Records the plots' rebuilds at the main window's first paint.
    struct PaintProbe : QObject {
      QWidget* main;
      CPlotsWindow* plots;
      long rebuildsAtPaint = -1;
      PaintProbe(QWidget* m, CPlotsWindow* p) : main(m), plots(p) {}
      bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Paint && rebuildsAtPaint < 0 && w != nullptr && w->window() == main)
          rebuildsAtPaint = static_cast<long>(plots->Rebuilds());
        return false;
      }
    } probe(w_.get(), p);
    const unsigned before = p->Rebuilds(), stepsBefore = p->ProgressSteps();
    const double turns = CAtof(dlg_->inputs.w11);
    qApp->installEventFilter(&probe);
    QTest::mouseClick(w_->SpinArrow(kSpinTurns, true), Qt::LeftButton);
    QCOMPARE(CAtof(dlg_->inputs.w11), turns + 1);
    QCOMPARE(p->Rebuilds(), before);  // nothing drawn inside the click
    QTRY_VERIFY_WITH_TIMEOUT(Settled(p), 20000);
    qApp->removeEventFilter(&probe);
    disconnect(counted);
    QCOMPARE(probe.rebuildsAtPaint, static_cast<long>(before));
    QCOMPARE(p->Rebuilds(), before + 1);
    const unsigned steps = p->ProgressSteps() - stepsBefore;
    QVERIFY(steps >= 1);
    QVERIFY2(steps < p->Total() / 2, qPrintable(QString::number(steps)));
    // The reset to 0 when the points start, then one move per batch.
    QVERIFY2(valueChanges <= static_cast<int>(steps) + 1, qPrintable(QString::number(valueChanges)));
    QCOMPARE(p->Done(), p->Total());

    CDesignSnapshot snap{dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->results,
                         dlg_->lastStatus, dlg_->LastRun()};
    p->SetDesign(PlotDesign(snap));
    QCOMPARE(p->Rebuilds(), before + 1);
    QVERIFY(!p->Busy());
  }

  void newDesignCancelsThePointsOfTheOld() {
    CPlotsWindow* p = plots_.Window();
    CDesignSnapshot snap{dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->results,
                         dlg_->lastStatus, dlg_->LastRun()};
    CPlotDesign first = PlotDesign(snap);
    CPlotDesign second = first;
    second.inputs.w11 = "300";
    second.w11 = 300;
    p->SetDesign(first);
    p->SetDesign(second);  // before the first design's points are all in
    QTRY_VERIFY_WITH_TIMEOUT(!p->Busy(), 20000);
    const CCurvePoints& turns = p->Curve(explorer::WhatIfCurve::Turns);
    // From about half to twice 300 turns, in whole steps through 300.
    QVERIFY(turns.jobs.front().x >= 150 && turns.jobs.front().x < 160);
    QVERIFY(turns.jobs.back().x > 590 && turns.jobs.back().x <= 600);
    bool own = false;
    for (const auto& j : turns.jobs) own = own || (j.x == 300 && j.design.w11 == "300");
    QVERIFY(own);
    QCOMPARE(turns.results.size(), turns.jobs.size());
    QCOMPARE(Named<QLineSeries>(p->View("chartTurnsLoss"), "текущий проект")[0]->at(0).x(), 300.0);
  }

  void chartsExport() {
    CPlotsWindow* p = plots_.Window();
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QChartView* v = p->View("chartTurnsLoss");
    QVERIFY(p->Export(v, out.filePath("turns.png"), true));
    QImage png(out.filePath("turns.png"));
    QCOMPARE(png.size(), v->size() * v->devicePixelRatioF());
    QVERIFY(p->Export(v, out.filePath("turns.svg"), true));
    QFile svg(out.filePath("turns.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray svgText = svg.readAll();
    QVERIFY(svgText.contains("<svg"));
    QVERIFY(svgText.contains("</svg>"));

    QVERIFY(p->Export(v, out.filePath("turns.csv"), true));
    QFile csv(out.filePath("turns.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines[0], QByteArray("series,x,y\r"));
    int ptot = 0;
    for (const QByteArray& l : lines) ptot += l.startsWith("полные потери,");
    QCOMPARE(ptot, FigurePoints(v, "полные потери"));

    // Bars: set, core, value, one line per core.
    QVERIFY(p->Export(p->View("chartCoresTemp"), out.filePath("cores.csv"), true));
    QFile cores(out.filePath("cores.csv"));
    QVERIFY(cores.open(QIODevice::ReadOnly));
    QCOMPARE(cores.readAll().count("\r\n"), 2 * (dlg_->series.lastCore + 1) + 1);

    // A folder that does not exist: nothing written, false; an existing
    // file stays as it was when its replacement cannot be written.
    QVERIFY(!p->Export(v, out.filePath("no/such/dir.png"), true));
    QVERIFY(!QFileInfo::exists(out.filePath("no/such/dir.png")));
    QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool refused = !p->Export(v, out.filePath("turns.csv"), true);
    QFile::setPermissions(out.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {  // root writes anyway
      QVERIFY(refused);
      QFile again(out.filePath("turns.csv"));
      QVERIFY(again.open(QIODevice::ReadOnly));
      QCOMPARE(again.readAll().split('\n').size(), lines.size());
    }
  }

  // Ticks on round values: a linear axis from one multiple of a 1-2-5
  // step to another, a logarithmic one on whole decades; the efficiency and
  // the window fill each on an axis of its own.
  void axesHaveRoundTicks() {
    CPlotsWindow* p = plots_.Window();
    for (const char* tab : {"material", "turns", "frequency", "cores"}) {
      for (QChartView* v : p->Charts(tab)) {
        for (QAbstractAxis* a : v->chart()->axes()) {
          const QString where = v->objectName() + ": " + a->titleText();
          if (auto* lin = qobject_cast<QValueAxis*>(a)) {
            // Ticks from end to end, or (the what-if curves' own span) at
            // the multiples of the step inside it.
            const bool inner = lin->tickType() == QValueAxis::TicksDynamic;
            const double step =
                inner ? lin->tickInterval() : (lin->max() - lin->min()) / (lin->tickCount() - 1);
            const double first = inner ? lin->tickAnchor() : lin->min();
            QVERIFY2(inner || lin->tickCount() >= 3, qPrintable(where));
            QVERIFY2(!inner || (first >= lin->min() && first + step <= lin->max() + 1e-9), qPrintable(where));
            const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double m = step / power;
            QVERIFY2(std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6,
                     qPrintable(where + QString(": step %1").arg(step)));
            const double k = first / step;
            QVERIFY2(std::fabs(k - std::round(k)) < 1e-6, qPrintable(where));
          } else if (auto* log = qobject_cast<QLogValueAxis*>(a)) {
            QCOMPARE(log->base(), 10.0);
            for (double end : {log->min(), log->max()}) {
              const double e = std::log10(end);
              QVERIFY2(std::fabs(e - std::round(e)) < 1e-9, qPrintable(where));
            }
          }
        }
      }
    }
    QChartView* fill = p->View("chartTurnsFill");
    const auto eta = Named<QLineSeries>(fill, "КПД");
    const auto kfill = Named<QLineSeries>(fill, "заполнение окна");
    QVERIFY(!eta.empty() && !kfill.empty());
    QAbstractAxis* etaAxis = eta[0]->attachedAxes().value(1);
    QAbstractAxis* fillAxis = kfill[0]->attachedAxes().value(1);
    QVERIFY(etaAxis != nullptr && fillAxis != nullptr && etaAxis != fillAxis);
    QCOMPARE(etaAxis->alignment(), Qt::AlignLeft);
    QCOMPARE(fillAxis->alignment(), Qt::AlignRight);
    QCOMPARE(Named<QLineSeries>(fill, "допустимое ko")[0]->attachedAxes().value(1), fillAxis);
    for (const QPointF& at : eta[0]->points()) QVERIFY(at.y() > 50 && at.y() < 100);  // per cent
  }

  // At the window's smallest size every chart of every tab keeps a plot
  // area of at least 150 px, its titles and labels in full (Qt Charts
  // elides a text that does not fit with "..."), and its legend off the
  // plot and off the axes' texts.
  void chartsReadAtTheSmallestSize() {
    CPlotsWindow* p = plots_.Window();
    const QSize before = p->size();
    p->resize(p->minimumSize());
    QTRY_COMPARE(p->size(), p->minimumSize());
    auto* tabs = p->findChild<QTabWidget*>();
    const char* names[] = {"material", "turns", "frequency", "cores"};
    QCOMPARE(tabs->count(), 4);
    for (int t = 0; t < tabs->count(); ++t) {
      tabs->setCurrentIndex(t);
      QTest::qWait(100);
      for (QChartView* v : p->Charts(names[t])) {
        QChart* chart = v->chart();
        const QString name = v->objectName();
        QVERIFY2(chart->plotArea().height() >= 150,
                 qPrintable(name + QString(": plot %1 px high").arg(chart->plotArea().height())));
        QVERIFY2(chart->plotArea().width() >= 300, qPrintable(name));
        const QRectF legend = chart->legend()->isVisible() ? chart->legend()->geometry() : QRectF();
        QVERIFY2(!legend.intersects(chart->plotArea()), qPrintable(name));
        int texts = 0;
        QStringList shown;
        for (QGraphicsItem* item : v->scene()->items()) {
          auto* text = dynamic_cast<QGraphicsTextItem*>(item);
          if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty()) continue;
          ++texts;
          shown << text->toPlainText();
          QVERIFY2(!text->toPlainText().contains("..."), qPrintable(name + ": " + text->toPlainText()));
          if (!chart->legend()->isAncestorOf(text) && !legend.isEmpty())
            QVERIFY2(!legend.intersects(text->sceneBoundingRect()),
                     qPrintable(name + ": legend over " + text->toPlainText()));
        }
        QVERIFY2(texts > 5, qPrintable(name));
        QVERIFY2(shown.contains(chart->title()), qPrintable(name));
        for (QAbstractAxis* a : chart->axes())
          QVERIFY2(shown.contains(a->titleText()), qPrintable(name + ": " + a->titleText()));
      }
    }
    tabs->setCurrentIndex(0);
    p->resize(before);
  }

  // Every SVG the program writes parses as XML and renders with librsvg:
  // each chart, each tab's charts together, a chart whose title holds the
  // characters of markup, and the winding sketch.
  void everySvgIsWellFormed() {
    CPlotsWindow* p = plots_.Window();
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QStringList files;
    for (const char* tab : {"material", "turns", "frequency", "cores"}) {
      QString error;
      const QString all = out.filePath(QString(tab) + ".svg");
      QVERIFY2(WriteCharts(p->Charts(tab), ChartFormat::Svg, all, error), qPrintable(error));
      files << all;
      for (QChartView* v : p->Charts(tab)) {
        files << out.filePath(v->objectName() + ".svg");
        QVERIFY(p->Export(v, files.back(), true));
      }
    }
    QString error;
    const sketch::CSketch drawing = sketch::SketchFromOutcome(dlg_->LastRun(), dlg_->inputs, dlg_->results);
    files << out.filePath("sketch.svg");
    QVERIFY2(sketch::WriteSketchImage(files.back(), drawing, error), qPrintable(error));

    // A series named with markup characters (a user's catalogue may hold one).
    CDesignSnapshot snap{dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->results,
                         dlg_->lastStatus, dlg_->LastRun()};
    CPlotDesign odd = PlotDesign(snap);
    odd.inputs.series = "N87 <b>&amp; \"R\" 'x' </title>";
    p->SetDesign(odd);
    QVERIFY(p->View("chartLoss")->chart()->title().contains("</title>"));
    files << out.filePath("odd.svg");
    QVERIFY(p->Export(p->View("chartLoss"), files.back(), true));
    QTRY_VERIFY_WITH_TIMEOUT(!p->Busy(), 20000);
    p->SetDesign(PlotDesign(snap));
    QTRY_VERIFY_WITH_TIMEOUT(!p->Busy(), 20000);

    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    QVERIFY2(!rsvg.isEmpty(), "rsvg-convert (librsvg2-bin) is missing");
    for (const QString& f : files) {
      QFile file(f);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QXmlStreamReader xml(&file);
      int elements = 0;
      QString title;
      while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
          ++elements;
          if (xml.name() == QStringLiteral("title")) title = xml.readElementText();
        }
      }
      QVERIFY2(!xml.hasError(), qPrintable(f + ": " + xml.errorString() +
                                            QString(" at line %1").arg(xml.lineNumber())));
      QVERIFY2(elements > 10, qPrintable(f));
      if (f.endsWith("odd.svg")) QVERIFY2(title.contains("N87 <b>&amp; \"R\" 'x' </title>"), qPrintable(title));
      QProcess convert;
      convert.start(rsvg, {"-o", out.filePath("converted.png"), f});
      QVERIFY(convert.waitForFinished(30000));
      QVERIFY2(convert.exitStatus() == QProcess::NormalExit && convert.exitCode() == 0,
               qPrintable(f + ": " + convert.readAllStandardError()));
      QVERIFY(QImage(out.filePath("converted.png")).width() > 100);
    }
  }

 private:
  QTemporaryDir folder_;
  ui::QtFactory factory_;
  CPlotsCompanion plots_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<ui::QtWindow> w_;
  QStringList messages_;
};

QTEST_MAIN(QtPlotsWindowTest)
#include "QtPlotsWindowTest.moc"
