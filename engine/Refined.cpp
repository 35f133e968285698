// The refined evaluation of a design beside the run's own figures.
#include "Refined.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define KOLVAR_REFINED_AVX2 1
#include <immintrin.h>
#endif

#include "Physics.h"
#include "Runs.h"

namespace kolvar {

namespace {

using physics::kPi;

// The harmonics are summed one by one at least to the 16th and until the
// energy not yet summed is below 2 % of the RMS current squared; the rest
// by TailFactor.
constexpr double kHarmonicRest = 2e-2;
constexpr int kMinHarmonics = 16;
// Rounds of the skin depth's temperature, and the difference between the
// temperature the factors were taken at and the loop's at which they stop, K.
constexpr int kSkinRounds = 5;
constexpr double kSkinTolerance = 0.5;
// Convergence of the temperature loop, K.
constexpr double kThermalTolerance = 0.1;
// The scan of the primary turns: every turn of a range of up to
// kTurnsEvery turns, else kTurnsPoints points and finer around the best.
constexpr int kTurnsEvery = 1000;
constexpr int kTurnsPoints = 41;
constexpr double kMaxTurns = 100000;

// Length of the wire of a laid winding from its layers (all passes), mm.
double LaidWireLength(const CWindingOutcome& w) {
  double length = 0;
  for (size_t k = 0; k < w.turnsPerLayer.size() && k < w.turnLength.size(); ++k)
    length += w.turnsPerLayer[k] * w.turnLength[k];
  return length;
}

// Mean length of one turn of a laid winding, mm (0 without passes).
double MeanTurnLength(const CWindingOutcome& w) {
  double passes = 0;
  for (int p : w.turnsPerLayer) passes += p;
  return passes > 0 ? LaidWireLength(w) / passes : 0;
}

// Radial build of a laid winding in the hole: its layers at its pitch (a
// partial last layer counts whole: its wires lie at that depth), mm.
double Build(const CWindingOutcome& w) {
  return static_cast<double>(w.turnsPerLayer.size()) * w.pitch;
}

// Leakage inductance between the primary and a secondary wound one over
// the other, referred to the primary's N turns, µH: the one-dimensional
// field across concentric layers (Dowell's and McLyman's estimate, as in
// McLyman, "Transformer and Inductor Design Handbook", chapter on leakage
// inductance): L = µ0·N²·l_mean/b·(h_inner/3 + h_outer/3 + g), with l_mean
// the mean turn over both windings, b the breadth the layers span — on the
// toroid the circumference of the hole where the two meet, where the field
// is strongest (a winding in one partial layer is taken as spread over it)
// —, h the radial build of each winding in the hole and g that of the
// windings laid between them. False when either winding is not laid or the
// hole is closed there.
bool LeakageInductance(const CRunOutcome& o, int a, int b, double N, double& Llk) {
  const CWindingOutcome& wa = o.windings[static_cast<size_t>(a)];
  const CWindingOutcome& wb = o.windings[static_cast<size_t>(b)];
  if (!wa.laid || !wb.laid || wa.turnsPerLayer.empty() || wb.turnsPerLayer.empty()) return false;
  const CWindingOutcome& inner = wa.order < wb.order ? wa : wb;
  const CWindingOutcome& outer = wa.order < wb.order ? wb : wa;
  double gap = 0;
  for (const CWindingOutcome& w : o.windings) {
    if (w.laid && w.order > inner.order && w.order < outer.order && !w.turnsPerLayer.empty())
      gap += Build(w);
  }
  const double breadth = kPi * outer.freeDiameterBefore;
  const double lMean = (MeanTurnLength(inner) + MeanTurnLength(outer)) / 2;
  if (!(breadth > 0) || !(lMean > 0)) return false;
  const double henry =
      physics::kMu0 * N * N * (lMean / breadth) * ((Build(inner) + Build(outer)) / 3 + gap) / 1000;
  if (!std::isfinite(henry)) return false;
  Llk = henry * 1e6;
  return true;
}

const char* const kFRMarks[kWindingCount] = {"FR11", "FR21", "FR22", "FR23", "FR31"};

}  // namespace

double DowellFactor(double Delta, double m) {
  if (m < 1) m = 1;
  const double proximity = 2 * (m * m - 1) / 3;
  if (Delta < 1e-3) return 1 + (5 * m * m - 1) * std::pow(Delta, 4) / 45;
  // Both ratios tend to 1 for a large Δ; beyond 20 they equal 1 in doubles.
  double skin = 1, prox = 1;
  if (Delta < 20) {
    // One exponential and one sine and cosine for all eight functions.
    const double e = std::exp(Delta), ei = 1 / e;
    const double sh = (e - ei) / 2, ch = (e + ei) / 2;
    const double sn = std::sin(Delta), cs = std::cos(Delta);
    const double sh2 = 2 * sh * ch, ch2 = ch * ch + sh * sh;
    const double sn2 = 2 * sn * cs, cs2 = cs * cs - sn * sn;
    skin = (sh2 + sn2) / (ch2 - cs2);
    prox = (sh - sn) / (ch + cs);
  }
  return Delta * (skin + proximity * prox);
}

double RoundWirePenetration(double d, double p, double delta) {
  if (!(d > 0) || !(p > 0) || !(delta > 0)) return 0;
  return std::pow(kPi / 4, 0.75) * (d / delta) * std::sqrt(d / p);
}

std::complex<double> CPulseCurrent::Coefficient(int n) const {
  if (!(D > 0) || n < 1) return {0, 0};
  const double theta = 2 * kPi * n;
  const std::complex<double> j(0, 1);
  const std::complex<double> e = std::exp(-j * theta * D);
  // ∫₀^D (a + b·x/D)·e^(−jθx) dx, x = t/T.
  const std::complex<double> flat = (1.0 - e) / (j * theta);
  const std::complex<double> ramp = (e * (1.0 + j * theta * D) - 1.0) / (theta * theta);
  return a * flat + (b / D) * ramp;
}

namespace {

// Dowell's factor as g_skin(Δ) + 2(m² − 1)/3 · g_prox(Δ), both terms
// tabulated for the harmonic sums, which take it at hundreds of
// arguments per evaluation: g_skin = Δ·(sinh 2Δ + sin 2Δ)/(cosh 2Δ − cos 2Δ),
// g_prox = Δ·(sinh Δ − sin Δ)/(cosh Δ + cos Δ), both even in Δ and smooth,
// on nodes every 1/64 up to Δ = 20 (beyond, both equal Δ as in
// DowellFactor), read by four-point Lagrange interpolation: within 1e-8 of
// the closed form relative to the factor.
//
// Beside them the tail of the harmonic sum (TailFactor): the mean factor
// of the harmonics beyond the N-th, whose energy falls as 1/n², is
// (N + ½)·∫ F_R(Δ·√x)/x² dx from N + ½, which with y = Δ·√x is 2·H(y0),
// y0 = Δ·√(N + ½), H(y) = y²·∫_y^∞ F_R(t)/t³ dt; H is tabulated for each
// term on the same nodes (the integrals by four-point Gauss-Legendre per
// node interval, the skin term's 1/t³ in closed form); beyond Δ = 20,
// H(y) = y.
class CDowellTable {
 public:
  static constexpr int kPerUnit = 64;
  static constexpr double kEnd = 20;
  static constexpr int kNodes = static_cast<int>(kEnd) * kPerUnit + 4;

