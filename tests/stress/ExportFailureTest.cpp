// The window's exports when the write fails: the winding sheet (PDF), the
// sketch (SVG, PNG) and a chart of the plots window (PNG, SVG, CSV), each
// onto a read-only file, into a folder nothing can be created in, on a full
// disk (WriteBlocker.h), and onto a FIFO or a link to a device. Each time
// the export says it failed (the sheet and the sketch with the file's name
// and a Russian reason), the old file is byte for byte what it was (a FIFO
// or a device still itself), no temporary file is left, and once the cause
// is gone the same export writes the file.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <QtTest>
#include <functional>

#include "WriteBlocker.h"
#include "plots/PlotsWindow.h"
#include "sketch/SheetPainter.h"

using namespace kolvar;
namespace fs = std::filesystem;
using kolvar::stress::Failure;
using kolvar::stress::FolderEntries;
using kolvar::stress::WriteBlocker;

namespace {

// What is found at the file's name instead of a file.
enum class Node { None, Fifo, LinkToDevice };

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

class ExportFailureTest : public QObject {
  Q_OBJECT

 private:
  // One export: writes to `path`, returns true when written, the reason in
  // `error` ("" where the export tells no reason to its caller).
  using Export = std::function<bool(const QString& path, QString& error)>;

  struct Writer {
    const char* name;
    const char* file;
    const char* start;  // of the file written
    Export run;
  };

  std::vector<Writer> Writers(plots::CPlotsWindow& plots) {
    QChartView* chart = plots.View(QStringLiteral("chartLoss"));
    const auto exportChart = [&plots, chart](const QString& path, QString&) {
      return plots.Export(chart, path, true);
    };
    return {
        {"sheet PDF", "sheet.pdf", "%PDF-",
         [](const QString& p, QString& e) { return sketch::WriteSheetPdf(p, {}, e); }},
        {"sketch SVG", "sketch.svg", "<?xml",
         [](const QString& p, QString& e) { return sketch::WriteSketchImage(p, {}, e); }},
        {"sketch PNG", "sketch.png", "\x89PNG",
         [](const QString& p, QString& e) { return sketch::WriteSketchImage(p, {}, e); }},
        {"chart PNG", "chart.png", "\x89PNG", exportChart},
        {"chart SVG", "chart.svg", "<?xml", exportChart},
        {"chart CSV", "chart.csv", "series,x,y", exportChart},
    };
  }

 private slots:
  void initTestCase() { QVERIFY(chart_.View(QStringLiteral("chartLoss")) != nullptr); }

  void failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("node");
    QTest::newRow("read-only file") << int(Failure::ReadOnlyFile) << int(Node::None);
    QTest::newRow("immutable folder") << int(Failure::ImmutableFolder) << int(Node::None);
    QTest::newRow("append-only folder") << int(Failure::AppendOnlyFolder) << int(Node::None);
    QTest::newRow("disk full") << int(Failure::DiskFull) << int(Node::None);
    QTest::newRow("FIFO") << -1 << int(Node::Fifo);
    QTest::newRow("link to a device") << -1 << int(Node::LinkToDevice);
  }

  void failedWriteKeepsTheOldFile() {
    QFETCH(int, failure);
    QFETCH(int, node);
    for (const Writer& w : Writers(chart_)) {
      QTemporaryDir dir;
      QVERIFY(dir.isValid());
      const fs::path folder = dir.path().toStdString();
      const fs::path file = folder / w.file;
      const QString path = QString::fromStdString(file.string());
      struct stat was {};
      if (node == int(Node::None)) {
        std::ofstream(file, std::ios::binary) << "the good old file";
      } else if (node == int(Node::Fifo)) {
        QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
      } else {
        if (::mknod((folder / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
          QSKIP("mknod is not permitted here");
        fs::create_symlink("null", file);
      }
      QCOMPARE(::stat(file.c_str(), &was), 0);
      const std::set<std::string> entries = FolderEntries(folder);
      QString error;
      bool written = false;
      {
        std::unique_ptr<WriteBlocker> block;
        if (failure >= 0) {
          block = std::make_unique<WriteBlocker>(Failure(failure), folder, file);
          if (!block->Active()) QSKIP("this failure cannot be made here");
        }
        written = w.run(path, error);
      }
      QVERIFY2(!written, w.name);
      if (!error.isEmpty()) {
        const QString told = QStringLiteral("Не удалось записать файл ") + w.file + ": ";
        QVERIFY2(error.startsWith(told) && error.size() > told.size(), qPrintable(error));
        for (QChar c : error.mid(told.size()))
          QVERIFY2(!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z'), qPrintable(error));
      }
      struct stat now {};
      QCOMPARE(::stat(file.c_str(), &now), 0);
      QCOMPARE(now.st_mode, was.st_mode);
      QCOMPARE(now.st_ino, was.st_ino);
      QCOMPARE(now.st_rdev, was.st_rdev);
      if (node == int(Node::None)) QCOMPARE(Slurp(file), std::string("the good old file"));
      QVERIFY2(FolderEntries(folder) == entries, w.name);

      // The cause gone, the same export writes the file.
      if (node == int(Node::None)) {
        QVERIFY2(w.run(path, error), qPrintable(error));
        const std::string start = w.start;
        QCOMPARE(Slurp(file).substr(0, start.size()), start);
      }
    }
  }

 private:
  plots::CPlotsWindow chart_;
};

QTEST_MAIN(ExportFailureTest)
#include "ExportFailureTest.moc"
