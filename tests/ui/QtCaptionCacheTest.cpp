// The captions' fonts kept once per text, room, flags and font: the cache
// file keeps only the windows' fixed captions of the font it was read for,
// a file of another identity or a damaged one is ignored and written anew,
// and a window built from the cache gets the very fonts it gets measuring
// (the window built in child processes of this test, cold, warm and over
// a damaged file).
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/QtCaptionCache.h"
#include "ui/QtWindow.h"

using namespace kolvar::ui;

namespace {

const char kChildFlag[] = "--print-window-fonts";

class NoEvents : public IDialogHandler {
 public:
  void OnInitDialog(IWindow&) override {}
  void OnCommand(int) override {}
  void OnEditChange(int) override {}
  void OnListPick(int) override {}
  void OnListDoubleClick(int) override {}
  void OnSpin(int, int, int) override {}
  void OnTimer(int) override {}
};

// Captions enough for the fitting thread, several too wide for their room
// in the dialog font, some wrapped, some right-aligned results.
DialogTemplate CaptionsTemplate() {
  DialogTemplate t;
  t.caption = "Подписи";
  t.width = 320;
  t.height = 200;
  const char* texts[] = {"Сопротивление канала Rds(on), Ом", "Коэффициент заполнения окна",
                         "Макс. температура окружающей среды", "Падение на диодах, В",
                         "Ожидаемое превышение температуры"};
  const int widths[] = {150, 130, 118, 90};
  int y = 2;
  for (const char* text : texts) {
    for (int w : widths) {
      const bool wrap = w == 90;
      t.controls.push_back({0, ControlKind::Label, text, 2, y, w, wrap ? 16 : 8, wrap ? kWrap : kNone, 0});
      y += wrap ? 17 : 9;
    }
  }
  t.controls.push_back({0, ControlKind::Result, "Число витков первичной обмотки", 160, 2, 100, 8, kNone, 0});
  t.controls.push_back({700, ControlKind::DropList, "", 160, 20, 100, 12, kNone, 0});
  return t;
}

// The child: the window's labels, one line each: text, stretch, font key.
int PrintWindowFonts(int argc, char** argv) {
  QApplication app(argc, argv);
  ConfigureApplication(app);
  NoEvents h;
  QtWindow w(CaptionsTemplate(), h);
  // A list whose widest entries need a condensed font, and its fit: the
  // widest font in which the widest entry fits the list's field.
  for (const char* entry : {"QDVN-16A-TH", "QDVN-22-TH (22x13.5x10)", "QDVN-36-TH (36x23x15) x2"})
    w.ListAppend(700, entry);
  auto* combo = qobject_cast<QComboBox*>(w.Widget(700));
  if (combo == nullptr) return 1;
  {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = true;
    opt.rect = QRect(QPoint(0, 0), combo->size());
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width() - 4;
    const QString widest = combo->itemText(combo->count() - 1);
    QFont wider(combo->font());
    wider.setStretch(combo->font().stretch() + 1);
    const bool fits = QFontMetrics(combo->font()).horizontalAdvance(widest) <= room;
    const bool widestFit = fits && (!combo->testAttribute(Qt::WA_SetFont) ||
                                    QFontMetrics(wider).horizontalAdvance(widest) > room);
    std::printf("list %s\t%d\t%s\t%s\n", widest.toUtf8().constData(), combo->font().stretch(),
                combo->font().key().toUtf8().constData(), widestFit ? "widest" : "NOT THE WIDEST FIT");
  }
  for (QLabel* l : w.Client()->findChildren<QLabel*>()) {
    // Whether the label's font is the widest that shows the whole text:
    // the font as it is when that fits, else a stretch that fits where one
    // more does not.
    const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const auto fits = [&](const QFont& f) {
      const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, l->width(), 10000), flags, l->text());
      return need.width() <= l->width() && need.height() <= l->height();
    };
    QFont wider(l->font());
    wider.setStretch(l->font().stretch() + 1);
    const bool widest = l->testAttribute(Qt::WA_SetFont) ? fits(l->font()) && !fits(wider) : fits(l->font());
    std::printf("%s\t%d\t%s\t%s\n", l->text().toUtf8().constData(), l->font().stretch(),
                l->font().key().toUtf8().constData(), widest ? "widest" : "NOT THE WIDEST FIT");
  }
  // Shown, as the program's window always is: the showing writes the fits
  // measured while the list was filled, on the fitting thread after the
  // captions' fit, so that the file is whole however the two threads ran
  // (unshown, a slow fitting thread could write before the list's fits).
  w.show();
  return 0;
}

