#include "plots/ChartTicks.h"

#include <algorithm>
#include <cmath>

namespace kolvar::plots {

namespace {

// A quotient that lies a rounding error off a whole number is that number.
constexpr double kSlack = 1e-9;

}  // namespace

CLinearTicks LinearTicks(double lo, double hi, int maxIntervals) {
  maxIntervals = std::max(maxIntervals, 2);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
  if (lo > hi) std::swap(lo, hi);
  if (hi - lo <= std::max(std::fabs(lo), std::fabs(hi)) * 1e-12) {
    // One value: a tenth of it on either side (one unit around zero).
    const double half = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= half;
    hi += half;
  }
  const double raw = (hi - lo) / maxIntervals;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  // Mantissas in rising order; the last (10) always covers the span, since
  // raw < 10 * power.
  const double mantissas[] = {1, 2, 5, 10};
  CLinearTicks t;
  for (double m : mantissas) {
    const double step = m * power;
    const double k0 = std::floor(lo / step + kSlack), k1 = std::ceil(hi / step - kSlack);
    if (k1 - k0 <= maxIntervals || m == 10) {
      t.step = step;
      t.lo = k0 * step;
      t.hi = k1 * step;
      t.intervals = static_cast<int>(k1 - k0);
      break;
    }
  }
  t.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(t.step) + kSlack)));
  // -0 prints as "-0".
  if (t.lo == 0) t.lo = 0;
  if (t.hi == 0) t.hi = 0;
  return t;
}

CLinearTicks InnerTicks(double lo, double hi, int maxTicks) {
  maxTicks = std::max(maxTicks, 2);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return LinearTicks(lo, hi);
  if (lo > hi) std::swap(lo, hi);
  if (hi - lo <= std::max(std::fabs(lo), std::fabs(hi)) * 1e-12) return LinearTicks(lo, hi);
  const double raw = (hi - lo) / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // A step of ten powers exceeds raw, so that at most maxTicks of its
  // multiples fit in the span: the loop ends there at the latest.
  const double mantissas[] = {1, 2, 5, 10};
  CLinearTicks t;
  for (double m : mantissas) {
    const double step = m * power;
    const double k0 = std::ceil(lo / step - kSlack), k1 = std::floor(hi / step + kSlack);
    if (k1 - k0 + 1 <= maxTicks || m == 10) {
      t.step = step;
      t.lo = k0 * step;
      t.hi = k1 * step;
      t.intervals = static_cast<int>(std::max(k1 - k0, 0.0));
      break;
    }
  }
  t.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(t.step) + kSlack)));
  if (t.lo == 0) t.lo = 0;
  if (t.hi == 0) t.hi = 0;
  return t;
}

CDecades LogDecades(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo > 0) || !(hi > 0)) return {};
  if (lo > hi) std::swap(lo, hi);
  const double a = std::floor(std::log10(lo) + kSlack);
  double b = std::ceil(std::log10(hi) - kSlack);
  if (b <= a) b = a + 1;
  return {std::pow(10.0, a), std::pow(10.0, b), static_cast<int>(b - a)};
}

}  // namespace kolvar::plots
