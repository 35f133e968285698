// The limits of the main window's fields as the user meets them: the real
// window on an X server of its own (run by OnXvfb.sh), typed into with real
// key events through the server (xdotool), then closed with Esc. A value
// over its limit is shown clamped, the window's text of the field is the
// shown one after the last keystroke, and the state file keeps the clamped
// value.
#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/KolvarDlg.h"
#include "tests/support/QtTestSupport.h"
#include "ui/QtWindow.h"

using namespace kolvar;
using namespace kolvar::ui;

namespace {

// The values of a state file ("key<TAB>= value" lines, CR LF), by key.
std::map<std::string, std::string> StateValues(const QByteArray& bytes) {
  std::map<std::string, std::string> out;
  for (QByteArray line : bytes.split('\n')) {
    line = line.trimmed();
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    out[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).trimmed().toStdString();
  }
  return out;
}

}  // namespace

class QtTypedLimitsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      QSKIP("needs an X11 display (run by OnXvfb.sh)");
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    QVERIFY(kolvar::testing::EnterCatalogueFolder(folder_, QStringLiteral(KOLVAR_DATA_DIR)));
    ::setenv("KOLVARQDV_HOME", folder_.path().toLocal8Bit().constData(), 1);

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

  // Each of the four clamped fields: clicked, its text selected, the value
  // over its limit typed key by key; the field shows the limit and so does
  // the window's text of it. Esc then writes the limits to the state file.
  void typedOverLimitsReachTheStateFile() {
    CKolvarDlg dlg(factory_);
    std::unique_ptr<QtWindow> w = factory_.Open(CKolvarDlg::Template(), dlg);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(QTest::qWaitForWindowActive(w.get(), 5000));
    QTRY_VERIFY_WITH_TIMEOUT(!w->GetText(1041).empty(), 5000);  // the first run is over
    const QString window = QString::number(w->winId());

    struct Case {
      int id;
      const char* key;  // in the state file
      const char* typed;
      const char* limit;  // the field and the state file after the last keystroke
    };
    const Case cases[] = {
        {1005, "F", "700", "500"},  // the series' last frequency, kHz
        {1006, "ki", "0.7", "0.5"},
        {1009, "ko", "0.5", "0.4"},
        {1028, "tdmax", "150", "130"},  // the series' tmax
    };
    // Every fault is listed, the window's texts and the state file's values.
    QStringList problems;
    for (const Case& c : cases) {
      auto* edit = qobject_cast<QLineEdit*>(w->Widget(c.id));
      QVERIFY(edit != nullptr);
      const QPoint at = edit->mapTo(w.get(), edit->rect().center());
      const QString err = testing::Xdotool(
          {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1"),
           QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
           QStringLiteral("--delay"), QStringLiteral("60"), QString::fromLatin1(c.typed)});
      QVERIFY2(err.isEmpty(), qPrintable(err));
      QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QString::fromLatin1(c.limit), 5000);
      QTest::qWait(100);  // anything still on its way from the server
      QCOMPARE(edit->text(), QString::fromLatin1(c.limit));
      const QString kept = QString::fromStdString(w->GetText(c.id));
      if (kept != edit->text()) {
        problems.push_back(QStringLiteral("%1: GetText \"%2\", the field \"%3\"")
                               .arg(c.id)
                               .arg(kept, edit->text()));
      }
    }

    QVERIFY(!QFile::exists(QStringLiteral("KolvarQDV.ini")));
    const QString err = testing::Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QTRY_VERIFY_WITH_TIMEOUT(w->Ended(), 5000);
    QFile state(QStringLiteral("KolvarQDV.ini"));
    QVERIFY(state.open(QIODevice::ReadOnly));
    const std::map<std::string, std::string> values = StateValues(state.readAll());
    for (const Case& c : cases) {
      const auto it = values.find(c.key);
      if (it == values.end() || it->second != c.limit) {
        problems.push_back(QStringLiteral("%1 = %2 in the state file")
                               .arg(QLatin1String(c.key),
                                    it == values.end() ? QStringLiteral("(missing)")
                                                       : QString::fromStdString(it->second)));
      }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QStringLiteral("\n"))));
  }

 private:
  QTemporaryDir folder_;
  QStringList messages_;
  QtFactory factory_;
};

QTEST_MAIN(QtTypedLimitsTest)
#include "QtTypedLimitsTest.moc"
