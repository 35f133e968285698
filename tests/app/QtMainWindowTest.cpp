// The real main window on the Qt back end, under the offscreen platform, in
// a folder holding copies of the shipped data files: it opens with its
// caption and every control of its layout, every text fits its control,
// the first timer brings the first results (the window is photographed
// then, for the screenshot in the build folder), and Esc writes the state file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/KolvarDlg.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

namespace {

const char* const kCaption =
    "KolvarQDV - Расчет импульсного трансформатора прямоходового преобразователя на "
    "магнитопроводах "
    "серий QDV (Версия 2000)";

// The text a widget shows, with the line breaks of a wrapped caption undone.
QString ShownText(const QWidget* w) {
  QString s;
  if (auto* l = qobject_cast<const QLabel*>(w)) s = l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) s = b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) s = g->title();
  return s.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

class QtMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));

    // Any message box would stop the test: answer it and remember its text.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
      }
    });
    poll->start(20);
  }

  void init() {
    messages_.clear();
    QFile::remove(QStringLiteral("KolvarQDV.ini"));
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    w_ = factory_.Open(CKolvarDlg::Template(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void cleanup() {
    w_.reset();
    dlg_.reset();
  }

  void opensWithEveryControlAndFittingTexts() {
    QCOMPARE(w_->windowTitle(), QString::fromUtf8(kCaption));
    QCOMPARE(w_->Client()->size(), QSize(682 * 6 / 4, (399 * 13 + 4) / 8));  // 1023 x 649 px
    QVERIFY(w_->MenuAction(kCmdHelp) != nullptr);
    QVERIFY(w_->MenuAction(kCmdAbout) != nullptr);
    QCOMPARE(w_->Focus(), 7);

    // Every numbered control exists, shows and lies inside the client area.
    const QRect client(QPoint(0, 0), w_->Client()->size());
    for (const ControlDef& def : CKolvarDlg::Template().controls) {
      if (def.id <= 0) continue;
      QWidget* widget = w_->Widget(def.id);
      QVERIFY2(widget != nullptr, qPrintable(QString::number(def.id)));
      QVERIFY2(widget->isVisible(), qPrintable(QString::number(def.id)));
      QVERIFY2(client.contains(widget->geometry()), qPrintable(QString::number(def.id)));
    }

    // Every fixed text of the layout is shown, in one piece, and fits its
    // control: a label's text is not wider than the label, a two-line text
    // is not higher than its control.
    QStringList problems;
    const auto children = w_->Client()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const ControlDef& def : CKolvarDlg::Template().controls) {
      if (def.text.empty()) continue;
      const QString text = QString::fromStdString(def.text);
      const QWidget* shown = nullptr;
      for (const QWidget* c : children) {
        if (ShownText(c) == text &&
            c->geometry() == w_->ToPixels(Rect{def.x, def.y, def.x + def.w, def.y + def.h})) {
          shown = c;
        }
      }
      if (shown == nullptr) {
        problems.push_back(QStringLiteral("not shown: ") + text);
        continue;
      }
      const auto* label = qobject_cast<const QLabel*>(shown);
      if (label == nullptr) continue;
      const QFontMetrics fm(label->font());
      const QRect need = fm.boundingRect(
          QRect(0, 0, label->width(), 10000),
          int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), text);
      // A condensed caption is condensed just enough: one step wider would
      // not fit (the captions are measured on a thread of their own).
      if (label->font().stretch() > 0 && label->font() != w_->font()) {
        QFont wider(label->font());
        wider.setStretch(label->font().stretch() + 1);
        const QRect wide = QFontMetrics(wider).boundingRect(
            QRect(0, 0, label->width(), 10000),
            int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), text);
        if (wide.width() <= label->width() && wide.height() <= label->height())
          problems.push_back(QStringLiteral("condensed more than needed: ") + text);
      }
      if (need.width() > label->width() || need.height() > label->height()) {
        problems.push_back(QStringLiteral("%1 needs %2x%3, has %4x%5")
                               .arg(text)
                               .arg(need.width())
                               .arg(need.height())
                               .arg(label->width())
                               .arg(label->height()));
      }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
  }

  // About 100 ms after it opens the window evaluates the restored design;
  // the photograph shows it in that state.
  void firstTimerShowsResults() {
    QTRY_VERIFY_WITH_TIMEOUT(!w_->GetText(1041).empty(), 3000);  // the core's name
    QTest::qWait(50);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
    QVERIFY(!w_->GetText(1047).empty());  // the primary turns
    // Saved beside the test in the build folder; docs/screenshot.png is a copy of it.
    QVERIFY(w_->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/screenshot.png")));

    // The tip over an output's wire diameter is the row tool 1051's, as the run left it.
    const std::string tip = w_->ToolText(1051);
    QVERIFY(!tip.empty());
    QWidget* d22 = w_->Widget(1054);
    const QPoint at = d22->rect().center();
    QHelpEvent e(QEvent::ToolTip, at, d22->mapToGlobal(at));
    QApplication::sendEvent(d22, &e);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(),
             WrapText(QString::fromStdString(tip), QToolTip::font(), 300).join(QLatin1Char('\n')));
  }

  // F1 and the menu open the help window and the About box over the main
  // window, each modal, each closed by Esc or its button.
  void helpAndAboutRunModally() {
    struct Seen {
      QString caption, text;
      bool readOnly = false;
      QSize size;
    } help, about;
    QTimer poll;
    poll.callOnTimeout([&] {
      auto* d = qobject_cast<QtWindow*>(QApplication::activeModalWidget());
      if (d == nullptr || d == w_.get()) return;
      Seen& s = d->Template().id == 140 ? help : about;
      s.caption = d->windowTitle();
      s.size = d->Client()->size();
      if (d->Template().id == 140) {
        s.text = QString::fromStdString(d->GetText(1003));
        auto* memo = qobject_cast<QPlainTextEdit*>(d->Widget(1003));
        s.readOnly = memo != nullptr && memo->isReadOnly();
        QVERIFY(d->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/help.png")));
        QTest::keyClick(d->Widget(1003), Qt::Key_Escape);
      } else {
        QVERIFY(d->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/about.png")));
        QTest::mouseClick(d->Widget(IDOK), Qt::LeftButton);
      }
    });
    poll.start(20);
    QTest::keyClick(w_->Widget(7), Qt::Key_F1);
    QCOMPARE(help.caption, QStringLiteral("Помощь"));
    QCOMPARE(help.size, QSize(400 * 6 / 4, (275 * 13 + 4) / 8));
    QVERIFY(help.readOnly);
    QVERIFY2(help.text.startsWith(QStringLiteral("KolvarQDV - расчет импульсного трансформатора")),
             qPrintable(help.text.left(80)));

    w_->MenuAction(kCmdAbout)->trigger();
    QCOMPARE(about.caption, QStringLiteral("О программе"));
    QCOMPARE(about.size, QSize(270 * 6 / 4, (126 * 13 + 4) / 8));
    QVERIFY(!w_->Ended());
    QVERIFY(w_->isVisible());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
  }

  // A limit typed into the real line edit, keystroke by keystroke: the
  // keystroke that crosses the limit is the one that is clamped, both in the
  // field and in the record, and the next keystroke edits the clamped text.
  void typedLimitsClampOnTheCrossingKeystroke() {
    QTRY_VERIFY_WITH_TIMEOUT(!w_->GetText(1041).empty(), 3000);  // the first run is over
    struct Case {
      int id;
      std::string CDesignInputs::*field;
      const char* keys;
      std::vector<std::string> after;  // the field after each keystroke
    };
    const Case cases[] = {
        {1006, &CDesignInputs::ki, "0,7", {"0", "0,", "0.5"}},
        {1009, &CDesignInputs::ko, "0.5", {"0", "0.", "0.4"}},
        {1005, &CDesignInputs::F, "700", {"7", "70", "500"}},    // the series' last frequency
        {1005, &CDesignInputs::F, "1,5", {"1", "1.", "1.5"}},    // a comma is a point at once
        {1028, &CDesignInputs::tdmax, "150", {"1", "15", "130"}},  // the series' tmax
    };
    for (const Case& c : cases) {
      auto* edit = qobject_cast<QLineEdit*>(w_->Widget(c.id));
      QVERIFY(edit != nullptr);
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // typing replaces the whole text
      for (size_t i = 0; c.keys[i] != '\0'; ++i) {
        QTest::keyClick(edit, c.keys[i]);
        const QString at = QStringLiteral("%1 after \"%2\"").arg(c.id).arg(
            QString::fromLatin1(c.keys, static_cast<int>(i + 1)));
        QVERIFY2(edit->text().toStdString() == c.after[i], qPrintable(at + ": " + edit->text()));
        QVERIFY2(dlg_->inputs.*c.field == c.after[i],
                 qPrintable(at + ": record " + QString::fromStdString(dlg_->inputs.*c.field)));
      }
      // The clamped text is the user's from now on: Ctrl+A then 0 shows 0.
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(edit, '0');
      QCOMPARE(edit->text(), QStringLiteral("0"));
      QCOMPARE(dlg_->inputs.*c.field, std::string("0"));
    }
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
  }

  void escapeWritesTheStateFile() {
    QVERIFY(!QFile::exists(QStringLiteral("KolvarQDV.ini")));
    QTest::keyClick(w_->Widget(7), Qt::Key_Escape);
    QVERIFY(w_->Ended());
    QCOMPARE(w_->Result(), IDCANCEL);
    QVERIFY(!w_->isVisible());
    QFile state(QStringLiteral("KolvarQDV.ini"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    QVERIFY(state.readAll().startsWith("[INI_DATA]"));
  }

 private:
  QTemporaryDir folder_;
  QStringList messages_;
  QtFactory factory_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<QtWindow> w_;
};

QTEST_MAIN(QtMainWindowTest)
#include "QtMainWindowTest.moc"