  CDowellTable() {
    // Node i at y = (i − 1)/64: one node below 0 (the terms are even), the
    // last two beyond the end.
    auto at = [](int i) { return static_cast<double>(i - 1) / kPerUnit; };
    auto skin = [](double y) { return y > 0 ? DowellFactor(y, 1) : 1; };
    // The proximity term from the factor of two layers (2(m² − 1)/3 = 2).
    auto prox = [&](double y) { return y > 0 ? (DowellFactor(y, 2) - skin(y)) / 2 : 0; };
    for (int i = 0; i < kNodes; ++i) {
      factor_[2 * Index(i)] = skin(std::fabs(at(i)));
      factor_[2 * Index(i) + 1] = prox(std::fabs(at(i)));
    }
    // ∫ F/t³ from each node on, from the end down; beyond it ∫ t/t³ = 1/y.
    const int last = static_cast<int>(kEnd) * kPerUnit + 1;  // the node at y = 20
    double Gskin = 1 / kEnd, Gprox = 1 / kEnd;
    for (int i = kNodes - 1; i >= last; --i) {
      tailSkin_[Index(i)] = at(i);
      tailProx_[Index(i)] = at(i);
    }
    static constexpr double kNode[2] = {0.3399810435848563, 0.8611363115940526};
    static constexpr double kWeight[2] = {0.6521451548625461, 0.3478548451374538};
    for (int i = last - 1; i >= 2; --i) {
      const double lo = at(i), hi = at(i + 1), mid = (lo + hi) / 2, half = (hi - lo) / 2;
      double s = 0, p = 0;
      for (int q = 0; q < 2; ++q) {
        for (double sign : {-1.0, 1.0}) {
          const double t = mid + sign * half * kNode[q];
          s += kWeight[q] * (skin(t) - 1) / (t * t * t);
          p += kWeight[q] * prox(t) / (t * t * t);
        }
      }
      Gskin += s * half + (1 / (lo * lo) - 1 / (hi * hi)) / 2;
      Gprox += p * half;
      tailSkin_[Index(i)] = lo * lo * Gskin;
      tailProx_[Index(i)] = lo * lo * Gprox;
    }
    // At 0 the limits ½ and 0; below 0 the even extension.
    tailSkin_[1] = 0.5;
    tailProx_[1] = 0;
    tailSkin_[0] = tailSkin_[2];
    tailProx_[0] = tailProx_[2];
  }

  // The factor at Δ ≥ 0 for the proximity weight 2(m² − 1)/3.
  double Factor(double Delta, double proximity) const {
    if (!(Delta < kEnd)) return Delta * (1 + proximity);
    const Weights w = WeightsAt(Delta);
    const double* g = &factor_[2 * Index(w.k)];
    return w.w0 * g[0] + w.w1 * g[2] + w.w2 * g[4] + w.w3 * g[6] +
           proximity * (w.w0 * g[1] + w.w1 * g[3] + w.w2 * g[5] + w.w3 * g[7]);
  }

