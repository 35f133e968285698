// The standard wires and the wire rules.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <string>

#include "engine/WireTable.h"

namespace kolvar {
namespace {

// The suite runs under the locale of its environment (LC_ALL=ru_RU.UTF-8
// prints a decimal comma with the C library's own printf): every text
// below must still carry a point.
const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

constexpr double kPi = 3.141592653589793;

CWireTable FilledTable() {
  CWireTable t;
  t.FillCopperAreas();
  return t;
}

TEST(WireTable, TablesAreStrictlyIncreasingAndPaired) {
  (void)kLocaleFromEnvironment;
  EXPECT_EQ(CWireTable::bareDiameter[0], 0.063);
  EXPECT_EQ(CWireTable::bareDiameter[kWireCount - 1], 1.5);
  EXPECT_EQ(CWireTable::insulatedDiameter[0], 0.085);
  EXPECT_EQ(CWireTable::insulatedDiameter[kWireCount - 1], 1.608);
  for (int i = 1; i < kWireCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(CWireTable::bareDiameter[i - 1], CWireTable::bareDiameter[i]);
    EXPECT_LT(CWireTable::insulatedDiameter[i - 1], CWireTable::insulatedDiameter[i]);
    EXPECT_LT(CWireTable::bareDiameter[i], CWireTable::insulatedDiameter[i]);
  }
  // A few entries from the middle of the table, where a slip of one row
  // would go unnoticed by the ordering checks.
  EXPECT_EQ(CWireTable::bareDiameter[15], 0.224);
  EXPECT_EQ(CWireTable::insulatedDiameter[15], 0.272);
  EXPECT_EQ(CWireTable::bareDiameter[29], 0.5);
  EXPECT_EQ(CWireTable::insulatedDiameter[29], 0.569);
  EXPECT_EQ(CWireTable::bareDiameter[41], 1.0);
  EXPECT_EQ(CWireTable::insulatedDiameter[41], 1.093);
}

TEST(WireTable, CopperAreaOfTheHalfMillimetreWire) {
  // 0.5 mm: π/4 · 0.25 = 0.19634954… mm².
  const CWireTable t = FilledTable();
  EXPECT_NEAR(t.copperArea[29], 0.196349540849362, 1e-15);
  EXPECT_NEAR(t.copperArea[48], kPi / 4 * 2.25, 1e-15);
}

TEST(WireTable, SnapToStandardRoundsUp) {
  struct Case {
    const char* name;
    double d;
    int expected;
  } cases[] = {
      {"0.1 is a standard size", 0.1, 4},
      {"just above 0.1 goes to 0.112", std::nextafter(0.1, 1.0), 5},
      {"0.101 goes to 0.112", 0.101, 5},
      {"below the smallest size", 0.05, 0},
      {"the smallest size itself", 0.063, 0},
      {"zero", 0, 0},
      {"just above the smallest", 0.064, 1},
      {"1.45 goes to the largest", 1.45, 48},
      {"the largest size", 1.5, 48},
      {"above the largest stays at the largest", 2.0, 48},
      {"0.49 goes to 0.5", 0.49, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CWireTable::SnapToStandard(c.d), c.expected);
  }
}

TEST(WireTable, SkinDepthAt100kHz) {
  // δ = 2.0871 / √100 = 0.20871 mm; the skin-effect wire diameter 2δ is
  // shown as "0.417".
  EXPECT_NEAR(CWireTable::SkinDepth(100), 0.20871, 1e-15);
  EXPECT_NEAR(CWireTable::SkinDepth(25), 2.0871 / 5, 1e-15);
}

TEST(WireTable, AcFactorAndEffectiveArea) {
  const double delta = 0.2;
  // Up to d = 2δ the whole copper conducts.
  EXPECT_EQ(CWireTable::AcFactor(0.4, delta), 1.0);
  EXPECT_EQ(CWireTable::AcFactor(0.1, delta), 1.0);
  EXPECT_DOUBLE_EQ(CWireTable::EffectiveArea(0.4, delta), kPi * 0.16 / 4);
  // d = 0.5, δ = 0.2: ring area π·(0.1 − 0.04) = π·0.06; full area
  // π/4·0.25; kac = 0.25 / (4·0.06) = 1.0416666…
  EXPECT_NEAR(CWireTable::AcFactor(0.5, delta), 0.25 / 0.24, 1e-14);
  EXPECT_NEAR(CWireTable::EffectiveArea(0.5, delta), kPi * 0.06, 1e-14);
  // For a fixed wire the factor grows without bound as δ shrinks: at
  // δ = 0.001, 0.25 / (4·(0.0005 − 0.000001)) = 125.2505…
  EXPECT_NEAR(CWireTable::AcFactor(0.5, 0.001), 0.25 / 0.001996, 1e-9);
}

TEST(WireTable, CopperAreaOverAcFactorIsTheEffectiveArea) {
  const CWireTable t = FilledTable();
  // δ = 0.2 mm (109 kHz): the thin wires conduct fully, the thick ones in
  // their outer ring.
  const double delta = 0.2;
  for (int i = 0; i < kWireCount; ++i) {
    SCOPED_TRACE(i);
    const double d = CWireTable::bareDiameter[i];
    const double eff = CWireTable::EffectiveArea(d, delta);
    EXPECT_NEAR(t.copperArea[i] / CWireTable::AcFactor(d, delta), eff, 1e-14 * eff);
  }
}

TEST(WireTable, MaxDiameterSolvesTheAcFactor) {
  const double delta = 0.20871;
  EXPECT_DOUBLE_EQ(CWireTable::MaxDiameter(1, delta), 2 * delta);
  // R = 1.1: 2.2·δ·(1 + √(1/11)) = 2.86333…·δ, a little below 2.87·δ.
  const double d = CWireTable::MaxDiameter(1.1, delta);
  EXPECT_NEAR(d, 2.2 * delta * (1 + std::sqrt(1.0 / 11)), 1e-14);
  EXPECT_LT(d, 2.87 * delta);
  EXPECT_NEAR(CWireTable::AcFactor(d, delta), 1.1, 1e-12);
}

TEST(WireTable, ParallelWires) {
  struct Case {
    const char* name;
    double A, Aeff;
    int expected;
  } cases[] = {
      {"area within the limit", 0.1, 0.2, 1},
      {"area equal to the limit", 0.2, 0.2, 1},
      {"one and a half times", 0.3, 0.2, 2},
      {"exactly twice the limit gives three", 0.4, 0.2, 3},
      {"a vanishing limit gives the largest count", 1.0, 0.0, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CWireTable::ParallelWires(c.A, c.Aeff), c.expected);
  }
}

TEST(WireTable, ChooseWire) {
  const CWireTable t = FilledTable();
  const double delta = CWireTable::SkinDepth(100);  // 2δ = 0.417 mm
  // Below 2δ the effective area is the copper area.
  EXPECT_EQ(t.ChooseWire(t.copperArea[10], delta), 10);
  EXPECT_EQ(t.ChooseWire(t.copperArea[10] * 1.000001, delta), 11);
  EXPECT_EQ(t.ChooseWire(0, delta), 0);
  // 0.53 mm (index 30) conducts only in its ring: π·(0.20871·0.53 −
  // 0.20871²) = 0.21066 mm², less than its copper area 0.22062 mm². An
  // area between the two needs a thicker wire than a plain area search
  // would give.
  const double ring30 = CWireTable::EffectiveArea(0.53, delta);
  EXPECT_EQ(t.ChooseWire(ring30 * 0.999999, delta), 30);
  EXPECT_EQ(t.ChooseWire((ring30 + t.copperArea[30]) / 2, delta), 31);
  // Nothing carries 10 mm²: the largest wire.
  EXPECT_EQ(t.ChooseWire(10, delta), 48);
}

TEST(WireTable, FormatDiameter) {
  struct Case {
    double d;
    const char* expected;
  } cases[] = {
      {0.5, "0.5"}, {1.0, "1"}, {0.063, "0.063"}, {0.25, "0.25"},
      {1.5, "1.5"}, {0.0, "0"}, {10.0, "10"},     {0.224, "0.224"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(CWireTable::FormatDiameter(c.d), c.expected);
  }
  // The written texts of the standard wires, which the runs take without
  // formatting, are those FormatDiameter makes; an index out of the table
  // is the nearest wire's.
  for (int i = 0; i < kWireCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CWireTable::DiameterText(i), CWireTable::FormatDiameter(CWireTable::bareDiameter[i]));
  }
  EXPECT_EQ(CWireTable::DiameterText(-1), "0.063");
  EXPECT_EQ(CWireTable::DiameterText(kWireCount), "1.5");
}

}  // namespace
}  // namespace kolvar
