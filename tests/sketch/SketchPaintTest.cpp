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
#include "sketch/SheetPainter.h"
#include "sketch/SketchPainter.h"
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
        if (std::abs(r.rMax - outerD * k) <= kPixel && std::abs(r.rMin - innerD * k) <= kPixel &&
            std::abs(r.area - area) <= 0.01 * area + 1) {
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

    // Every layer band inside the hole, a partial one as the arc it covers.
    int drawn = 0;
    for (const CWindingSketch& w : s.windings) {
      const QColor colour = w.fits ? WindingColour(w.code) : FailureColour();
      for (const CLayerBand& b : w.layers) {
        const double fraction = static_cast<double>(b.turns) / b.capacity;
        QVERIFY2(findBand(colour, b.outerDiameter, b.innerDiameter, fraction),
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
      QVERIFY(texts.contains(QStringLiteral("слоев 1.250")));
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

  void pdfSheetIsOneA4PageWithTheStepsInOrder() {
    CDesignInputs design;
    design.pri_sec = 1;
    const auto run = kolvar::testing::EvaluateDesign(design);
    QCOMPARE(run.code, 0);
    const CWindingSheet sheet =
        BuildSheet(run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
                   SketchFromOutcome(run.outcome, run.in, run.res), "Проба", "24.12.2026");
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
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    const QString fonts = tool(QStringLiteral("pdffonts"), {pdf});
    // Fonts embedded (the "emb" column), with their Unicode maps.
    QVERIFY2(fonts.contains(QRegularExpression(
                 QStringLiteral("DejaVuSans\\s+CID TrueType\\s+Identity-H\\s+yes\\s+\\S+\\s+yes"))),
             qPrintable(fonts));

    // The text, with its line breaks undone, holds every step in winding
    // order, with the figures the window shows.
    QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text = text.simplified();
    qsizetype at = 0;
    const char* names[] = {"Вторичная обмотка 1", "Вторичная обмотка 2", "Вторичная обмотка 3",
                           "Первичная обмотка", "Обмотка размагничивания"};
    for (size_t i = 0; i < sheet.instructions.size(); ++i) {
      const QString step = QString::fromStdString(sheet.instructions[i]);
      QVERIFY2(
          step.startsWith(QStringLiteral("%1. %2: ").arg(i + 1).arg(QString::fromUtf8(names[i]))),
          qPrintable(step));
      const qsizetype found = text.indexOf(step, at);
      QVERIFY2(found >= at, qPrintable(step));
      at = found + step.size();
    }
    const QString primary = QStringLiteral("4. Первичная обмотка: %1 витков, провод %2 мм")
                                .arg(QString::fromStdString(run.res.Text(1047)),
                                     QString::fromStdString(run.res.Text(1049)));
    QVERIFY2(text.contains(primary), qPrintable(primary));
    QVERIFY(text.contains(QStringLiteral("длина провода ") +
                          QString::fromStdString(run.res.Text(1063)) + QStringLiteral(" м")));
    QVERIFY(text.contains(QStringLiteral("Ожидаемая температура трансформатора: ") +
                          QString::fromStdString(run.res.Text(1083))));

    // The page renders and is not blank.
    QVERIFY(tool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))})
                .isEmpty());
    QImage page(dir.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());
    QVERIFY(std::abs(page.height() / static_cast<double>(page.width()) - 297.0 / 210) < 0.01);
    int ink = 0;
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) ink += qGray(page.pixel(x, y)) < 200;
    }
    QVERIFY2(ink > page.width() * page.height() / 50, qPrintable(QString::number(ink)));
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
