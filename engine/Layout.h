// The winding layout on the toroidal stack: windings laid one after another
// in the winding order, layer by layer around the inside of the hole, with
// their lengths, resistances, the outline of the wound transformer, the
// copper losses and the expected temperature.
#pragma once

#include <array>

#include "Outcome.h"
#include "Results.h"
#include "WireTable.h"
#include "design/DesignInputs.h"

namespace kolvar {

// BuildLayerTable's `passes` for a table of every layer the hole holds.
inline constexpr double kWholeHole = 1e300;

// Working record for one winding, rebuilt for each winding in turn.
struct CLayerTable {
  double pitch = 0;    // 1.05 × insulated diameter
  double spacing = 0;  // 1.15 × insulated diameter
  double turnLength[101] = {};  // [0]: the surface the winding starts on
  int turnsInLayer[101] = {};   // layers 1..99, closed by a 0
  int capacity = 0;
  int layer = 0;
  int lastLayerTurns = 0;
  double innerDiameter = 0;
  double wireLength = 0;
};

// Fills pitch, spacing, turnsInLayer, capacity and turnLength from index 1
// for the wire `wire` in a free hole of diameter x; the caller sets
// turnLength[0] first. With `passes` given, the table ends after the first
// layer at which the layers so far hold them (and hold at least one turn):
// capacity is then the turns of those layers, below `passes` only when the
// whole hole holds fewer, and the layers a fill of `passes` reaches are the
// same as in the whole table.
void BuildLayerTable(CLayerTable& t, int wire, double x, double passes = kWholeHole);

// Places `passes` passes (at most t.capacity) from the free diameter x:
// adds to wireLength and sets layer, lastLayerTurns and innerDiameter.
void FillLayers(CLayerTable& t, double x, int passes);

// Lays every present winding of the design on the stack (OD, ID, H and the
// winding values taken from `res` and the converted inputs `in.v`), writes
// the layout's working values into `res` and what it shows (lengths,
// resistances, losses, the outline, the temperature, the layer counts of
// the tooltips and each winding's layers) into `out`. Returns 0 when every
// winding fits, else the code of the first that does not (1 primary, 2..4
// outputs 1..3, 5 demagnetising winding); the windings laid before it keep
// their lengths and resistances.
int LayWindings(const CDesignInputs& in, const CWireTable& wires, CRunValues& res,
                CRunOutcome& out);
// The losses and the temperature of a layout kept between the passes of
// one run: a pass whose figures they depend on are those of the pass
// before to the last bit takes them over.
struct CHeatMemo {
  // The ambient temperature, per winding (primary, outputs) the Rac/Rdc
  // factor, the resistance and the RMS current, the core loss and the
  // cooling surface.
  using CInputs = std::array<double, 15>;
  // Per winding the resistance at temperature and the loss, the copper
  // and the total loss, the rise and the temperature.
  using COutputs = std::array<double, 12>;
  bool valid = false;
  CInputs inputs{};
  COutputs outputs{};
  bool Holds(const CInputs& in) const;
  void Keep(const CInputs& in, const CRunValues& res);
  void Replay(CRunValues& res) const;
};

// A layout of the windings kept between the passes of one run: a pass that
// lays the same turns and wires in the same order on the same stack takes
// its layer counts, lengths, resistances and outline over instead of laying
// the windings again (the same figures to the last bit), and the winding
// records of the outcome stay as that layout left them. Only a layout that
// every winding fits is kept, and one memo serves one outcome.
struct CLayoutMemo {
  // What the geometry of a layout depends on.
  struct CKey {
    int priSec = 0;
    double OD = 0, ID = 0, H = 0;
    double passes[kWindingCount] = {};
    int wires[kWindingCount] = {};
    int wire[kWindingCount] = {};
    bool present[kWindingCount] = {};
    bool Same(const CKey& other) const;
  };
  bool valid = false;
  CKey key;
  std::array<double, kWindingCount> nl{};
  std::array<double, 4> l{}, R{};  // the primary and the outputs
  CFigure layers[kWindingCount];
  double Dw = 0, Hw = 0, Sw = 0, Dt = 0, Ht = 0;
  // Kept apart from the layout, which it outlives.
  CHeatMemo heat;

  void Keep(const CKey& k, const CRunValues& res, const CFigure (&shownLayers)[kWindingCount]);
  // Writes the kept figures into `res` and the windings' shown figures.
  void Replay(CRunValues& res, CRunOutcome& out) const;
};

// The same on the converted inputs `v` and the winding order `priSec`
// (CDesignInputs::pri_sec), with the layout of an earlier pass of the same
// run in `memo` when one is given.
int LayWindings(const CDesignValues& v, int priSec, const CWireTable& wires, CRunValues& res,
                CRunOutcome& out, CLayoutMemo* memo = nullptr);

}  // namespace kolvar
