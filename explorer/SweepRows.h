// The rows of a sweep as text: a header naming the columns (the varied
// keys, then status, marks (the physics names of the figures over their
// limits, comma-separated, as the main window paints them red; a JSON
// string; for autoselect those of the run it ends on), dB, Pfe, Pcu, Ptot,
// dT, Tt, eta, kfill, core, w1 (the primary turns the run used), message)
// and one row per grid point, as TSV, CSV or JSON. Each row is formatted
// alone, so the rows can be streamed as they come.
//
// With the refined model the row goes on with its columns Tt_refined,
// Ptot_refined, Pcu_refined, Pfe_refined, Bstart_refined and marks_refined
// (the names of the refined figures over their limits).
//
// Figures carry two decimals more than the main window shows them (eta as a
// fraction, so four more than the percentage); a figure the run did not
// reach is an empty cell (null in JSON).
#pragma once

#include <string>
#include <vector>

#include "explorer/DesignRuns.h"

namespace kolvar::explorer {

enum class RowFormat { Tsv, Csv, Json };

class CRowWriter {
 public:
  CRowWriter(RowFormat format, std::vector<std::string> keys, bool refined = false);

  // The text before the first row: the header line (TSV, CSV) or the
  // opening of the JSON array.
  std::string Begin() const;
  // The text of row number `index` (0 for the first) with the varied keys'
  // values and the run's outcome.
  std::string Row(size_t index, const std::vector<double>& values, const CPointResult& outcome) const;
  // The text after the last row (the closing of the JSON array).
  std::string End(size_t rows) const;

  // The column names in order.
  const std::vector<std::string>& Columns() const { return columns_; }

 private:
  RowFormat format_;
  std::vector<std::string> keys_;
  bool refined_ = false;
  std::vector<std::string> columns_;
};

// The cells of one row in column order, as texts (empty for a figure not
// reached): the varied keys' values, then the outcome's columns.
// With `refined` the refined columns follow.
std::vector<std::string> RowCells(const std::vector<std::string>& keys,
                                  const std::vector<double>& values, const CPointResult& outcome,
                                  bool refined = false);

}  // namespace kolvar::explorer
