// The material of a series as curves: the specific core loss against the
// peak flux density, one curve per frequency row of the loss table (the
// table's own points, and the loss model's log-log interpolation between
// them), the same model at the design's frequency with the design's working
// point on it, and the permeability against the frequency.
//
// Every model value is what CCoreLossModel computes for the runs, so the
// plot shows exactly the law the calculation uses.
#pragma once

#include <vector>

#include "catalogue/CoreSeries.h"

namespace kolvar::explorer {

struct CPlotPoint {
  double x = 0, y = 0;
};

// A curve of the model: pieces without a break. A point where the model has
// no data (a zero cell of the table) ends a piece.
using CPieces = std::vector<std::vector<CPlotPoint>>;

struct CLossCurve {
  double F = 0;                    // kHz
  std::vector<CPlotPoint> table;   // (B in T, loss in W/kg) of the cells with data
  CPieces model;                   // the model's values between the first and last B
};

// Model values computed between two neighbouring flux densities of the table.
constexpr int kSamplesPerInterval = 8;
// Model values of the permeability curve.
constexpr int kMuSamples = 64;

struct CMaterialPlot {
  std::vector<CLossCurve> curves;  // one per frequency row, in table order
  bool haveWork = false;           // the design has a working point
  CLossCurve atWork;               // the model at the design's F (no table points)
  CPlotPoint work;                 // (half the working swing, specific loss there)
  std::vector<CPlotPoint> muTable;  // (F in kHz, permeability) of the table
  std::vector<CPlotPoint> muModel;  // the permeability model from the first to the last F
  CPlotPoint muWork;                // the permeability at the design's F
};

// The material plot of `series` (a loaded series with a usable loss table;
// otherwise the curves are empty). `F` is the design's frequency in kHz,
// `dBwork` its working flux swing in T; the working point is drawn only
// when `haveWork` and the model has a loss there.
CMaterialPlot MaterialPlot(const CCoreSeries& series, double F, double dBwork, bool haveWork);

}  // namespace kolvar::explorer
