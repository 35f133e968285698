// The winding sketch painted with QPainter.
#include "SketchPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {

// Paints a winding sketch as two views at one common scale, a top view and a section through the
// axis, with a text legend below. PaintSketch first counts the legend's lines, gives the views the
// height that remains, and derives from it the scale in pixels per millimetre. Both views then go
// through the windings in their stored order; in the section each fitted winding wraps what lies
// under it, so that order shapes the picture. The scale and the two centres are returned in the
// frame. A sketch that is not valid shows only its reason and returns the frame as first
// constructed.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The pattern tells the windings apart as the colour does; codes outside 1 to 4 share the cross
// pattern.
Qt::BrushStyle Hatch(int code) {
  switch (code) {
    case 1:
      return Qt::BDiagPattern;
    case 2:
      return Qt::FDiagPattern;
    case 3:
      return Qt::HorPattern;
    case 4:
      return Qt::VerPattern;
    default:
      return Qt::CrossPattern;
  }
}

QColor Light(const QColor& c) {
  // Mixes 60% white with 40% of the colour: a channel at 0 becomes 0.6 and one at 1 stays 1.
  return QColor::fromRgbF(0.6f + 0.4f * c.redF(), 0.6f + 0.4f * c.greenF(),
                          0.6f + 0.4f * c.blueF());
}

constexpr double kDegree = 3.141592653589793 / 180;

// An annulus between two circles about `c`, or the sector of it that a
// partial layer covers: `fraction` of the full turn, clockwise from
// `from` degrees clockwise from the top.
QPainterPath Band(QPointF c, double rOuter, double rInner, double fraction, double from = 0) {
  QPainterPath path;
  if (fraction >= 1) {
    path.addEllipse(c, rOuter, rOuter);
    if (rInner > 0) path.addEllipse(c, rInner, rInner);
    path.setFillRule(Qt::OddEvenFill);
    return path;
  }
  const double span = -360.0 * fraction;  // clockwise
  const QRectF outer(c.x() - rOuter, c.y() - rOuter, 2 * rOuter, 2 * rOuter);
  const QRectF inner(c.x() - rInner, c.y() - rInner, 2 * rInner, 2 * rInner);
  const double start = 90 - from;  // Qt counts counter-clockwise from 3 o'clock
  path.arcMoveTo(outer, start);
  path.arcTo(outer, start, span);
  path.arcTo(inner, start + span, -span);
  path.closeSubpath();
  return path;
}

// A rectangular ring: the rectangle `outer` less `inner`.
QPainterPath Frame(const QRectF& outer, const QRectF& inner) {
  QPainterPath path;
  path.addRect(outer);
  path.addRect(inner);
  // Odd-even filling leaves the inner rectangle open, provided it lies within the outer one.
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

// Draws the shape twice, because a pattern brush paints only its lines: first the light ground
// with the outline, then the hatch without a pen. The painter is left with no pen and the hatch
// brush, so later drawing must set its own.
void FillHatched(QPainter& p, const QPainterPath& path, const QColor& colour, int code,
                 double penWidth) {
  p.setPen(QPen(colour.darker(130), penWidth));
  p.setBrush(Light(colour));
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(colour, Hatch(code)));
  p.drawPath(path);
}