  // Both terms' nodes side by side, node i's skin term at [2i] and its
  // proximity term at [2i + 1]: one interpolation reads them together.
  const double* FactorNodes() const { return factor_.data(); }

  // H(y) of the factor for the proximity weight, y ≥ 0.
  double Tail(double y, double proximity) const {
    if (!(y < kEnd)) return y * (1 + proximity);
    return Interpolate(tailSkin_, tailProx_, y, proximity);
  }

 private:
  using CNodes = std::array<double, kNodes>;
  static size_t Index(int i) { return static_cast<size_t>(i); }

  // The first of the four nodes around y and their Lagrange weights.
  struct Weights {
    int k;
    double w0, w1, w2, w3;
  };
  static Weights WeightsAt(double y) {
    const double u = y * kPerUnit;
    const int k = static_cast<int>(u);
    const double t = u - k;
    return {k, -t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2,
            -(t + 1) * t * (t - 2) / 2, (t + 1) * t * (t - 1) / 6};
  }

  static double Interpolate(const CNodes& a, const CNodes& b, double y, double proximity) {
    const Weights w = WeightsAt(y);
    const double* g = &a[Index(w.k)];
    const double* h = &b[Index(w.k)];
    return w.w0 * g[0] + w.w1 * g[1] + w.w2 * g[2] + w.w3 * g[3] +
           proximity * (w.w0 * h[0] + w.w1 * h[1] + w.w2 * h[2] + w.w3 * h[3]);
  }

