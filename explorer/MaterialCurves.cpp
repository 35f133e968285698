#include "explorer/MaterialCurves.h"

#include <cmath>

#include "engine/CoreLoss.h"

namespace kolvar::explorer {
namespace {

// The specific loss of the model at (F, B), or false where it has no data.
// The stack volume does not matter for the specific loss.
bool SpecificLoss(const CCoreLossModel& model, double F, double B, double& p) {
  double P = 0;
  return model.CoreLoss(F, B, 1, p, P);
}

// The model at F from the first to the last flux density of the table:
// kSamplesPerInterval values per interval, log-spaced, ends included.
CPieces ModelCurve(const CCoreSeries& s, const CCoreLossModel& model, double F) {
  CPieces pieces(1);
  for (int c = 1; c < s.nB; ++c) {
    const double lo = s.lossTable[0][c], hi = s.lossTable[0][c + 1];
    for (int i = c == 1 ? 0 : 1; i <= kSamplesPerInterval; ++i) {
      const double t = static_cast<double>(i) / kSamplesPerInterval;
      const double B = i == kSamplesPerInterval ? hi : lo * std::pow(hi / lo, t);
      double p = 0;
      if (SpecificLoss(model, F, B, p) && p > 0) {
        pieces.back().push_back({B, p});
      } else if (!pieces.back().empty()) {
        pieces.emplace_back();
      }
    }
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

}  // namespace

CMaterialPlot MaterialPlot(const CCoreSeries& series, double F, double dBwork, bool haveWork) {
  CMaterialPlot plot;
  if (!series.lossDataUsable || series.nF < 2 || series.nB < 2 || series.nF > kMaxGrid ||
      series.nB > kMaxGrid)
    return plot;
  // The model writes the permeability into its series: it works on a copy.
  CCoreSeries s = series;
  CCoreLossModel model(s);

  for (int v = 1; v <= s.nF; ++v) {
    CLossCurve curve;
    curve.F = s.lossTable[v][0];
    for (int k = 1; k <= s.nB; ++k) {
      if (s.lossTable[v][k] > 0) curve.table.push_back({s.lossTable[0][k], s.lossTable[v][k]});
    }
    curve.model = ModelCurve(s, model, curve.F);
    plot.curves.push_back(std::move(curve));
  }

  if (std::isfinite(F) && F > 0) {
    plot.atWork.F = F;
    plot.atWork.model = ModelCurve(s, model, F);
    double p = 0;
    const double B = dBwork / 2;
    if (haveWork && std::isfinite(B) && B > 0 && SpecificLoss(model, F, B, p)) {
      plot.haveWork = true;
      plot.work = {B, p};
    }
  }

  const double F1 = s.muTable[1].F, Fn = s.muTable[static_cast<size_t>(s.nF)].F;
  for (int v = 1; v <= s.nF; ++v)
    plot.muTable.push_back({s.muTable[static_cast<size_t>(v)].F, s.muTable[static_cast<size_t>(v)].mu});
  for (int i = 0; i <= kMuSamples; ++i) {
    const double f = i == kMuSamples ? Fn : F1 * std::pow(Fn / F1, static_cast<double>(i) / kMuSamples);
    plot.muModel.push_back({f, model.MuAtFrequency(f)});
  }
  if (std::isfinite(F) && F > 0) plot.muWork = {F, model.MuAtFrequency(F)};
  return plot;
}

}  // namespace kolvar::explorer
