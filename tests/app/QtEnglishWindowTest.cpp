// The main window on the Qt back end (offscreen, the shipped fonts) with
// English chosen before it is built, as the program does at start: its own
// captions, tooltips and menu commands hold no Cyrillic letter, and every
// caption fits its control after the caption fitting (labels, buttons,
// radio buttons, check boxes, group titles). The walk covers the texts the
// window's layout gives, taken before the first run: the texts a run
// writes into the result fields belong to the calculation's reports.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/KolvarDlg.h"
#include "app/LanguageCompanion.h"
#include "app/Settings.h"
#include "tests/support/QtTestSupport.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

namespace {

bool HasCyrillic(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() >= 0x0400 && c.unicode() <= 0x052F) return true;
  return false;
}

QString Flat(QString s) { return s.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// What does not fit in a caption's control: empty when it fits.
QString Clipped(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    const QRect need = QFontMetrics(label->font())
                           .boundingRect(QRect(0, 0, label->width(), 10000),
                                         int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0),
                                         label->text());
    if (need.width() <= label->width() && need.height() <= label->height()) return {};
    return QStringLiteral("label \"%1\" needs %2x%3, has %4x%5")
        .arg(Flat(label->text()))
        .arg(need.width())
        .arg(need.height())
        .arg(label->width())
        .arg(label->height());
  }
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
    if (b->text().isEmpty()) return {};
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.rect = b->rect();
    QStyle::SubElement room = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton*>(b)) room = QStyle::SE_RadioButtonContents;
    if (qobject_cast<const QCheckBox*>(b)) room = QStyle::SE_CheckBoxContents;
    const QRect has = b->style()->subElementRect(room, &opt, b);
    const QRect need = QFontMetrics(b->font()).boundingRect(
        QRect(0, 0, has.width(), 10000), Qt::AlignLeft | Qt::TextWordWrap, b->text());
    if (need.width() <= has.width() && need.height() <= has.height()) return {};
    return QStringLiteral("button \"%1\" needs %2x%3, has %4x%5")
        .arg(Flat(b->text()))
        .arg(need.width())
        .arg(need.height())
        .arg(has.width())
        .arg(has.height());
  }
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
    // The title is drawn over the frame, inset by a character on each side.
    const QFontMetrics fm(g->font());
    const int need = fm.horizontalAdvance(g->title()) + 2 * fm.averageCharWidth();
    if (need <= g->width()) return {};
    return QStringLiteral("group \"%1\" needs %2, has %3").arg(g->title()).arg(need).arg(g->width());
  }
  return {};
}

}  // namespace

class QtEnglishWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetLanguage(Language::English);  // before the template and the application's look
    kolvar::testing::InstallOffscreenNoiseFilter();
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages_.push_back(box->text());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
          ok->click();
          return;
        }
        for (QAbstractButton* b : box->buttons()) {
          if (b->text() == pick_) {
            b->click();
            return;
          }
        }
        box->button(QMessageBox::Cancel)->click();
      }
    });
    poll->start(20);
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    dlg_->AddCompanion(language_);
    w_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void cleanupTestCase() {
    w_.reset();
    dlg_.reset();
    SetLanguage(Language::Russian);
  }

  // The caption, the menu bar and every control's caption and tooltip.
  void ownTextsHoldNoCyrillic() {
    QStringList found;
    if (HasCyrillic(w_->windowTitle())) found << w_->windowTitle();
    for (const QAction* a : w_->findChildren<QAction*>())
      if (HasCyrillic(a->text())) found << QStringLiteral("menu: ") + a->text();
    QVERIFY(w_->MenuAction(kFirstCompanionCommand + 40) != nullptr);
    QCOMPARE(w_->MenuAction(kFirstCompanionCommand + 40)->text(), QStringLiteral("Language"));
    for (const ControlDef& def : dlg_->WindowTemplate().controls) {
      if (HasCyrillic(QString::fromStdString(def.text)))
        found << QStringLiteral("control %1: ").arg(def.id) + QString::fromStdString(def.text);
    }
    for (const QWidget* c : w_->Client()->findChildren<QWidget*>()) {
      if (auto* g = qobject_cast<const QGroupBox*>(c); g && HasCyrillic(g->title())) found << g->title();
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
  }

  // The tooltips of the fields and of the results, as the main window's
  // start-up hands them to the window in the language chosen.
  void ownTooltipsHoldNoCyrillic() {
    QStringList found;
    for (const ControlDef& def : dlg_->WindowTemplate().controls) {
      if (def.id <= 0) continue;
      const QString tip = QString::fromStdString(w_->ToolText(def.id));
      if (HasCyrillic(tip)) found << QStringLiteral("tooltip %1: ").arg(def.id) + tip.left(40);
    }
    for (const QWidget* c : w_->Client()->findChildren<QWidget*>())
      if (HasCyrillic(c->toolTip())) found << QStringLiteral("tooltip: ") + c->toolTip().left(40);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
  }

  // The menu command asks for the language, each by its own name, keeps
  // the choice in the settings file and tells, in the language chosen,
  // when it applies; Cancel keeps the file as it was.
  void languageCommandKeepsTheChoice() {
    QFile::remove(QString::fromUtf8(kSettingsFile));
    qunsetenv(kLanguageVariable);
    const struct {
      const char* pick;
      const char* variable;
      const char* file;
      const char* told;
    } cases[] = {
        {"Русский", nullptr, "[KolvarQDV]\r\nLanguage=ru\r\n",
         "Язык будет сменён при следующем запуске программы."},
        {"English", nullptr, "[KolvarQDV]\r\nLanguage=en\r\n",
         "The language will change at the next start of the program."},
        {"Cancel", nullptr, "[KolvarQDV]\r\nLanguage=en\r\n", nullptr},
        {"Русский", "en", "[KolvarQDV]\r\nLanguage=ru\r\n",
         "Сейчас язык задан переменной окружения KOLVARQDV_LANG; пока она задана, выбор в меню не действует."},
    };
    for (const auto& c : cases) {
      if (c.variable != nullptr) qputenv(kLanguageVariable, c.variable);
      messages_.clear();
      pick_ = QString::fromUtf8(c.pick);
      w_->MenuAction(kFirstCompanionCommand + 40)->trigger();
      QTRY_VERIFY(messages_.size() == (c.told != nullptr ? 2 : 1));
      QCOMPARE(messages_[0], QStringLiteral("Language of the program:"));
      if (c.told != nullptr) QCOMPARE(messages_[1], QString::fromUtf8(c.told));
      QFile file(QString::fromUtf8(kSettingsFile));
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), QByteArray(c.file));
    }
    qunsetenv(kLanguageVariable);
    messages_.clear();
  }

  // No caption is clipped: each text measured in its widget's font (after
  // the fitting) against the room its control gives it.
  void captionsFitTheirControls() {
    QStringList problems;
    int walked = 0;
    for (const QWidget* c : w_->Client()->findChildren<QWidget*>()) {
      if (!c->isVisible()) continue;
      if (qobject_cast<const QLabel*>(c) || qobject_cast<const QAbstractButton*>(c) ||
          qobject_cast<const QGroupBox*>(c))
        ++walked;
      const QString clipped = Clipped(c);
      if (!clipped.isEmpty()) problems << clipped;
    }
    QVERIFY(walked > 50);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
  }

  // After the first run every text the window shows — results, their
  // tooltips, the lists' entries, the fields — is English (the shipped
  // catalogue's names are Latin).
  void everyTextAfterARunHoldsNoCyrillic() {
    QTRY_VERIFY_WITH_TIMEOUT(!w_->GetText(1041).empty(), 3000);  // the first run is over
    QStringList found;
    for (const ControlDef& def : dlg_->WindowTemplate().controls) {
      if (def.id <= 0) continue;
      for (const std::string& text : {w_->GetText(def.id), w_->ToolText(def.id)}) {
        if (HasCyrillic(QString::fromStdString(text)))
          found << QStringLiteral("%1: ").arg(def.id) + QString::fromStdString(text).left(60);
      }
    }
    for (const QComboBox* list : w_->Client()->findChildren<QComboBox*>()) {
      for (int i = 0; i < list->count(); ++i)
        if (HasCyrillic(list->itemText(i))) found << QStringLiteral("list entry: ") + list->itemText(i);
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n"))));
  }

 private:
  QTemporaryDir folder_;
  QtFactory factory_;
  CLanguageCompanion language_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<QtWindow> w_;
  QStringList messages_;
  QString pick_;  // the button a question is answered with
};

QTEST_MAIN(QtEnglishWindowTest)
#include "QtEnglishWindowTest.moc"