  alignas(16) std::array<double, 2 * kNodes> factor_{};
  CNodes tailSkin_{}, tailProx_{};
};

const CDowellTable& DowellTable() {
  static const CDowellTable table;
  return table;
}

// √n of the harmonics, root[n − 1].
const std::array<double, kMaxHarmonics>& Roots() {
  static const std::array<double, kMaxHarmonics> roots = [] {
    std::array<double, kMaxHarmonics> r{};
    for (size_t n = 0; n < r.size(); ++n) r[n] = std::sqrt(static_cast<double>(n + 1));
    return r;
  }();
  return roots;
}

double ProximityWeight(double m) {
  const double layers = std::max(m, 1.0);
  return 2 * (layers * layers - 1) / 3;
}

// Σ_{n>N} F_R(Δ·√n, m)/n² over Σ_{n>N} 1/n²: the mean factor of harmonics
// beyond the N-th whose energy falls as 1/n² (the pulse's edges), as the
// integral from N + ½ (CDowellTable::Tail).
double TailFactor(double Delta, double m, int N) {
  return 2 * DowellTable().Tail(Delta * std::sqrt(N + 0.5), ProximityWeight(m));
}

// The energies of a pulse current's harmonics one by one, as far as
// HarmonicAcFactor sums them; they do not depend on the winding's Δ.
// In2 holds `count` of them; the rest of it is not set.
struct CHarmonicEnergies {
  double rms2 = 0;   // RMS² of the whole current
  double mean2 = 0;  // the DC part's square
  double summed = 0; // mean2 and the harmonics' RMS² summed one by one
  size_t count = 0;
  std::array<double, kMaxHarmonics> In2;  // In2[n − 1]: RMS² of the n-th harmonic
};

// The energies of `count` pulse currents of one duty, found together: the
// phase factors e_n and θ_n are the same for all of them, each current's
// coefficients and its stop as if found alone. Currents of different
// duties are found one by one.
void HarmonicEnergies(const CPulseCurrent* currents, size_t count, CHarmonicEnergies* out) {
  constexpr size_t kMost = 3;
  bool sameDuty = count <= kMost;
  for (size_t j = 1; j < count && sameDuty; ++j)
    sameDuty = std::bit_cast<std::uint64_t>(currents[j].D) ==
               std::bit_cast<std::uint64_t>(currents[0].D);
  if (!sameDuty) {
    for (size_t j = 0; j < count; ++j) HarmonicEnergies(&currents[j], 1, &out[j]);
    return;
  }
  bool open[kMost] = {};
  double slope[kMost] = {};
  size_t left = 0;
  for (size_t j = 0; j < count; ++j) {
    const CPulseCurrent& current = currents[j];
    CHarmonicEnergies& h = out[j];
    h.rms2 = current.RmsSquared();
    h.mean2 = h.summed = 0;
    h.count = 0;
    if (!(h.rms2 > 0) || !(current.D > 0)) continue;
    h.mean2 = current.Mean() * current.Mean();
    h.summed = h.mean2;
    slope[j] = current.b / current.D;
    open[j] = true;
    ++left;
  }
  if (left == 0) return;
  // c_n = a·(1 − e_n)/(jθ_n) + (b/D)·(e_n·(1 + jθ_n·D) − 1)/θ_n², θ_n = 2πn,
  // with e_n = e^(−jθ_n·D) = e_1^n by repeated multiplication; in real
  // and imaginary parts (e_n = c − js):
  //   Re c_n = a·s/θ + (b/D)·(c + θD·s − 1)/θ²,
  //   Im c_n = a·(c − 1)/θ + (b/D)·(θD·c − s)/θ².
  const double D = currents[0].D;
  const double phase = 2 * kPi * D;
  const double c1 = std::cos(phase), s1 = std::sin(phase);
  double c = 1, s = 0;
  for (int n = 1; n <= kMaxHarmonics && left > 0; ++n) {
    const double cn = c * c1 - s * s1;
    s = s * c1 + c * s1;
    c = cn;
    const double theta = 2 * kPi * n, inv = 1 / theta;
    const double thetaD = theta * D;
    for (size_t j = 0; j < count; ++j) {
      if (!open[j]) continue;
      const double a = currents[j].a;
      const double re = (a * s + slope[j] * (c + thetaD * s - 1) * inv) * inv;
      const double im = (a * (c - 1) + slope[j] * (thetaD * c - s) * inv) * inv;
      const double In2 = 2 * (re * re + im * im);
      CHarmonicEnergies& h = out[j];
      h.In2[h.count++] = In2;
      h.summed += In2;
      if (n >= kMinHarmonics && h.rms2 - h.summed < kHarmonicRest * h.rms2) {
        open[j] = false;
        --left;
      }
    }
  }
}

#if defined(KOLVAR_REFINED_AVX2)
// AcFactorOver's sums four harmonics at a time from the i-th on, on a
// processor with AVX2 (without fused multiply-adds): each lane computes one
// factor with the same operations in the same order as
// CDowellTable::Factor, and the four terms go to the even and the odd sum
// in the order of the harmonics (the same figures to the last bit). The
// four harmonics' nodes, [skin, proximity] pairs, are turned into one
// vector per node and term. Stops at the first four not all within
// [0, kEnd) and returns where it stopped.
__attribute__((target("avx2"))) size_t SumByFours(const double* nodes, const double* root,
                                                  const double* In2, size_t i, size_t N,
                                                  double Delta, double proximity, double& even,
                                                  double& odd) {
  const __m256d delta = _mm256_set1_pd(Delta), perUnit = _mm256_set1_pd(CDowellTable::kPerUnit);
  const __m256d zero = _mm256_setzero_pd(), end = _mm256_set1_pd(CDowellTable::kEnd);
  const __m256d one = _mm256_set1_pd(1), two = _mm256_set1_pd(2), six = _mm256_set1_pd(6);
  const __m256d half = _mm256_set1_pd(0.5), sign = _mm256_set1_pd(-0.0);
  const __m256d prox = _mm256_set1_pd(proximity);
  __m128d sums = _mm_set_pd(odd, even);
  for (; i + 3 < N; i += 4) {
    const __m256d y = _mm256_mul_pd(delta, _mm256_loadu_pd(root + i));
    const __m256d inside =
        _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_GE_OQ), _mm256_cmp_pd(y, end, _CMP_LT_OQ));
    if (_mm256_movemask_pd(inside) != 15) break;
    const __m256d u = _mm256_mul_pd(y, perUnit);
    const __m128i k = _mm256_cvttpd_epi32(u);
    const __m256d t = _mm256_sub_pd(u, _mm256_cvtepi32_pd(k));
    const __m256d tm1 = _mm256_sub_pd(t, one), tm2 = _mm256_sub_pd(t, two);
    const __m256d tp1 = _mm256_add_pd(t, one);
    const __m256d w0 =
        _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_xor_pd(t, sign), tm1), tm2), six);
    const __m256d w1 = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(tp1, tm1), tm2), half);
    const __m256d w2 =
        _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_xor_pd(tp1, sign), t), tm2), half);
    const __m256d w3 = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(tp1, t), tm1), six);
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), k);
    // Nodes 0 and 1, then 2 and 3, of each harmonic: [g0 h0 g1 h1], [g2 h2 g3 h3].
    __m256d G[4], H[4];
    for (int half2 = 0; half2 < 2; ++half2) {
      const __m256d a0 = _mm256_loadu_pd(nodes + 2 * at[0] + 4 * half2);
      const __m256d a1 = _mm256_loadu_pd(nodes + 2 * at[1] + 4 * half2);
      const __m256d a2 = _mm256_loadu_pd(nodes + 2 * at[2] + 4 * half2);
      const __m256d a3 = _mm256_loadu_pd(nodes + 2 * at[3] + 4 * half2);
      const __m256d g01 = _mm256_unpacklo_pd(a0, a1), h01 = _mm256_unpackhi_pd(a0, a1);
      const __m256d g23 = _mm256_unpacklo_pd(a2, a3), h23 = _mm256_unpackhi_pd(a2, a3);
      G[2 * half2] = _mm256_permute2f128_pd(g01, g23, 0x20);
      G[2 * half2 + 1] = _mm256_permute2f128_pd(g01, g23, 0x31);
      H[2 * half2] = _mm256_permute2f128_pd(h01, h23, 0x20);
      H[2 * half2 + 1] = _mm256_permute2f128_pd(h01, h23, 0x31);
    }
    __m256d g = _mm256_mul_pd(w0, G[0]);
    g = _mm256_add_pd(g, _mm256_mul_pd(w1, G[1]));
    g = _mm256_add_pd(g, _mm256_mul_pd(w2, G[2]));
    g = _mm256_add_pd(g, _mm256_mul_pd(w3, G[3]));
    __m256d p = _mm256_mul_pd(w0, H[0]);
    p = _mm256_add_pd(p, _mm256_mul_pd(w1, H[1]));
    p = _mm256_add_pd(p, _mm256_mul_pd(w2, H[2]));
    p = _mm256_add_pd(p, _mm256_mul_pd(w3, H[3]));
    const __m256d factor = _mm256_add_pd(g, _mm256_mul_pd(prox, p));
    const __m256d terms = _mm256_mul_pd(factor, _mm256_loadu_pd(In2 + i));
    sums = _mm_add_pd(sums, _mm256_castpd256_pd128(terms));
    sums = _mm_add_pd(sums, _mm256_extractf128_pd(terms, 1));
  }
  even = _mm_cvtsd_f64(sums);
  odd = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
  return i;
}

