// The drawing and the sheet on Qt's paint devices: the painted geometry
// recorded by a paint engine of its own (the band radii, the partial
// arcs, the outline Dt × Ht against the sketch's figures), the SVG and PNG
// files, and the PDF sheet read back with poppler's tools.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <vector>

#include "SketchFixtures.h"
#include "catalogue/FileIO.h"
#include "sketch/SheetPainter.h"
#include "sketch/SketchPainter.h"
#include "engine/Refined.h"
#include "tests/support/FrozenN87.h"
#include "tests/support/QtTestSupport.h"

using namespace kolvar;
using namespace kolvar::sketch;

namespace {

// A paint engine that keeps every filled or stroked shape in device
// coordinates with the brush and pen it was drawn with, and every text.
class CRecordingEngine : public QPaintEngine {
 public:
  struct Shape {
    QPainterPath path;
    QBrush brush;
    QPen pen;
  };
  CRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& s) override {
    if (s.state() & DirtyTransform) transform_ = s.transform();
    if (s.state() & DirtyBrush) brush_ = s.brush();
    if (s.state() & DirtyPen) pen_ = s.pen();
  }
  void drawPath(const QPainterPath& path) override {
    shapes.push_back({transform_.map(path), brush_, pen_});
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
    drawPath(path);
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) {
      QPainterPath path;
      path.addRect(rects[i]);
      drawPath(path);
    }
  }
  void drawEllipse(const QRectF& r) override {
    QPainterPath path;
    path.addEllipse(r);
    drawPath(path);
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      QPainterPath path(lines[i].p1());
      path.lineTo(lines[i].p2());
      shapes.push_back({transform_.map(path), Qt::NoBrush, pen_});
    }
  }
  void drawTextItem(const QPointF&, const QTextItem& item) override {
    texts.push_back(item.text());
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

  std::vector<Shape> shapes;
  QStringList texts;

 private:
  QTransform transform_;
  QBrush brush_;
  QPen pen_;
};

class CRecordingDevice : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable CRecordingEngine engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    const QSize size = SketchImageSize();
    switch (m) {
      case PdmWidth:
        return size.width();
      case PdmHeight:
        return size.height();
      case PdmWidthMM:
        return size.width() * 254 / 960;
      case PdmHeightMM:
        return size.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }
};

// Nearest and farthest distance of a shape from `c`, and its
// area (an annulus is its outer contour less its inner one).
struct Radial {
  double rMin = 1e300, rMax = 0, area = 0;
  double pieces = 0;  // the areas of the subpaths added: a layer of separate turns
};
Radial Measure(const QPainterPath& path, QPointF c) {
  Radial r;
  const QList<QPolygonF> polys = path.toSubpathPolygons();
  for (qsizetype i = 0; i < polys.size(); ++i) {
    double a = 0;
    const QPolygonF& poly = polys[i];
    for (qsizetype k = 0; k < poly.size(); ++k) {
      const QPointF d = poly[k] - c;
      const double dist = std::hypot(d.x(), d.y());
      r.rMin = std::min(r.rMin, dist);
      r.rMax = std::max(r.rMax, dist);
      const QPointF& q = poly[(k + 1) % poly.size()];
      a += poly[k].x() * q.y() - q.x() * poly[k].y();
    }
    r.area += (i == 0 ? 1 : -1) * std::abs(a) / 2;
    r.pieces += std::abs(a) / 2;
  }
  // A shape over the centre (a layer that fills the hole) reaches it.
  if (path.contains(c)) r.rMin = 0;
  return r;
}

// The outline of a circle is flattened into segments: their chords lie a
// little inside it. Half a pixel is the precision the drawing promises.
constexpr double kPixel = 0.5;

}  // namespace

class SketchPaintTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { kolvar::testing::InstallOffscreenNoiseFilter(); }

  void geometryEqualsTheLayout_data() {
    QTest::addColumn<int>("turns");  // of the hand-made primary; 0: the default design, run
    QTest::addColumn<int>("bands");  // layers drawn inside the hole
    // Two windings, the primary's second layer and the output's only
    // layer partial; a primary that does not fit, drawn in red; and the
    // default design as the main window computes it (five windings, each
    // with a partial last layer).
    QTest::newRow("two windings") << 20 << 3;
    QTest::newRow("primary does not fit") << 40 << 4;
    QTest::newRow("default design") << 0 << 3 + 2 + 1 + 1 + 2;
  }
  void geometryEqualsTheLayout() {
    QFETCH(int, turns);
    QFETCH(int, bands);
    CSketch s;
    if (turns > 0) {
      s = kolvar::testing::HandStack(turns, 5).Sketch();
    } else {
      const auto run = kolvar::testing::EvaluateDesign(CDesignInputs{});
      QCOMPARE(run.code, 0);
      s = SketchFromOutcome(run.outcome, run.in, run.res);
      QCOMPARE(s.windings.size(), size_t{5});
    }
    CRecordingDevice device;
    CSketchFrame frame;
    {
      QPainter p(&device);
      frame = PaintSketch(p, s, QRectF(QPointF(0, 0), SketchImageSize()));
    }
    const auto& shapes = device.engine.shapes;
    QVERIFY(frame.scale > 0);
    const double k = frame.scale / 2;  // pixels per mm of diameter → radius

    auto findBand = [&](const QColor& colour, double outerD, double innerD, double fraction) {
      for (const auto& sh : shapes) {
        if (sh.brush.color() != colour || sh.brush.style() == Qt::SolidPattern) continue;
        const Radial r = Measure(sh.path, frame.topCentre);
        // A layer of one turn in a hole narrower than two wires fills it to the middle.
        innerD = std::max(0.0, innerD);
        const double area =
            fraction * M_PI * (outerD * outerD - innerD * innerD) / 4 * frame.scale * frame.scale;
        // A partial layer spread evenly is its turns, one wire wide each.
        const double drawn = fraction < 1 ? r.pieces : r.area;
        if (std::abs(r.rMax - outerD * k) <= kPixel && std::abs(r.rMin - innerD * k) <= kPixel &&
            std::abs(drawn - area) <= 0.01 * area + 1) {
          return true;
        }
      }
      return false;
    };

    // The ferrite ring.
    bool ferrite = false;
    for (const auto& sh : shapes) {
      if (sh.brush.color() != FerriteColour()) continue;
      const Radial r = Measure(sh.path, frame.topCentre);
      ferrite |= std::abs(r.rMax - s.OD * k) <= kPixel && std::abs(r.rMin - s.ID * k) <= kPixel;
    }
    QVERIFY(ferrite);

    // Every layer band inside the hole as wound, a partial one as the share
    // of the ring its turns cover.
    int drawn = 0;
    for (const CWindingSketch& w : s.windings) {
      const QColor colour = w.fits ? WindingColour(w.code) : FailureColour();
      for (const CLayerBand& b : w.layers) {
        const double fraction = static_cast<double>(b.turns) / b.capacity;
        QVERIFY2(findBand(colour, b.drawOuter, b.drawInner, fraction),
                 qPrintable(QString::fromStdString(w.name) +
                            QStringLiteral(" layer from %1").arg(b.outerDiameter)));
        ++drawn;
      }
      // The same copper around the outside, up to the outline Dw.
      if (w.fits) QVERIFY(findBand(colour, w.outsideOuterDiameter, w.outsideInnerDiameter, 1));
    }
    QCOMPARE(drawn, bands);

    // The cross-section's outline on the right of the axis is Dt/2 × Ht.
    double right = -1e300, top = 1e300, bottom = -1e300;
    for (const auto& sh : shapes) {
      // The windings' hatches and the ferrite (when nothing was wound).
      const bool hatch = sh.brush.style() != Qt::SolidPattern && sh.brush.style() != Qt::NoBrush;
      if (!hatch && sh.brush.color() != FerriteColour()) continue;
      const QRectF b = sh.path.boundingRect();
      if (b.left() < frame.sectionAxis.x()) continue;
      right = std::max(right, b.right());
      top = std::min(top, b.top());
      bottom = std::max(bottom, b.bottom());
    }
    QVERIFY(std::abs(right - (frame.sectionAxis.x() + s.Dt * k)) <= kPixel);
    QVERIFY(std::abs((bottom - top) - s.Ht * frame.scale) <= kPixel);
    // The outline Dt of the top view, dashed.
    bool outline = false;
    for (const auto& sh : shapes) {
      if (sh.pen.style() != Qt::DashLine) continue;
      outline |= std::abs(Measure(sh.path, frame.topCentre).rMax - s.Dt * k) <= kPixel;
    }
    QVERIFY(outline);

    // The failure is told in the legend; the winding after it is not wound.
    const QString texts = device.engine.texts.join(QLatin1Char('\n'));
    if (turns == 40) {
      QVERIFY(texts.contains(QStringLiteral(
          "Не удалось намотать первичную обмотку. Отверстие вмещает 36 из 40 проходов.")));
      QVERIFY(texts.contains(QStringLiteral("Вторичная обмотка 1: не намотана")));
    } else if (turns == 20) {
      QVERIFY(texts.contains(QStringLiteral("витков по слоям 17+3")));
    }
  }

  void svgHoldsTheRingAndTheBands() {
    const CSketch s = kolvar::testing::HandStack(20, 5).Sketch();
    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("sketch.svg"));
    QVERIFY2(WriteSketchImage(path, s, error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QStringList fills;  // fill of the group of every path (a colour or a hatch pattern)
    QStringList groupFill{QString()};
    while (!xml.atEnd()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == QLatin1String("g")) {
        const QString fill = xml.attributes().value(QLatin1String("fill")).toString();
        groupFill.push_back(fill.isEmpty() ? groupFill.back() : fill);
      } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
        groupFill.pop_back();
      } else if (xml.isStartElement() && xml.name() == QLatin1String("path")) {
        fills.push_back(groupFill.back());
      }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(fills.contains(FerriteColour().name()));
    // Per winding: its hatched layers inside and its ring outside, in the
    // top view and on both sides of the section.
    auto hatched = [&](int code) {
      const QString pattern =
          QStringLiteral("_") + WindingColour(code).name().mid(1) + QStringLiteral(")");
      return std::count_if(fills.begin(), fills.end(),
                           [&](const QString& f) { return f.endsWith(pattern); });
    };
    QVERIFY(hatched(1) >= 2 + 1 + 2 + 1);
    QVERIFY(hatched(2) >= 1 + 1 + 2 + 1);
  }

  void pngIsTheDrawing() {
    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("sketch.png"));
    QVERIFY2(WriteSketchImage(path, kolvar::testing::HandStack(20, 5).Sketch(), error),
             qPrintable(error));
    QImage image(path);
    QCOMPARE(image.size(), SketchImageSize());
    int copper = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y), w = WindingColour(1);
        copper += std::abs(c.red() - w.red()) + std::abs(c.green() - w.green()) +
                      std::abs(c.blue() - w.blue()) <
                  40;
      }
    }
    QVERIFY(copper > 50);
  }

  // The layers as wound in the top view: the bands of two windings never
  // overlap, each winding's outermost band starts where the one before
  // ended, and its start mark stands at the angle of the finish mark of
  // the one before; a sector partial layer ends at the winding's finish.
  void windingsFollowOneAnotherWithoutOverlap_data() {
    QTest::addColumn<QString>("design");
    QTest::addColumn<bool>("sector");
    QTest::newRow("hand stack, spread") << QString() << false;
    QTest::newRow("hand stack, sector") << QString() << true;
    QTest::newRow("default design, spread") << QStringLiteral("default") << false;
    QTest::newRow("default design, sector") << QStringLiteral("default") << true;
    QTest::newRow("three outputs on N87, spread") << QStringLiteral("n87") << false;
  }
  void windingsFollowOneAnotherWithoutOverlap() {
    QFETCH(QString, design);
    QFETCH(bool, sector);
    CSketch s;
    if (design.isEmpty()) {
      s = kolvar::testing::HandStack(20, 5).Sketch();
    } else {
      CDesignInputs in;
      if (design == QLatin1String("n87")) {
        in.series = "TDK N87 rings";
        in.core = "QDV-R16x9.6x6.3-N87";
        in.w11 = "250";
      }
      const auto run = kolvar::testing::EvaluateDesign(in);
      QCOMPARE(run.code, 0);
      s = SketchFromOutcome(run.outcome, run.in, run.res);
      QCOMPARE(s.windings.size(), size_t{5});
    }
    PlaceAsWound(s, sector);
    CRecordingDevice device;
    CSketchFrame frame;
    {
      QPainter p(&device);
      frame = PaintSketch(p, s, QRectF(QPointF(0, 0), SketchImageSize()));
    }
    const double k = frame.scale / 2;
    const double hole = s.ID * k + kPixel;
    auto angleOf = [&](QPointF at) {
      const QPointF d = at - frame.topCentre;
      const double a = std::atan2(d.x(), -d.y()) * 180 / M_PI;
      return a < 0 ? a + 360 : a;
    };
    auto sameAngle = [](double a, double b) {
      const double d = std::fmod(std::abs(a - b), 360.0);
      return std::min(d, 360 - d) <= 2;
    };
    struct Extent {
      double rMin = 1e300, rMax = 0;
      QPointF start, finish;
      int marks = 0;
      double sectorEnd = -1;  // the far end of a sector partial layer, degrees
    };
    std::vector<Extent> extents;
    for (const CWindingSketch& w : s.windings) {
      Extent e;
      const QColor colour = w.fits ? WindingColour(w.code) : FailureColour();
      for (const auto& sh : device.engine.shapes) {
        if (sh.brush.color() == colour.darker(170) && sh.brush.style() == Qt::SolidPattern) {
          // The start mark is a circle, the finish mark a square.
          (sh.path.elementCount() == 5 ? e.finish : e.start) = sh.path.boundingRect().center();
          ++e.marks;
          continue;
        }
        if (sh.brush.color() != colour || sh.brush.style() == Qt::SolidPattern ||
            sh.brush.style() == Qt::NoBrush) {
          continue;
        }
        const Radial r = Measure(sh.path, frame.topCentre);
        if (r.rMax > hole) continue;  // its copper around the outside
        e.rMin = std::min(e.rMin, r.rMin);
        e.rMax = std::max(e.rMax, r.rMax);
      }
      QCOMPARE(e.marks, 2);
      const CLayerBand& last = w.layers.back();
      if (sector && last.turns < last.capacity) {
        e.sectorEnd = last.startAngle + 360.0 * last.turns / last.capacity;
      }
      extents.push_back(e);
    }
    QVERIFY(sameAngle(angleOf(extents[0].start), 0));
    QVERIFY(std::abs(extents[0].rMax - s.ID * k) <= kPixel);
    for (size_t i = 0; i < extents.size(); ++i) {
      const QString name = QString::fromStdString(s.windings[i].name);
      if (extents[i].sectorEnd >= 0) {
        QVERIFY2(sameAngle(angleOf(extents[i].finish), extents[i].sectorEnd), qPrintable(name));
      }
      if (i == 0) continue;
      const Extent &before = extents[i - 1], &e = extents[i];
      QVERIFY2(e.rMax <= before.rMin + kPixel, qPrintable(name));        // no overlap
      QVERIFY2(before.rMin - e.rMax <= kPixel, qPrintable(name));        // starts at its end
      QVERIFY2(sameAngle(angleOf(e.start), angleOf(before.finish)), qPrintable(name));
    }
  }

  // The sheet of a table of designs, each crossing other limits, written
  // as PDF and read back with poppler: two A4 pages, fonts embedded; the
  // text holds the steps in winding order, the build table, the bench
  // tests with their limits, every check with its verdict (those over
  // their limits marked), the ordering line, and no layer count as a
  // fraction.
  void pdfSheet_data() {
    QTest::addColumn<QString>("series");
    QTest::addColumn<QStringList>("edits");  // key=value of the design
    QTest::addColumn<QStringList>("over");   // labels of the checks over their limits
    const QString n87 = QStringLiteral("TDK N87 rings");
    QTest::newRow("default design") << QString() << QStringList{QStringLiteral("pri_sec=1")}
                                    << QStringList{};
    QTest::newRow("three outputs on N87") << n87 << QStringList{QStringLiteral("w11=250")}
                                          << QStringList{};
    QTest::newRow("flux swing") << n87 << QStringList{QStringLiteral("w11=180")}
                                << QStringList{QStringLiteral("Размах индукции в магнитопроводе")};
    QTest::newRow("too hot") << n87
                             << QStringList{QStringLiteral("w11=250"), QStringLiteral("tdmax=80")}
                             << QStringList{QStringLiteral("Ожидаемая температура трансформатора")};
    QTest::newRow("output Rac/Rdc")
        << n87 << QStringList{QStringLiteral("w11=250"), QStringLiteral("Racdc0=1.01")}
        << QStringList{QStringLiteral("Отношение Rac/Rdc (вторичная обмотка 1)")};
    QTest::newRow("thick primary")
        << n87 << QStringList{QStringLiteral("w11=40"), QStringLiteral("d11=1")}
        << QStringList{QStringLiteral("Коэффициент заполнения окна"),
                       QStringLiteral("Ожидаемая температура трансформатора"),
                       QStringLiteral("Размах индукции в магнитопроводе"),
                       QStringLiteral("Отношение Rac/Rdc (первичная обмотка)"),
                       QStringLiteral("Свободное отверстие после намотки (целые слои и лента)")};
    QTest::newRow("from the mains")
        << QString()
        << QStringList{QStringLiteral("setevoe=1"), QStringLiteral("Umin=180"),
                       QStringLiteral("Unom=220"), QStringLiteral("Umax=250")}
        << QStringList{};
    // The refined model runs away: the section says so, in red.
    QTest::newRow("refined runaway") << QString() << QStringList{QStringLiteral("tamax=130")}
                                     << QStringList{
                                            QStringLiteral("Ожидаемая температура трансформатора")};
  }
  void pdfSheet() {
    QFETCH(QString, series);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, over);
    CDesignInputs design;
    if (!series.isEmpty()) {
      design.series = series.toStdString();
      design.core = "QDV-R16x9.6x6.3-N87";
    }
    for (const QString& e : edits) {
      const QStringList kv = e.split(QLatin1Char('='));
      if (kv[0] == QLatin1String("pri_sec")) {
        design.pri_sec = kv[1].toInt();
      } else if (kv[0] == QLatin1String("setevoe")) {
        design.setevoe = kv[1].toInt();
      } else {
        std::string* field = FindTextField(design, kv[0].toStdString());
        QVERIFY(field != nullptr);
        *field = kv[1].toStdString();
      }
    }
    // The N87 designs on the limit tests' frozen series, so that a revision
    // of the shipped catalogue does not move their figures.
    const std::string seriesFile = series.isEmpty()
                                       ? std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt"
                                       : kolvar::testing::FrozenN87Path();
    const auto run =
        kolvar::testing::EvaluateDesign(design, series.isEmpty() ? std::string() : seriesFile);
    QCOMPARE(run.code, 0);
    std::string seriesText;
    QVERIFY(ReadTextFile(seriesFile, seriesText).ok());
    CWindingSheet sheet = BuildSheet(
        run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
        SketchFromOutcome(run.outcome, run.in, run.res), "Проба", "24.12.2026", CSheetState{},
        CoreOrderOf(SelectedCore(run.series, run.core), CoreComments(seriesText, run.in.core)));
    const size_t testsBefore = sheet.testTable.size();
    const CRefinedOutcome refined = RefinedOfRun(run.outcome, run.in, run.series, run.core);
    AddRefinedChecks(sheet, run.in, refined);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QString error;
    QVERIFY2(WriteSheetPdf(pdf, sheet, error), qPrintable(error));

    auto tool = [](const QString& program, const QStringList& args) {
      QProcess p;
      p.start(program, args);
      if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
      return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    const QString fonts = tool(QStringLiteral("pdffonts"), {pdf});
    QVERIFY2(fonts.contains(QRegularExpression(
                 QStringLiteral("DejaVuSans\\s+CID TrueType\\s+Identity-H\\s+yes\\s+\\S+\\s+yes"))),
             qPrintable(fonts));
    const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    auto holds = [&](const std::string& s) { return text.contains(QString::fromStdString(s)); };

    for (const char* heading :
         {"Электрическая схема", "Порядок намотки", "Испытания", "Проверки", "Заказ"}) {
      QVERIFY2(holds(heading), heading);
    }
    // The steps in winding order, whole.
    qsizetype at = 0;
    for (const std::string& step : sheet.instructions) {
      const QString s = QString::fromStdString(step);
      const qsizetype found = text.indexOf(s, at);
      QVERIFY2(found >= at, step.c_str());
      at = found + s.size();
    }
    // The build table: every cell of every winding.
    QCOMPARE(sheet.buildTable.size(), sheet.sketch.windings.size() + 1);
    for (const auto& row : sheet.buildTable) {
      for (const std::string& cell : row) QVERIFY2(holds(cell), cell.c_str());
    }
    // The tests: the inductance with its tolerance, a resistance per
    // winding, a ratio per other winding, the hi-pot of the supply.
    QCOMPARE(testsBefore, 1 + 1 + 2 * sheet.sketch.windings.size() - 1 + 1);
    size_t leaks = 0;
    for (const CRefinedWinding& w : refined.windings) leaks += w.haveLlk ? 1 : 0;
    QVERIFY(leaks > 0);
    QCOMPARE(sheet.testTable.size(), testsBefore + leaks);
    for (size_t r = 1; r < sheet.testTable.size(); ++r) {
      const auto& row = sheet.testTable[r];
      const std::string name = row[0].substr(0, row[0].find(" ("));
      QVERIFY2(holds(name), name.c_str());
      QVERIFY2(holds(row[1]), row[1].c_str());
      QVERIFY2(holds(row[2]), row[2].c_str());
    }
    QVERIFY(holds(sheet.build.mains ? "3000 В AC, 60 с" : "500 В AC, 60 с"));
    QVERIFY(holds(sheet.testTable[1][2]));
    QVERIFY2(sheet.testTable[1][2].find("(±25 %)") != std::string::npos,
             sheet.testTable[1][2].c_str());
    // Every check with its verdict; those over their limits as listed.
    QStringList overSeen;
    for (const CSheetRow& c : sheet.checks) {
      const std::string line =
          c.label + ": " + c.value +
          (!c.limited ? "" : c.overLimit ? " - превышение!" : " - в норме");
      QVERIFY2(holds(line), line.c_str());
      if (c.overLimit) overSeen << QString::fromStdString(c.label);
    }
    QCOMPARE(overSeen, over);
    // The refined model's section: each row figure, value, limit and
    // verdict on one line of the page, then the verdict line.
    QVERIFY(refined.computed);
    QVERIFY(holds("Проверка по уточненной модели"));
    QVERIFY2(holds(sheet.refinedVerdict), sheet.refinedVerdict.c_str());
    QVERIFY(sheet.refinedChecks.size() >= 5);
    const QString layout = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf,
                                                               QStringLiteral("-")});
    for (const CSheetRow& c : sheet.refinedChecks) {
      QStringList words;
      for (const std::string& cell : {c.label, c.value, c.limit, std::string(CheckVerdict(c))}) {
        for (const QString& w : QString::fromStdString(cell).split(QLatin1Char(' '), Qt::SkipEmptyParts))
          words << QRegularExpression::escape(w);
      }
      const QRegularExpression row(words.join(QStringLiteral("[ \\t]+")));
      QVERIFY2(layout.contains(row), qPrintable(row.pattern()));
    }
    if (refined.runaway) {
      QVERIFY(sheet.refinedOver);
      QCOMPARE(sheet.refinedChecks[0].value, std::string("тепловой разгон"));
      QVERIFY(sheet.refinedChecks[0].overLimit);
      QVERIFY(layout.contains(QRegularExpression(
          QStringLiteral("Температура трансформатора, град\\.\\s+тепловой разгон\\s+не более ") +
          QString::fromStdString(run.in.tdmax) + QStringLiteral("\\s+превышение!"))));
    }
    // Nothing of page 2 runs into its title block (268 mm down the page):
    // every word there is one of the block's own.
    const QString boxes =
        tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"),
                                           QStringLiteral("-l"), QStringLiteral("2"),
                                           QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QStringList own = {QStringLiteral("Наименование"), QStringLiteral("Обозначение"),
                       QStringLiteral("Изм."), QStringLiteral("Лист"), QStringLiteral("2"),
                       QStringLiteral("из"), QStringLiteral("Разработал"),
                       QStringLiteral("Проверил"), QStringLiteral("Дата"),
                       QStringLiteral("KolvarQDV"), QString::fromStdString(sheet.titleBlock.date)};
    own << QString::fromStdString(sheet.titleBlock.designName).split(QLatin1Char(' '));
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    const QRegularExpressionMatch size = page.match(boxes);
    QVERIFY(size.hasMatch());
    const double titleTop = size.captured(2).toDouble() * (297.0 - 12 - 17) / 297;
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
      const QRegularExpressionMatch m = it.next();
      if (m.captured(2).toDouble() > titleTop) {
        QVERIFY2(own.contains(m.captured(3)), qPrintable(m.captured(3)));
      }
    }
    QVERIFY(words > 100);
    QVERIFY(holds(sheet.orderingLine));
    if (!series.isEmpty()) QVERIFY(holds("Заказной номер TDK: B64290L0045X087"));
    // No layer count as a fraction.
    const QRegularExpression fraction(QStringLiteral("\\d[.,]\\d+ (сло|layers)|слоев \\d+[.,]\\d"));
    QVERIFY2(!text.contains(fraction), qPrintable(fraction.match(text).captured(0)));

    // Both pages render, A4, not blank.
    QVERIFY(tool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                  dir.filePath(QStringLiteral("page"))})
                .isEmpty());
    for (const char* name : {"page-1.png", "page-2.png"}) {
      QImage page(dir.filePath(QString::fromLatin1(name)));
      QVERIFY2(!page.isNull(), name);
      QVERIFY(std::abs(page.height() / static_cast<double>(page.width()) - 297.0 / 210) < 0.01);
      int ink = 0;
      for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) ink += qGray(page.pixel(x, y)) < 200;
      }
      QVERIFY2(ink > page.width() * page.height() / 50, name);
    }
  }

  // With English chosen the drawing's SVG and the sheet's PDF hold no
  // Cyrillic letter (but the main window's own result texts that the sheet
  // repeats: the core's text and the inductance unit); the sheet stays on
  // two A4 pages.
  void englishSketchAndSheet() {
    SetLanguage(Language::English);
    struct Russian {
      ~Russian() { SetLanguage(Language::Russian); }
    } restore;
    auto cyrillic = [](const QString& s) {
      for (const QChar c : s) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
      }
      return false;
    };
    QByteArray svg;
    QVERIFY(SketchImageBytes(kolvar::testing::HandStack(20, 5).Sketch(), ImageFormat::Svg, svg));
    const QString svgText = QString::fromUtf8(svg);
    QVERIFY(svgText.contains(QStringLiteral("Top view")));
    QVERIFY(svgText.contains(QStringLiteral("Secondary winding 1")));
    QVERIFY2(!cyrillic(svgText), qPrintable(svgText.left(400)));

    CDesignInputs design;
    design.setevoe = 1;
    design.Umin = "180";
    design.Unom = "220";
    design.Umax = "250";
    design.tdmax = "80";
    const auto run = kolvar::testing::EvaluateDesign(design);
    QCOMPARE(run.code, 0);
    CWindingSheet sheet =
        BuildSheet(run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
                   SketchFromOutcome(run.outcome, run.in, run.res), "Trial", "24.12.2026");
    AddRefinedChecks(sheet, run.in, RefinedOfRun(run.outcome, run.in, run.series, run.core));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QString error;
    QVERIFY2(WriteSheetPdf(pdf, sheet, error), qPrintable(error));
    auto tool = [](const QString& program, const QStringList& args) {
      QProcess p;
      p.start(program, args);
      if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
      return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
    for (const char* heading : {"Electrical diagram", "Winding instructions", "Tests", "Checks",
                                "Ordering", "Designed by", "Checked by", "Hi-pot test"}) {
      QVERIFY2(text.contains(QString::fromLatin1(heading)), heading);
    }
    QVERIFY2(!cyrillic(text), qPrintable(text));
  }

  void failedWriteGivesTheReason() {
    QTemporaryDir dir;
    QString error;
    const QString path = dir.filePath(QStringLiteral("missing/sheet.pdf"));
    QVERIFY(!WriteSheetPdf(path, CWindingSheet{}, error));
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл sheet.pdf: ")),
             qPrintable(error));
    QVERIFY(error.size() > QStringLiteral("Не удалось записать файл sheet.pdf: ").size());
    QVERIFY(
        !WriteSketchImage(dir.filePath(QStringLiteral("missing/sketch.svg")), CSketch{}, error));
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось записать файл sketch.svg: ")),
             qPrintable(error));
  }
};

QTEST_MAIN(SketchPaintTest)
#include "SketchPaintTest.moc"