QByteArray RunChild(const QString& cacheHome, QString& error) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    error = QStringLiteral("child failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
  return p.readAllStandardOutput();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

CaptionKey Key(const char* font, const char* text, int w) { return {QString::fromLatin1(font), QString::fromUtf8(text), w, 13, 1}; }

// The captions template with each label numbered: plain labels, never
// painted from an image.
DialogTemplate NumberedCaptions() {
  DialogTemplate t = CaptionsTemplate();
  int id = 2000;
  for (ControlDef& d : t.controls) {
    if (d.kind == ControlKind::Label) d.id = id++;
  }
  return t;
}

}  // namespace

class QtCaptionCacheTest : public QObject {
  Q_OBJECT

 private slots:
  // What is written is what a fresh cache of the same identity reads: the
  // fixed captions of the loaded font; not the other texts (results), not
  // the captions of another font, nothing under another identity; an
  // unchanged cache writes nothing.
  void theFileKeepsTheFixedCaptionsOfItsFont() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/captions.cache"));
    CaptionCache a;
    QVERIFY(!a.Load(path, QStringLiteral("id 1"), QStringLiteral("A")));
    a.Put(Key("A", "Частота", 50), 83, true);
    a.Put(Key("A", "Частота", 60), 0, true);
    a.Put(Key("A", "12.5 Вт", 50), 80, false);
    a.Put(Key("B", "Частота", 50), 85, true);
    QVERIFY(a.SaveIfChanged());
    QVERIFY(QFileInfo::exists(path));

    CaptionCache b;
    QVERIFY(b.Load(path, QStringLiteral("id 1"), QStringLiteral("A")));
    int s = -1;
    QVERIFY(b.Find(Key("A", "Частота", 50), s));
    QCOMPARE(s, 83);
    QVERIFY(b.Find(Key("A", "Частота", 60), s));
    QCOMPARE(s, 0);
    QVERIFY(!b.Find(Key("A", "12.5 Вт", 50), s));
    QVERIFY(!b.Find(Key("B", "Частота", 50), s));
    QVERIFY(!b.Find(Key("A", "Частота", 51), s));

    CaptionCache c;
    QVERIFY(!c.Load(path, QStringLiteral("id 2"), QStringLiteral("A")));
    QVERIFY(!c.Find(Key("A", "Частота", 50), s));

