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
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtTest>
#include <cmath>
#include <memory>
#include <unistd.h>

#include "app/KolvarDlg.h"
#include "catalogue/TextRules.h"
#include "explorer/MaterialCurves.h"
#include "plots/PlotsWindow.h"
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
        explorer::MaterialPlot(s, dlg_->inputs.v.F, dlg_->results.dBwork, true);
    QVERIFY(plot.haveWork);
    const auto work = Named<QScatterSeries>(loss, "рабочая точка");
    QCOMPARE(work.size(), size_t{1});
    QCOMPARE(work[0]->count(), 1);
    QCOMPARE(work[0]->at(0), QPointF(plot.work.x, plot.work.y));
    QVERIFY(loss->chart()->title().contains(QString::fromStdString(
        Format("B = %.3f Т (половина размаха) при F = %g кГц, %.1f Вт/кг", plot.work.x,
               dlg_->inputs.v.F, plot.work.y))));
    QCOMPARE(plot.work.x, dlg_->results.dBwork / 2);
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
    const auto gaps = Named<QScatterSeries>(p->View("chartTurnsLoss"),
                                            "расчет прерван (подробности при наведении)");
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
    QTRY_VERIFY_WITH_TIMEOUT(!p->Busy(), 20000);
    const auto mark = Named<QLineSeries>(p->View("chartTurnsLoss"), "текущий проект");
    QCOMPARE(mark[0]->at(0).x(), before + 1);
    QCOMPARE(p->Curve(explorer::WhatIfCurve::Turns).results.size(),
             p->Curve(explorer::WhatIfCurve::Turns).jobs.size());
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
