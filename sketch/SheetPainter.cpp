// The A4 winding sheet, its PDF and print, and the drawing's image files.
#include "SheetPainter.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>

#include "SketchPainter.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"

namespace kolvar::sketch {

namespace {

constexpr double kPageWidthMm = 210, kPageHeightMm = 297, kMarginMm = 12;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString WriteError(const QString& path, const QString& reason) {
  return Q(msg::WriteFailed(QFileInfo(path).fileName().toStdString(), reason.toStdString()));
}

// The page in millimetres over the painter's units.
class CPage {
 public:
  CPage(QPainter& p, const QRectF& page) : p_(p), page_(page), k_(page.width() / kPageWidthMm) {}
  double X(double mm) const { return page_.left() + mm * k_; }
  double Y(double mm) const { return page_.top() + mm * k_; }
  double K() const { return k_; }
  QRectF R(double x, double y, double w, double h) const {
    return QRectF(X(x), Y(y), w * k_, h * k_);
  }
  // A font of height `mm` (the em size).
  void Font(double mm, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, static_cast<int>(mm * k_ + 0.5)));
    f.setBold(bold);
    p_.setFont(f);
  }
  // Height in mm of `text` wrapped to `width` mm in the current font.
  double WrappedHeight(const QString& text, double width) const {
    QFontMetricsF fm(p_.font());
    return fm.boundingRect(QRectF(0, 0, width * k_, 1e9), Qt::TextWordWrap, text).height() / k_;
  }
  // Width in mm of `text` in the current font.
  double TextWidth(const QString& text) const {
    return QFontMetricsF(p_.font()).horizontalAdvance(text) / k_;
  }
  QString Elided(const QString& text, double width) const {
    return QFontMetricsF(p_.font()).elidedText(text, Qt::ElideRight, width * k_);
  }
  void Text(double x, double y, double w, double h, int flags, const QString& text,
            const QColor& colour = Qt::black) {
    p_.setPen(colour);
    p_.drawText(R(x, y, w, h), flags, text);
  }
  void Rule(double y, double x0 = kMarginMm, double x1 = kPageWidthMm - kMarginMm) {
    p_.setPen(QPen(Qt::black, 0.2 * k_));
    p_.drawLine(QPointF(X(x0), Y(y)), QPointF(X(x1), Y(y)));
  }

 private:
  QPainter& p_;
  QRectF page_;
  double k_;
};

// Label and value rows in a column; returns the height used, in mm.
double Rows(CPage& pg, double x, double y, double w, const std::vector<CSheetRow>& rows,
            double rowH) {
  for (const CSheetRow& r : rows) {
    // The value right-aligned in full; the label takes what is left.
    const QString value = Q(r.value);
    const double valueW = pg.TextWidth(value) + 1.5;
    pg.Text(x, y, w - valueW, rowH, Qt::AlignLeft | Qt::AlignVCenter,
            pg.Elided(Q(r.label), w - valueW));
    pg.Text(x + w - valueW, y, valueW, rowH, Qt::AlignRight | Qt::AlignVCenter, value);
    y += rowH;
  }
  return rowH * static_cast<double>(rows.size());
}

}  // namespace

