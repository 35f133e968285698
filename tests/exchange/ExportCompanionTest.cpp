// The two export commands on the real main window (Qt back end,
// offscreen): clicked on the menu bar, each asks for a file with Qt's file
// dialog (answered here by typing the name) and writes the export of the
// design the window shows; a file that cannot be written is told.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
#include "exchange/ExportCompanion.h"
#include "plots/PlotsWindow.h"
#include "sketch/SketchWindow.h"
#include "text/Text.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;

namespace {
constexpr int kSpice = kFirstCompanionCommand + 20;
constexpr int kMas = kSpice + 1;

bool HasCyrillic(const QString& s) {
  for (QChar c : s)
    if (c.unicode() >= 0x400 && c.unicode() <= 0x4FF) return true;
  return false;
}
}  // namespace

class ExportCompanionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    kolvar::testing::InstallOffscreenNoiseFilter();
    ui::ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
  }

  void init() {
    QFile::remove(QStringLiteral("KolvarQDV.ini"));
    // The program's companions in the program's order: the exports come last.
    companion_ = std::make_unique<exchange::CExportCompanion>();
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    dlg_->AddCompanion(sketch_);
    dlg_->AddCompanion(plots_);
    dlg_->AddCompanion(*companion_);
    w_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!w_->GetText(1041).empty(), 3000);  // the start-up run
    w_->grab().save(QStringLiteral(KOLVAR_SHOT_DIR "/export-menu.png"));
  }

  void cleanup() {
    w_.reset();
    dlg_.reset();
    companion_.reset();
  }

  void spiceCommandWritesTheModelOrTheTestbench() {
    const struct {
      QString name;
      QString filter;  // empty: the dialog's first
      const char* contains;
    } cases[] = {
        {QStringLiteral("model"), QString(), "\r\n.SUBCKT model P1 P2 S11 S12 S21 S22 S31 S32 R1 R2\r\n"},
        {QStringLiteral("bench"), QStringLiteral("Схема для ngspice с моделью (*.cir)"),
         "\r\n.TRAN "},
    };
    for (const auto& c : cases) {
      const QStringList shown = Answer(c.name, c.filter, [&] { ClickMenu(kSpice); });
      QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
      const QString file = c.name + (c.filter.isEmpty() ? QStringLiteral(".lib") : QStringLiteral(".cir"));
      QFile f(file);
      QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
      const std::string text = Cp1251ToUtf8(f.readAll().toStdString());
      QVERIFY2(text.find(c.contains) != std::string::npos, qPrintable(file));
      // The primary's turns as the window shows them.
      const size_t row = text.find("*   Первичная ");
      QVERIFY(row != std::string::npos);
      const std::string line = text.substr(row, text.find('\r', row) - row);
      QVERIFY2(line.find(" " + w_->GetText(1047) + "  ") != std::string::npos, line.c_str());
    }
  }

  void masCommandWritesTheDocumentOrSaysWhyNot() {
    QStringList shown = Answer(QStringLiteral("design"), QString(), [&] { ClickMenu(kMas); });
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
    QFile f(QStringLiteral("design.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonArray windings =
        doc[QStringLiteral("magnetic")][QStringLiteral("coil")][QStringLiteral("functionalDescription")]
            .toArray();
    QCOMPARE(windings.size(), 5);
    QCOMPARE(windings[0][QStringLiteral("numberTurns")].toInt(), std::stoi(w_->GetText(1047)));
    QCOMPARE(doc[QStringLiteral("inputs")][QStringLiteral("designRequirements")][QStringLiteral("name")]
                 .toString(),
             QStringLiteral("design"));

    // Into a folder that is not there: the user is told, nothing is made.
    shown = Answer(QStringLiteral("no-such-folder/x.json"), QString(), [&] { ClickMenu(kMas); });
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(QStringLiteral("Не удалось записать файл x.json: ")),
             qPrintable(shown[0]));
  }

  // In English the menu commands, the file dialogs' filters and the files'
  // comments and names hold no Russian letter; the simulator's names are
  // the same ASCII in both languages.
  void englishExportHoldsNoCyrillic() {
    // New names: a file there already would make the dialog ask first.
    SetLanguage(Language::English);
    for (const CMenuCommand& m : exchange::CExportCompanion().MenuCommands())
      QVERIFY2(!HasCyrillic(QString::fromStdString(m.text)), m.text.c_str());
    const struct {
      QString file;
      QString filter;
      int command;
      const char* contains;
    } cases[] = {
        {QStringLiteral("english.lib"), QString(), kSpice, "\r\n.SUBCKT english P1 P2 S11 S12 S21 S22 S31 S32 R1 R2\r\n"},
        {QStringLiteral("english.cir"), QStringLiteral("ngspice test circuit with the model (*.cir)"), kSpice,
         "\r\n*   Primary "},
        {QStringLiteral("english.json"), QString(), kMas, "\"name\": \"Primary\""},
    };
    for (const auto& c : cases) {
      const QStringList shown = Answer(c.file, c.filter, [&] { ClickMenu(c.command); });
      QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
      QFile f(c.file);
      QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(c.file));
      const QByteArray bytes = f.readAll();
      const std::string text = c.command == kMas ? bytes.toStdString() : Cp1251ToUtf8(bytes.toStdString());
      QVERIFY2(text.find(c.contains) != std::string::npos, qPrintable(c.file));
      QVERIFY2(!HasCyrillic(QString::fromStdString(text)), qPrintable(c.file));
    }
    SetLanguage(Language::Russian);
  }

 private:
  // Runs `action` and answers what it opens: a file dialog gets `filter`
  // chosen (when given) and `name` typed into its name field and Enter; a
  // message box is noted and closed with OK. Returns the messages' texts.
  template <class F>
  QStringList Answer(const QString& name, const QString& filter, F action) {
    QStringList messages;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field == nullptr) return;
        poll.stop();
        if (!filter.isEmpty()) dialog->selectNameFilter(filter);
        field->clear();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
        poll.start(20);
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
      }
    });
    poll.start(20);
    action();
    poll.stop();
    return messages;
  }

  // Clicks the command's entry of the main window's menu bar, which must
  // show it whole.
  void ClickMenu(int command) {
    QAction* action = w_->MenuAction(command);
    QVERIFY(action != nullptr);
    auto* bar = w_->findChild<QMenuBar*>(QStringLiteral("menu"));
    QVERIFY(bar != nullptr);
    const QRect r = bar->actionGeometry(action);
    QVERIFY(!r.isEmpty());
    QVERIFY(bar->rect().contains(r));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
  }

  QTemporaryDir folder_;
  ui::QtFactory factory_;
  sketch::CSketchCompanion sketch_;
  plots::CPlotsCompanion plots_;
  std::unique_ptr<exchange::CExportCompanion> companion_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<ui::QtWindow> w_;
};

QTEST_MAIN(ExportCompanionTest)
#include "ExportCompanionTest.moc"
