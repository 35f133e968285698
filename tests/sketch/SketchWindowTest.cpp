// The sketch companion beside the real main window on the Qt back end: the
// menu command "Эскиз намотки", clicked with the mouse, opens the modeless
// sketch window with the drawing of the last run; a run started from the
// main window redraws it; "Паспорт намотки…" asks for PDF or print. The
// sketch window is photographed into the build folder (sketch-window.png).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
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
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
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

  void saveAsWritesTheDrawingOrSaysWhyNot() {
    ClickMenu(kFirstCompanionCommand);
    CSketchWindow* sketch = companion_->Window();
    QVERIFY(sketch != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(sketch));
    auto* bar = sketch->findChild<QMenuBar*>(QStringLiteral("sketchMenu"));
    QVERIFY(bar != nullptr);
    QAction* saveAs = sketch->findChild<QAction*>(QStringLiteral("saveAs"));
    QVERIFY(saveAs != nullptr);
    QCOMPARE(saveAs->text(), QStringLiteral("Сохранить как…"));
    QVERIFY(!bar->actionGeometry(saveAs).isEmpty());

    const struct {
      QString file;
      const char* start;  // of the file written; null: a message instead
    } cases[] = {
        {QStringLiteral("sketch.svg"), "<?xml"},
        {QStringLiteral("sketch.png"), "\x89PNG"},
        {QStringLiteral("no-such-folder/sketch.svg"), nullptr},
    };
    for (const auto& c : cases) {
      const QString path = QDir::current().filePath(c.file);
      const QStringList shown = Answer(c.file, [&] {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(saveAs).center());
      });
      if (c.start != nullptr) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray start(c.start);
        QVERIFY2(f.read(start.size()) == start, qPrintable(path));
      } else {
        // The user is told why, in the system's words.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("Не удалось записать файл sketch.svg: ")),
                 qPrintable(shown[0]));
      }
    }
  }

  void sketchWindowTakesInputBesideTheModalMainWindow() {
    // The program runs its main window modally: the sketch window must
    // still take the user's clicks.
    w_.reset();
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    dlg_->AddCompanion(*companion_);
    bool done = false;
    QTimer::singleShot(0, this, [&] {
      auto* main = qobject_cast<ui::QtWindow*>(QApplication::activeModalWidget());
      QVERIFY(main != nullptr);
      // Whatever happens below, the program is left (Esc), so DoModal returns.
      struct CLeave {
        ui::QtWindow* w;
        ~CLeave() { QTest::keyClick(w->Widget(7), Qt::Key_Escape); }
      } leave{main};
      QTRY_VERIFY_WITH_TIMEOUT(!main->GetText(1041).empty(), 3000);
      auto* bar = main->findChild<QMenuBar*>(QStringLiteral("menu"));
      QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                        bar->actionGeometry(main->MenuAction(kFirstCompanionCommand)).center());
      CSketchWindow* sketch = companion_->Window();
      QVERIFY(sketch != nullptr);
      QVERIFY(QTest::qWaitForWindowExposed(sketch));
      auto* sketchBar = sketch->findChild<QMenuBar*>(QStringLiteral("sketchMenu"));
      QAction* saveAs = sketch->findChild<QAction*>(QStringLiteral("saveAs"));
      // The click goes the platform's way (a window system event), which
      // is where a modal window blocks the others.
      const QPoint at = sketchBar->mapTo(sketch, sketchBar->actionGeometry(saveAs).center());
      const QStringList shown = Answer(QStringLiteral("beside.png"), [&] {
        QTest::mouseClick(sketch->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
      });
      QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
      QVERIFY(QFile::exists(QStringLiteral("beside.png")));
      done = true;
    });
    dlg_->DoModal();
    QVERIFY(done);
  }

  void sheetCommandSavesThePdfPrintsOrCancels() {
    // Cancelled: nothing written.
    QStringList shown = Answer(
        QString(), [&] { ClickMenu(kFirstCompanionCommand + 1); }, QStringLiteral("Cancel"));
    QCOMPARE(shown, QStringList{QStringLiteral(
                        "Паспорт намотки на листе A4: сохранить в PDF или напечатать? "
                        "[Сохранить PDF…|Печать…|Отмена]")});

    // Printing opens Qt's print dialog (cancelled here).
    shown = Answer(
        QString(), [&] { ClickMenu(kFirstCompanionCommand + 1); }, QStringLiteral("Печать…"));
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], QStringLiteral("Печать паспорта намотки"));

    // Saved as PDF: the file chosen gets the sheet, named after it.
    const QString path = QDir::current().filePath(QStringLiteral("passport.pdf"));
    shown = Answer(
        QStringLiteral("passport.pdf"), [&] { ClickMenu(kFirstCompanionCommand + 1); },
        QStringLiteral("Сохранить PDF…"));
    QCOMPARE(shown.size(), 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(5), QByteArray("%PDF-"));
    // The sheet is the design the main window shows.
    const CWindingSheet sheet = companion_->Sheet("passport");
    QCOMPARE(sheet.instructions.size(), size_t{5});
    QVERIFY(sheet.instructions[0].find(w_->GetText(1063)) != std::string::npos);
  }

 private:
  // Runs `action` and answers what it opens: a print dialog is cancelled
  // (its title noted); a file dialog (which opens on
  // the current folder) gets `name` typed into its name field and Enter;
  // names are kept short, as the dialog's completer looks up every prefix; a message box has its
  // button `choose` clicked (OK when it has none such, "Cancel" for the Cancel button). Returns the
  // texts of the message boxes, with their buttons in brackets when there are several.
  template <class F>
  QStringList Answer(const QString& name, F action, const QString& choose = QString()) {
    QStringList messages;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field == nullptr) return;
        poll.stop();
        field->clear();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        poll.start(20);
      } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
        messages << print->windowTitle();
        print->reject();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        QStringList names;
        QAbstractButton* chosen =
            box->button(choose == QLatin1String("Cancel") ? QMessageBox::Cancel : QMessageBox::Ok);
        for (QAbstractButton* b : box->buttons()) {
          names << b->text();
          if (b->text() == choose) chosen = b;
        }
        messages << (names.size() > 1 ? box->text() + QStringLiteral(" [") +
                                            names.join(QLatin1Char('|')) + QStringLiteral("]")
                                      : box->text());
        if (chosen != nullptr) QTest::mouseClick(chosen, Qt::LeftButton);
      }
    });
    poll.start(20);
    action();
    poll.stop();
    return messages;
  }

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
