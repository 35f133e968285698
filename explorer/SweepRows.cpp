#include "explorer/SweepRows.h"

#include <cmath>
#include <utility>

#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "explorer/SweepGrid.h"

namespace kolvar::explorer {
namespace {

// The figure columns with their formats: the window's precision plus two.
struct FigureColumn {
  const char* name;
  double CPointFigures::*value;
  const char* format;
};
constexpr FigureColumn kFigures[] = {
    {"dB", &CPointFigures::dB, "%.5f"},       {"Pfe", &CPointFigures::Pfe, "%.5f"},
    {"Pcu", &CPointFigures::Pcu, "%.5f"},     {"Ptot", &CPointFigures::Ptot, "%.5f"},
    {"dT", &CPointFigures::dT, "%.3f"},       {"Tt", &CPointFigures::Tt, "%.3f"},
    {"eta", &CPointFigures::eta, "%.6f"},     {"kfill", &CPointFigures::kfill, "%.5f"},
};

// The refined columns, after the run's own.
struct RefinedColumn {
  const char* name;
  double CPointRefined::*value;
  const char* format;
};
constexpr RefinedColumn kRefined[] = {
    {"Tt_refined", &CPointRefined::Tt, "%.3f"},     {"Ptot_refined", &CPointRefined::Ptot, "%.5f"},
    {"Pcu_refined", &CPointRefined::Pcu, "%.5f"},   {"Pfe_refined", &CPointRefined::Pfe, "%.5f"},
    {"Bstart_refined", &CPointRefined::Bstart, "%.5f"},
};
constexpr const char* kRefinedMarks = "marks_refined";

std::string Figure(double x, const char* format) {
  return std::isfinite(x) ? Format(format, x) : std::string();
}

std::string Joined(const std::vector<std::string>& cells, RowFormat format) {
  size_t size = cells.size() + 1;
  for (const std::string& c : cells) size += c.size();
  std::string line;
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
  cells.push_back(outcome.status == kNothingRun ? std::string() : Format("%i", outcome.status));
  cells.push_back(outcome.marks);
  for (const FigureColumn& f : kFigures) cells.push_back(Figure(outcome.figures.*f.value, f.format));
  cells.push_back(outcome.core);
  cells.push_back(Figure(outcome.figures.w11, "%.0f"));
  cells.push_back(outcome.message);
  if (refined) {
    for (const RefinedColumn& f : kRefined) cells.push_back(Figure(outcome.refined.*f.value, f.format));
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
  return rows ? "\n]\n" : "]\n";
}

}  // namespace kolvar::explorer
