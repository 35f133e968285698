// The windows beside the main window as the user drives them: the real main
// window with the sketch, "Графики" and "Уточнённый расчёт" open, on an X
// server of its own (run by OnXvfb.sh), clicked with real pointer events
// through the server (xdotool). The main window paints the result of a
// click before any companion takes up the new design; each companion then
// takes it up once; after a burst of clicks every companion shows the last
// design.
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "catalogue/TextRules.h"
#include "engine/Refined.h"
#include "plots/PlotsWindow.h"
#include "refinedwin/RefinedWindow.h"
#include "sketch/SketchWindow.h"
#include "tests/support/QtTestSupport.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

namespace {

constexpr int kTurnsResult = 1047;  // the label that shows the primary turns of a run

// How often each companion has taken up a design.
struct CTakeUps {
  unsigned sketch = 0, plots = 0, refined = 0;
  bool operator==(const CTakeUps&) const = default;
};

}  // namespace

class QtCompanionsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("needs an X11 display (run by OnXvfb.sh)");
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
    ::setenv("KOLVARQDV_HOME", folder_.path().toLocal8Bit().constData(), 1);
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_ << box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    poll->start(20);

    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    dlg_->AddCompanion(sketch_);
    dlg_->AddCompanion(plots_);
    dlg_->AddCompanion(refined_);
    w_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!w_->GetText(kTurnsResult).empty(), 5000);  // the first run is over
    for (const ICompanionWindow* c : {static_cast<ICompanionWindow*>(&sketch_),
                                      static_cast<ICompanionWindow*>(&plots_),
                                      static_cast<ICompanionWindow*>(&refined_)})
      w_->MenuAction(c->MenuCommands().front().command)->trigger();
    QVERIFY(sketch_.Window() != nullptr && plots_.Window() != nullptr && refined_.Window() != nullptr);
    // Beside the main window, so that the pointer clicks the main window's
    // arrow and no companion over it.
    const int x = w_->frameGeometry().right() + 10;
    for (QWidget* c : {static_cast<QWidget*>(sketch_.Window()), static_cast<QWidget*>(plots_.Window()),
                       static_cast<QWidget*>(refined_.Window())}) {
      c->move(x, 0);
      QVERIFY(QTest::qWaitForWindowExposed(c));
    }
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(Settled(), 20000);
  }

  void cleanupTestCase() {
    w_.reset();
    dlg_.reset();
  }

  // One click on the turns spin's up arrow: at the paint of the new turns
  // in the main window no companion has taken the design up yet; then each
  // takes it up once and shows it.
  void mainWindowPaintsTheResultBeforeAnyCompanion() {
    const int before = std::atoi(dlg_->inputs.w11.c_str());
    const CTakeUps start = TakeUps();
    // Notes the take-ups at the first paint of the label with the new turns.
    struct Probe : QObject {
      QLabel* result;
      QString shown;
      QtCompanionsTest* test;
      bool seen = false;
      CTakeUps atPaint;
      Probe(QLabel* r, QString s, QtCompanionsTest* t) : result(r), shown(std::move(s)), test(t) {}
      bool eventFilter(QObject* o, QEvent* e) override {
        if (!seen && o == result && e->type() == QEvent::Paint && result->text() == shown) {
          seen = true;
          atPaint = test->TakeUps();
        }
        return false;
      }
    } probe(qobject_cast<QLabel*>(w_->Widget(kTurnsResult)), QString::number(before + 1), this);
    QVERIFY(probe.result != nullptr);
    qApp->installEventFilter(&probe);
    ClickTurnsUp(1);
    QTRY_COMPARE_WITH_TIMEOUT(std::atoi(w_->GetText(kTurnsResult).c_str()), before + 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(), 20000);
    qApp->removeEventFilter(&probe);
    QVERIFY(probe.seen);
    QCOMPARE(probe.atPaint.sketch, start.sketch);
    QCOMPARE(probe.atPaint.plots, start.plots);
    QCOMPARE(probe.atPaint.refined, start.refined);
    const CTakeUps end = TakeUps();
    QCOMPARE(end.sketch, start.sketch + 1);
    QCOMPARE(end.plots, start.plots + 1);
    QCOMPARE(end.refined, start.refined + 1);
    ShowTheMainWindowsDesign();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
  }

  // A burst of clicks through the server, faster than the companions draw:
  // each companion takes up no more designs than there were clicks and
  // ends on the last one.
  void burstOfClicksEndsOnTheLastDesign() {
    constexpr int kClicks = 8;
    const int before = std::atoi(dlg_->inputs.w11.c_str());
    const CTakeUps start = TakeUps();
    ClickTurnsUp(kClicks);
    QTRY_COMPARE_WITH_TIMEOUT(std::atoi(w_->GetText(kTurnsResult).c_str()), before + kClicks, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(), 20000);
    const CTakeUps end = TakeUps();
    for (const auto& [name, from, to] : {std::tuple{"sketch", start.sketch, end.sketch},
                                         std::tuple{"plots", start.plots, end.plots},
                                         std::tuple{"refined", start.refined, end.refined}}) {
      QVERIFY2(to > from && to - from <= static_cast<unsigned>(kClicks),
               qPrintable(QStringLiteral("%1: %2 take-ups").arg(name).arg(to - from)));
    }
    ShowTheMainWindowsDesign();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
  }

 public:
  CTakeUps TakeUps() const {
    return {sketch_.Window()->Canvas()->Changes(), plots_.Window()->Rebuilds(),
            refined_.Window()->Evaluations()};
  }

 private:
  // The main window has told its companions the last design and the plots
  // have drawn it.
  bool Settled() const { return !dlg_->CompanionsDue() && !plots_.Window()->Busy(); }

  // Clicks the turns spin's up arrow `count` times through the X server.
  void ClickTurnsUp(int count) {
    QWidget* arrow = w_->SpinArrow(layout::kSpinTurns, true);
    QVERIFY(arrow != nullptr);
    const QPoint at = arrow->mapTo(w_.get(), arrow->rect().center());
    const QString err = testing::Xdotool(
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(w_->winId()),
         QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
         QStringLiteral("--repeat"), QString::number(count), QStringLiteral("--delay"),
         QStringLiteral("15"), QStringLiteral("1")},
        /*pollMs=*/5);
    QVERIFY2(err.isEmpty(), qPrintable(err));
  }

  // Every companion shows the turns of the main window's last run.
  void ShowTheMainWindowsDesign() {
    const std::string turns = w_->GetText(kTurnsResult);
    QCOMPARE(sketch_.Window()->Sketch().windings.at(0).turnsText, turns);
    QCOMPARE(Format("%.0f", dlg_->LastRun().values.w11), turns);
    QVERIFY(refined_.Window()->Refined().computed);
    QCOMPARE(refined_.Window()->Refined().Ptot,
             EvaluateRefined(dlg_->LastRun(), dlg_->inputs, dlg_->series, dlg_->selectedCore,
                             dlg_->wires, false)
                 .Ptot);
    QChartView* view = plots_.Window()->View(QStringLiteral("chartTurnsLoss"));
    QVERIFY(view != nullptr);
    bool marked = false;
    for (QAbstractSeries* s : view->chart()->series()) {
      auto* line = qobject_cast<QLineSeries*>(s);
      if (line == nullptr || line->name() != QString::fromUtf8(Text(TextId::PlotCurrentDesign))) continue;
      QCOMPARE(line->at(0).x(), CAtof(turns));
      marked = true;
    }
    QVERIFY(marked);
  }

  QTemporaryDir folder_;
  QStringList messages_;
  QtFactory factory_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<QtWindow> w_;
  sketch::CSketchCompanion sketch_;
  plots::CPlotsCompanion plots_;
  refinedwin::CRefinedCompanion refined_;
};

QTEST_MAIN(QtCompanionsTest)
#include "QtCompanionsTest.moc"
