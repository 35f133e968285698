// The sketch companion beside the real main window on the Qt back end: the
// menu command "Эскиз намотки", clicked with the mouse, opens the modeless
// sketch window with the drawing of the last run; a run started from the
// main window redraws it; "Паспорт намотки…" asks for PDF or print. The
// sketch window is photographed into the build folder (sketch-window.png).
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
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
#include "engine/Refined.h"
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
    // Told once the main window has painted the run's result.
    QTRY_COMPARE(sketch->Sketch().windings[0].turnsText, std::string("150"));
    const CWindingSketch& primary = sketch->Sketch().windings[0];
    QCOMPARE(primary.turnsText, std::string("150"));
    QCOMPARE(primary.passes, 150);
    QCOMPARE("Число слоев " + primary.layersText, w_->ToolText(1047));
    QCOMPARE(sketch->Sketch().outlineText, w_->GetText(1081));
    QVERIFY(sketch->isVisible());

    // The same figures again (a run that moved nothing the sketch shows)
    // repaint nothing; other figures repaint the drawing.
    struct PaintCount : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
      }
    } count;
    QTest::qWait(50);  // the drawing of the run above is painted
    sketch->Canvas()->installEventFilter(&count);
    const CSketch same = sketch->Sketch();
    sketch->SetSketch(same);
    QTest::qWait(50);
    QCOMPARE(count.paints, 0);
    CSketch other = same;
    other.outlineText += " ";
    sketch->SetSketch(other);
    QTRY_VERIFY(count.paints > 0);
    sketch->SetSketch(same);
    sketch->Canvas()->removeEventFilter(&count);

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
    QVERIFY2(shown == QStringList{QStringLiteral(
                          "Паспорт намотки на двух листах A4: сохранить в PDF или напечатать? "
                          "[Сохранить PDF…|Печать…|Отмена|Параметры паспорта…]")},
             qPrintable(shown.join(QLatin1Char('\n'))));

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
    QCOMPARE(sheet.instructions.size(), size_t{7});
    QVERIFY(sheet.instructions[1].find(w_->GetText(1063)) != std::string::npos);
  }

  // "Параметры паспорта…" in the sheet's question: the fields typed with
  // real key events, accepted, kept in the sheet's own state file
  // (Windows-1251, CR LF) and not in the main window's; the sheet saved
  // next carries them, and so does the next one.
  void sheetParametersAreTypedAndKept() {
    QFile::remove(QString::fromLatin1(kSheetStateFile));
    QStringList boxes;
    int step = 0;  // 0: ask for the parameters, 1: the dialog, 2: save the PDF
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes << box->text();
        for (QAbstractButton* b : box->buttons()) {
          if (b->text() == (step == 0 ? QStringLiteral("Параметры паспорта…")
                                      : QStringLiteral("Сохранить PDF…"))) {
            ++step;
            QTest::mouseClick(b, Qt::LeftButton);
            return;
          }
        }
      } else if (modal != nullptr && modal->objectName() == QLatin1String("sheetDialog")) {
        poll.stop();
        auto type = [&](const char* field, const QString& text) {
          auto* edit = modal->findChild<QLineEdit*>(QString::fromLatin1(field));
          QVERIFY(edit != nullptr);
          QTest::mouseDClick(edit, Qt::LeftButton);
          edit->selectAll();
          QTest::keyClick(edit, Qt::Key_Delete);
          for (QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
          }
          QCOMPARE(edit->text(), text);
        };
        type("designer", QStringLiteral("Иванов И. И."));
        type("number", QStringLiteral("КЛВ.670.001"));
        type("tape", QStringLiteral("0.08"));
        type("wraps", QStringLiteral("3"));
        type("lead", QStringLiteral("5000"));  // held to 1000 mm
        auto* partial = modal->findChild<QComboBox*>(QStringLiteral("partial"));
        QVERIFY(partial != nullptr);
        partial->setFocus();
        QTest::keyClick(partial, Qt::Key_Down);
        QCOMPARE(partial->currentIndex(), 1);
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        ++step;
        poll.start(20);
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field == nullptr) return;
        poll.stop();
        field->clear();
        QTest::keyClicks(field, "kept.pdf");
        QTest::keyClick(field, Qt::Key_Return);
        poll.start(20);
      }
    });
    poll.start(20);
    ClickMenu(kFirstCompanionCommand + 1);
    poll.stop();
    QCOMPARE(step, 3);
    QCOMPARE(boxes.size(), 2);  // asked again after the dialog
    QVERIFY(QFile::exists(QStringLiteral("kept.pdf")));

    QFile f(QString::fromLatin1(kSheetStateFile));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const auto cp1251 = [](const char* utf8) {
      return QByteArray::fromStdString(Utf8ToCp1251(utf8));
    };
    QVERIFY2(bytes.contains(cp1251("\r\ndesigner=Иванов И. И.\r\n")), bytes.constData());
    QVERIFY(bytes.contains(cp1251("\r\nnumber=КЛВ.670.001\r\n")));
    QVERIFY(bytes.contains("\r\ntape=0.080\r\nwraps=3\r\n"));
    QVERIFY(bytes.contains("\r\nlead=1000\r\n"));
    QVERIFY(bytes.contains("\r\nsector=1\r\n"));
    QFile ini(QStringLiteral("KolvarQDV.ini"));
    if (ini.open(QIODevice::ReadOnly)) QVERIFY(!ini.readAll().contains("designer"));

    // The next sheet carries them.
    const CWindingSheet sheet = companion_->Sheet("next");
    QCOMPARE(sheet.titleBlock.designer, std::string("Иванов И. И."));
    QCOMPARE(sheet.titleBlock.drawingNumber, std::string("КЛВ.670.001"));
    QCOMPARE(sheet.titleBlock.designName, std::string("next"));
    QVERIFY(sheet.sketch.sectorPartial);
    QCOMPARE(sheet.build.windings[0].wrapsAfter, 3);
    QCOMPARE(sheet.build.windings[0].leadMm, 1000.0);
    QVERIFY(sheet.instructions[1].find("лента 0.08 мм в 3 слоя") != std::string::npos);
    QVERIFY(sheet.instructions[1].find("одним сектором") != std::string::npos);
    // The refined model's checks of the main window's last run, as the
    // engine gives them.
    const CRefinedOutcome r = EvaluateRefined(dlg_->LastRun(), dlg_->inputs, dlg_->series,
                                              dlg_->selectedCore, dlg_->wires, false);
    QVERIFY(r.computed);
    QVERIFY(sheet.refinedChecks.size() >= 5);
    QCOMPARE(sheet.refinedChecks[0].value,
             r.runaway ? std::string("тепловой разгон") : Format("%.1f", r.Tt));
    QCOMPARE(sheet.refinedChecks[1].value, Format("%.3f", r.Bstart));
    QCOMPARE(sheet.refinedVerdict.rfind("Вывод: по уточненной модели ", 0), size_t(0));
    QFile::remove(QString::fromLatin1(kSheetStateFile));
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
