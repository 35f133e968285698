// The winding sketch from the records of the last run.
#include "WindingSketch.h"

#include <algorithm>
#include <cmath>

#include "catalogue/TextRules.h"
#include "engine/Layout.h"
#include "engine/WireTable.h"
#include "text/Text.h"

namespace kolvar::sketch {

namespace {

constexpr double kPi = 3.141592653589793;

int ClampWire(int wire) { return wire < 0 ? 0 : (wire >= kWireCount ? kWireCount - 1 : wire); }

int WholeTurns(double w) {
  const double t = std::trunc(w);
  if (!(t > 0)) return 0;
  return t > 1e9 ? 1000000000 : static_cast<int>(t);
}

// The window's texts of one winding: turns, bare wire, parallel wires,
// length, resistance, Rac/Rdc, loss (0: the window shows none).
struct CTextIds {
  int turns, bare, wires, length, resistance, ac, loss;
};
constexpr CTextIds kTextIds[5] = {
    {1047, 1049, 1088, 1063, 1067, 1077, 1073},
    {1050, 1051, 1084, 1064, 1069, 1078, 1074},
    {1053, 1054, 1085, 1065, 1070, 1079, 1075},
    {1055, 1056, 1086, 1066, 1072, 1080, 1076},
    {1047, 1052, 0, 0, 0, 0, 0},
};

}  // namespace

const char* WindingName(int code) {
  switch (code) {
    case 1:
      return Text(TextId::SketchPrimary);
    case 2:
      return Text(TextId::SketchSecondary1);
    case 3:
      return Text(TextId::SketchSecondary2);
    case 4:
      return Text(TextId::SketchSecondary3);
    case 5:
      return Text(TextId::SketchReset);
    default:
      return "";
  }
}

CSketch SketchFromLayout(const CDesignResults& res, int stack,
                         const std::vector<CLaidWinding>& laid, const std::vector<int>& notTried) {
  CSketch s;
  s.valid = true;
  s.OD = res.run.OD;
  s.ID = res.run.ID;
  s.H = res.run.H;
  s.stack = stack;
  s.coreText = res.Text(1041);
  s.stackText = res.Text(1042);
  s.outlineText = res.Text(1081);
  s.Dt = res.run.OD;
  s.Ht = res.run.H;
  s.Dw = res.run.OD;
  const double ID = res.run.ID;
  double outline = res.run.OD;  // the outside ring so far (area model)
  // Length of one turn on the surface the next winding starts on: the
  // stack's cross-section first, then one turn over the last layer.
  double baseLength = res.run.OD + 2 * res.run.H - ID;

  for (const CLaidWinding& lw : laid) {
    if (lw.code < 1 || lw.code > 5) continue;
    const CTextIds& ids = kTextIds[lw.code - 1];
    CWindingSketch ws;
    ws.code = lw.code;
    ws.name = WindingName(lw.code);
    ws.turns = lw.turns;
    ws.wires = lw.wires > 0 ? lw.wires : 0;
    const double passes = static_cast<double>(ws.turns) * ws.wires;
    ws.passes = passes > 2e9 ? 2000000000 : static_cast<int>(passes);
    const int wire = ClampWire(lw.wire);
    ws.turnsText = res.Text(ids.turns);
    ws.bareText = res.Text(ids.bare);
    ws.insulatedText = CWireTable::FormatDiameter(CWireTable::insulatedDiameter[wire]);
    ws.wiresText = ids.wires ? res.Text(ids.wires) : std::string("1");
    if (ids.length) {
      ws.lengthText = res.Text(ids.length);
      ws.resistanceText = res.Text(ids.resistance);
      ws.acFactorText = res.Text(ids.ac);
      ws.lossText = res.Text(ids.loss);
    }

    // The layer table of the free hole gives each layer's capacity and the
    // length of its turns.
    CLayerTable t;
    t.turnLength[0] = baseLength;
    BuildLayerTable(t, wire, lw.startDiameter);
    const double x = lw.startDiameter;
    ws.pitch = t.pitch;
    ws.startDiameter = ws.freeDiameter = x;
    ws.capacity = t.capacity;
    ws.outsideInnerDiameter = ws.outsideOuterDiameter = outline;
    ws.fits = lw.fits;

    std::vector<int> turns = lw.turnsPerLayer;
    if (!lw.fits) {
      // It stopped here: the hole holds its capacity, drawn in red.
      const char* message = CalcStatusMessage(lw.code);
      ws.failure = message ? message : "";
      turns.clear();
      for (int k = 1; t.turnsInLayer[k] > 0; ++k) turns.push_back(t.turnsInLayer[k]);
    }
    double length = 0;  // mm, all passes
    for (size_t i = 0; i < turns.size() && i + 1 < std::size(t.turnsInLayer); ++i) {
      const int k = static_cast<int>(i) + 1;
      CLayerBand b;
      b.outerDiameter = x - 2 * i * t.pitch;
      b.innerDiameter = b.outerDiameter - 2 * t.pitch;
      b.capacity = t.turnsInLayer[k];
      b.turns = turns[i];
      length += b.turns * t.turnLength[k];
      ws.layers.push_back(b);
    }
    const int layers = static_cast<int>(ws.layers.size());
    if (layers > 0) {
      const CLayerBand& last = ws.layers.back();
      ws.layerCount =
          (last.capacity > 0 ? static_cast<double>(last.turns) / last.capacity : 0) + (layers - 1);
    }
    ws.layersText = Format("%.3f", ws.layerCount);
    for (const CLayerBand& b : ws.layers) {
      ws.layerTurnsText += (ws.layerTurnsText.empty() ? "" : "+") + Format("%i", b.turns);
    }
    if (!ws.fits || layers == 0) {
      // Not laid, or nothing to lay in a hole that holds nothing: no room taken.
      s.windings.push_back(std::move(ws));
      continue;
    }
    if (lw.code == 5) {
      // The window shows no length for the demagnetising winding; the bench
      // needs one, from the same layer table. It is wound last and narrows
      // the hole for no one.
      ws.lengthText = Format("%.3f", length / 1000);
    } else {
      ws.freeDiameter = x - 2 * ws.layerCount * t.pitch;
    }

    // The area that the windings so far take in the hole, as the outline
    // of the layout is computed; the same area around the outside.
    const CLayerBand& last = ws.layers.back();
    const double a = last.outerDiameter;
    double K;
    if (last.turns >= 2) {
      const double b = a - 2 * t.pitch;
      K = kPi / 4 * (ID * ID - a * a + last.turns * (a * a - b * b) / last.capacity);
    } else {
      K = kPi / 4 * (ID * ID - a * a + t.pitch * t.pitch);
    }
    s.Dw = std::sqrt(res.run.OD * res.run.OD + 4 * K / kPi);
    ws.outsideOuterDiameter = s.Dw;
    outline = s.Dw;
    ws.faceBuildUp = t.pitch * layers;
    ws.outsideBuildUp = t.pitch * ((layers + 1) / 2);
    s.Dt += 2 * ws.outsideBuildUp;
    s.Ht += 2 * ws.faceBuildUp;
    baseLength = t.turnLength[layers] + 4 * t.pitch;
    s.windings.push_back(std::move(ws));
  }
  for (int code : notTried) s.notTried.push_back(WindingName(code));
  PlaceAsWound(s, false);
  return s;
}

void PlaceAsWound(CSketch& s, bool sectorPartial) {
  s.sectorPartial = sectorPartial;
  double ring = s.ID, angle = 0;
  for (CWindingSketch& w : s.windings) {
    w.startAngle = angle;
    for (CLayerBand& b : w.layers) {
      b.drawOuter = ring;
      b.drawInner = std::max(0.0, ring - 2 * w.pitch);
      ring = b.drawInner;
      b.startAngle = angle;
      if (b.capacity <= 0 || b.turns <= 0 || b.turns >= b.capacity) continue;
      angle += sectorPartial ? 360.0 * b.turns / b.capacity : 360.0 * (b.turns - 0.5) / b.turns;
      angle = std::fmod(angle, 360.0);
    }
    w.finishAngle = angle;
  }
}

CSketch SketchFromDesign(const CDesignInputs& in, const CCoreSeries& series, int selectedCore,
                         const CDesignResults& res) {
  if (!res.run.haveRun || selectedCore < 0 || selectedCore > series.lastCore || !(res.run.ID > 0)) {
    CSketch s;
    s.emptyReason = Text(TextId::SketchNoRun);
    return s;
  }
  // The windings laid again as the layout lays them: same passes, same
  // layer tables, same order, each from the free hole the last one left.
  const CDesignValues& v = in.v;
  struct CSource {
    bool present;
    int turns, wires, wire;
  };
  const CSource src[5] = {
      {true, WholeTurns(v.w11), v.n11, res.run.iw11},
      {v.U2_1 != 0, WholeTurns(res.run.w21), v.n21, res.run.iw21},
      {v.U2_2 != 0, WholeTurns(res.run.w22), v.n22, res.run.iw22},
      {v.U2_3 != 0, WholeTurns(res.run.w23), v.n23, res.run.iw23},
      {v.d31 != 0, WholeTurns(v.w11), 1, res.run.iw31},
  };
  static constexpr int kPrimaryFirst[] = {1, 2, 3, 4, 5};
  static constexpr int kOutputsFirst[] = {2, 3, 4, 1, 5};
  const int* order = in.pri_sec == 0 ? kPrimaryFirst : kOutputsFirst;

  std::vector<CLaidWinding> laid;
  std::vector<int> notTried;
  double x = res.run.ID;
  bool stopped = false;
  for (int step = 0; step < 5; ++step) {
    const int code = order[step];
    const CSource& w = src[code - 1];
    if (!w.present) continue;
    if (stopped) {
      notTried.push_back(code);
      continue;
    }
    CLaidWinding lw;
    lw.code = code;
    lw.wire = ClampWire(w.wire);
    lw.turns = w.turns;
    lw.wires = w.wires > 0 ? w.wires : 0;
    lw.startDiameter = x;
    CLayerTable t;
    BuildLayerTable(t, lw.wire, x);
    const double passes = static_cast<double>(lw.turns) * lw.wires;
    if (passes > t.capacity) {
      lw.fits = false;
      stopped = true;
      laid.push_back(lw);
      continue;
    }
    // Nothing to lay in a hole that holds nothing leaves the list empty.
    if (passes > 0 || t.capacity > 0) {
      FillLayers(t, x, static_cast<int>(passes));
      for (int k = 1; k < t.layer; ++k) lw.turnsPerLayer.push_back(t.turnsInLayer[k]);
      lw.turnsPerLayer.push_back(t.lastLayerTurns);
      if (code != 5) {
        const int lastCapacity = t.turnsInLayer[t.layer];
        const double nl =
            (lastCapacity > 0 ? static_cast<double>(t.lastLayerTurns) / lastCapacity : 0) +
            (t.layer - 1);
        x -= 2 * nl * t.pitch;
      }
    }
    laid.push_back(lw);
  }
  return SketchFromLayout(res, v.stek, laid, notTried);
}

}  // namespace kolvar::sketch