bool HaveAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have;
}
#endif

// HarmonicAcFactor over energies already found.
double AcFactorOver(const CHarmonicEnergies& h, double Delta, double m) {
  if (!(h.rms2 > 0) || h.count == 0) return 1;
  const CDowellTable& table = DowellTable();
  const double proximity = ProximityWeight(m);
  const std::array<double, kMaxHarmonics>& root = Roots();
  const size_t N = h.count;
  // Two sums side by side: the additions do not wait for each other.
  double even = h.mean2, odd = 0;
  size_t i = 0;
#if defined(KOLVAR_REFINED_AVX2)
  if (HaveAvx2())
    i = SumByFours(table.FactorNodes(), root.data(), h.In2.data(), i, N, Delta, proximity, even,
                   odd);
#endif
#if defined(__SSE2__)
  // The same sums two harmonics at a time, the even one in the low lane and
  // the odd one in the high lane, each lane with the same operations in the
  // same order as one factor of CDowellTable::Factor (the same figures to
  // the last bit); the terms of a harmonic read their skin and proximity
  // nodes as pairs. Stops at the first pair not both within [0, kEnd).
  {
    const double* nodes = table.FactorNodes();
    const __m128d delta = _mm_set1_pd(Delta), perUnit = _mm_set1_pd(CDowellTable::kPerUnit);
    const __m128d zero = _mm_setzero_pd(), end = _mm_set1_pd(CDowellTable::kEnd);
    const __m128d one = _mm_set1_pd(1), two = _mm_set1_pd(2), six = _mm_set1_pd(6);
    const __m128d half = _mm_set1_pd(0.5), sign = _mm_set1_pd(-0.0);
    const __m128d prox = _mm_set1_pd(proximity);
    __m128d sums = _mm_set_pd(odd, even);
    for (; i + 1 < N; i += 2) {
      const __m128d y = _mm_mul_pd(delta, _mm_loadu_pd(&root[i]));
      if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(y, zero), _mm_cmplt_pd(y, end))) != 3) break;
      const __m128d u = _mm_mul_pd(y, perUnit);
      const __m128i k = _mm_cvttpd_epi32(u);
      const __m128d t = _mm_sub_pd(u, _mm_cvtepi32_pd(k));
      const __m128d tm1 = _mm_sub_pd(t, one), tm2 = _mm_sub_pd(t, two), tp1 = _mm_add_pd(t, one);
      // x/2 and x·0.5 are the same double.
      const __m128d w0 = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(_mm_xor_pd(t, sign), tm1), tm2), six);
      const __m128d w1 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(tp1, tm1), tm2), half);
      const __m128d w2 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_xor_pd(tp1, sign), t), tm2), half);
      const __m128d w3 = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(tp1, t), tm1), six);
      // [skin, proximity] of each harmonic, its weights in both lanes.
      auto terms = [&](const double* g, auto lane) {
        __m128d s = _mm_mul_pd(lane(w0), _mm_load_pd(g));
        s = _mm_add_pd(s, _mm_mul_pd(lane(w1), _mm_load_pd(g + 2)));
        s = _mm_add_pd(s, _mm_mul_pd(lane(w2), _mm_load_pd(g + 4)));
        return _mm_add_pd(s, _mm_mul_pd(lane(w3), _mm_load_pd(g + 6)));
      };
      const int k0 = _mm_cvtsi128_si32(k), k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1));
      const __m128d a = terms(nodes + 2 * k0, [](__m128d w) { return _mm_unpacklo_pd(w, w); });
      const __m128d b = terms(nodes + 2 * k1, [](__m128d w) { return _mm_unpackhi_pd(w, w); });
      const __m128d factor =
          _mm_add_pd(_mm_unpacklo_pd(a, b), _mm_mul_pd(prox, _mm_unpackhi_pd(a, b)));
      sums = _mm_add_pd(sums, _mm_mul_pd(factor, _mm_loadu_pd(&h.In2[i])));
    }
    even = _mm_cvtsd_f64(sums);
    odd = _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums));
  }
#endif
  for (; i + 1 < N; i += 2) {
    even += table.Factor(Delta * root[i], proximity) * h.In2[i];
    odd += table.Factor(Delta * root[i + 1], proximity) * h.In2[i + 1];
  }
  if (i < N) even += table.Factor(Delta * root[i], proximity) * h.In2[i];
  double weighted = even + odd;
  weighted += TailFactor(Delta, m, static_cast<int>(N)) * std::max(0.0, h.rms2 - h.summed);
  return weighted / h.rms2;
}

}  // namespace

