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
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>

#include "SketchPainter.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {

// Lays the winding sheet out in millimetres and sends it to a PDF or a printer, and the sketch
// alone to an SVG or PNG image. PaintSheetPage is the one layout for PDF and print: it wraps the
// painter in a CPage, which converts millimetres and holds the font scale and the measuring
// switch, then moves y down by the height each block reports. The text helpers measure with the
// font set at that moment, so the font has to be chosen before they are called. Files are built in
// memory first, then written by SaveBytes.
constexpr double kPageWidthMm = 210, kPageHeightMm = 297, kMarginMm = 12;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Puts only the file name into the message, not the folder it lies in.
QString WriteError(const QString& path, const QString& reason) {
  return Q(msg::WriteFailed(QFileInfo(path).fileName().toStdString(), reason.toStdString()));
}

// The page in millimetres over the painter's units.
class CPage {
 public:
  // The factor comes from the width alone and serves both axes, so the sheet keeps its proportions
  // on a page of another shape. On a page 2100 units wide it is 10, and 12 mm from the left edge
  // is 120 units.
  CPage(QPainter& p, const QRectF& page) : p_(p), page_(page), k_(page.width() / kPageWidthMm) {}
  double X(double mm) const { return page_.left() + mm * k_; }
  double Y(double mm) const { return page_.top() + mm * k_; }
  double K() const { return k_; }
  QRectF R(double x, double y, double w, double h) const {
    return QRectF(X(x), Y(y), w * k_, h * k_);
  }
  // A font of height `mm` (the em size) times `scale`.
  void Font(double mm, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, so that the text follows the page's own scale and not the device's
    // resolution. Qt needs a whole number above zero, hence the rounding and the floor of 1: 2.2
    // mm at scale 0.72 and 10 units per mm is 15.84, which gives 16.
    f.setPixelSize(std::max(1, static_cast<int>(mm * scale * k_ + 0.5)));
    f.setBold(bold);
    p_.setFont(f);
  }
  // Height in mm of `text` wrapped to `width` mm in the current font.
  double WrappedHeight(const QString& text, double width) const {
    QFontMetricsF fm(p_.font());
    // The huge height leaves the width as the only bound, so the result is the full height of the
    // wrapped text. Measuring is done in painter units and divided back into mm.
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
    // A dry run skips only what goes through Text and Rule. Code that draws straight on the
    // painter is not held back, so a block that is to be measured has to draw through CPage alone.
    if (dry) return;
    p_.setPen(colour);
    p_.drawText(R(x, y, w, h), flags, text);
  }
  void Rule(double y, double x0 = kMarginMm, double x1 = kPageWidthMm - kMarginMm) {
    if (dry) return;
    p_.setPen(QPen(Qt::black, 0.2 * k_));
    p_.drawLine(QPointF(X(x0), Y(y)), QPointF(X(x1), Y(y)));
  }

  // Every font's factor, and a layout that only measures (nothing drawn).
  double scale = 1;
  bool dry = false;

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
    // The extra 1.5 mm keeps the label off the value. In a 90 mm column a value 20 mm wide takes
    // 21.5 mm and leaves 68.5 mm, to which the label is shortened with an ellipsis.
    const double valueW = pg.TextWidth(value) + 1.5;
    pg.Text(x, y, w - valueW, rowH, Qt::AlignLeft | Qt::AlignVCenter,
            pg.Elided(Q(r.label), w - valueW));
    pg.Text(x + w - valueW, y, valueW, rowH, Qt::AlignRight | Qt::AlignVCenter, value);
    y += rowH;
  }
  return rowH * static_cast<double>(rows.size());
}

