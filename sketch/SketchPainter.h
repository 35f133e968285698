// Paints the winding sketch with Qt's painter into any paint device (the
// window, an SVG or PNG file, the PDF sheet, a printer): a top view of the
// stack with every layer of every winding inside the hole as it is wound
// (full layers as rings, a partial layer's turns spread evenly or as one
// sector, each winding from where the one before finished, its start and
// finish marked with their pins) and its copper ring around the outside,
// the cross-section of the wound ring with the
// layers on its four sides, the dimensions of the stack and of the wound
// transformer, and a legend per winding. A winding that did not fit is
// drawn in red up to where it stopped, with the run's message.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include "WindingSketch.h"

class QPainter;

namespace kolvar::sketch {

// Where the views of a painted sketch lie, in the painter's coordinates.
// Both views share one scale, so a diameter d mm is d·scale long in each.
struct CSketchFrame {
  double scale = 0;     // painter units per mm
  QPointF topCentre;    // centre of the top view
  QPointF sectionAxis;  // the stack's axis in the cross-section, at mid-height
};

// The colour of a winding by its layout code (1..5); red marks a winding
// that did not fit, the ferrite is grey.
QColor WindingColour(int code);
QColor FailureColour();
QColor FerriteColour();

// Paints `s` into `area`; fonts are sized from the area. An invalid sketch
// paints its empty reason only (the frame's scale is then 0).
CSketchFrame PaintSketch(QPainter& p, const CSketch& s, const QRectF& area);

// The size at which the window shows the sketch and PNG/SVG files get it.
QSize SketchImageSize();

}  // namespace kolvar::sketch