double HarmonicAcFactor(double Delta, double m, const CPulseCurrent& current, int* harmonics) {
  CHarmonicEnergies h;
  HarmonicEnergies(&current, 1, &h);
  if (harmonics != nullptr) *harmonics = static_cast<int>(h.count);
  return AcFactorOver(h, Delta, m);
}

CThermalResult ThermalLoop(const CThermalInputs& in, const CLossModel& loss) {
  CThermalResult r;
  double T = in.tamax;
  for (int step = 1; step <= kThermalSteps; ++step) {
    r.steps = step;
    r.Pfe = in.PfeRef * loss.TemperatureFactor(T);
    r.Pcu = in.Pcu20 * (1 + physics::kCopperTempCoef * (T - 20));
    r.Ptot = r.Pfe + r.Pcu;
    r.dT = std::pow(1000 * r.Ptot / in.Sw, 0.9);
    const double next = in.tamax + r.dT;
    r.Tcore = next;
    if (!std::isfinite(next) || next > in.ceiling) return r;
    if (std::fabs(next - T) < kThermalTolerance) {
      r.converged = true;
      return r;
    }
    T = next;
  }
  return r;
}

CRefinedOutcome EvaluateRefined(const CRunOutcome& o, const CLossModel& loss,
                                const CMaterialFamily& family, const CWireTable& wires,
                                const CRefinedLimits& limits) {
  CRefinedOutcome out;
  out.material = family.name;
  const CDesignValues& v = o.values;
  const CRunValues& r = o.run;
  if (!o.figures.Tt.computed || !o.figures.Pfe.computed) {
    out.why = "the run did not reach its temperature";
    return out;
  }
  const double F = v.F;
  const double N1 = v.w11;
  const double mass = r.pFe > 0 ? r.Pfe / r.pFe : 0;
  if (!(F > 0) || !(N1 >= 1) || !(r.Aestack > 0) || !(r.L1 > 0) || !(mass > 0) || !(r.Sw > 0)) {
    out.why = "the run's figures cannot be computed on";
    return out;
  }

  // Each winding's wire, layers and DC resistance.
  const double Rdc[kWindingCount] = {r.R11, r.R21, r.R22, r.R23, 0};
  const double I2[4] = {0, v.I2_1, v.I2_2, v.I2_3};
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingOutcome& w = o.windings[static_cast<size_t>(k)];
    CRefinedWinding& rw = out.windings[static_cast<size_t>(k)];
    rw.present = w.present && w.laid && w.wire >= 0 && w.wire < kWireCount;
    if (!rw.present) continue;
    rw.layers = static_cast<int>(w.turnsPerLayer.size());
    const double d = CWireTable::bareDiameter[w.wire];
    const double spacing = 1.15 * CWireTable::insulatedDiameter[w.wire];
    rw.Delta = RoundWirePenetration(d, spacing, r.delta);
    rw.Rdc = Rdc[k];
    if (k == kWindingDemag && wires.copperArea[w.wire] > 0) {
      // One wire; the layout gives it no resistance of its own.
      rw.Rdc = LaidWireLength(w) / 1000 * physics::kCopperResistivity / wires.copperArea[w.wire];
    }
  }

  const double U1[2] = {r.U1min, r.U1max};
  const double D[2] = {r.kiUmin, r.kiUmax};
  double skinSlope = NAN;  // the last secant slope of the skin rounds
  // Both lines' core losses are taken at the same frequencies.
  CSpecificLossMemo lossMemo;
  for (int x = 0; x < 2; ++x) {
    CRefinedLine& line = out.lines[static_cast<size_t>(x)];
    line.U1 = U1[x];
    line.D = D[x];
    line.dB = U1[x] * D[x] * 1000 / (F * N1 * r.Aestack);
    line.Imag = U1[x] * D[x] / (r.L1 * F);
    double p = 0;
    if (!loss.SpecificLoss(F, line.dB / 2, loss.TableTemperature(), EFluxWaveform::Forward, D[x],
                           p, lossMemo)) {
      out.why = "no core loss data at the working point";
      return out;
    }
    line.PfeRef = p * mass;

    std::array<CPulseCurrent, kWindingCount> currents{};
    for (int k = 0; k < kWindingCount; ++k) {
      if (k == kWindingPrimary) {
        currents[static_cast<size_t>(k)] = {r.I1load, line.Imag, D[x]};
      } else if (k == kWindingDemag) {
        // The magnetising current back to zero during the reset, as long
        // as the pulse with as many turns as the primary.
        currents[static_cast<size_t>(k)] = {line.Imag, -line.Imag, D[x]};
      } else {
        currents[static_cast<size_t>(k)] = {I2[k], 0, D[x]};
      }
    }
    // The harmonics' energies do not change with the copper's temperature;
    // the outputs' pulses differ only in their height, which the factor
    // does not depend on: they share the energies of a pulse of 1 A.
    // All of one duty: found together.
    CPulseCurrent pulses[3];
    CHarmonicEnergies found[3];
    std::array<const CHarmonicEnergies*, kWindingCount> energies{};
    size_t pulseCount = 0;
    const CHarmonicEnergies* outputs = nullptr;
    for (int k = 0; k < kWindingCount; ++k) {
      if (!out.windings[static_cast<size_t>(k)].present) continue;
      const bool output = k >= kWindingOutput1 && k <= kWindingOutput3;
      if (output && outputs != nullptr) {
        energies[static_cast<size_t>(k)] = outputs;
        continue;
      }
      pulses[pulseCount] = output ? CPulseCurrent{1, 0, D[x]} : currents[static_cast<size_t>(k)];
      energies[static_cast<size_t>(k)] = &found[pulseCount];
      if (output) outputs = &found[pulseCount];
      ++pulseCount;
    }
    HarmonicEnergies(pulses, pulseCount, found);
    // The skin depth grows with the copper's resistivity (δ ∝ √ρ), so the
    // factors belong to the winding's temperature: found together with it,
    // from the run's own temperature, in at most kSkinRounds rounds. The
    // temperature a round ends at moves nearly in proportion to the one it
    // took the factors at, so from the third round on the next is where
    // the line through the last two rounds meets T' = T (the secant); the
    // maximum line takes the minimum line's last slope for its second.
    std::array<double, kWindingCount> P20{};
    // The maximum line starts from the minimum line's temperature, nearer
    // its own than the run's is (the run leaves the AC factors out).
    double Tcu = x == 1 && out.lines[0].thermal.converged ? out.lines[0].thermal.Tcore
                                                          : o.figures.Tt.value;
    double lastTcu = 0, lastEnd = 0;
    for (int round = 0; round < kSkinRounds; ++round) {
      const double stretch =
          1 / std::sqrt(std::max(1e-3, 1 + physics::kCopperTempCoef * (Tcu - 20)));
      double Pcu20 = 0;
      for (int k = 0; k < kWindingCount; ++k) {
        const CRefinedWinding& rw = out.windings[static_cast<size_t>(k)];
        line.FR[static_cast<size_t>(k)] = 1;
        P20[static_cast<size_t>(k)] = 0;
        if (!rw.present) continue;
        const CPulseCurrent& current = currents[static_cast<size_t>(k)];
        const double FR =
            !(current.RmsSquared() > 0)
                ? 1
                : AcFactorOver(*energies[static_cast<size_t>(k)], rw.Delta * stretch, rw.layers);
        line.FR[static_cast<size_t>(k)] = FR;
        P20[static_cast<size_t>(k)] = rw.Rdc * FR * current.RmsSquared();
        Pcu20 += P20[static_cast<size_t>(k)];
      }
      line.Tcu = Tcu;
      line.thermal = ThermalLoop(
          {line.PfeRef, Pcu20, v.tamax, r.Sw, family.Tcurie > 0 ? family.Tcurie : 1000}, loss);
      const double end = line.thermal.Tcore;
      if (!line.thermal.converged || std::fabs(end - Tcu) < kSkinTolerance) break;
      double next = end;
      double slope = NAN;
      if (round > 0 && std::fabs(Tcu - lastTcu) > 1e-9) {
        slope = (end - lastEnd) / (Tcu - lastTcu);
        skinSlope = slope;
      } else if (round == 0 && x == 1) {
        slope = skinSlope;
      }
      if (std::isfinite(slope)) {
        const double secant = end + slope * (end - Tcu) / (1 - slope);
        if (slope < 0.9 && std::isfinite(secant) && secant > v.tamax) next = secant;
      }
      lastTcu = Tcu;
      lastEnd = end;
      Tcu = next;
    }
    const double kT = 1 + physics::kCopperTempCoef * (line.thermal.Tcore - 20);
    for (int k = 0; k < kWindingCount; ++k)
      line.P[static_cast<size_t>(k)] = P20[static_cast<size_t>(k)] * kT;
  }

  // The worse line: a runaway, else the larger total loss.
  const CThermalResult& t0 = out.lines[0].thermal;
  const CThermalResult& t1 = out.lines[1].thermal;
  if (t0.converged != t1.converged)
    out.worse = t0.converged ? 1 : 0;
  else
    out.worse = t1.Ptot > t0.Ptot ? 1 : 0;
  const CRefinedLine& worse = out.lines[static_cast<size_t>(out.worse)];
  out.Pfe = std::max(t0.Pfe, t1.Pfe);
  out.Pcu = std::max(t0.Pcu, t1.Pcu);
  out.Ptot = worse.thermal.Ptot;
  out.dT = worse.thermal.dT;
  out.Tt = worse.thermal.Tcore;
  out.Tcore = worse.thermal.Tcore;
  out.runaway = !t0.converged || !t1.converged;
  for (int k = 0; k < kWindingCount; ++k) {
    CRefinedWinding& rw = out.windings[static_cast<size_t>(k)];
    rw.FR = worse.FR[static_cast<size_t>(k)];
    rw.P = worse.P[static_cast<size_t>(k)];
  }

  // Leakage of each secondary to the primary.
  const double wholeN1 = std::floor(N1);
  for (int k = kWindingOutput1; k <= kWindingOutput3; ++k) {
    CRefinedWinding& rw = out.windings[static_cast<size_t>(k)];
    if (!rw.present || !out.windings[kWindingPrimary].present) continue;
    rw.haveLlk = LeakageInductance(o, kWindingPrimary, k, wholeN1, rw.Llk);
  }

  // Checks. The demagnetising winding has as many turns as the primary.
  const double N3 = N1;
  out.Dlim = std::max({v.ki, r.kiUmin, r.kiUmax});
  out.Bstart = family.Br + v.Umax * out.Dlim * 1000 / (F * N1 * r.Aestack);
  out.Bsat = family.Bsat(std::max(t0.Tcore, t1.Tcore));
  out.Dreset = N1 / (N1 + N3);
  out.Uds = v.Umax * (1 + N1 / N3);
  out.Ipk = r.I1load + std::max(out.lines[0].Imag, out.lines[1].Imag);
  if (out.windings[kWindingOutput1].haveLlk) {
    out.Elk = 0.5 * out.windings[kWindingOutput1].Llk * out.Ipk * out.Ipk;
    out.Plk = out.Elk * F / 1000;
  }
  out.Racdc0 = v.Racdc0;

  if (out.runaway) out.marks.push_back("runaway");
  if (out.runaway || out.Tt > v.tdmax) out.marks.push_back("Tt");
  if (!(out.Bstart < out.Bsat)) out.marks.push_back("Bstart");
  if (out.windings[kWindingDemag].present && out.Dlim > out.Dreset) out.marks.push_back("Dreset");
  if (limits.UdsRated > 0 && out.Uds > limits.UdsRated) out.marks.push_back("Uds");
  for (int k = kWindingPrimary; k <= kWindingOutput3; ++k) {
    const CRefinedWinding& rw = out.windings[static_cast<size_t>(k)];
    if (rw.present && rw.FR > out.Racdc0) out.marks.push_back(kFRMarks[k]);
  }
  out.computed = true;
  return out;
}