// A table of rows with `widths` mm columns, every cell wrapped to its
// column; the head row (row 0) bold and ruled. Returns the height, mm.
double Table(CPage& pg, double x, double y, const std::vector<double>& widths,
             const std::vector<std::vector<std::string>>& rows, double fontMm, bool measureOnly,
             const std::vector<bool>& red = {}) {
  double top = y;
  for (size_t r = 0; r < rows.size(); ++r) {
    pg.Font(fontMm, r == 0);
    // The least height of a row, one line of text: 2.2 mm type at full scale gives 3.19 mm. Cells
    // that wrap to more lines raise it, and the tallest cell sets the height for the whole row.
    double h = fontMm * pg.scale * 1.45;
    for (size_t c = 0; c < rows[r].size() && c < widths.size(); ++c) {
      // Measured at the same width the cell is drawn with below, 1 mm less than its column,
      // otherwise the lines could break differently. The 0.6 mm is the padding of the row.
      h = std::max(h, pg.WrappedHeight(Q(rows[r][c]), widths[c] - 1) + 0.6);
    }
    if (!measureOnly) {
      double cx = x;
      // red is indexed like rows, with the head row as entry 0. A list that is shorter, or the
      // empty default, leaves the remaining rows black.
      const QColor colour = r < red.size() && red[r] ? FailureColour() : QColor(Qt::black);
      for (size_t c = 0; c < rows[r].size() && c < widths.size(); ++c) {
        pg.Text(cx, y + 0.3, widths[c] - 1, h, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                Q(rows[r][c]), colour);
        cx += widths[c];
      }
    }
    y += h;
    if (!measureOnly && r == 0) {
      double total = 0;
      for (double w : widths) total += w;
      pg.Rule(y, x, x + total);
    }
  }
  return y - top;
}

// A paragraph wrapped to `width`; returns its height, mm.
double Paragraph(CPage& pg, double x, double y, double width, const std::string& text,
                 const QColor& colour = Qt::black) {
  // Uses the font the caller has set and does not change it, so a run of paragraphs needs pg.Font
  // only once.
  const double h = pg.WrappedHeight(Q(text), width) + 0.6;
  pg.Text(x, y, width, h, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Q(text), colour);
  return h;
}

// Leaves its bold font set on the painter, so the caller has to choose the body font again before
// the next paragraph. The 5 mm it reports include a gap of 0.5 mm below the text, both scaled.
double Heading(CPage& pg, double x, double y, double width, const char* text) {
  pg.Font(3.2, true);
  pg.Text(x, y, width, 4.5 * pg.scale, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(text));
  return 5 * pg.scale;
}

constexpr double kTitleBlockH = 17;
constexpr double kChecksFontMm = 2.8;
// Page 2 shrinks its fonts by steps of 4 % (at most to 72 %) to stay above
// the title block.
constexpr int kShrinkSteps = 8;
constexpr double kShrinkStep = 0.04;

// The title block at the foot of a page: name, drawing number, revision,
// sheet; designer, checker, date.
void TitleBlock(CPage& pg, QPainter& p, double y, const CWindingSheet& sh, int page) {
  // The frame is 186 mm wide, and the four cell widths of each row below add up to that (80 + 56 +
  // 22 + 28). A change to one width needs a matching change in its neighbours.
  const double x0 = kMarginMm, w = kPageWidthMm - 2 * kMarginMm, rowH = kTitleBlockH / 2;
  p.setPen(QPen(Qt::black, 0.35 * pg.K()));
  p.setBrush(Qt::NoBrush);
  p.drawRect(pg.R(x0, y, w, kTitleBlockH));
  p.drawLine(QPointF(pg.X(x0), pg.Y(y + rowH)), QPointF(pg.X(x0 + w), pg.Y(y + rowH)));
  const CSheetTitle& t = sh.titleBlock;
  const struct {
    double width;
    const char* label;
    std::string value;
  } top[] = {{80, Text(TextId::SheetBlockName), t.designName},
             {56, Text(TextId::SheetBlockNumber), t.drawingNumber},
             {22, Text(TextId::SheetBlockRevision), t.revision},
             {28, Text(TextId::SheetBlockSheet),
              TextF(TextId::SheetBlockSheetOf, {Format("%i", page + 1), Format("%i", kSheetPages)})}},
    bottom[] = {{80, Text(TextId::SheetBlockDesigner), t.designer},
                {56, Text(TextId::SheetBlockChecker), t.checker},
                {22, Text(TextId::SheetBlockDate), t.date},
                {28, "", "KolvarQDV"}};
  for (int row = 0; row < 2; ++row) {
    double x = x0;
    // Both arrays need the same number of cells: with different lengths the choice between them
    // would decay to a pointer, which a range-for cannot walk.
    for (const auto& cell : row == 0 ? top : bottom) {
      if (x > x0) p.drawLine(QPointF(pg.X(x), pg.Y(y + row * rowH)),
                             QPointF(pg.X(x), pg.Y(y + (row + 1) * rowH)));
      p.setPen(QPen(Qt::black, 0.35 * pg.K()));
      pg.Font(1.9);
      pg.Text(x + 0.8, y + row * rowH + 0.3, cell.width - 1.6, 2.6, Qt::AlignLeft | Qt::AlignTop,
              QString::fromUtf8(cell.label));
      // Only the first cell of the upper row, the design's name, is bold.
      pg.Font(2.8, row == 0 && x == x0);
      pg.Text(x + 0.8, y + row * rowH + 2.6, cell.width - 1.6, rowH - 2.8,
              Qt::AlignLeft | Qt::AlignVCenter, pg.Elided(Q(cell.value), cell.width - 1.6));
      // pg.Text has replaced the pen, so the frame's pen is set again for the dividing line that
      // the next cell starts with.
      p.setPen(QPen(Qt::black, 0.35 * pg.K()));
      x += cell.width;
    }
  }
}