// A dimension line from a to b with arrow heads and its text beside it.
void Dimension(QPainter& p, QPointF a, QPointF b, const QString& text, double size, bool textLeft) {
  p.setPen(QPen(Qt::black, size / 12));
  p.setBrush(Qt::black);
  p.drawLine(a, b);
  const QPointF d = b - a;
  const double len = std::hypot(d.x(), d.y());
  // Two equal points have no direction to divide out, so there are no heads and no text.
  if (len <= 0) return;
  // u points from a to b and n is at right angles to it, both of unit length.
  const QPointF u = d / len, n(-u.y(), u.x());
  const double h = size / 2.5;
  for (int end = 0; end < 2; ++end) {
    const QPointF tip = end ? b : a;
    // Each head points outwards, so its tip touches the end of the measured length.
    const QPointF dir = end ? u : -u;
    // The head is h long and two thirds of h wide: a size of 10 gives h = 4.
    const QPointF head[3] = {tip, tip - dir * h + n * h / 3, tip - dir * h - n * h / 3};
    p.drawPolygon(head, 3);
  }
  const QPointF mid = (a + b) / 2;
  QFontMetricsF fm(p.font());
  const double w = fm.horizontalAdvance(text);
  // On a mostly horizontal line the text is centred above it; y grows downwards, hence the
  // subtraction. Beside a steeper line it goes to the side that textLeft names.
  if (std::abs(u.x()) >= std::abs(u.y())) {
    p.drawText(QPointF(mid.x() - w / 2, mid.y() - fm.descent() - size / 6), text);
  } else if (textLeft) {
    p.drawText(QPointF(mid.x() - w - size / 4, mid.y() + fm.ascent() / 2), text);
  } else {
    p.drawText(QPointF(mid.x() + size / 4, mid.y() + fm.ascent() / 2), text);
  }
}

QString Mm(double v) { return Q(Format("%.1f", v)); }

}  // namespace

// Colours by winding code; 5 and unknown codes share the last one. A winding that does not fit is
// painted in FailureColour() instead, which the callers choose.
QColor WindingColour(int code) {
  switch (code) {
    case 1:
      return QColor(0xc8, 0x75, 0x33);  // copper
    case 2:
      return QColor(0x2f, 0x6f, 0xc8);
    case 3:
      return QColor(0x2e, 0x8b, 0x4f);
    case 4:
      return QColor(0x8e, 0x44, 0xad);
    default:
      return QColor(0xb8, 0x8a, 0x00);
  }
}
QColor FailureColour() { return QColor(0xd0, 0x00, 0x00); }
QColor FerriteColour() { return QColor(0x5a, 0x5a, 0x5a); }

// PNG and SVG files both take this size, and the fonts follow from it through the area given to
// PaintSketch.
QSize SketchImageSize() { return QSize(960, 640); }