    QVERIFY(QFile::remove(path));
    b.Put(Key("A", "Частота", 50), 83, true);  // known already: no change
    QVERIFY(b.SaveIfChanged());
    QVERIFY(!QFileInfo::exists(path));
  }

  // Damaged, cut, empty, oversized or foreign files give no entry; the next
  // save writes a whole file again.
  void aDamagedFileIsIgnoredAndWrittenAnew() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("captions.cache"));
    {
      CaptionCache a;
      a.Load(path, QStringLiteral("id"), QStringLiteral("A"));
      a.Put(Key("A", "Частота", 50), 83, true);
      a.Put(Key("A", "Плотность тока", 70), 86, true);
      QVERIFY(a.SaveIfChanged());
    }
    const QByteArray good = ReadAll(path);
    QVERIFY(good.size() > 40);
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x10);
    QByteArray stretchChanged = good;  // the last entry's stretch, the sum left as it was
    stretchChanged[stretchChanged.size() - 5] = char(stretchChanged[stretchChanged.size() - 5] + 1);
    const struct {
      const char* name;
      QByteArray bytes;
    } cases[] = {
        {"flipped byte", flipped},
        {"cut", good.left(good.size() - 9)},
        {"empty", QByteArray()},
        {"a stretch changed", stretchChanged},
        {"over a megabyte", good + QByteArray(CaptionCache::kMaxFileBytes, 'x')},
        {"text", QByteArray("captions\r\nЧастота=83\r\n")},
    };
    for (const auto& c : cases) {
      QVERIFY(WriteAll(path, c.bytes));
      CaptionCache b;
      QVERIFY2(!b.Load(path, QStringLiteral("id"), QStringLiteral("A")), c.name);
      int s = -1;
      QVERIFY2(!b.Find(Key("A", "Частота", 50), s), c.name);
      b.Put(Key("A", "Частота", 50), 83, true);
      b.Put(Key("A", "Плотность тока", 70), 86, true);
      QVERIFY2(b.SaveIfChanged(), c.name);
      QVERIFY2(ReadAll(path) == good, c.name);
    }
  }

  // A folder that cannot be made: the save says so and the cache still
  // answers from memory.
  void aFailedSaveKeepsTheCacheInMemory() {
    QTemporaryDir dir;
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("file")), "x"));
    const QString path = dir.filePath(QStringLiteral("file/captions.cache"));
    CaptionCache a;
    a.Load(path, QStringLiteral("id"), QStringLiteral("A"));
    a.Put(Key("A", "Частота", 50), 83, true);
    QVERIFY(!a.SaveIfChanged());
    int s = -1;
    QVERIFY(a.Find(Key("A", "Частота", 50), s));
    QCOMPARE(s, 83);
  }

  // The window in child processes: measured into an empty cache folder,
  // then built from the file (which it leaves as it is: every caption was
  // found), then over a damaged file (written anew): the same fonts each
  // time, some of them condensed.
  void aWindowGetsTheSameFontsFromTheCache() {
    QTemporaryDir home;
    const QString file = home.filePath(QStringLiteral("kolvarqdv/captions.cache"));
    QString error;
    const QByteArray cold = RunChild(home.path(), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(cold.count('\n') >= 20);
    int condensed = 0;
    for (const QByteArray& line : cold.split('\n')) {
      const QList<QByteArray> f = line.split('\t');
      if (f.size() != 4) continue;
      QVERIFY2(f[3] == "widest", line.constData());
      if (f[1] != "0") ++condensed;
    }
    QVERIFY2(condensed >= 3, cold.constData());
    QVERIFY2(cold.startsWith("list QDVN-36-TH (36x23x15) x2\t"), cold.constData());
    const QByteArray written = ReadAll(file);
    QVERIFY(!written.isEmpty());

    const QByteArray warm = RunChild(home.path(), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(warm, cold);
    QCOMPARE(ReadAll(file), written);

    QByteArray damaged = written;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x01);
    QVERIFY(WriteAll(file, damaged));
    const QByteArray again = RunChild(home.path(), error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(again, cold);
    QCOMPARE(ReadAll(file), written);
  }

  // The fixed captions painted from their images look exactly as the same
  // labels drawn: the window of numbered labels (drawn) against the window
  // of unnumbered ones, first drawing its images, then painted from them.
  void captionsFromImagesLookAsDrawn() {
    ConfigureApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    NoEvents h;
    QtWindow drawn(NumberedCaptions(), h);
    const QImage reference = drawn.Client()->grab().toImage();
    QtWindow first(CaptionsTemplate(), h);
    QCOMPARE(first.Client()->grab().toImage(), reference);
    const int images = CaptionImages::Shared().Count();
    QVERIFY(images >= 15);  // the captions of the template, painted from images
    QtWindow again(CaptionsTemplate(), h);
    QCOMPARE(again.Client()->grab().toImage(), reference);
    QCOMPARE(CaptionImages::Shared().Count(), images);  // every caption found
  }

  // The images' file: what is written is read back pixel for pixel under
  // the same identity; another identity or a damaged byte gives none.
  void theImagesFileReadsBackOrNotAtAll() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("captions.images"));
    QImage a(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) a.setPixel(x, y, qRgb(x * 30, y * 80, 200));
    CaptionImages out;
    out.Load(path, QStringLiteral("id"));
    QVERIFY(out.Put(QStringLiteral("Частота"), a));
    QVERIFY(!out.Put(QStringLiteral("Плотность"), a.mirrored()));  // not the first since the load
    QVERIFY(!out.Put(QStringLiteral("ARGB"), a.convertToFormat(QImage::Format_ARGB32)));
    QVERIFY(out.SaveIfChanged());
    CaptionImages in;
    QVERIFY(in.Load(path, QStringLiteral("id")));
    QCOMPARE(in.Count(), 2);
    QImage b;
    QVERIFY(in.Find(QStringLiteral("Частота"), b));
    QCOMPARE(b, a);
    QVERIFY(in.Find(QStringLiteral("Плотность"), b));
    QCOMPARE(b, a.mirrored());
    CaptionImages other;
    QVERIFY(!other.Load(path, QStringLiteral("id 2")));
    QCOMPARE(other.Count(), 0);
    QByteArray bytes = ReadAll(path);
    bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 0x04);  // a pixel
    QVERIFY(WriteAll(path, bytes));
    CaptionImages damaged;
    QVERIFY(!damaged.Load(path, QStringLiteral("id")));
    QCOMPARE(damaged.Count(), 0);
  }
};

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kChildFlag) == 0) return PrintWindowFonts(argc, argv);
  }
  QApplication app(argc, argv);
  QtCaptionCacheTest t;
  return QTest::qExec(&t, argc, argv);
}
#include "QtCaptionCacheTest.moc"
