// The winding sketch from the records of the last run.
#include "WindingSketch.h"

#include <cmath>

#include "catalogue/TextRules.h"
#include "engine/Layout.h"
#include "engine/WireTable.h"

namespace kolvar::sketch {

namespace {

constexpr double kPi = 3.141592653589793;

int ClampWire(int wire) { return wire < 0 ? 0 : (wire >= kWireCount ? kWireCount - 1 : wire); }

int WholeTurns(double w) {
  const double t = std::trunc(w);
  if (!(t > 0)) return 0;
  return t > 1e9 ? 1000000000 : static_cast<int>(t);
}

// What the layout reads of one winding, and the window's texts for it.
struct CWindingSource {
  bool present;
  int turns, wires, wire;
  int turnsId, bareId, wiresId, lengthId, resistanceId, acId, lossId;
};

}  // namespace

const char* WindingName(int code) {
  switch (code) {
    case 1: return "Первичная обмотка";
    case 2: return "Вторичная обмотка 1";
    case 3: return "Вторичная обмотка 2";
    case 4: return "Вторичная обмотка 3";
    case 5: return "Обмотка размагничивания";
    default: return "";
  }
}

CSketch SketchFromDesign(const CDesignInputs& in, const CCoreSeries& series, int selectedCore,
                         const CDesignResults& res) {
  CSketch s;
  if (!res.haveRun || selectedCore < 0 || selectedCore > series.lastCore || !(res.ID > 0)) {
    s.emptyReason = "Расчета еще не было.";
    return s;
  }
  const CDesignValues& v = in.v;
  s.valid = true;
  s.OD = res.OD;
  s.ID = res.ID;
  s.H = res.H;
  s.stack = v.stek;
  s.coreText = res.Text(1041);
  s.stackText = res.Text(1042);
  s.outlineText = res.Text(1081);

  // clang-format off
  const CWindingSource src[5] = {
      //present      turns                 wires  wire      turns bare  wires len   R     kac   loss
      {true,        WholeTurns(v.w11),    v.n11, res.iw11, 1047, 1049, 1088, 1063, 1067, 1077, 1073},
      {v.U2_1 != 0, WholeTurns(res.w21),  v.n21, res.iw21, 1050, 1051, 1084, 1064, 1069, 1078, 1074},
      {v.U2_2 != 0, WholeTurns(res.w22),  v.n22, res.iw22, 1053, 1054, 1085, 1065, 1070, 1079, 1075},
      {v.U2_3 != 0, WholeTurns(res.w23),  v.n23, res.iw23, 1055, 1056, 1086, 1066, 1072, 1080, 1076},
      {v.d31 != 0,  WholeTurns(v.w11),    1,     res.iw31, 1047, 1052, 0,    0,    0,    0,    0},
  };
  // clang-format on
  static constexpr int kPrimaryFirst[] = {1, 2, 3, 4, 5};
  static constexpr int kOutputsFirst[] = {2, 3, 4, 1, 5};
  const int* order = in.pri_sec == 0 ? kPrimaryFirst : kOutputsFirst;

  const double ID = res.ID;
  double x = ID;
  double baseLength = res.OD + 2 * res.H - ID;
  double outline = res.OD;  // the outside ring so far (area model)
  s.Dt = res.OD;
  s.Ht = res.H;
  s.Dw = res.OD;
  bool stopped = false;
  for (int step = 0; step < 5; ++step) {
    const int code = order[step];
    const CWindingSource& w = src[code - 1];
    if (!w.present) continue;
    if (stopped) {
      s.notTried.push_back(WindingName(code));
      continue;
    }
    CWindingSketch ws;
    ws.code = code;
    ws.name = WindingName(code);
    ws.turns = w.turns;
    ws.wires = w.wires > 0 ? w.wires : 0;
    const double passes = static_cast<double>(w.turns) * ws.wires;
    ws.passes = passes > 2e9 ? 2000000000 : static_cast<int>(passes);
    const int wire = ClampWire(w.wire);
    ws.turnsText = res.Text(w.turnsId);
    ws.bareText = res.Text(w.bareId);
    ws.insulatedText = CWireTable::FormatDiameter(CWireTable::insulatedDiameter[wire]);
    ws.wiresText = w.wiresId ? res.Text(w.wiresId) : std::string("1");
    if (w.lengthId) {
      ws.lengthText = res.Text(w.lengthId);
      ws.resistanceText = res.Text(w.resistanceId);
      ws.acFactorText = res.Text(w.acId);
      ws.lossText = res.Text(w.lossId);
    }

    CLayerTable t;
    t.turnLength[0] = baseLength;
    BuildLayerTable(t, wire, x);
    ws.pitch = t.pitch;
    ws.startDiameter = x;
    ws.freeDiameter = x;
    ws.capacity = t.capacity;
    ws.outsideInnerDiameter = ws.outsideOuterDiameter = outline;

    int placed = ws.passes;
    if (passes > t.capacity) {
      // It stops here: the layers that the hole could take are drawn, in red.
      ws.fits = false;
      const char* message = CalcStatusMessage(code);
      ws.failure = message ? message : "";
      placed = t.capacity;
      stopped = true;
    }
    // A winding with no passes still takes its first layer when the hole has
    // one, as the layout counts it.
    const bool laid = placed > 0 || (ws.fits && t.capacity > 0);
    if (laid) {
      t.wireLength = 0;
      FillLayers(t, x, placed);
      for (int k = 1; k <= t.layer; ++k) {
        CLayerBand b;
        b.outerDiameter = x - 2 * (k - 1) * t.pitch;
        b.innerDiameter = b.outerDiameter - 2 * t.pitch;
        b.capacity = t.turnsInLayer[k];
        b.turns = k < t.layer ? t.turnsInLayer[k] : t.lastLayerTurns;
        ws.layers.push_back(b);
      }
      const int lastCapacity = t.turnsInLayer[t.layer];
      ws.layerCount =
          (lastCapacity > 0 ? static_cast<double>(t.lastLayerTurns) / lastCapacity : 0) +
          (t.layer - 1);
    }
    ws.layersText = Format("%.3f", ws.layerCount);
    if (!ws.fits) {
      s.windings.push_back(std::move(ws));
      continue;
    }
    if (code == 5 && placed > 0) {
      // The window shows no length for the demagnetising winding; the bench
      // needs one, from the same layer table.
      ws.lengthText = Format("%.3f", t.wireLength / 1000);
    }
    if (!laid) {
      // Nothing to wind in a hole that holds nothing: no room taken.
      s.windings.push_back(std::move(ws));
      continue;
    }
    if (code != 5) ws.freeDiameter = x - 2 * ws.layerCount * t.pitch;

    // The area that the windings so far take in the hole, as the outline
    // of the layout is computed; the same area around the outside.
    const double a = t.innerDiameter;
    double K;
    if (t.lastLayerTurns >= 2) {
      const double b = a - 2 * t.pitch;
      K = kPi / 4 *
          (ID * ID - a * a + t.lastLayerTurns * (a * a - b * b) / t.turnsInLayer[t.layer]);
    } else {
      K = kPi / 4 * (ID * ID - a * a + t.pitch * t.pitch);
    }
    s.Dw = std::sqrt(res.OD * res.OD + 4 * K / kPi);
    ws.outsideOuterDiameter = s.Dw;
    outline = s.Dw;
    ws.faceBuildUp = t.pitch * t.layer;
    ws.outsideBuildUp = t.pitch * ((t.layer + 1) / 2);
    s.Dt += 2 * ws.outsideBuildUp;
    s.Ht += 2 * ws.faceBuildUp;

    x = ws.freeDiameter;
    baseLength = t.turnLength[t.layer] + 4 * t.pitch;
    s.windings.push_back(std::move(ws));
  }
  return s;
}

}  // namespace kolvar::sketch