// The electrical diagram: every winding a coil between its two pins, the
// primary side on the left of the core, the outputs on its right, in
// winding order from the top; the dot at the start of a winding that
// conducts with the primary, at the finish of the demagnetising winding.
void Diagram(CPage& pg, QPainter& p, double x, double y, double w, double h,
             const CWindingSheet& sh) {
  // The pointers refer to the sheet's own windings and are used only within this call. Index 0 is
  // the primary side, drawn on the left.
  std::vector<const CWindingBuild*> sides[2];
  for (const CWindingBuild& b : sh.build.windings) sides[b.primarySide ? 0 : 1].push_back(&b);
  // The floor of one row avoids a division by zero when there are no windings. The fuller side
  // sets the slot for both, so coils of the same rank stand level: three rows in 48 mm get 16 mm
  // each, and a slot is never taller than 24 mm.
  const size_t rows = std::max<size_t>(1, std::max(sides[0].size(), sides[1].size()));
  const double slot = std::min(h / static_cast<double>(rows), 24.0);
  const double coreX = x + w / 2;
  p.setPen(QPen(Qt::black, 0.35 * pg.K()));
  for (double dx : {-1.2, 1.2}) {
    p.drawLine(QPointF(pg.X(coreX + dx), pg.Y(y + 1)),
               QPointF(pg.X(coreX + dx), pg.Y(y + slot * static_cast<double>(rows) - 1)));
  }
  for (int side = 0; side < 2; ++side) {
    const double coilX = side == 0 ? coreX - 6 : coreX + 6;  // the coil's axis
    const double dir = side == 0 ? -1 : 1;                   // towards the pins
    for (size_t i = 0; i < sides[side].size(); ++i) {
      const CWindingBuild& b = *sides[side][i];
      // The slot gives up 2 mm at each end to part neighbouring coils. A 16 mm slot leaves a 12 mm
      // coil, whose four loops then have a radius of 1.5 mm.
      const double top = y + slot * static_cast<double>(i) + 2, bottom = top + slot - 4;
      const int loops = 4;
      const double r = (bottom - top) / (2 * loops);
      // A winding that does not fit loses its own colour and takes the failure colour.
      const QColor colour = b.fits ? WindingColour(b.code) : FailureColour();
      p.setPen(QPen(colour.darker(130), 0.45 * pg.K()));
      p.setBrush(Qt::NoBrush);
      QPainterPath coil;
      coil.moveTo(pg.X(coilX), pg.Y(top));
      for (int k = 0; k < loops; ++k) {
        const double cy = top + r * (2 * k + 1);
        const QRectF box = pg.R(coilX - r, cy - r, 2 * r, 2 * r);
        // Half circles bulging towards the pins.
        coil.arcTo(box, 90, dir > 0 ? -180 : 180);
      }
      p.drawPath(coil);
      // Leads to the pins.
      const double pinX = coilX + dir * 16;
      p.setPen(QPen(Qt::black, 0.3 * pg.K()));
      for (const double yy : {top, bottom}) {
        p.drawLine(QPointF(pg.X(coilX), pg.Y(yy)), QPointF(pg.X(pinX), pg.Y(yy)));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(pg.X(pinX), pg.Y(yy)), 0.9 * pg.K(), 0.9 * pg.K());
      }
      pg.Font(2.6, true);
      // On the left the box is 6.5 mm wide and right-aligned, so the number ends 1.5 mm before the
      // pin's centre, the mirror of the gap on the right.
      const double labelX = side == 0 ? pinX - 8 : pinX + 1.5;
      pg.Text(labelX, top - 1.6, 6.5, 3.2, (side == 0 ? Qt::AlignRight : Qt::AlignLeft) |
                                               Qt::AlignVCenter,
              QString::number(b.startPin));
      pg.Text(labelX, bottom - 1.6, 6.5, 3.2, (side == 0 ? Qt::AlignRight : Qt::AlignLeft) |
                                                  Qt::AlignVCenter,
              QString::number(b.finishPin));
      // The dot beside the coil, at its start or its finish.
      const double dotY = b.dotAtStart ? top + 1.6 : bottom - 1.6;
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      // The dot goes on the side facing the core, away from the leads: 3.8 mm from the core's
      // centre, clear of the core lines at 1.2 mm.
      p.drawEllipse(QPointF(pg.X(coilX - dir * 2.2), pg.Y(dotY)), 0.8 * pg.K(), 0.8 * pg.K());
      // The name and the turns beside the pins.
      pg.Font(2.3);
      const double nameW = w / 2 - 26;
      const double nameX = side == 0 ? x : pinX + 9;
      pg.Text(nameX, top + 1, nameW, bottom - top - 2,
              (side == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap,
              Q(b.name + Format(", %i ", b.turns) +
                PluralText(b.turns, TextId::SheetTurnOne, TextId::SheetTurnFew, TextId::SheetTurnMany) +
                TextF(TextId::SheetDiagramPins, {Format("%i", b.startPin), Format("%i", b.finishPin)})));
    }
  }
}

