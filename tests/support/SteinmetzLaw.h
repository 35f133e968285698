// A synthetic material for the loss-model tests: its specific loss follows
// the separable, piecewise Steinmetz law p = 0.5 · f(F) · g(B), where f and
// g are power laws with a different exponent on each interval of the grid
// below. The loss model interpolates log-log, so it reproduces such a law
// exactly inside the grid and, with the slope of the end intervals, beyond
// it: the expected value of any point is the law itself, computed here
// without the model, and a wrong interval shows as a wrong exponent.
//
// f(50) = 2, f(100) = 2·2^1.5 = 5.65685, f(200) = 22.6274;
// g(0.1) = 4, g(0.2) = 4·2^2.5 = 22.6274, g(0.3) = 22.6274·1.5³ = 76.3675.
#pragma once

#include <cmath>

namespace kolvar::testing {

constexpr double kLawF[] = {25, 50, 100, 200};     // kHz
constexpr double kLawAlpha[] = {1.0, 1.5, 2.0};    // frequency exponent per interval
constexpr double kLawB[] = {0.05, 0.1, 0.2, 0.3};  // T
constexpr double kLawBeta[] = {2.0, 2.5, 3.0};     // flux exponent per interval

// Piecewise power law through (x[0], 1) with exponent e[i] on
// [x[i], x[i+1]], the first and last piece extended beyond the grid.
inline double Piecewise(const double* x, const double* e, double at) {
  double y = 1;
  int i = 0;
  while (i < 2 && at >= x[i + 1]) {
    y *= std::pow(x[i + 1] / x[i], e[i]);
    ++i;
  }
  return y * std::pow(at / x[i], e[i]);
}

// The law's specific loss (W/kg) at F (kHz) and peak flux density B (T).
inline double Law(double F, double B) {
  return 0.5 * Piecewise(kLawF, kLawAlpha, F) * Piecewise(kLawB, kLawBeta, B);
}

}  // namespace kolvar::testing
