// The winding layout's layer tables: how a hole fills turn by turn and
// layer by layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Layout.h"

namespace kolvar {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kWire05 = 29;             // 0.5 mm, 0.569 mm over the enamel
constexpr int kWire063 = 0;             // 0.063 mm, 0.085 mm over the enamel
constexpr int kWire15 = 48;             // 1.5 mm, 1.608 mm over the enamel
const double kPitch05 = 1.05 * 0.569;   // 0.59745 mm
const double kPitch063 = 1.05 * 0.085;  // 0.08925 mm
const double kPitch15 = 1.05 * 1.608;   // 1.6884 mm

TEST(LayerTable, HoleNarrowerThanOnePitchHoldsNothing) {
  CLayerTable t;
  BuildLayerTable(t, kWire15, 1.6);  // pitch 1.6884 mm
  EXPECT_EQ(t.capacity, 0);
  EXPECT_EQ(t.turnsInLayer[1], 0);
  // A hole of exactly one pitch has a layer that takes no turn.
  BuildLayerTable(t, kWire15, kPitch15);
  EXPECT_EQ(t.capacity, 0);
}

TEST(LayerTable, NarrowingHoleEndsInOneTurnLayers) {
  // 1.5 mm wire in a 10 mm hole: pitch p = 1.6884, spacing 1.8492.
  //  layer 1, x = 10:      s = 1.8492/8.1508 = 0.22687, π/asin(s) = 13.73 → 13
  //  layer 2, x = 6.6232:  s = 1.8492/4.7740 = 0.38735, π/asin(s) = 7.90  → 7
  //  layer 3, x = 3.2464:  narrower than two spacings → 1 turn, +2p
  //  x = −0.1304 < p: no layer 4.
  CLayerTable t;
  t.turnLength[0] = 0;
  BuildLayerTable(t, kWire15, 10);
  EXPECT_EQ(t.turnsInLayer[1], 13);
  EXPECT_EQ(t.turnsInLayer[2], 7);
  EXPECT_EQ(t.turnsInLayer[3], 1);
  EXPECT_EQ(t.turnsInLayer[4], 0);
  EXPECT_EQ(t.capacity, 21);
  EXPECT_NEAR(t.turnLength[1], 4 * kPitch15, 1e-12);
  EXPECT_NEAR(t.turnLength[2], 6 * kPitch15, 1e-12);
  EXPECT_NEAR(t.turnLength[3], 8 * kPitch15, 1e-12);  // one-turn layer: +2p although odd

  // A hole between one pitch and two spacings takes one turn.
  BuildLayerTable(t, kWire15, 3.6);
  EXPECT_EQ(t.capacity, 1);
  EXPECT_EQ(t.turnsInLayer[1], 1);
}

TEST(LayerTable, BuiltForThePassesEndsAtTheLayerThatHoldsThem) {
  // 1.5 mm wire, 10 mm hole: layers of 13, 7, 1 turns (see above). The
  // table ends at the first layer where the turns so far reach the passes
  // and hold at least one; past the last layer the capacity stays below
  // the passes, so the winding does not fit, as with the whole table.
  struct {
    double passes;
    int layers;
    int capacity;
  } const cases[] = {{0, 1, 13}, {1, 1, 13}, {13, 1, 13}, {14, 2, 20},
                     {20, 2, 20}, {21, 3, 21}, {22, 3, 21}, {1e9, 3, 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passes);
    CLayerTable t;
    t.turnLength[0] = 30;
    BuildLayerTable(t, kWire15, 10, c.passes);
    EXPECT_EQ(t.capacity, c.capacity);
    EXPECT_GT(t.turnsInLayer[c.layers], 0);
    EXPECT_EQ(t.turnsInLayer[c.layers + 1], 0);
    // A fill of the passes the table holds reaches the same layer with the
    // same length to the last bit as on the whole table.
    if (c.passes > c.capacity) continue;
    CLayerTable whole;
    whole.turnLength[0] = 30;
    BuildLayerTable(whole, kWire15, 10);
    t.wireLength = whole.wireLength = 0;
    FillLayers(t, 10, static_cast<int>(c.passes));
    FillLayers(whole, 10, static_cast<int>(c.passes));
    EXPECT_EQ(t.layer, whole.layer);
    EXPECT_EQ(t.lastLayerTurns, whole.lastLayerTurns);
    EXPECT_EQ(t.wireLength, whole.wireLength);
    EXPECT_EQ(t.innerDiameter, whole.innerDiameter);
  }
  // A hole that holds nothing tells so however few the passes.
  CLayerTable t;
  BuildLayerTable(t, kWire15, kPitch15, 0);
  EXPECT_EQ(t.capacity, 0);
}

TEST(LayerTable, TurnLengthGrowsByFourAndTwoPitches) {
  CLayerTable t;
  t.turnLength[0] = 24;  // L0
  BuildLayerTable(t, kWire063, 20);
  EXPECT_NEAR(t.turnLength[1], 24 + 4 * kPitch063, 1e-12);
  EXPECT_NEAR(t.turnLength[2], 24 + 6 * kPitch063, 1e-12);
  EXPECT_NEAR(t.turnLength[3], 24 + 10 * kPitch063, 1e-12);
  EXPECT_NEAR(t.turnLength[4], 24 + 12 * kPitch063, 1e-12);
}

TEST(LayerTable, AtMost99Layers) {
  // 0.063 mm wire in a 100 mm hole: room for 560 layers of 2p = 0.1785 mm,
  // but the table closes after layer 99.
  CLayerTable t;
  BuildLayerTable(t, kWire063, 100);
  EXPECT_GT(t.turnsInLayer[99], 0);
  EXPECT_EQ(t.turnsInLayer[100], 0);
  int sum = 0;
  for (int k = 1; k <= 99; ++k) sum += t.turnsInLayer[k];
  EXPECT_EQ(t.capacity, sum);
  // Filled to capacity, the winding ends in layer 99.
  t.wireLength = 0;
  FillLayers(t, 100, t.capacity);
  EXPECT_EQ(t.layer, 99);
  EXPECT_EQ(t.lastLayerTurns, t.turnsInLayer[99]);
  EXPECT_NEAR(t.innerDiameter, 100 - 98 * 2 * kPitch063, 1e-9);
}

TEST(LayerTable, FillingLayerByLayer) {
  // 1.5 mm wire, 10 mm hole: layers of 13, 7, 1 turns (see above).
  CLayerTable t;
  t.turnLength[0] = 30;
  BuildLayerTable(t, kWire15, 10);
  t.wireLength = 0;
  FillLayers(t, 10, 13);  // exactly layer 1
  EXPECT_EQ(t.layer, 1);
  EXPECT_EQ(t.lastLayerTurns, 13);
  EXPECT_EQ(t.innerDiameter, 10);
  EXPECT_NEAR(t.wireLength, 13 * (30 + 4 * kPitch15), 1e-9);
  t.wireLength = 0;
  FillLayers(t, 10, 14);  // one pass more starts layer 2
  EXPECT_EQ(t.layer, 2);
  EXPECT_EQ(t.lastLayerTurns, 1);
  EXPECT_NEAR(t.innerDiameter, 10 - 2 * kPitch15, 1e-12);
  EXPECT_NEAR(t.wireLength, 13 * (30 + 4 * kPitch15) + (30 + 6 * kPitch15), 1e-9);
}

}  // namespace
}  // namespace kolvar
