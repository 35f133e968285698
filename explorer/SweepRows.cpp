#include "explorer/SweepRows.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "explorer/SweepGrid.h"

namespace kolvar::explorer {
namespace {

// The figure columns with their decimals: the window's precision plus two.
struct FigureColumn {
  const char* name;
  double CPointFigures::*value;
  int decimals;
};
constexpr FigureColumn kFigures[] = {
    {"dB", &CPointFigures::dB, 5},   {"Pfe", &CPointFigures::Pfe, 5}, {"Pcu", &CPointFigures::Pcu, 5},
    {"Ptot", &CPointFigures::Ptot, 5}, {"dT", &CPointFigures::dT, 3},   {"Tt", &CPointFigures::Tt, 3},
    {"eta", &CPointFigures::eta, 6}, {"kfill", &CPointFigures::kfill, 5},
};

// The refined columns, after the run's own.
struct RefinedColumn {
  const char* name;
  double CPointRefined::*value;
  int decimals;
};
constexpr RefinedColumn kRefined[] = {
    {"Tt_refined", &CPointRefined::Tt, 3},   {"Ptot_refined", &CPointRefined::Ptot, 5},
    {"Pcu_refined", &CPointRefined::Pcu, 5}, {"Pfe_refined", &CPointRefined::Pfe, 5},
    {"Bstart_refined", &CPointRefined::Bstart, 5},
};
constexpr const char* kRefinedMarks = "marks_refined";

// A figure with `decimals` digits after the point, as printf's "%.*f"
// writes it (std::to_chars with a precision is defined to give printf's
// digits, and it never looks at the locale); empty when not finite. A row
// holds a dozen figures, and formatting them through printf cost a sweep
// point about a fifth of its run.
std::string Figure(double x, int decimals) {
  if (!std::isfinite(x)) return std::string();
  char buf[400];  // the longest double in fixed notation with 6 decimals fits
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return Format("%.*f", decimals, x);
  return std::string(buf, r.ptr);
}

std::string WholeText(int n) {
  char buf[16];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

std::string Joined(const std::vector<std::string>& cells, RowFormat format) {
  size_t size = cells.size() + 1;
  for (const std::string& c : cells) size += c.size();
  std::string line;
  // One separator or line feed per cell is already counted; the extra 8 leaves a little room for
  // escapes.
  line.reserve(size + 8);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line += format == RowFormat::Csv ? ',' : '\t';
    // Figures need no quoting: only texts are escaped.
    if (cells[i].find_first_of(format == RowFormat::Csv ? ",\"\n\r" : "\t\n\\") == std::string::npos)
      line += cells[i];
    else
      line += format == RowFormat::Csv ? CsvCell(cells[i]) : TsvField(cells[i]);
  }
  line += '\n';
  return line;
}

}  // namespace

std::vector<std::string> RowCells(const std::vector<std::string>& keys,
                                  const std::vector<double>& values, const CPointResult& outcome,
                                  bool refined) {
  std::vector<std::string> cells;
  for (size_t k = 0; k < keys.size(); ++k) cells.push_back(ValueText(keys[k], values[k]));
  cells.push_back(outcome.status == kNothingRun ? std::string() : WholeText(outcome.status));
  cells.push_back(outcome.marks);
  for (const FigureColumn& f : kFigures) cells.push_back(Figure(outcome.figures.*f.value, f.decimals));
  cells.push_back(outcome.core);
  cells.push_back(Figure(outcome.figures.w11, 0));
  cells.push_back(outcome.message);
  if (refined) {
    for (const RefinedColumn& f : kRefined) cells.push_back(Figure(outcome.refined.*f.value, f.decimals));
    cells.push_back(outcome.refined.marks);
  }
  return cells;
}

CRowWriter::CRowWriter(RowFormat format, std::vector<std::string> keys, bool refined)
    : format_(format), keys_(std::move(keys)), refined_(refined) {
  std::vector<std::string> c = keys_;
  c.push_back("status");
  c.push_back("marks");
  for (const FigureColumn& f : kFigures) c.push_back(f.name);
  c.push_back("core");
  c.push_back("w1");
  c.push_back("message");
  if (refined_) {
    for (const RefinedColumn& f : kRefined) c.push_back(f.name);
    c.push_back(kRefinedMarks);
  }
  columns_ = std::move(c);
}

std::string CRowWriter::Begin() const {
  if (format_ == RowFormat::Json) return "[\n";
  return Joined(Columns(), format_);
}

std::string CRowWriter::Row(size_t index, const std::vector<double>& values,
                            const CPointResult& outcome) const {
  const std::vector<std::string> cells = RowCells(keys_, values, outcome, refined_);
  if (format_ != RowFormat::Json) return Joined(cells, format_);
  const std::vector<std::string>& names = columns_;
  std::string out = index ? ",\n  {" : "  {";
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ", ";
    out += JsonString(names[i]) + ": ";
    const bool text = names[i] == "marks" || names[i] == "core" || names[i] == "message" ||
                      names[i] == kRefinedMarks;
    if (text) out += JsonString(cells[i]);
    else out += cells[i].empty() ? std::string("null") : cells[i];
  }
  return out + "}";
}

std::string CRowWriter::End(size_t rows) const {
  if (format_ != RowFormat::Json) return "";
  // Rows end without a line feed, so End supplies it; with no rows the array reads "[", "]" on two
  // lines.
  return rows ? "\n]\n" : "]\n";
}

}  // namespace kolvar::explorer