namespace {

// The refined total loss of the optimisation run at `turns` on `base`, or
// false when that run or its refined evaluation does not go through.
bool LossAtTurns(const CDesignInputs& base, const CCoreSeries& series, int core,
                 const CWireTable& wires, const CLossModel& loss, const CMaterialFamily& family,
                 int turns, double& Ptot) {
  CDesignInputs d = base;
  char text[32];
  std::snprintf(text, sizeof text, "%i", turns);
  d.w11 = text;
  ConvertForOptimisation(d);
  const CRunOutcome run = RunOptimisation(d, series, core, wires);
  if (run.status != CalcOk) return false;
  const CRefinedOutcome refined = EvaluateRefined(run, loss, family, wires);
  if (!refined.computed || refined.runaway) return false;
  Ptot = refined.Ptot;
  return true;
}

}  // namespace

bool BestPrimaryTurns(const CRunOutcome& o, const CDesignInputs& design, const CCoreSeries& series,
                      int core, const CWireTable& wires, double& turns, double& Ptot,
                      const std::atomic<bool>* cancel) {
  CDesignInputs base = design;
  for (const CCorrection& c : o.corrections)
    if (c.field != nullptr) base.*c.field = c.text;
  const double w = std::round(o.values.w11);
  if (!(w >= 1 && w <= kMaxTurns)) return false;
  const CMaterialFamily& family = MaterialFamilyOf(design.series);
  const CTableLossModel loss(series, family);

  const int lo = std::max(1, static_cast<int>(std::floor(w / 4)));
  const int hi = std::max(lo, static_cast<int>(4 * w));
  // Every whole turn of a range of at most kTurnsEvery; a longer one
  // coarsely, then finer around the best.
  int step = hi - lo < kTurnsEvery ? 1 : (hi - lo + kTurnsPoints - 2) / (kTurnsPoints - 1);
  int best = 0;
  double bestLoss = 0;
  bool cancelled = false;
  auto consider = [&](int t) {
    double P = 0;
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) cancelled = true;
    if (cancelled || t < 1 || t > kMaxTurns) return;
    if (LossAtTurns(base, series, core, wires, loss, family, t, P) && (best == 0 || P < bestLoss)) {
      best = t;
      bestLoss = P;
    }
  };
  for (int t = lo; t <= hi; t += step) consider(t);
  if (best == 0 || cancelled) return false;
  // Finer around the best: each round a quarter of the step, ±1 old step.
  while (step > 1) {
    const int finer = std::max(1, step / 4);
    const int centre = best;
    for (int t = centre - step; t <= centre + step; t += finer)
      if (t != centre) consider(t);
    step = finer;
  }
  if (cancelled) return false;
  turns = best;
  Ptot = bestLoss;
  return true;
}

CRefinedOutcome EvaluateRefined(const CRunOutcome& o, const CDesignInputs& design,
                                const CCoreSeries& series, int core, const CWireTable& wires,
                                bool searchTurns, const CRefinedLimits& limits) {
  const CMaterialFamily& family = MaterialFamilyOf(design.series);
  const CTableLossModel loss(series, family);
  CRefinedOutcome out = EvaluateRefined(o, loss, family, wires, limits);
  if (out.computed && searchTurns) {
    double turns = 0, P = 0;
    if (BestPrimaryTurns(o, design, series, core, wires, turns, P)) {
      out.w11best = turns;
      out.PtotBest = P;
    }
  }
  return out;
}

}  // namespace kolvar
