// CCoreLossModel: the series' loss grid over frequency and flux density
// turned into the permeability at the working frequency, the flux swing for
// a specific-loss budget and the loss of a core stack. Log-log interpolation
// between neighbouring grid lines, extrapolation with the slope of the
// first or last interval; natural logarithms.
#pragma once

#include "catalogue/CoreSeries.h"

namespace kolvar {

// What a core-loss evaluation at one frequency keeps for the next in the
// same cells of the table: the interpolation over frequency and the slope
// over the flux density, which depend on the frequency and the cells alone,
// and the loss itself at its flux density and volume. One memo serves one
// caller on one table.
struct CCoreLossMemo {
  bool valid = false;
  double F = 0;
  int r = 0, c = 0;
  double Pc = 0, Bc = 0, b = 0;
  bool haveLoss = false;
  double B = 0, Ve = 0, p = 0, P = 0;
};

class CCoreLossModel {
 public:
  explicit CCoreLossModel(const CCoreSeries& series) : series_(series) {}

  // Relative permeability at F (kHz), interpolated linearly over ln F.
  // Needs two frequency rows; with one it returns that row's permeability,
  // with none series.mu. The series is only read.
  double MuAtFrequency(double F) const;

  // Design flux swing (T) for the specific-loss budget pFeMax (W/kg) at F:
  // twice the peak flux density at which the loss equals the budget, capped
  // at series.dB. Falls back to dB where the cells it needs hold no data or
  // the table has fewer than two rows or columns. Never nan or infinite.
  double FluxSwingForLoss(double F, double pFeMax) const;

  // Specific loss pFe (W/kg) at F (kHz) and peak flux density B (T), and the
  // loss Pfe = pFe · Ve · ro / 1e6 (W) of a stack of volume Ve (mm³).
  // Returns false, leaving both unchanged, when a cell around the point is 0
  // or the table has fewer than two rows or columns, or the result would
  // not be finite.
  bool CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe) const;
  // The same, taking from `memo` what a call before it at the same F in
  // the same cells computed (the same figures to the last bit), and keeping
  // its own there.
  bool CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe, CCoreLossMemo& memo) const;

 private:
  const CCoreSeries& series_;
};

}  // namespace kolvar
