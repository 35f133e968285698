// The window "Уточнённый расчёт" beside the real main window on the Qt back
// end (offscreen), in a folder holding the shipped catalogue: the menu
// command opens it with the figures the engine computes for the main
// window's last run, a value over its limit painted red, the verdict; the
// search of the turns of least loss ends on the engine's turns and the next
// run starts it anew; the button sets those turns in the main window
// through its turns spin, whose run evaluates them.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/KolvarDlg.h"
#include "catalogue/TextRules.h"
#include "engine/Refined.h"
#include "refinedwin/RefinedWindow.h"
#include "tests/support/QtTestSupport.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::refinedwin;

namespace {

constexpr int kRefinedCommand = kFirstCompanionCommand + 30;
constexpr int kSpinTurns = 1098;
constexpr int kEditTurns = 1030;
constexpr int kColumnSpecified = 1, kColumnMin = 2, kColumnMax = 3, kColumnRefined = 4,
              kColumnLimit = 5;

// The row of the grid whose first cell reads `name` (asserted to exist).
int RowOf(CRefinedGrid* g, const char* name) {
  const int row = g->RowOf(name);
  if (row < 0) qWarning("no row %s", name);
  return row;
}

QString Cell(CRefinedGrid* g, int row, int column) {
  return row < 0 ? QString() : QString::fromStdString(g->Cell(row, column).text);
}

// The cell is marked over its limit, and painted so: red pixels in its
// box on the grid as shown.
bool Red(CRefinedGrid* g, int row, int column) {
  if (row < 0) return false;
  const QImage shot = g->grab().toImage();
  const QRect box = g->CellRect(row + 1, column);
  int red = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
    }
  const bool painted = red > 5;
  if (painted != g->Cell(row, column).over) qWarning("cell %i,%i painted unlike its marking", row, column);
  return painted && g->Cell(row, column).over;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool HasCyrillic(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x400 && c.unicode() <= 0x4FF) return true;
  return false;
}

// Every text of the grid, the headings in bold as painted, fits its cell
// with the 6 pixels the painter leaves on its side; the names of the clipped
// ones are returned.
QStringList Clipped(CRefinedGrid* g) {
  QFont bold = g->font();
  bold.setBold(true);
  const QFontMetrics plain(g->font()), heads(bold);
  QStringList out;
  for (int c = 0; c < 6; ++c) {
    const QString head = QString::fromUtf8(ColumnName(c));
    if (heads.horizontalAdvance(head) + 12 > g->CellRect(0, c).width()) out << head;
  }
  for (int row = 0; row < g->RowCount(); ++row)
    for (int c = 0; c < 6; ++c) {
      const QString text = Q(g->Cell(row, c).text);
      if (plain.horizontalAdvance(text) + 12 > g->CellRect(row + 1, c).width()) out << text;
    }
  return out;
}

}  // namespace