// Page 2 below its header: the build table and the steps, the tests, the
// checks (the refined model's too) and the ordering line, from `y` down;
// returns where it ends, mm.
double BuildAndChecks(CPage& pg, double y, const CWindingSheet& sh) {
  const double left = kMarginMm, width = kPageWidthMm - 2 * kMarginMm;
  y += Heading(pg, left, y, width, Text(TextId::SheetHeadOrder));
  // These widths add up to the 186 mm between the margins, as do those of the test and refined
  // tables below. A wider column has to be paid for by another.
  static const std::vector<double> kBuild = {33, 19, 15, 10, 12, 28, 17, 14, 14, 24};
  y += Table(pg, left, y, kBuild, sh.buildTable, 2.2, false) + 1.5;
  pg.Font(2.6);
  for (const std::string& step : sh.instructions) {
    // A failed step is recognised by its wording, so the instructions have to contain this very
    // text in the language that Text returns now. Otherwise the step is printed in black.
    const bool failed = step.find(Text(TextId::SheetNoFit)) != std::string::npos;
    y += Paragraph(pg, left, y, width, step, failed ? FailureColour() : QColor(Qt::black));
  }
  pg.Font(2.4);
  if (!sh.buildUpNote.empty()) y += Paragraph(pg, left, y, width, sh.buildUpNote);
  y += 1.5;

  y += Heading(pg, left, y, width, Text(TextId::SheetHeadTests));
  pg.Font(2.6);
  if (sh.build.valid) y += Paragraph(pg, left, y, width, sh.build.isolationText);
  static const std::vector<double> kTests = {100, 38, 48};
  y += Table(pg, left, y, kTests, sh.testTable, 2.4, false) + 1.5;

  // The checks of the run, then those of the refined model, each row
  // "figure: value (limit) - verdict".
  auto checks = [&](const std::vector<CSheetRow>& rows) {
    // The colour follows overLimit and the verdict follows limited: a check without a limit shows
    // its value and no verdict.
    for (const CSheetRow& c : rows) {
      const QColor colour = c.overLimit ? FailureColour() : QColor(Qt::black);
      y += Paragraph(pg, left, y, width,
                     c.label + ": " + c.value +
                         (!c.limited    ? ""
                                        : std::string(" - ") + CheckVerdict(c)),
                     colour);
    }
  };
  y += Heading(pg, left, y, width, Text(TextId::SheetHeadChecks));
  pg.Font(kChecksFontMm);
  checks(sh.checks);
  y += 1.5;
  // The verdict decides for the whole section: while it is empty, the refined checks are not
  // printed either.
  if (!sh.refinedVerdict.empty()) {
    y += Heading(pg, left, y, width, Text(TextId::SheetHeadRefined));
    // A table: figure, the refined value, its limit, the verdict.
    std::vector<std::vector<std::string>> rows = {{Text(TextId::SheetColCheck), Text(TextId::SheetColRefined), Text(TextId::SheetColLimit), Text(TextId::SheetColVerdict)}};
    std::vector<bool> red = {false};
    for (const CSheetRow& c : sh.refinedChecks) {
      rows.push_back({c.label, c.value, c.limit, CheckVerdict(c)});
      // Grows in step with rows, starting from the false for the head row, so that each flag stays
      // on the line of its own check.
      red.push_back(c.overLimit);
    }
    static const std::vector<double> kRefined = {76, 28, 62, 20};
    y += Table(pg, left, y, kRefined, rows, 2.4, false, red);
    pg.Font(kChecksFontMm, true);
    y += Paragraph(pg, left, y, width, sh.refinedVerdict,
                   sh.refinedOver ? FailureColour() : QColor(Qt::black));
    y += 1.5;
  }
  if (!sh.orderingLine.empty()) {
    pg.Font(3.0, true);
    pg.Text(left, y, width, 4 * pg.scale, Qt::AlignLeft | Qt::AlignVCenter, Q(Text(TextId::SheetHeadOrdering)));
    y += 4.2 * pg.scale;
    pg.Font(2.6);
    y += Paragraph(pg, left, y, width, sh.orderingLine);
  }
  return y;
}

}  // namespace

