// The core loss model: log-log interpolation of the series' loss grid.
#include "CoreLoss.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kolvar {

namespace {

// Row r of the frequency interval [F_r, F_(r+1)] for F over the frequencies
// F(1..n): 1 below F_1, the last interval above F_n. Requires n ≥ 2.
template <typename FrequencyOf>
int FrequencyInterval(double F, int n, FrequencyOf freq) {
  if (F < freq(1)) return 1;
  int v = 2;
  while (v < n && !(F < freq(v))) ++v;
  return v - 1;
}

// Column c of the flux-density interval [B_c, B_(c+1)]. Requires nB ≥ 2.
int FluxInterval(const CCoreSeries& s, double B) {
  if (B < s.lossTable[0][1]) return 1;
  int k = 2;
  while (k < s.nB && !(B < s.lossTable[0][k])) ++k;
  return k - 1;
}

int LossRowInterval(const CCoreSeries& s, double F) {
  return FrequencyInterval(F, s.nF, [&s](int v) { return s.lossTable[v][0]; });
}

// Specific loss at F on column k, from rows r and r+1 (Steinmetz form over
// frequency).
double LossAtFrequency(const CCoreSeries& s, int r, int k, double F) {
  const double a = std::log(s.lossTable[r + 1][k] / s.lossTable[r][k]) /
                   std::log(s.lossTable[r + 1][0] / s.lossTable[r][0]);
  return s.lossTable[r][k] * std::pow(F / s.lossTable[r][0], a);
}

bool HasGrid(const CCoreSeries& s) {
  return s.nF >= 2 && s.nB >= 2 && s.nF <= kMaxGrid && s.nB <= kMaxGrid;
}

}  // namespace

double CCoreLossModel::MuAtFrequency(double F) const {
  const CCoreSeries& s = series_;
  if (s.nF < 2 || s.nF > kMaxGrid) {
    if (s.nF >= 1 && s.nF <= kMaxGrid) return s.muTable[1].mu;
    return s.mu;
  }
  const int r =
      FrequencyInterval(F, s.nF, [&s](int v) { return s.muTable[static_cast<size_t>(v)].F; });
  const CMuEntry& lo = s.muTable[static_cast<size_t>(r)];
  const CMuEntry& hi = s.muTable[static_cast<size_t>(r + 1)];
  const double slope = (lo.mu - hi.mu) / std::log(lo.F / hi.F);
  double muF = lo.mu + slope * (std::log(F) - std::log(lo.F));
  // A frequency that has no logarithm keeps the permeability of the row.
  if (!std::isfinite(muF)) muF = lo.mu;
  return muF;
}

double CCoreLossModel::FluxSwingForLoss(double F, double pFeMax) const {
  const CCoreSeries& s = series_;
  if (!HasGrid(s)) return s.dB;
  const double p = pFeMax;
  const int r = LossRowInterval(s, F);

  int k = 1;
  if (!(p < s.lossTable[r][1])) {
    k = 2;
    while (k < s.nB && !(p < s.lossTable[r][k])) ++k;
  }
  // Columns without data in the upper row are skipped.
  while (k > 1 && s.lossTable[r + 1][k] == 0) --k;
  int c = k - 1;
  if (c == 0) c = 1;

  double B = 0;
  // Each repeat moves one column down; it ends at the first column.
  for (;;) {
    const double cells[4] = {s.lossTable[r][c], s.lossTable[r + 1][c], s.lossTable[r][c + 1],
                             s.lossTable[r + 1][c + 1]};
    for (double cell : cells) {
      if (cell == 0) return s.dB;
    }
    const double Bc = s.lossTable[0][c];
    const double Bc1 = s.lossTable[0][c + 1];
    if (Bc == 0 || Bc1 == 0) return s.dB;
    const double Pc = LossAtFrequency(s, r, c, F);
    const double Pc1 = LossAtFrequency(s, r, c + 1, F);
    if (Pc == 0 || Pc1 == 0) return s.dB;
    const double b = std::log(Pc1 / Pc) / std::log(Bc1 / Bc);
    if (b == 0) return s.dB;
    B = Bc * std::pow(p / Pc, 1 / b);
    if (B < Bc && c > 1) {
      --c;
      continue;
    }
    break;
  }
  if (!std::isfinite(B) || !(B > 0)) return s.dB;
  double dBdesign = 2 * B;
  if (dBdesign > s.dB) dBdesign = s.dB;
  return dBdesign;
}

bool CCoreLossModel::CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe) const {
  CCoreLossMemo memo;
  return CoreLoss(F, B, Ve, pFe, Pfe, memo);
}

bool CCoreLossModel::CoreLoss(double F, double B, double Ve, double& pFe, double& Pfe,
                              CCoreLossMemo& memo) const {
  const CCoreSeries& s = series_;
  if (!HasGrid(s)) return false;
  const int r = LossRowInterval(s, F);
  const int c = FluxInterval(s, B);
  if (!memo.valid || std::bit_cast<std::uint64_t>(memo.F) != std::bit_cast<std::uint64_t>(F) ||
      memo.r != r || memo.c != c) {
    memo.valid = false;
    if (s.lossTable[r][c] == 0 || s.lossTable[r + 1][c] == 0 || s.lossTable[r][c + 1] == 0 ||
        s.lossTable[r + 1][c + 1] == 0) {
      return false;
    }
    const double Pc = LossAtFrequency(s, r, c, F);
    const double Pc1 = LossAtFrequency(s, r, c + 1, F);
    const double Bc = s.lossTable[0][c];
    memo = {true, F, r, c, Pc, Bc, std::log(Pc1 / Pc) / std::log(s.lossTable[0][c + 1] / Bc)};
  }
  auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  };
  if (!memo.haveLoss || !same(memo.B, B) || !same(memo.Ve, Ve)) {
    memo.p = memo.Pc * std::pow(B / memo.Bc, memo.b);
    memo.P = memo.p * Ve * s.ro / 1000000;
    memo.B = B;
    memo.Ve = Ve;
    memo.haveLoss = true;
  }
  const double p = memo.p;
  const double P = memo.P;
  if (!std::isfinite(p) || !std::isfinite(P)) return false;
  pFe = p;
  Pfe = P;
  return true;
}

}  // namespace kolvar
