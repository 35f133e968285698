// The winding sheet on paper and in files: the A4 page laid out with Qt's
// painter, the PDF (fonts embedded, so that its text is selectable and
// searchable), printing through Qt's print dialog, and the drawing alone as
// SVG or PNG. Each file is made whole in memory first, then written by the
// program's one safe write (WriteFileAtomic: a temporary file, every write,
// the flush and the close checked, renamed over the old one; only a regular
// file is replaced): a failed write leaves the old file and returns the
// reason.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include "WindingSheet.h"

class QPainter;
class QWidget;

namespace kolvar::sketch {

// The sheet's A4 pages: the figures, the drawing and the electrical
// diagram on the first; the build, the tests, the checks and the ordering
// on the second; the title block at the foot of each.
constexpr int kSheetPages = 2;

// Lays page `pageIndex` (0, 1) of the sheet out on `page` (a whole A4
// page in the painter's units); PaintSheet lays out the first.
void PaintSheetPage(QPainter& p, const QRectF& page, const CWindingSheet& sheet, int pageIndex);
void PaintSheet(QPainter& p, const QRectF& page, const CWindingSheet& sheet);

// The sheet as a two-page A4 PDF in `bytes`; false when Qt cannot make it.
bool SheetPdfBytes(const CWindingSheet& sheet, QByteArray& bytes);

// The drawing alone, at SketchImageSize(), in `bytes`; false when Qt cannot
// make it.
enum class ImageFormat { Svg, Png };
bool SketchImageBytes(const CSketch& sketch, ImageFormat format, QByteArray& bytes);

// Writes `bytes` to `path` with WriteFileAtomic (the name encoded as Qt
// encodes file names). Returns false with the Russian reason alone
// ("нет места на диске", …) in `reason`.
bool SaveBytes(const QString& path, const QByteArray& bytes, QString& reason);

// Writes the sheet as a two-page A4 PDF. Returns false with the reason in
// Russian ("Не удалось записать файл …: …") when the file cannot be written.
bool WriteSheetPdf(const QString& path, const CWindingSheet& sheet, QString& error);

// Shows Qt's print dialog over `parent` and prints the sheet on A4 when the
// user accepts. Returns true when it was printed.
bool PrintSheet(QWidget* parent, const CWindingSheet& sheet);

// Writes the drawing as SVG (".svg") or PNG (any other name), at
// SketchImageSize(). Same failure contract as WriteSheetPdf.
bool WriteSketchImage(const QString& path, const CSketch& sketch, QString& error);

// Today's date as the sheet's header prints it: "24.12.2026".
std::string TodayText();

}  // namespace kolvar::sketch