void PaintSheet(QPainter& p, const QRectF& page, const CWindingSheet& sh) {
  PaintSheetPage(p, page, sh, 0);
}

void PaintSheetPage(QPainter& p, const QRectF& page, const CWindingSheet& sh, int pageIndex) {
  // Paired with the restore at the end, so the caller's pen, brush and font survive the page.
  p.save();
  CPage pg(p, page);
  const double left = kMarginMm, width = kPageWidthMm - 2 * kMarginMm;
  // The top of the title block, 297 - 12 - 17 = 268 mm. Both page bodies are fitted to this line.
  const double titleY = kPageHeightMm - kMarginMm - kTitleBlockH;
  double y = kMarginMm;

  pg.Font(4.2, true);
  pg.Text(left, y, width, 6, Qt::AlignLeft | Qt::AlignVCenter, Q(sh.title));
  y += 7;
  pg.Font(2.8);
  pg.Text(left, y, width, 4, Qt::AlignLeft, Q(TextF(TextId::SheetProject, {sh.designName})));
  pg.Text(left, y, width, 4, Qt::AlignRight, Q(TextF(TextId::SheetDate, {sh.date})));
  y += 4.2;
  // Index 0 is the page with inputs, results and drawing. Any other index gets the build and
  // checks page.
  if (pageIndex == 0) {
    pg.Text(left, y, width, 4, Qt::AlignLeft,
            Q(TextF(TextId::SheetSeriesCore, {sh.series, sh.core})));
    y += 4.2;
    pg.Text(left, y, width, 4, Qt::AlignLeft, Q(TextF(TextId::SheetStack, {sh.stack})));
    y += 5;
  } else {
    y += 1;
  }
  pg.Rule(y);
  y += 1.5;

  if (pageIndex == 0) {
    // The converter's inputs beside the results.
    const double colW = (width - 6) / 2, rowH = 3.5;
    pg.Font(3.0, true);
    pg.Text(left, y, colW, 4.5, Qt::AlignLeft | Qt::AlignVCenter,
            Q(Text(TextId::SheetHeadInputs)));
    pg.Text(left + colW + 6, y, colW, 4.5, Qt::AlignLeft | Qt::AlignVCenter,
            Q(Text(TextId::SheetHeadResults)));
    y += 4.8;
    pg.Font(2.5);
    // Both calls draw their column as well as measure it. The longer column decides where the
    // windings' table begins.
    const double used = std::max(Rows(pg, left, y, colW, sh.inputs, rowH),
                                 Rows(pg, left + colW + 6, y, colW, sh.results, rowH));
    y += used + 2;

    // The windings' figures.
    static constexpr double kColumns[] = {40, 15, 19, 20, 17, 17, 19, 18, 21};
    pg.Font(2.2, true);
    const double tableRowH = 3.8;
    for (size_t row = 0; row < sh.windingTable.size(); ++row) {
      double x = left;
      // The head row is bold and smaller. From the first data row on, the regular font stays set
      // for the rest of the table.
      if (row == 1) pg.Font(2.4);
      for (size_t col = 0; col < sh.windingTable[row].size() && col < std::size(kColumns); ++col) {
        const int align = (col == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        pg.Text(x, y, kColumns[col] - 1, tableRowH, align, Q(sh.windingTable[row][col]));
        x += kColumns[col];
      }
      y += tableRowH;
      if (row == 0) pg.Rule(y);
    }
    y += 1.5;

    // The drawing takes what the diagram leaves above the title block.
    const size_t sideRows = [&] {
      size_t n[2] = {0, 0};
      for (const CWindingBuild& b : sh.build.windings) ++n[b.primarySide ? 0 : 1];
      return std::max<size_t>(1, std::max(n[0], n[1]));
    }();
    const double diagramH = std::min(16.0 * static_cast<double>(sideRows), 60.0);
    // The 13 mm cover the diagram's heading, its note and the gaps around them. With y at 130 and
    // two windings on the fuller side the diagram takes 32 mm and the drawing 268 - 130 - 32 - 13
    // = 93 mm. The drawing gets at least 40 mm.
    const double drawingH = std::max(40.0, titleY - y - diagramH - 13);
    pg.Rule(y);
    // Half a millimetre is left at the top and bottom, so that the sketch does not paint over the
    // rules that frame it.
    PaintSketch(p, sh.sketch, pg.R(left, y + 0.5, width, drawingH - 1));
    y += drawingH;
    pg.Rule(y);
    y += 1;
    y += Heading(pg, left, y, width, Text(TextId::SheetHeadDiagram));
    if (sh.build.windings.empty()) {
      pg.Font(2.8);
      Paragraph(pg, left, y, width, sh.sketch.emptyReason);
    } else {
      Diagram(pg, p, left, y, width, diagramH, sh);
      pg.Font(2.2);
      // Counts two pins for each winding: three windings are reported as 6.
      pg.Text(left, y + diagramH + 0.5, width, 3, Qt::AlignRight | Qt::AlignVCenter,
              Q(TextF(TextId::SheetDiagramNote,
                      {Format("%i", 2 * static_cast<int>(sh.build.windings.size()))})));
    }
  } else {
    // The body in the largest fonts (up to the sizes it is drawn in)
    // that leave it above the title block: measured first, then drawn.
    const double top = y;
    // Tries 1, 0.96, 0.92 and so on until the body ends at least 1 mm above the title block. The
    // scale of the last try stays set for the drawing below, so if none fits, the page is drawn at
    // 0.72. Gaps given in plain mm do not shrink, so the height falls by less than the fonts do.
    for (int step = 0; step < kShrinkSteps; ++step) {
      pg.scale = 1 - kShrinkStep * step;
      pg.dry = true;
      if (BuildAndChecks(pg, top, sh) <= titleY - 1) break;
    }
    pg.dry = false;
    BuildAndChecks(pg, top, sh);
    // Back to full size before the title block, whose fonts pass through the same scale and must
    // look alike on every page.
    pg.scale = 1;
  }
  TitleBlock(pg, p, titleY, sh, pageIndex);
  p.restore();
}

bool SheetPdfBytes(const CWindingSheet& sheet, QByteArray& bytes) {
  bytes.clear();
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  QPdfWriter pdf(&buffer);
  // No margins here, because the layout keeps its own 12 mm. A margin in the writer would shrink
  // the area and be added to it.
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  pdf.setResolution(300);
  pdf.setTitle(Q(sheet.title + ": " + sheet.designName));
  pdf.setCreator(QStringLiteral("KolvarQDV"));
  // Declared after the writer and the buffer, so that on an early return the painter is destroyed
  // before the things it draws on.
  QPainter p;
  if (!p.begin(&pdf)) return false;
  for (int page = 0; page < kSheetPages; ++page) {
    // The writer starts with one page open, so a new one is asked for only from the second page
    // on.
    if (page > 0 && !pdf.newPage()) return false;
    PaintSheetPage(p, QRectF(0, 0, pdf.width(), pdf.height()), sheet, page);
  }
  // end() has to run before the size is looked at, since it completes the document in the buffer.
  return p.end() && !bytes.isEmpty();
}

bool SaveBytes(const QString& path, const QByteArray& bytes, QString& reason) {
  // The length is passed along because binary data can contain zero bytes, at which a plain C
  // string would stop. reason is set only on failure.
  const Status s = WriteFileAtomic(QFile::encodeName(path).toStdString(),
                                   std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (s.ok()) return true;
  reason = Q(s.message());
  return false;
}

bool WriteSheetPdf(const QString& path, const CWindingSheet& sheet, QString& error) {
  QByteArray bytes;
  // The document is complete in memory before the path is touched, so a failure to paint leaves a
  // file already there as it was.
  if (!SheetPdfBytes(sheet, bytes)) {
    error = WriteError(path, Q(Text(TextId::SheetNoPdf)));
    return false;
  }
  QString reason;
  if (SaveBytes(path, bytes, reason)) return true;
  error = WriteError(path, reason);
  return false;
}

// Returns false when the user cancels as well as when printing fails, so the caller cannot tell
// the two apart from the result.
bool PrintSheet(QWidget* parent, const CWindingSheet& sheet) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  // Puts the origin at the corner of the paper instead of the printable area, to match paperRect
  // below and the layout's own margins.
  printer.setFullPage(true);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(Q(Text(TextId::SheetPrintTitle)));
  if (dialog.exec() != QDialog::Accepted) return false;
  QPainter p;
  if (!p.begin(&printer)) return false;
  for (int page = 0; page < kSheetPages; ++page) {
    if (page > 0 && !printer.newPage()) return false;
    // The paper is asked for after the dialog, which may have changed it. The layout then scales
    // to the width of the paper chosen.
    PaintSheetPage(p, printer.paperRect(QPrinter::DevicePixel), sheet, page);
  }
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
    // A view box of the same size as the image makes one drawing unit one pixel, so PaintSketch
    // gets the same rectangle as for PNG.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(Q(Text(TextId::SketchTitle)));
    svg.setDescription(QStringLiteral("KolvarQDV"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    // An SVG has no background of its own. Without this the sketch would stand on whatever lies
    // behind it.
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    PaintSketch(p, sketch, QRectF(QPointF(0, 0), size));
    return p.end() && !bytes.isEmpty();
  }
  QImage image(size, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it has to be filled before anything is painted.
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is saved.
    QPainter p(&image);
    PaintSketch(p, sketch, QRectF(QPointF(0, 0), size));
  }
  return image.save(&buffer, "PNG") && !bytes.isEmpty();
}

bool WriteSketchImage(const QString& path, const CSketch& sketch, QString& error) {
  // The extension alone picks the format, in either case of letters: "a.SVG" is written as SVG,
  // while "a.png" and a bare "a" both become PNG.
  const bool svg = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  QByteArray bytes;
  if (!SketchImageBytes(sketch, svg ? ImageFormat::Svg : ImageFormat::Png, bytes)) {
    error = WriteError(path, Q(Text(svg ? TextId::SketchNoSvg : TextId::SketchNoPng)));
    return false;
  }
  QString reason;
  if (SaveBytes(path, bytes, reason)) return true;
  error = WriteError(path, reason);
  return false;
}

std::string TodayText() {
  // The parts are formatted by hand, so the order and the dots do not depend on the system's
  // locale. Day 5 of month 3 begins "05.03.".
  const QDate d = QDate::currentDate();
  return Format("%02d.%02d.%04d", d.day(), d.month(), d.year());
}

}  // namespace kolvar::sketch
