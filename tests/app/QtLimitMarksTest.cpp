// The red marks of the real main window on the Qt back end (offscreen), in
// a folder holding copies of the shipped data files with the frozen TDK N87
// series of the limit tests (tests/fixtures/limits) written over the shipped
// one, so that the figures are those of its ring: a loaded design on the
// ring R16 × 9.6 × 6.3 whose windings do not fit (340 primary turns) shows
// its fill 0.465 in red, as a finished run would, and no efficiency or other
// figure that needs the missing copper loss; one whose flux swings 0.36 T
// on the 0.28 T material shows the swing in red.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "design/DesignFile.h"
#include "tests/support/FrozenN87.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

class QtLimitMarksTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
    QVERIFY(kolvar::testing::UseFrozenN87(folder_.path().toStdString()));
    // Answer every message box and remember its text.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
      }
    });
    poll->start(20);
  }

  void loadedDesignsShowTheirMarks_data() {
    QTest::addColumn<QString>("turns");
    QTest::addColumn<int>("marked");
    QTest::addColumn<bool>("failed");
    QTest::newRow("flux swing") << QStringLiteral("180") << layout::kResultSwing << false;
    QTest::newRow("winding does not fit") << QStringLiteral("340") << layout::kResultFill << true;
  }

  void loadedDesignsShowTheirMarks() {
    QFETCH(QString, turns);
    QFETCH(int, marked);
    QFETCH(bool, failed);
    messages_.clear();
    QtFactory factory;
    CKolvarDlg dlg(factory, /*readStateFile=*/false, /*startTimer=*/false);
    std::unique_ptr<QtWindow> w = factory.Open(CKolvarDlg::Template(), dlg);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    CDesignInputs in;
    in.series = "TDK N87 rings";
    in.core = "QDV-R16x9.6x6.3-N87";
    in.w11 = turns.toStdString();
    QVERIFY(WriteDesign(in, "n87.sav").ok());
    QVERIFY(dlg.LoadDesign("n87.sav").ok());
    dlg.SelectLoadedCore();  // as the Load button does
    QCOMPARE(QString::fromStdString(w->GetText(layout::kResultTurns[0])), turns);

    for (int id :
         {layout::kResultFill, layout::kResultTemp, layout::kResultSwing, layout::kResultRacdc[0],
          layout::kResultRacdc[1], layout::kResultRacdc[2], layout::kResultRacdc[3]}) {
      QCOMPARE(w->HasWarning(id), id == marked);
    }
    // Painted red on the screen.
    auto* label = qobject_cast<QLabel*>(w->Widget(marked));
    QVERIFY(label != nullptr);
    QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));

    if (failed) {
      QCOMPARE(messages_,
               QStringList{QStringLiteral("Не удалось намотать обмотку размагничивания.")});
      QCOMPARE(QString::fromStdString(w->GetText(layout::kResultFill)), QStringLiteral("0.465"));
      for (int id : {layout::kResultEta, layout::kResultI1dc, layout::kResultPgab,
                     layout::kResultPcu, layout::kResultTemp})
        QVERIFY2(w->GetText(id).empty(), qPrintable(QString::number(id)));
    } else {
      QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
      QCOMPARE(QString::fromStdString(w->GetText(layout::kResultSwing)), QStringLiteral("0.360"));
      QVERIFY(!w->GetText(layout::kResultEta).empty());
    }
  }

 private:
  QTemporaryDir folder_;
  QStringList messages_;
};

QTEST_MAIN(QtLimitMarksTest)
#include "QtLimitMarksTest.moc"