class QtRefinedWindowTest : public QObject {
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
    dlg_->AddCompanion(refined_);
    w_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    // The start-up timer evaluates the design on its core.
    QTRY_VERIFY(!w_->GetText(1083).empty());
    w_->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w_.get()));
  }

  void cleanupTestCase() {
    w_.reset();
    dlg_.reset();
  }

  void menuCommandShowsTheEnginesFigures() {
    QAction* a = w_->MenuAction(kRefinedCommand);
    QVERIFY(a != nullptr);
    QCOMPARE(a->text(), QStringLiteral("Уточнённый расчёт"));
    a->trigger();
    CRefinedWindow* win = refined_.Window();
    QVERIFY(win != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(win));

    // The refined evaluation of the main window's last run, here.
    const CRunOutcome& o = dlg_->LastRun();
    const CRefinedOutcome r =
        EvaluateRefined(o, dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->wires, false);
    QVERIFY(r.computed);
    CRefinedGrid* t = win->Grid();
    const int ptot = RowOf(t, "Полные потери, Вт");
    QVERIFY(ptot >= 0);
    QCOMPARE(Cell(t, ptot, kColumnSpecified), Q(Format("%.3f", o.figures.Ptot.value)));
    QCOMPARE(Cell(t, ptot, kColumnMin), Q(Format("%.3f", r.lines[0].thermal.Ptot)));
    QCOMPARE(Cell(t, ptot, kColumnMax), Q(Format("%.3f", r.lines[1].thermal.Ptot)));
    QCOMPARE(Cell(t, ptot, kColumnRefined), Q(Format("%.3f", r.Ptot)));
    // The specified column is what the main window shows.
    QCOMPARE(Cell(t, RowOf(t, "Температура трансформатора, °C"), kColumnSpecified),
             Q(Format("%.1f", o.figures.Tt.value)));
    const int fr = RowOf(t, "Rac/Rdc выхода 1");
    QVERIFY(fr >= 0);
    QCOMPARE(Cell(t, fr, kColumnRefined), Q(Format("%.3f", r.windings[kWindingOutput1].FR)));
    QCOMPARE(Cell(t, fr, kColumnLimit), Q(Format("%.2f", dlg_->inputs.v.Racdc0)));
    const int bstart = RowOf(t, "Индукция при пуске, Тл");
    QCOMPARE(Cell(t, bstart, kColumnRefined), Q(Format("%.3f", r.Bstart)));
    QCOMPARE(Cell(t, bstart, kColumnLimit), Q(Format("насыщение %.3f", r.Bsat)));
    const int llk = RowOf(t, "Индуктивность рассеяния выхода 1, мкГн");
    QCOMPARE(Cell(t, llk, kColumnRefined), Q(Format("%.3g", r.windings[kWindingOutput1].Llk)));
  }

  void overLimitIsRedAndTheVerdictSaysSo() {
    CRefinedWindow* win = refined_.Window();
    CRefinedGrid* t = win->Grid();
    const CRefinedOutcome& r = win->Refined();
    // The default design on its core: refined 135 °C over the 120 °C
    // limit, its secondary's Rac/Rdc over 1.1; the reset winding's is not
    // limited, the losses have no limit.
    const int tt = RowOf(t, "Температура трансформатора, °C");
    QVERIFY(r.Tt > dlg_->inputs.v.tdmax);
    QVERIFY(Red(t, tt, kColumnRefined));
    QCOMPARE(Cell(t, tt, kColumnLimit), Q(Format("%.0f", dlg_->inputs.v.tdmax)));
    QCOMPARE(Red(t, tt, kColumnSpecified), o().figures.Tt.value > dlg_->inputs.v.tdmax);
    QVERIFY(r.windings[kWindingOutput1].FR > dlg_->inputs.v.Racdc0);
    QVERIFY(Red(t, RowOf(t, "Rac/Rdc выхода 1"), kColumnRefined));
    const int fr22 = RowOf(t, "Rac/Rdc выхода 2");
    QCOMPARE(Red(t, fr22, kColumnRefined), r.windings[kWindingOutput2].FR > dlg_->inputs.v.Racdc0);
    QVERIFY(!Red(t, RowOf(t, "Полные потери, Вт"), kColumnRefined));
    QVERIFY(win->Verdict()->text().startsWith("Уточнённый расчёт: вне пределов — температура"));
    QVERIFY(win->Verdict()->text().contains("Rac/Rdc выхода 1"));
    QVERIFY(win->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/refined.png")));

    // Within every limit once the limits are wide enough: nothing red.
    CRefinedDesign wide = RefinedDesign(Snapshot());
    wide.outcome.values.tdmax = 400;
    wide.outcome.values.Racdc0 = 100;
    wide.outcome.values.Umax = 1;  // no start-up saturation either
    win->SetDesign(wide);
    QVERIFY(win->Refined().marks.empty());
    QCOMPARE(win->Verdict()->text(), QStringLiteral("Уточнённый расчёт: все проверки в пределах."));
    for (int row = 0; row < t->RowCount(); ++row)
      for (int c = kColumnMin; c <= kColumnRefined; ++c) QVERIFY2(!Red(t, row, c), qPrintable(Cell(t, row, 0)));
    win->SetDesign(RefinedDesign(Snapshot()));
  }

  void buttonSetsTheTurnsOfLeastLossThroughTheSpin() {
    CRefinedWindow* win = refined_.Window();
    QTRY_VERIFY_WITH_TIMEOUT(!win->Searching(), 20000);
    double best = 0, Ptot = 0;
    QVERIFY(BestPrimaryTurns(o(), dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->wires, best,
                             Ptot));
    QCOMPARE(win->Refined().w11best, best);
    QVERIFY(best != o().values.w11);
    QPushButton* b = win->TurnsButton();
    QVERIFY(b->isEnabled());
    QCOMPARE(b->text(), Q(Format("Установить витки первичной обмотки: %.0f", best)));
    QTest::mouseClick(b, Qt::LeftButton);
    // The main window's spin stepped onto the turns and its run took them.
    QCOMPARE(Q(w_->GetText(kEditTurns)), Q(Format("%.0f", best)));
    QCOMPARE(CAtof(dlg_->inputs.w11), best);
    QCOMPARE(o().values.w11, best);
    QVERIFY(messages_.isEmpty());
    // The window followed that run: its figures are those of the new turns,
    // and the search anew finds the same turns, now the design's own.
    QTRY_COMPARE(win->Refined().Ptot,
                 EvaluateRefined(o(), dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->wires,
                                 false)
                     .Ptot);
    QTRY_VERIFY_WITH_TIMEOUT(!win->Searching(), 20000);
    QCOMPARE(win->Refined().w11best, best);
    QVERIFY(!b->isEnabled());
  }

  void nextRunCancelsTheSearch() {
    CRefinedWindow* win = refined_.Window();
    QTRY_VERIFY_WITH_TIMEOUT(!win->Searching(), 20000);
    const double before = o().values.w11;
    // Two runs in a row: the first search is dropped, the window ends on
    // the turns of the second design.
    QTest::mouseClick(w_->SpinArrow(kSpinTurns, true), Qt::LeftButton);
    QTRY_VERIFY(win->Searching());
    QTest::mouseClick(w_->SpinArrow(kSpinTurns, true), Qt::LeftButton);
    QCOMPARE(o().values.w11, before + 2);
    QTRY_VERIFY(!dlg_->CompanionsDue());
    QTRY_VERIFY_WITH_TIMEOUT(!win->Searching(), 20000);
    double best = 0, Ptot = 0;
    QVERIFY(BestPrimaryTurns(o(), dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->wires, best,
                             Ptot));
    QCOMPARE(win->Refined().w11best, best);
    QCOMPARE(win->Refined().PtotBest, Ptot);
    // A search told to stop ends without turns.
    std::atomic<bool> stop{true};
    QVERIFY(!BestPrimaryTurns(o(), dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->wires, best,
                              Ptot, &stop));
  }

  // In English every text of the window, walked widget by widget, and of
  // the grid holds no Russian letter and fits its cell, as the Russian ones
  // do; so do the names of the marks the verdict lists.
  void englishTextsHoldNoCyrillicAndFit() {
    QVERIFY2(Clipped(refined_.Window()->Grid()).isEmpty(),
             qPrintable(Clipped(refined_.Window()->Grid()).join(QStringLiteral(" | "))));
    SetLanguage(Language::English);
    QCOMPARE(QString::fromStdString(CRefinedCompanion(kRefinedCommand).MenuCommands().at(0).text),
             QStringLiteral("Refined calculation"));
    for (const char* mark : {"runaway", "Tt", "Bstart", "Dreset", "Uds", "FR11", "FR21", "FR22", "FR23",
                             "FR31"})
      QVERIFY2(!HasCyrillic(Q(MarkText(mark))), mark);
    QVERIFY(!HasCyrillic(Q(BuildView(o(), CRefinedOutcome{}, CLimits{}).verdict)));
    // Over its limits (the default design) and within them, the turns found.
    CRefinedDesign wide = RefinedDesign(Snapshot());
    wide.outcome.values.tdmax = 400;
    wide.outcome.values.Racdc0 = 100;
    wide.outcome.values.Umax = 1;
    for (const CRefinedDesign& design : {RefinedDesign(Snapshot()), wide}) {
      auto win = std::make_unique<CRefinedWindow>();
      win->SetDesign(design);
      win->show();
      QVERIFY(QTest::qWaitForWindowExposed(win.get()));
      QTRY_VERIFY_WITH_TIMEOUT(!win->Searching(), 20000);
      QVERIFY(win->Grid()->RowCount() > 10);
      QStringList texts{win->windowTitle()};
      for (QLabel* l : win->findChildren<QLabel*>()) texts << l->text();
      for (QPushButton* b : win->findChildren<QPushButton*>()) texts << b->text();
      for (int c = 0; c < 6; ++c) texts << QString::fromUtf8(ColumnName(c));
      for (int row = 0; row < win->Grid()->RowCount(); ++row)
        for (int c = 0; c < 6; ++c) texts << Cell(win->Grid(), row, c);
      for (const QString& t : texts) QVERIFY2(!HasCyrillic(t), qPrintable(t));
      QVERIFY(texts.contains(QStringLiteral("Core loss Pfe, W")));
      QVERIFY(texts.contains(QStringLiteral("Leakage inductance, reset winding, µH")) ||
              texts.contains(QStringLiteral("Leakage inductance, output 1, µH")));
      QVERIFY2(Clipped(win->Grid()).isEmpty(), qPrintable(Clipped(win->Grid()).join(QStringLiteral(" | "))));
      QVERIFY(win->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/refined-en.png")));
    }
    SetLanguage(Language::Russian);
  }

 private:
  const CRunOutcome& o() const { return dlg_->LastRun(); }
  CDesignSnapshot Snapshot() const {
    return {dlg_->inputs, dlg_->series, dlg_->selectedCore, dlg_->results, dlg_->lastStatus,
            dlg_->LastRun()};
  }

  QTemporaryDir folder_;
  ui::QtFactory factory_;
  CRefinedCompanion refined_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<ui::QtWindow> w_;
  QStringList messages_;
};

QTEST_MAIN(QtRefinedWindowTest)
#include "QtRefinedWindowTest.moc"
