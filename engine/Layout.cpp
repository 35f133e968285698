// The winding layout on the toroidal stack.
#include "Layout.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "Physics.h"

namespace kolvar {

namespace {

using physics::kPi;
constexpr double kResistivity = physics::kCopperResistivity;
constexpr double kTempCoeff = physics::kCopperTempCoef;
constexpr int kMaxLayers = 99;
// Turns of one layer are capped so that the capacity sum cannot overflow
// however wide a (nonsensical) hole is.
constexpr double kMaxTurnsInLayer = 1e7;

int ClampWire(int wire) {
  if (wire < 0) return 0;
  if (wire >= kWireCount) return kWireCount - 1;
  return wire;
}

// Passes of a winding: the whole part of its turns times its wires, never
// negative. Kept as a real so that a huge count does not overflow before
// it is compared with the capacity.
double Passes(double turns, int wires) {
  const double p = std::trunc(turns) * static_cast<double>(wires);
  return p > 0 ? p : 0;
}

// The windings in the order of their codes 1..5.
enum Winding { kPrimary = 0, kOut1, kOut2, kOut3, kDemag };

struct CWindingRefs {
  double passes = 0;
  int wires = 1;  // parallel conductors
  int wire = 0;   // standard-wire index
  bool present = false;
  double* nl = nullptr;
  double* l = nullptr;  // null for the demagnetising winding
  double* R = nullptr;
};

}  // namespace

void BuildLayerTable(CLayerTable& t, int wire, double x, double passes) {
  const double d = CWireTable::insulatedDiameter[ClampWire(wire)];
  t.pitch = 1.05 * d;
  t.spacing = 1.15 * d;
  t.capacity = 0;
  int k = 1;
  while (x >= t.pitch) {
    const double free = x - t.spacing;
    const double s = free > 0 ? t.spacing / free : 0;
    if (s > 0 && s <= 1) {
      // A turn centred on the circle of diameter x − spacing takes the
      // angle 2·asin(s) of it.
      double turns = 2 * kPi / (2 * std::asin(s));
      if (turns > kMaxTurnsInLayer) turns = kMaxTurnsInLayer;
      t.turnsInLayer[k] = static_cast<int>(turns);
      t.turnLength[k] = t.turnLength[k - 1] + (k % 2 == 1 ? 4 : 2) * t.pitch;
    } else if (x > t.pitch) {
      t.turnsInLayer[k] = 1;
      t.turnLength[k] = t.turnLength[k - 1] + 2 * t.pitch;
    } else {
      t.turnsInLayer[k] = 0;
      t.turnLength[k] = 0;
    }
    t.capacity += t.turnsInLayer[k];
    ++k;
    x -= 2 * t.pitch;
    if (k > kMaxLayers) break;
    if (t.capacity > 0 && t.capacity >= passes) break;
  }
  t.turnsInLayer[k] = 0;
  t.turnLength[k] = 0;
}

void FillLayers(CLayerTable& t, double x, int passes) {
  int k = 1;
  // The passes never exceed the capacity, so the closing 0 of the table is
  // not passed; the bound on k only guards a caller that broke that rule.
  while (passes > t.turnsInLayer[k] && k < kMaxLayers + 1) {
    t.wireLength += t.turnsInLayer[k] * t.turnLength[k];
    passes -= t.turnsInLayer[k];
    ++k;
    x -= 2 * t.pitch;
  }
  t.wireLength += passes * t.turnLength[k];
  t.layer = k;
  t.lastLayerTurns = passes;
  t.innerDiameter = x;
}

int LayWindings(const CDesignInputs& in, const CWireTable& wires, CRunValues& res,
                CRunOutcome& out) {
  return LayWindings(in.v, in.pri_sec, wires, res, out);
}

namespace {

// The windings laid one after another in the winding order `priSec`: their
// layer counts (also into `layers`), lengths and resistances, what the
// outcome records of each, the outline and the cooling surface. Returns 0
// when every winding fits, else the code of the first that does not.
int LayGeometry(CWindingRefs (&w)[kWindingCount], int priSec, const CWireTable& wires,
                CRunValues& res, CRunOutcome& out, CFigure (&layers)[kWindingCount]) {
  static constexpr Winding kPrimaryFirst[] = {kPrimary, kOut1, kOut2, kOut3, kDemag};
  static constexpr Winding kOutputsFirst[] = {kOut1, kOut2, kOut3, kPrimary, kDemag};
  const Winding* order = priSec == 0 ? kPrimaryFirst : kOutputsFirst;

  res.R11 = res.R21 = res.R22 = res.R23 = 0;
  res.Dt = res.OD;
  res.Ht = res.H;

  const double ID = res.ID;
  double x = ID;
  double baseLength = res.OD + 2 * res.H - ID;
  int laid = 0;

  CLayerTable t;
  for (int step = 0; step < kWindingCount; ++step) {
    const Winding id = order[step];
    CWindingRefs& W = w[id];
    if (!W.present) continue;
    CWindingOutcome& shown = out.windings[static_cast<size_t>(id)];

    // Every entry the table is read at is written for this winding: the
    // layers beyond the ones built keep the previous winding's values
    // unread, so the table is not cleared.
    t.turnLength[0] = baseLength;
    BuildLayerTable(t, W.wire, x, W.passes);
    if (W.passes > t.capacity) return id + 1;

    if (W.passes == 0 && t.capacity == 0) {
      // Nothing to wind in a hole that holds nothing: the winding takes no
      // room and the next one starts where this one would have.
      *W.nl = 0;
      if (W.l != nullptr) {
        *W.l = 0;
        *W.R = 0;
        shown.l = {*W.l, true};
        shown.R = {*W.R, true};
      }
      layers[id] = {0, true};
      shown.nl = {0, true};
      shown.laid = true;
      shown.order = laid++;
      shown.freeDiameterBefore = shown.freeDiameterAfter = x;
      shown.pitch = t.pitch;
      shown.turnsPerLayer.clear();
      shown.turnLength.clear();
      continue;
    }

    t.wireLength = 0;
    FillLayers(t, x, static_cast<int>(W.passes));
    // turnsInLayer[layer] is at least the passes of the last layer, and at
    // least 1 when the hole holds any layer.
    const int lastCapacity = t.turnsInLayer[t.layer];
    const double nl =
        (lastCapacity > 0 ? static_cast<double>(t.lastLayerTurns) / lastCapacity : 0) +
        (t.layer - 1);
    *W.nl = nl;
    layers[id] = {nl, true};
    shown.nl = {nl, true};

    double xNext = x;
    if (W.l != nullptr) {
      if (W.wires > 0) {
        *W.l = t.wireLength / 1000 / W.wires;
        *W.R = *W.l * kResistivity / wires.copperArea[ClampWire(W.wire)] / W.wires;
      } else {
        *W.l = 0;
        *W.R = 0;
      }
      shown.l = {*W.l, true};
      shown.R = {*W.R, true};
      xNext = x - 2 * nl * t.pitch;
    }
    shown.laid = true;
    shown.order = laid++;
    shown.freeDiameterBefore = x;
    shown.freeDiameterAfter = xNext;
    shown.pitch = t.pitch;
    shown.turnsPerLayer.clear();
    shown.turnLength.clear();
    shown.turnsPerLayer.reserve(static_cast<size_t>(t.layer));
    shown.turnLength.reserve(static_cast<size_t>(t.layer));
    for (int k = 1; k <= t.layer; ++k) {
      shown.turnsPerLayer.push_back(k < t.layer ? t.turnsInLayer[k] : t.lastLayerTurns);
      shown.turnLength.push_back(t.turnLength[k]);
    }

    // Outline: the area K that the windings so far take in the hole, the
    // same area assumed around the outside of the stack.
    const double a = t.innerDiameter;
    double K;
    if (t.lastLayerTurns >= 2) {
      const double b = a - 2 * t.pitch;
      K = kPi / 4 *
          (ID * ID - a * a + t.lastLayerTurns * (a * a - b * b) / t.turnsInLayer[t.layer]);
    } else {
      K = kPi / 4 * (ID * ID - a * a + t.pitch * t.pitch);
    }
    res.Dw = std::sqrt(res.OD * res.OD + 4 * K / kPi);
    res.Hw = ID > 0 ? res.H + 2 * K / (kPi * ID) : res.H;
    res.Sw = physics::CoolingSurface(res.Dw, res.Hw);
    res.Dt += 2 * t.pitch * ((t.layer + 1) / 2);
    res.Ht += 2 * t.pitch * t.layer;

    x = xNext;
    baseLength = t.turnLength[t.layer] + 4 * t.pitch;
  }

  return 0;
}

}  // namespace

bool CHeatMemo::Holds(const CInputs& in) const {
  if (!valid) return false;
  for (size_t i = 0; i < in.size(); ++i) {
    if (std::bit_cast<std::uint64_t>(in[i]) != std::bit_cast<std::uint64_t>(inputs[i]))
      return false;
  }
  return true;
}

void CHeatMemo::Keep(const CInputs& in, const CRunValues& res) {
  inputs = in;
  outputs = {res.Rac11, res.P11, res.Rac21, res.P21,  res.Rac22, res.P22,
             res.Rac23, res.P23, res.Pcu,   res.Ptot, res.dT,    res.Tt};
  valid = true;
}

void CHeatMemo::Replay(CRunValues& res) const {
  double* to[] = {&res.Rac11, &res.P11, &res.Rac21, &res.P21,  &res.Rac22, &res.P22,
                  &res.Rac23, &res.P23, &res.Pcu,   &res.Ptot, &res.dT,    &res.Tt};
  static_assert(std::size(to) == std::tuple_size_v<COutputs>);
  for (size_t i = 0; i < outputs.size(); ++i) *to[i] = outputs[i];
}

bool CLayoutMemo::CKey::Same(const CKey& o) const {
  if (priSec != o.priSec || !(OD == o.OD) || !(ID == o.ID) || !(H == o.H)) return false;
  for (int i = 0; i < kWindingCount; ++i) {
    if (present[i] != o.present[i] || !(passes[i] == o.passes[i]) || wires[i] != o.wires[i] ||
        wire[i] != o.wire[i])
      return false;
  }
  return true;
}

void CLayoutMemo::Keep(const CKey& k, const CRunValues& res,
                       const CFigure (&shownLayers)[kWindingCount]) {
  key = k;
  const CRunValues* r = &res;
  for (int i = 0; i < kWindingCount; ++i) layers[i] = shownLayers[i];
  nl = {r->nl11, r->nl21, r->nl22, r->nl23, r->nl31};
  l = {r->l11, r->l21, r->l22, r->l23};
  R = {r->R11, r->R21, r->R22, r->R23};
  Dw = r->Dw;
  Hw = r->Hw;
  Sw = r->Sw;
  Dt = r->Dt;
  Ht = r->Ht;
  valid = true;
}

void CLayoutMemo::Replay(CRunValues& res, CRunOutcome& out) const {
  double* nlOf[kWindingCount] = {&res.nl11, &res.nl21, &res.nl22, &res.nl23, &res.nl31};
  double* lOf[4] = {&res.l11, &res.l21, &res.l22, &res.l23};
  double* ROf[4] = {&res.R11, &res.R21, &res.R22, &res.R23};
  for (int i = 0; i < 4; ++i) *ROf[i] = 0;
  for (int i = 0; i < kWindingCount; ++i) {
    if (!key.present[i]) continue;
    CWindingOutcome& shown = out.windings[static_cast<size_t>(i)];
    *nlOf[i] = nl[static_cast<size_t>(i)];
    shown.nl = {nl[static_cast<size_t>(i)], true};
    if (i < 4) {
      *lOf[i] = l[static_cast<size_t>(i)];
      *ROf[i] = R[static_cast<size_t>(i)];
      shown.l = {*lOf[i], true};
      shown.R = {*ROf[i], true};
    }
  }
  res.Dw = Dw;
  res.Hw = Hw;
  res.Sw = Sw;
  res.Dt = Dt;
  res.Ht = Ht;
}

int LayWindings(const CDesignValues& v, int priSec, const CWireTable& wires, CRunValues& res,
                CRunOutcome& out, CLayoutMemo* memo) {
  CWindingRefs w[kWindingCount];
  // clang-format off
  //              passes                 wires  wire      present      layers     length    resistance
  w[kPrimary] = {Passes(v.w11, v.n11),  v.n11, res.iw11, true,        &res.nl11, &res.l11, &res.R11};
  w[kOut1]    = {Passes(res.w21, v.n21), v.n21, res.iw21, v.U2_1 != 0, &res.nl21, &res.l21, &res.R21};
  w[kOut2]    = {Passes(res.w22, v.n22), v.n22, res.iw22, v.U2_2 != 0, &res.nl22, &res.l22, &res.R22};
  w[kOut3]    = {Passes(res.w23, v.n23), v.n23, res.iw23, v.U2_3 != 0, &res.nl23, &res.l23, &res.R23};
  w[kDemag]   = {Passes(v.w11, 1),       1,     res.iw31, v.d31 != 0,  &res.nl31, nullptr,  nullptr};
  // clang-format on

  // The layer counts the layout reports: only the windings laid have one.
  CFigure layers[kWindingCount];
  CLayoutMemo::CKey key{priSec, res.OD, res.ID, res.H, {}, {}, {}, {}};
  for (int i = 0; i < kWindingCount; ++i) {
    key.passes[i] = w[i].passes;
    key.wires[i] = w[i].wires;
    key.wire[i] = w[i].wire;
    key.present[i] = w[i].present;
  }
  if (memo != nullptr && memo->valid && memo->key.Same(key)) {
    memo->Replay(res, out);
    for (int i = 0; i < kWindingCount; ++i) layers[i] = memo->layers[i];
  } else {
    // Kept only for a layout that every winding fits, and only while the
    // outcome holds its winding records.
    if (memo != nullptr) memo->valid = false;
    if (int code = LayGeometry(w, priSec, wires, res, out, layers); code > 0) return code;
    if (memo != nullptr) memo->Keep(key, res, layers);
  }

  // Losses and temperature: the copper resistance depends on the winding
  // temperature, which depends on the losses. A pass with the same figures
  // as the one before to the last bit takes its result over.
  const double tamax = v.tamax;
  const CHeatMemo::CInputs heat = {tamax,     res.kac11,  res.R11,    res.Irms11, res.kac21,
                                   res.R21,   res.Irms21, res.kac22,  res.R22,    res.Irms22,
                                   res.kac23, res.R23,    res.Irms23, res.Pfe,    res.Sw};
  if (memo != nullptr && memo->heat.Holds(heat)) {
    memo->heat.Replay(res);
  } else {
    res.dT = 0;
    for (int iteration = 0; iteration < 5; ++iteration) {
      const double kT = 1 + kTempCoeff * (res.dT + tamax - 20);
      res.Rac11 = res.kac11 * res.R11 * kT;
      res.P11 = res.Rac11 * res.Irms11 * res.Irms11;
      res.Rac21 = res.kac21 * res.R21 * kT;
      res.P21 = res.Rac21 * res.Irms21 * res.Irms21;
      res.Rac22 = res.kac22 * res.R22 * kT;
      res.P22 = res.Rac22 * res.Irms22 * res.Irms22;
      res.Rac23 = res.kac23 * res.R23 * kT;
      res.P23 = res.Rac23 * res.Irms23 * res.Irms23;
      res.Pcu = ((res.P11 + res.P21) + res.P22) + res.P23;
      res.Ptot = res.Pcu + res.Pfe;
      // No cooling surface or no loss: no rise (never a power of a negative
      // number or a division by zero).
      const double load = res.Sw > 0 ? 1000 * res.Ptot / res.Sw : 0;
      res.dT = load > 0 ? std::pow(load, 0.9) : 0;
      if (!std::isfinite(res.dT)) res.dT = 0;
      res.Tt = res.dT + tamax;
    }
    if (memo != nullptr) memo->heat.Keep(heat, res);
  }

  CRunTrace& trace = out.trace;
  trace.layersKnown = true;
  trace.layersNotNumbers = false;
  for (int i = 0; i < kWindingCount; ++i) trace.layer[i] = layers[i];
  CFigures& fig = out.figures;
  fig.Pcu = {res.Pcu, true};
  out.windings[kPrimary].P = {res.P11, true};
  const double CRunValues::*kac[] = {&CRunValues::kac21, &CRunValues::kac22, &CRunValues::kac23};
  const double CRunValues::*P[] = {&CRunValues::P21, &CRunValues::P22, &CRunValues::P23};
  for (int k = 0; k < 3; ++k) {
    if (!w[kOut1 + k].present) continue;
    out.windings[static_cast<size_t>(kOut1 + k)].kac = {res.*kac[k], true};
    out.windings[static_cast<size_t>(kOut1 + k)].P = {res.*P[k], true};
  }
  fig.Ptot = {res.Ptot, true};
  fig.dT = {res.dT, true};
  fig.Tt = {res.Tt, true};
  fig.Dt = {res.Dt, true};
  fig.Ht = {res.Ht, true};
  return 0;
}

}  // namespace kolvar