void PaintSheet(QPainter& p, const QRectF& page, const CWindingSheet& sh) {
  p.save();
  CPage pg(p, page);
  const double left = kMarginMm, width = kPageWidthMm - 2 * kMarginMm;
  double y = kMarginMm;

  pg.Font(4.2, true);
  pg.Text(left, y, width, 6, Qt::AlignLeft | Qt::AlignVCenter, Q(sh.title));
  y += 7;
  pg.Font(2.8);
  pg.Text(left, y, width, 4, Qt::AlignLeft, Q("Проект: " + sh.designName));
  pg.Text(left, y, width, 4, Qt::AlignRight, Q("Дата: " + sh.date));
  y += 4.2;
  pg.Text(left, y, width, 4, Qt::AlignLeft,
          Q("Серия: " + sh.series + "    Магнитопровод: " + sh.core));
  y += 4.2;
  pg.Text(left, y, width, 4, Qt::AlignLeft, Q("Пакет (Dxdxh): " + sh.stack));
  y += 5;
  pg.Rule(y);
  y += 1.5;

  // The converter's inputs beside the results.
  const double colW = (width - 6) / 2, rowH = 3.5;
  pg.Font(3.0, true);
  pg.Text(left, y, colW, 4.5, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Исходные данные"));
  pg.Text(left + colW + 6, y, colW, 4.5, Qt::AlignLeft | Qt::AlignVCenter,
          QStringLiteral("Результаты расчета"));
  y += 4.8;
  pg.Font(2.5);
  const double used = std::max(Rows(pg, left, y, colW, sh.inputs, rowH),
                               Rows(pg, left + colW + 6, y, colW, sh.results, rowH));
  y += used + 2;

  // The windings table.
  static constexpr double kColumns[] = {38, 14, 17, 18, 16, 14, 15, 19, 16, 19};
  pg.Font(2.2, true);
  const double tableRowH = 3.8;
  for (size_t row = 0; row < sh.windingTable.size(); ++row) {
    double x = left;
    if (row == 1) pg.Font(2.4);
    for (size_t col = 0; col < sh.windingTable[row].size() && col < std::size(kColumns); ++col) {
      const int align = (col == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
      pg.Text(x, y, kColumns[col] - 1, tableRowH, align, Q(sh.windingTable[row][col]));
      x += kColumns[col];
    }
    y += tableRowH;
    if (row == 0) pg.Rule(y);
  }
  y += 2;

  // The instructions and the checks go at the foot; the drawing takes what
  // is left between.
  pg.Font(3.0);
  double stepsH = 5;
  std::vector<double> stepH;
  for (const std::string& s : sh.instructions) {
    stepH.push_back(pg.WrappedHeight(Q(s), width) + 0.8);
    stepsH += stepH.back();
  }
  const double checksH = 5 + 4.2 * static_cast<double>(sh.checks.size());
  const double bottom = kPageHeightMm - kMarginMm;
  const double drawingH = std::max(40.0, bottom - y - stepsH - checksH - 3);

  pg.Rule(y);
  PaintSketch(p, sh.sketch, pg.R(left, y + 0.5, width, drawingH - 1));
  y += drawingH;
  pg.Rule(y);
  y += 1;

  pg.Font(3.2, true);
  pg.Text(left, y, width, 4.5, Qt::AlignLeft | Qt::AlignVCenter,
          QStringLiteral("Порядок намотки (в последовательности намотки)"));
  y += 5;
  pg.Font(3.0);
  for (size_t i = 0; i < sh.instructions.size(); ++i) {
    const bool failed = sh.instructions[i].find("не помещается") != std::string::npos;
    pg.Text(left, y, width, stepH[i], Qt::AlignLeft | Qt::TextWordWrap, Q(sh.instructions[i]),
            failed ? FailureColour() : QColor(Qt::black));
    y += stepH[i];
  }

  pg.Font(3.2, true);
  pg.Text(left, y, width, 4.5, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Проверки"));
  y += 5;
  pg.Font(3.0);
  for (const CSheetRow& c : sh.checks) {
    const QColor colour = c.overLimit ? FailureColour() : QColor(Qt::black);
    pg.Text(left, y, width, 4.2, Qt::AlignLeft | Qt::AlignVCenter,
            Q(c.label + ": " + c.value +
              (!c.limited    ? ""
               : c.overLimit ? " - превышение!"
                             : " - в норме")),
            colour);
    y += 4.2;
  }
  p.restore();
}

bool SheetPdfBytes(const CWindingSheet& sheet, QByteArray& bytes) {
  bytes.clear();
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  QPdfWriter pdf(&buffer);
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  pdf.setResolution(300);
  pdf.setTitle(Q(sheet.title + ": " + sheet.designName));
  pdf.setCreator(QStringLiteral("KolvarQDV"));
  QPainter p;
  if (!p.begin(&pdf)) return false;
  PaintSheet(p, QRectF(0, 0, pdf.width(), pdf.height()), sheet);
  return p.end() && !bytes.isEmpty();
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString& reason) {
  const Status s = WriteFileAtomic(QFile::encodeName(path).toStdString(),
                                   std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (s.ok()) return true;
  reason = Q(s.message());
  return false;
}

bool WriteSheetPdf(const QString& path, const CWindingSheet& sheet, QString& error) {
  QByteArray bytes;
  if (!SheetPdfBytes(sheet, bytes)) {
    error = WriteError(path, QStringLiteral("PDF не создается"));
    return false;
  }
  QString reason;
  if (SaveBytes(path, bytes, reason)) return true;
  error = WriteError(path, reason);
  return false;
}

bool PrintSheet(QWidget* parent, const CWindingSheet& sheet) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(true);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Печать паспорта намотки"));
  if (dialog.exec() != QDialog::Accepted) return false;
  QPainter p;
  if (!p.begin(&printer)) return false;
  PaintSheet(p, printer.paperRect(QPrinter::DevicePixel), sheet);
  return p.end();
}

bool SketchImageBytes(const CSketch& sketch, ImageFormat format, QByteArray& bytes) {
  bytes.clear();
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  const QSize size = SketchImageSize();
  if (format == ImageFormat::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Эскиз намотки"));
    svg.setDescription(QStringLiteral("KolvarQDV"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    PaintSketch(p, sketch, QRectF(QPointF(0, 0), size));
    return p.end() && !bytes.isEmpty();
  }
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    PaintSketch(p, sketch, QRectF(QPointF(0, 0), size));
  }
  return image.save(&buffer, "PNG") && !bytes.isEmpty();
}

bool WriteSketchImage(const QString& path, const CSketch& sketch, QString& error) {
  const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  QByteArray bytes;
  if (!SketchImageBytes(sketch, svg ? ImageFormat::Svg : ImageFormat::Png, bytes)) {
    error = WriteError(path, svg ? QStringLiteral("SVG не создается")
                                 : QStringLiteral("PNG не создается"));
    return false;
  }
  QString reason;
  if (SaveBytes(path, bytes, reason)) return true;
  error = WriteError(path, reason);
  return false;
}

std::string TodayText() {
  const QDate d = QDate::currentDate();
  return Format("%02d.%02d.%04d", d.day(), d.month(), d.year());
}

}  // namespace kolvar::sketch
