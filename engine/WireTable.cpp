// The standard winding wires and the rules that pick a wire for a winding.
#include "WireTable.h"

#include <climits>
#include <cmath>

#include "RunModels.h"
#include "catalogue/KeyValue.h"
#include "catalogue/TextRules.h"

namespace kolvar {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kSkinConstant = 2.0871;  // mm · kHz^0.5, copper
constexpr int kLastWire = kWireCount - 1;
}  // namespace

const double CWireTable::bareDiameter[kWireCount] = {
    0.063, 0.071, 0.08,  0.09,  0.1,  0.112, 0.125, 0.14, 0.15,  0.16,  0.17,  0.18, 0.19,
    0.2,   0.21,  0.224, 0.236, 0.25, 0.265, 0.28,  0.3,  0.315, 0.335, 0.355, 0.38, 0.4,
    0.425, 0.45,  0.475, 0.5,   0.53, 0.56,  0.6,   0.63, 0.67,  0.71,  0.75,  0.8,  0.85,
    0.9,   0.95,  1.0,   1.06,  1.12, 1.18,  1.25,  1.32, 1.4,   1.5};

const double CWireTable::insulatedDiameter[kWireCount] = {
    0.085, 0.095, 0.105, 0.117, 0.129, 0.143, 0.159, 0.176, 0.19,  0.199, 0.21,  0.222, 0.234,
    0.245, 0.258, 0.272, 0.285, 0.301, 0.319, 0.334, 0.355, 0.371, 0.393, 0.414, 0.441, 0.462,
    0.489, 0.516, 0.543, 0.569, 0.601, 0.632, 0.676, 0.706, 0.749, 0.79,  0.832, 0.885, 0.937,
    0.99,  1.041, 1.093, 1.155, 1.217, 1.279, 1.351, 1.423, 1.506, 1.608};

namespace {
// The bare diameters as the window writes them (FormatDiameter).
constexpr std::string_view kDiameterTexts[kWireCount] = {
    "0.063", "0.071", "0.08",  "0.09",  "0.1",  "0.112", "0.125", "0.14", "0.15",  "0.16",
    "0.17",  "0.18",  "0.19",  "0.2",   "0.21", "0.224", "0.236", "0.25", "0.265", "0.28",
    "0.3",   "0.315", "0.335", "0.355", "0.38", "0.4",   "0.425", "0.45", "0.475", "0.5",
    "0.53",  "0.56",  "0.6",   "0.63",  "0.67", "0.71",  "0.75",  "0.8",  "0.85",  "0.9",
    "0.95",  "1",     "1.06",  "1.12",  "1.18", "1.25",  "1.32",  "1.4",  "1.5"};
}  // namespace

void CWireTable::FillCopperAreas() {
  for (int i = 0; i < kWireCount; ++i) {
    const double d = bareDiameter[i];
    copperArea[i] = 0.25 * (kPi * d * d);
  }
}

int CWireTable::SnapToStandard(double d) {
  int i = 0;
  if (d > bareDiameter[0]) {
    // Round up to the next standard size; a d above the last size (the
    // caller caps it at 1.5) stops at the last wire.
    while (i < kLastWire && bareDiameter[i] < d) ++i;
  }
  return i;
}

double CWireTable::SkinDepth(double F) { return kSkinConstant / std::sqrt(F); }

double CWireTable::AcFactor(double d, double delta) {
  if (2 * delta < d) return d * d / (4 * (delta * d - delta * delta));
  return 1;
}

double CWireTable::EffectiveArea(double d, double delta) {
  if (2 * delta < d) return kPi * (delta * d - delta * delta);
  return kPi * d * d / 4;
}

double CWireTable::MaxDiameter(double R, double delta) {
  return 2 * R * delta * (1 + std::sqrt(1 - 1 / R));
}

int CWireTable::ParallelWires(double A, double Aeff) {
  if (!(A > Aeff)) return 1;
  const double n = A / Aeff + 1;
  // A zero or vanishing area limit would overflow the count: such a
  // winding is then given the largest count, which never fits a hole.
  if (!(n < static_cast<double>(INT_MAX))) return INT_MAX;
  return static_cast<int>(n);
}

int CWireTable::ChooseWire(double a, double delta) const {
  return ChooseWire(a, delta, CSkinEffect());
}

int CWireTable::ChooseWire(double a, double delta, const IAcResistance& ac) const {
  for (int i = 0; i < kLastWire; ++i) {
    if (copperArea[i] / ac.AcFactor(bareDiameter[i], delta) >= a) return i;
  }
  return kLastWire;
}

std::string_view CWireTable::DiameterText(int i) {
  if (i < 0) i = 0;
  if (i > kLastWire) i = kLastWire;
  return kDiameterTexts[i];
}

std::string CWireTable::FormatDiameter(double d) {
  std::string s = Format("%.3f", d);
  TrimRight(s, "0");
  TrimRight(s, ".");
  return s;
}

}  // namespace kolvar
