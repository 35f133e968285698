// The sketch companion beside the real main window on the Qt back end: the
// menu command "Эскиз намотки", clicked with the mouse, opens the modeless
// sketch window with the drawing of the last run; a run started from the
// main window redraws it; "Паспорт намотки…" asks for PDF or print. The
// sketch window is photographed into the build folder (sketch-window.png).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/KolvarDlg.h"
#include "catalogue/TextRules.h"
#include "sketch/SketchWindow.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::sketch;

class SketchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ui::ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(folder_.isValid());
    const QDir data(QStringLiteral(KOLVAR_DATA_DIR));
    for (const QFileInfo& f : data.entryInfoList(QDir::Files)) {
      QVERIFY(QFile::copy(f.absoluteFilePath(), folder_.filePath(f.fileName())));
    }
    QVERIFY(QDir::setCurrent(folder_.path()));
  }

  void init() {
    QFile::remove(QStringLiteral("KolvarQDV.ini"));
    companion_ = std::make_unique<CSketchCompanion>();
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    dlg_->AddCompanion(*companion_);
    w_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!w_->GetText(1041).empty(), 3000);  // the start-up run
  }

  void cleanup() {
    w_.reset();
    dlg_.reset();
    companion_.reset();
  }

  void menuCommandOpensTheSketchThatFollowsEveryRun() {
    QVERIFY(companion_->Window() == nullptr);
    ClickMenu(kFirstCompanionCommand);
    CSketchWindow* sketch = companion_->Window();
    QVERIFY(sketch != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(sketch));
    QVERIFY(!sketch->isModal());
    QCOMPARE(sketch->windowTitle(), QStringLiteral("Эскиз намотки - KolvarQDV"));
    QVERIFY(sketch->Sketch().valid);
    QCOMPARE(sketch->Sketch().windings.size(), size_t{5});
    QCOMPARE(sketch->Sketch().windings[0].turnsText, w_->GetText(1047));
    QCOMPARE("Число слоев " + sketch->Sketch().windings[0].layersText, w_->ToolText(1047));
    QVERIFY(sketch->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/sketch-window.png")));

    // New primary turns typed into the main window and the optimisation
    // started with the mouse: the sketch shows the new layout.
    auto* turns = qobject_cast<QLineEdit*>(w_->Widget(1030));
    QVERIFY(turns != nullptr);
    QTest::mouseDClick(turns, Qt::LeftButton);
    turns->selectAll();
    QTest::keyClicks(turns, "150");
    QCOMPARE(turns->text(), QStringLiteral("150"));
    QTest::mouseClick(w_->Widget(7), Qt::LeftButton);
    QCOMPARE(w_->GetText(1047), std::string("150"));
    const CWindingSketch& primary = sketch->Sketch().windings[0];
    QCOMPARE(primary.turnsText, std::string("150"));
    QCOMPARE(primary.passes, 150);
    QCOMPARE("Число слоев " + primary.layersText, w_->ToolText(1047));
    QCOMPARE(sketch->Sketch().outlineText, w_->GetText(1081));
    QVERIFY(sketch->isVisible());

    // Closed and opened again: the same window, with the current design.
    sketch->close();
    ClickMenu(kFirstCompanionCommand);
    QCOMPARE(companion_->Window(), sketch);
    QVERIFY(sketch->isVisible());
    QCOMPARE(sketch->Sketch().windings[0].turnsText, std::string("150"));
  }

  void sheetCommandAsksForPdfOrPrint() {
    QStringList asked;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        QStringList buttons;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        asked << box->text() << buttons.join(QLatin1Char('|'));
        box->button(QMessageBox::Cancel)->click();
      }
    });
    poll.start(20);
    ClickMenu(kFirstCompanionCommand + 1);
    poll.stop();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0],
             QStringLiteral("Паспорт намотки на листе A4: сохранить в PDF или напечатать?"));
    QVERIFY(asked[1].contains(QStringLiteral("Сохранить PDF…")));
    QVERIFY(asked[1].contains(QStringLiteral("Печать…")));
    // The sheet is the design the main window shows.
    const CWindingSheet sheet = companion_->Sheet("Проба");
    QCOMPARE(sheet.instructions.size(), size_t{5});
    QVERIFY(sheet.instructions[0].find(w_->GetText(1063)) != std::string::npos);
  }

 private:
  // Clicks the command's entry of the main window's menu bar.
  void ClickMenu(int command) {
    QAction* action = w_->MenuAction(command);
    QVERIFY(action != nullptr);
    auto* bar = w_->findChild<QMenuBar*>(QStringLiteral("menu"));
    QVERIFY(bar != nullptr);
    const QRect r = bar->actionGeometry(action);
    QVERIFY(!r.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
  }

  QTemporaryDir folder_;
  ui::QtFactory factory_;
  std::unique_ptr<CSketchCompanion> companion_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<ui::QtWindow> w_;
};

QTEST_MAIN(SketchWindowTest)
#include "SketchWindowTest.moc"