CSketchFrame PaintSketch(QPainter& p, const CSketch& s, const QRectF& area) {
  CSketchFrame frame;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double fontPx = std::max(6.0, std::min(area.width() / 70, area.height() / 40));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontPx))));
  p.setFont(font);
  QFontMetricsF fm(font);
  const double line = fm.lineSpacing();

  if (!s.valid) {
    p.setPen(Qt::black);
    p.drawText(area, Qt::AlignCenter, Q(s.emptyReason));
    p.restore();
    return frame;
  }

  // The legend: one line per winding, then the windings not tried, the
  // failure, the dimensions.
  int legendLines = static_cast<int>(s.windings.size() + s.notTried.size()) + 2;
  for (const CWindingSketch& w : s.windings) legendLines += w.fits ? 0 : 1;
  const double legendH = legendLines * line + line / 2;
  const double margin = line;
  const QRectF views(area.left() + margin, area.top() + margin, area.width() - 2 * margin,
                     area.height() - legendH - 2 * margin - 2 * line);

  // One scale for both views: the widest outline and the tallest build-up.
  double maxD = std::max({s.OD, s.Dt, s.Dw});
  for (const CWindingSketch& w : s.windings) maxD = std::max(maxD, w.outsideOuterDiameter);
  double height = s.H;
  for (const CWindingSketch& w : s.windings) height += 2 * w.faceBuildUp;
  height = std::max(height, s.Ht);
  // The section keeps room beside it for its height dimensions; the two
  // views share the rest of the width, and what is left over goes between.
  const double dimRoom = fm.horizontalAdvance(QStringLiteral("Ht 000.0")) + 2 * line;
  const double free = views.width() - margin - 2 * dimRoom;
  const double scale =
      std::max(0.0, std::min({free / (2 * maxD), (views.height() - 3 * line) / maxD,
                              (views.height() - 3 * line) / height}));
  frame.scale = scale;
  const double slack = std::max(0.0, free - 2 * maxD * scale);
  const double midY = views.top() + (views.height() - 2 * line) / 2 + line / 2;
  const QPointF c(views.left() + maxD * scale / 2 + slack / 3, midY);
  frame.topCentre = c;
  const QPointF axis(views.right() - dimRoom - maxD * scale / 2 - slack / 3, midY);
  frame.sectionAxis = axis;
  const double pen = std::max(0.5, fontPx / 14);

  // Top view: the ferrite ring, the copper rings around the outside, the
  // layers inside the hole, the outline Dt dashed.
  p.setPen(QPen(Qt::black, pen));
  p.setBrush(FerriteColour());
  p.drawPath(Band(c, s.OD / 2 * scale, s.ID / 2 * scale, 1));
  for (const CWindingSketch& w : s.windings) {
    if (!w.fits || w.outsideOuterDiameter <= w.outsideInnerDiameter) continue;
    FillHatched(p,
                Band(c, w.outsideOuterDiameter / 2 * scale, w.outsideInnerDiameter / 2 * scale, 1),
                WindingColour(w.code), w.code, pen);
  }
  // The layers as wound: full layers as rings, a partial layer as one
  // sector from where the layer began or its turns spread evenly round the
  // circumference; each winding from where the one before ended.
  for (const CWindingSketch& w : s.windings) {
    const QColor colour = w.fits ? WindingColour(w.code) : FailureColour();
    for (const CLayerBand& b : w.layers) {
      if (b.capacity <= 0 || b.turns <= 0) continue;
      const double rOuter = b.drawOuter / 2 * scale, rInner = b.drawInner / 2 * scale;
      QPainterPath path;
      if (b.turns >= b.capacity) {
        path = Band(c, rOuter, rInner, 1);
      } else if (s.sectorPartial) {
        path = Band(c, rOuter, rInner, static_cast<double>(b.turns) / b.capacity, b.startAngle);
      } else {
        // Each turn a sector one wire wide, centred on its place.
        const double turn = 1.0 / b.capacity;
        for (int i = 0; i < b.turns; ++i) {
          const double at = b.startAngle + 360.0 * (i + 0.5) / b.turns - 180.0 * turn;
          path.addPath(Band(c, rOuter, rInner, turn, at));
        }
      }
      FillHatched(p, path, colour, w.code, pen);
    }
  }
  // The start (a circle) and the finish (a square) of every winding, with
  // the pins 1…2n in winding order beside them.
  {
    int pin = 0;
    const double mark = std::max(2.0, fontPx / 3);
    for (const CWindingSketch& w : s.windings) {
      pin += 2;
      if (w.layers.empty()) continue;
      const QColor colour = (w.fits ? WindingColour(w.code) : FailureColour()).darker(170);
      auto at = [&](double angle, double d) {
        const double a = angle * kDegree;
        return QPointF(c.x() + std::sin(a) * d / 2 * scale, c.y() - std::cos(a) * d / 2 * scale);
      };
      const CLayerBand &first = w.layers.front(), &last = w.layers.back();
      const QPointF start = at(w.startAngle, (first.drawOuter + first.drawInner) / 2);
      const QPointF finish = at(w.finishAngle, (last.drawOuter + last.drawInner) / 2);
      p.setPen(QPen(Qt::white, pen / 2));
      p.setBrush(colour);
      p.drawEllipse(start, mark, mark);
      p.drawRect(QRectF(finish.x() - mark, finish.y() - mark, 2 * mark, 2 * mark));
      // The start's pin outwards of its mark (towards the layers wound
      // before), the finish's inwards, so that marks at one angle keep
      // their numbers apart.
      p.setPen(colour);
      auto label = [&](QPointF mark_at, double outwards, int number) {
        const QPointF d = mark_at - c;
        const double len = std::hypot(d.x(), d.y());
        const QPointF u = len > 0 ? d / len : QPointF(0, -1);
        const QString text = QString::number(number);
        const QPointF centre = mark_at + u * outwards * (mark + fm.height() / 2);
        p.drawText(QRectF(centre.x() - fm.height(), centre.y() - fm.height() / 2,
                          2 * fm.height(), fm.height()),
                   Qt::AlignCenter, text);
      };
      label(start, 1, pin - 1);
      label(finish, -1, pin);
    }
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, pen, Qt::DashLine));
  p.drawEllipse(c, s.Dt / 2 * scale, s.Dt / 2 * scale);

  // Dimensions of the top view: OD under the ring, ID across the hole.
  const double arrow = fontPx;
  Dimension(p, QPointF(c.x() - s.OD / 2 * scale, c.y() + maxD / 2 * scale + line * 1.2),
            QPointF(c.x() + s.OD / 2 * scale, c.y() + maxD / 2 * scale + line * 1.2),
            QStringLiteral("⌀") + Mm(s.OD), arrow, false);
  // ID above the ring, clear of the layers and their marks in the hole.
  const double idY = c.y() - maxD / 2 * scale - line * 0.4;
  p.setPen(QPen(Qt::black, pen / 2, Qt::DotLine));
  for (int side : {-1, 1}) {
    p.drawLine(QPointF(c.x() + side * s.ID / 2 * scale, c.y()),
               QPointF(c.x() + side * s.ID / 2 * scale, idY));
  }
  Dimension(p, QPointF(c.x() - s.ID / 2 * scale, idY), QPointF(c.x() + s.ID / 2 * scale, idY),
            QStringLiteral("⌀") + Mm(s.ID), arrow, false);

  // Cross-section through the axis: the core on both sides, each winding a
  // frame around what lies under it (inside, both faces, outside).
  QRectF under(s.ID / 2, -s.H / 2, (s.OD - s.ID) / 2, s.H);  // mm, right half
  auto toPx = [&](const QRectF& r, int side) {
    const double x0 = side > 0 ? r.left() : -r.right();
    return QRectF(axis.x() + x0 * scale, axis.y() + r.top() * scale, r.width() * scale,
                  r.height() * scale);
  };
  p.setPen(QPen(Qt::black, pen));
  p.setBrush(FerriteColour());
  for (int side : {-1, 1}) p.drawRect(toPx(under, side));
  for (const CWindingSketch& w : s.windings) {
    const QColor colour = w.fits ? WindingColour(w.code) : FailureColour();
    // A hole filled to the middle ends at the axis.
    const double inner = std::max(0.0, (w.startDiameter - 2 * w.layerCount * w.pitch) / 2);
    QRectF wound;
    if (w.fits) {
      wound = QRectF(QPointF(inner, under.top() - w.faceBuildUp),
                     QPointF(under.right() + w.outsideBuildUp, under.bottom() + w.faceBuildUp));
    } else {
      // Only the layers that the hole took, on the inside.
      wound = QRectF(QPointF(inner, under.top()), QPointF(under.left(), under.bottom()));
    }
    for (int side : {-1, 1}) {
      const QRectF outerPx = toPx(wound, side), innerPx = toPx(under, side);
      FillHatched(p, w.fits ? Frame(outerPx, innerPx) : [&] {
        QPainterPath path;
        path.addRect(outerPx);
        return path;
      }(), colour, w.code, pen);
      // The layer lines: inside, one per layer; on the faces one wire per
      // layer; outside one wire per two layers.
      p.setPen(QPen(colour.darker(160), pen / 2));
      auto vertical = [&](double r, double top, double bottom) {
        const double x = axis.x() + side * r * scale;
        p.drawLine(QPointF(x, axis.y() + top * scale), QPointF(x, axis.y() + bottom * scale));
      };
      auto horizontal = [&](double z, double r0, double r1) {
        p.drawLine(QPointF(axis.x() + side * r0 * scale, axis.y() + z * scale),
                   QPointF(axis.x() + side * r1 * scale, axis.y() + z * scale));
      };
      for (size_t k = 1; k < w.layers.size(); ++k) {
        const double r = w.layers[k].outerDiameter / 2;
        if (r <= inner) break;
        vertical(r, under.top(), under.bottom());
      }
      if (!w.fits) continue;
      const int layers = static_cast<int>(w.layers.size());
      for (int k = 1; k < layers; ++k) {
        horizontal(under.top() - k * w.pitch, wound.left(), wound.right());
        horizontal(under.bottom() + k * w.pitch, wound.left(), wound.right());
      }
      for (int k = 1; k < (layers + 1) / 2; ++k) {
        vertical(under.right() + k * w.pitch, wound.top(), wound.bottom());
      }
    }
    if (w.fits) under = wound;
  }
  // The axis and the outline Dt × Ht.
  p.setPen(QPen(Qt::black, pen / 2, Qt::DashDotLine));
  p.drawLine(QPointF(axis.x(), axis.y() - height / 2 * scale - line / 2),
             QPointF(axis.x(), axis.y() + height / 2 * scale + line / 2));
  Dimension(p, QPointF(axis.x() - s.Dt / 2 * scale, axis.y() - s.Ht / 2 * scale - line),
            QPointF(axis.x() + s.Dt / 2 * scale, axis.y() - s.Ht / 2 * scale - line),
            QStringLiteral("Dt ") + Mm(s.Dt), arrow, false);
  Dimension(p, QPointF(axis.x() + s.Dt / 2 * scale + line, axis.y() - s.Ht / 2 * scale),
            QPointF(axis.x() + s.Dt / 2 * scale + line, axis.y() + s.Ht / 2 * scale),
            QStringLiteral("Ht ") + Mm(s.Ht), arrow, false);
  Dimension(p, QPointF(axis.x() - s.Dt / 2 * scale - line, axis.y() - s.H / 2 * scale),
            QPointF(axis.x() - s.Dt / 2 * scale - line, axis.y() + s.H / 2 * scale),
            QStringLiteral("H ") + Mm(s.H), arrow, true);

  // Captions of the views.
  p.setPen(Qt::black);
  const double captionY = views.top() - margin / 4;
  p.drawText(QPointF(views.left(), captionY), Q(Text(TextId::SketchTopView)));
  p.drawText(QPointF(axis.x() - maxD * scale / 2, captionY), Q(Text(TextId::SketchSection)));

  // Legend.
  double y = area.bottom() - legendH + line;
  const double sw = fontPx * 1.6;
  for (const CWindingSketch& w : s.windings) {
    const QColor colour = w.fits ? WindingColour(w.code) : FailureColour();
    QPainterPath swatch;
    swatch.addRect(QRectF(area.left() + margin, y - fm.ascent(), sw, fm.ascent()));
    FillHatched(p, swatch, colour, w.code, pen);
    std::string text =
        TextF(TextId::SketchLegend, {w.name, w.turnsText, w.bareText, w.insulatedText, w.wiresText});
    if (w.fits) {
      text += Text(w.wires > 1 ? TextId::SketchPassesPerLayer : TextId::SketchTurnsPerLayer) + w.layerTurnsText;
      if (!w.lengthText.empty()) text += TextF(TextId::SketchLength, {w.lengthText});
      if (!w.resistanceText.empty()) text += TextF(TextId::SketchResistance, {w.resistanceText});
      if (!w.lossText.empty()) text += TextF(TextId::SketchLoss, {w.lossText});
    }
    p.setPen(w.fits ? QColor(Qt::black) : FailureColour());
    p.drawText(QPointF(area.left() + margin + sw * 1.4, y),
               fm.elidedText(Q(text), Qt::ElideRight, area.width() - 2 * margin - sw * 1.4));
    y += line;
    if (!w.fits) {
      p.drawText(
          QPointF(area.left() + margin + sw * 1.4, y),
          Q(w.failure + TextF(TextId::SketchHoleHolds, {Format("%i", w.capacity), Format("%i", w.passes)})));
      y += line;
    }
  }
  p.setPen(Qt::black);
  for (const std::string& name : s.notTried) {
    p.drawText(QPointF(area.left() + margin + sw * 1.4, y), Q(TextF(TextId::SketchNotWound, {name})));
    y += line;
  }
  std::string sizes = TextF(TextId::SketchStack, {s.stackText, Format("%i", s.stack)});
  if (!s.outlineText.empty()) sizes += TextF(TextId::SketchOutline, {s.outlineText});
  p.drawText(QPointF(area.left() + margin, y), Q(sizes));
  p.restore();
  return frame;
}

}  // namespace kolvar::sketch
