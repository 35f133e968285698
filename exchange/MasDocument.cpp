// The MAS document of the designed transformer. MAS counts in SI units:
// metres, square and cubic metres, hertz, henries, ohms, watts, degrees
// Celsius; angles of the toroid's layers in degrees.
#include <cmath>
#include <utility>

#include "ExportFigures.h"
#include "catalogue/TextEscapes.h"
#include "catalogue/TextRules.h"
#include "engine/Physics.h"
#include "text/Text.h"

namespace kolvar::exchange {

namespace {

using detail::CExportFigures;
using detail::CSupplyPoint;
using detail::CWindingExport;
using detail::JsonNum;

// A JSON value, written with two-space indentation.
class Json {
 public:
  static Json Object() { return Json(Kind::Object); }
  static Json Array() { return Json(Kind::Array); }
  static Json Number(double x) { return Json(Kind::Raw, JsonNum(x)); }
  static Json Integer(int x) { return Json(Kind::Raw, Format("%i", x)); }
  static Json String(const std::string& s) { return Json(Kind::Raw, JsonString(s)); }
  // Marked inline so that a list stays on one line; a waveform's 200 samples would otherwise take
  // a line each.
  static Json Numbers(const std::vector<double>& xs) {
    Json a = Array();
    for (double x : xs) a.Add(Number(x));
    a.inline_ = true;
    return a;
  }

  // Appends without looking for an equal key, so a caller must set a key once; keys are written in
  // the order of the calls. The result is an lvalue reference even on a temporary, which is why
  // callers wrap a chain in std::move: without it the whole subtree would be copied.
  Json& Set(const std::string& key, Json value) {
    members_.emplace_back(key, std::move(value));
    return *this;
  }
  Json& Add(Json value) {
    members_.emplace_back(std::string(), std::move(value));
    return *this;
  }
  bool Empty() const { return members_.empty(); }

  // `indent` is the column of the line on which this value begins, not of its members: they go two
  // further in, and the closing bracket returns to `indent`. The opening bracket gets no padding
  // because the parent has already written the key before it.
  std::string Dump(int indent = 0) const {
    if (kind_ == Kind::Raw) return raw_;
    const char open = kind_ == Kind::Object ? '{' : '[';
    const char close = kind_ == Kind::Object ? '}' : ']';
    if (members_.empty()) return std::string(1, open) + close;
    std::string out(1, open);
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    for (size_t i = 0; i < members_.size(); ++i) {
      if (i) out += ',';
      if (!inline_) {
        out += '\n';
        out += pad;
      } else if (i) {
        out += ' ';
      }
      if (kind_ == Kind::Object) out += JsonString(members_[i].first) + ": ";
      out += members_[i].second.Dump(indent + 2);
    }
    if (!inline_) {
      out += '\n';
      out.append(static_cast<size_t>(indent), ' ');
    }
    return out + close;
  }

 private:
  // Raw holds text already rendered as JSON (a number or a quoted string), which Dump returns
  // untouched; members_ is used by the other two kinds only.
  enum class Kind { Object, Array, Raw };
  explicit Json(Kind kind, std::string raw = {}) : kind_(kind), raw_(std::move(raw)) {}
  Kind kind_;
  std::string raw_;
  bool inline_ = false;
  // Serves objects and arrays alike: an array's members carry an empty key that Dump never writes.
  // A vector rather than a map keeps the order of insertion.
  std::vector<std::pair<std::string, Json>> members_;
};

Json Nominal(double x) { return std::move(Json::Object().Set("nominal", Json::Number(x))); }

constexpr double kMm = 1e-3;  // m

// The isolation side of each winding: the demagnetising winding shares the
// primary's side (it returns the energy to the supply); each output is
// taken as isolated from the others.
constexpr const char* kSides[kWindingCount] = {"primary", "secondary", "tertiary", "quaternary",
                                               "primary"};

// Describes one strand. Parallel wires are counted by the winding's numberParallels, so
// numberConductors stays 1 here. The name carries the bare diameter in mm, while the two diameter
// fields are in metres.
Json Wire(const CWindingExport& w) {
  Json wire = Json::Object();
  wire.Set("type", Json::String("round"));
  wire.Set("name", Json::String(TextF(TextId::ExportMasWire, {Format("%.3f", w.d)})));
  wire.Set("material", Json::String("copper"));
  wire.Set("numberConductors", Json::Integer(1));
  wire.Set("conductingDiameter", Nominal(w.d * kMm));
  wire.Set("outerDiameter", Nominal(w.dInsulated * kMm));
  wire.Set("coating", Json::String("enamel"));
  return wire;
}

// Every layer the layout laid, in winding order: its middle in the hole
// (polar: radius from the core's axis, angle of the middle of the arc it
// covers), its radial thickness (one pitch) and that arc; a partial last
// layer covers the share of the turn that its layer count gives.
Json Layers(const CExportFigures& x) {
  Json layers = Json::Array();
  // Sorted by matching each winding's place in the layout against the steps 0 to kWindingCount -
  // 1; a winding that was not laid, or whose order lies outside that range, gets no layers. The
  // pointers refer into `x` and are used only within this call.
  std::vector<const CWindingExport*> order;
  for (int step = 0; step < kWindingCount; ++step) {
    for (const CWindingExport& w : x.windings) {
      if (w.present && w.layout->laid && w.layout->order == step) order.push_back(&w);
    }
  }
  for (const CWindingExport* w : order) {
    const CWindingOutcome& l = *w->layout;
    const size_t count = l.turnsPerLayer.size();
    const double nl = l.nl.computed ? l.nl.value : static_cast<double>(count);
    // turnsPerLayer counts single wires, so the total to compare it with is turns times parallels.
    const int all = w->turns * w->parallels;
    for (size_t k = 0; k < count; ++k) {
      double share = 1;
      if (k + 1 == count) {
        // With three layers and nl = 2.4 the last one has the share 2.4 - 2 = 0.4, an arc of 144
        // degrees with its middle at 72. A layer count that does not fit the number of layers
        // gives a share outside 0..1, and the layer is then drawn as a full turn.
        share = nl - static_cast<double>(count - 1);
        if (!(share > 0) || share > 1) share = 1;
      }
      const double angle = 360 * share;
      // Layers build up from the wall of the free hole towards its centre. With a free diameter of
      // 20 mm and a pitch of 1 mm the first layer's middle is at 10 - 0.5 = 9.5 mm, the second's
      // at 8.5. A negative radius is written as 0 below.
      const double radius = (l.freeDiameterBefore / 2 - (static_cast<double>(k) + 0.5) * l.pitch);
      // The parallels are taken as spread evenly over the layers, so one proportion is repeated
      // for each of them: 20 turns of 2 wires make 40, and a layer of 30 gives 0.75 for both.
      const double proportion = all > 0 ? static_cast<double>(l.turnsPerLayer[k]) / all : 0;
      Json layer = Json::Object();
      layer.Set("name", Json::String(TextF(TextId::ExportMasLayer, {w->name, Format("%zu", k + 1)})));
      layer.Set("type", Json::String("conduction"));
      layer.Set("orientation", Json::String("contiguous"));
      Json partial = Json::Object();
      partial.Set("winding", Json::String(w->name));
      partial.Set("parallelsProportion",
                  Json::Numbers(std::vector<double>(static_cast<size_t>(w->parallels), proportion)));
      layer.Set("partialWindings", std::move(Json::Array().Add(std::move(partial))));
      layer.Set("coordinateSystem", Json::String("polar"));
      layer.Set("dimensions", Json::Numbers({l.pitch * kMm, angle}));
      layer.Set("coordinates", Json::Numbers({(radius > 0 ? radius : 0) * kMm, angle / 2}));
      layer.Set("windingStyle", Json::String("windByConsecutiveTurns"));
      layers.Add(std::move(layer));
    }
  }
  return layers;
}

// The shape keeps the dimensions of a single core and leaves the stack to numberStacks; the
// processed description holds the values of the whole stack.
Json Core(const CExportFigures& x) {
  const CCoreRecord& c = *x.record;
  Json shape = Json::Object();
  shape.Set("type", Json::String("custom"));
  shape.Set("family", Json::String("t"));
  shape.Set("name", Json::String(x.core));
  shape.Set("dimensions", std::move(Json::Object()
                                        .Set("A", Json::Number(c.OD * kMm))
                                        .Set("B", Json::Number(c.ID * kMm))
                                        .Set("C", Json::Number(c.OH * kMm))));
  Json functional = Json::Object();
  functional.Set("type", Json::String("toroidal"));
  functional.Set("material", Json::String(x.series));
  functional.Set("shape", std::move(shape));
  functional.Set("gapping", Json::Array());
  functional.Set("numberStacks", Json::Integer(x.stack));

  // The stack: the cores' areas add up, the path stays one core's.
  const double area = c.Ae * x.stack * kMm * kMm;
  // Two cores with Ae = 50 mm² and le = 60 mm give an area of 1e-4 m², a length of 0.06 m and so a
  // volume of 6e-6 m³.
  const double length = c.le * kMm;
  const double height = c.OH * x.stack * kMm;
  Json effective = Json::Object();
  effective.Set("effectiveLength", Json::Number(length));
  effective.Set("effectiveArea", Json::Number(area));
  effective.Set("minimumArea", Json::Number(area));
  effective.Set("effectiveVolume", Json::Number(area * length));
  Json window = Json::Object();
  window.Set("shape", Json::String("round"));
  window.Set("angle", Json::Number(360));
  // Measured from the centre of the hole to its wall, hence half the inner diameter.
  window.Set("radialHeight", Json::Number(c.ID / 2 * kMm));
  window.Set("area", Json::Number(c.Wa * kMm * kMm));
  // The ring as the one column the flux goes round: its radial width, the
  // stack's height, its mean circumference.
  Json column = Json::Object();
  column.Set("type", Json::String("central"));
  column.Set("shape", Json::String("rectangular"));
  column.Set("width", Json::Number((c.OD - c.ID) / 2 * kMm));
  column.Set("depth", Json::Number(height));
  column.Set("height", Json::Number(physics::kPi * (c.OD + c.ID) / 2 * kMm));
  column.Set("area", Json::Number(area));
  column.Set("coordinates", Json::Numbers({0, 0, 0}));
  Json processed = Json::Object();
  processed.Set("effectiveParameters", std::move(effective));
  processed.Set("width", Json::Number(c.OD * kMm));
  processed.Set("height", Json::Number(height));
  processed.Set("depth", Json::Number(c.OD * kMm));
  processed.Set("windingWindows", std::move(Json::Array().Add(std::move(window))));
  processed.Set("columns", std::move(Json::Array().Add(std::move(column))));

  Json core = Json::Object();
  core.Set("name", Json::String(x.core + Format(" x %i", x.stack)));
  core.Set("functionalDescription", std::move(functional));
  core.Set("processedDescription", std::move(processed));
  return core;
}

// Samples per period of the waveforms.
constexpr int kSamples = 200;

// A waveform given by its corners (times ascending; a time twice is a jump,
// the later value holding from there) as MAS's equidistant samples over one
// period T: sample i at i·T/kSamples, on the straight line between the
// corners around it.
Json Waveform(const std::vector<double>& time, const std::vector<double>& data, double T) {
  // Needs at least two corners and as many values as times, since the segment from j to j + 1 is
  // read without a check. The callers start at 0 and end at T.
  std::vector<double> samples;
  samples.reserve(kSamples);
  // Kept from one sample to the next: the sample times only rise, so one pass over the corners is
  // enough.
  size_t j = 0;
  for (int i = 0; i < kSamples; ++i) {
    // The last sample lies one step before T, because T is already the start of the next period.
    // For a jump from 1 to 0 at 0.403·T, sample 80 (0.400·T) still reads 1 and sample 81 (0.405·T)
    // reads 0.
    const double t = T * i / kSamples;
    while (j + 2 < time.size() && time[j + 1] <= t) ++j;
    // The search above steps over a segment of zero length once its time is reached, which is how
    // the later value of a jump wins. The test on span avoids a division by zero, and the cap on
    // share holds the last value for a time beyond the final corner.
    const double span = time[j + 1] - time[j];
    const double share = span > 0 ? (t - time[j]) / span : 0;
    samples.push_back(data[j] + (data[j + 1] - data[j]) * (share < 1 ? share : 1));
  }
  Json w = Json::Object();
  w.Set("data", Json::Numbers(samples));
  w.Set("numberPeriods", Json::Integer(1));
  return std::move(Json::Object().Set("waveform", std::move(w)));
}

// One operating point: every winding's voltage (in the primary's sense, the
// dotted end against the other) and current (into the dotted end). The
// switch conducts for D·T; then the demagnetising winding holds the supply
// across every winding, reversed, until the magnetising current is back at
// zero; then nothing flows until the next period. The outputs' currents are
// their rated currents, flat (the filter inductors' ripple left out).
Json OperatingPoint(const CExportFigures& x, const CSupplyPoint& p) {
  const double F = x.F * 1000;
  const double T = 1 / F;
  const double on = p.ki * T;
  // Volt-second balance: the core is reset when U times the reset time equals U1 times the
  // conduction time. With U = 27 V, U1 = 26 V and a duty of 0.4 the reset takes 0.4 · 26 / 27 =
  // 0.385 of the period.
  const double reset = p.U > 0 ? on * p.U1 / p.U : 0;
  // Capped at the period's end, so that the corner times passed to Waveform stay ascending.
  const double off = on + reset < T ? on + reset : T;
  const double w1 = x.windings[kWindingPrimary].turns;
  Json excitations = Json::Array();
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingExport& w = x.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    // Turns per primary turn. It scales the primary's voltage to this winding: 5 turns against 20
    // give 0.25, so 26 V on the primary appears as 6.5 V.
    const double n = w1 > 0 ? w.turns / w1 : 0;
    Json e = Json::Object();
    e.Set("name", Json::String(w.name));
    e.Set("frequency", Json::Number(F));
    e.Set("voltage", Waveform({0, on, on, off, off, T},
                              {p.U1 * n, p.U1 * n, -p.U * n, -p.U * n, 0, 0}, T));
    if (k == kWindingPrimary) {
      // The reflected load current flows from the start of the pulse and the magnetising current
      // ramps up on top of it; both leave the primary at turn-off.
      e.Set("current", Waveform({0, on, on, T}, {x.I1load, x.I1load + p.Imag, 0, 0}, T));
      e.Set("magnetizingCurrent", Waveform({0, on, off, T}, {0, p.Imag, 0, 0}, T));
    } else if (k == kWindingDemag) {
      // Takes over the magnetising current at turn-off. Dividing by n keeps the ampere-turns, and
      // with them the flux, unchanged at that instant; with as many turns as the primary it is the
      // same current.
      e.Set("current", Waveform({0, on, on, off, T}, {0, 0, p.Imag / n, 0, 0}, T));
    } else {
      // The outputs are windings 1 to 3, while their currents are numbered from 0.
      const double I = x.I2[static_cast<size_t>(k - 1)];
      e.Set("current", Waveform({0, on, on, T}, {I, I, 0, 0}, T));
    }
    excitations.Add(std::move(e));
  }
  Json point = Json::Object();
  point.Set("name", Json::String(p.name));
  point.Set("conditions", std::move(Json::Object().Set("ambientTemperature", Json::Number(x.tamax))));
  point.Set("excitationsPerWinding", std::move(excitations));
  return point;
}

constexpr const char* kMethod = "KolvarQDV";

Json Outputs(const CExportFigures& x, const CDesignValues& v) {
  const double Lm = x.L11 / 1000;
  const double w1 = x.windings[kWindingPrimary].turns;
  Json result = Json::Object();
  Json core = Json::Object();
  core.Set("origin", Json::String("simulation"));
  core.Set("methodUsed", Json::String(TextF(TextId::ExportMasCoreMethod, {kMethod})));
  core.Set("coreLosses", Json::Number(x.Pfe));
  core.Set("temperature", Json::Number(x.Tt));
  // Without a usable volume the field is left out rather than divided by zero.
  if (x.record->Ae > 0 && x.record->le > 0) {
    // mm² times mm is mm³, hence 1e-9 to m³. Two cores with Ae = 50 and le = 60 make 6e-6 m³, so a
    // core loss of 3 W is written as 500000 W/m³.
    const double volume = x.record->Ae * x.stack * x.record->le * 1e-9;
    core.Set("volumetricLosses", Json::Number(x.Pfe / volume));
  }
  result.Set("coreLosses", std::move(core));

  Json windings = Json::Object();
  windings.Set("origin", Json::String("simulation"));
  windings.Set("methodUsed",
               Json::String(TextF(TextId::ExportMasWindingMethod, {kMethod})));
  windings.Set("temperature", Json::Number(x.Tt));
  // The total the run found, not a sum made here. In the list below the demagnetising winding
  // stands with 0 W, as the run gives it no loss.
  windings.Set("windingLosses", Json::Number(x.Pcu));
  Json perWinding = Json::Array();
  std::vector<double> resistances;
  for (const CWindingExport& w : x.windings) {
    if (!w.present) continue;
    Json one = Json::Object();
    one.Set("name", Json::String(w.name));
    one.Set("ohmicLosses", std::move(Json::Object()
                                         .Set("origin", Json::String("simulation"))
                                         .Set("losses", Json::Number(w.loss))));
    perWinding.Add(std::move(one));
    // Taken at Tt, the temperature stated for these losses, and pushed in the same pass as the
    // loss entry so that both lists keep the same winding order.
    resistances.push_back(w.RdcT);
  }
  windings.Set("windingLossesPerWinding", std::move(perWinding));
  windings.Set("dcResistancePerWinding", Json::Numbers(resistances));
  result.Set("windingLosses", std::move(windings));

  Json temperature = Json::Object();
  temperature.Set("origin", Json::String("simulation"));
  temperature.Set("methodUsed",
                  Json::String(TextF(TextId::ExportMasThermalMethod, {kMethod})));
  temperature.Set("initialTemperature", Json::Number(v.tamax));
  temperature.Set("maximumTemperature", Json::Number(x.Tt));
  result.Set("temperature", std::move(temperature));

  Json magnetizing = Json::Object();
  magnetizing.Set("origin", Json::String("simulation"));
  magnetizing.Set("methodUsed",
                  Json::String(std::string(kMethod) + ": mu(F) * mu0 * w^2 * Ae / le"));
  magnetizing.Set("magnetizingInductance", Nominal(Lm));
  // From L = w² / reluctance: 20 turns and 2 mH give 400 / 0.002 = 200000 per henry.
  magnetizing.Set("coreReluctance", Json::Number(Lm > 0 ? w1 * w1 / Lm : 0));
  result.Set("inductance",
             std::move(Json::Object().Set("magnetizingInductance", std::move(magnetizing))));
  return result;
}

}  // namespace

// Collect indexes the core table with selectedCore, so the design must have passed
// CheckExportable. The run's figures are gathered once and all sections read that copy, which
// keeps coil, inputs and outputs consistent with each other.
std::string MasDocument(const CExportDesign& d) {
  const CExportFigures x = detail::Collect(d);
  const double w1 = x.windings[kWindingPrimary].turns;

  Json functional = Json::Array();
  Json ratios = Json::Array();
  Json sides = Json::Array();
  // One pass fills the windings, the sides and the ratios, so their entries line up; absent
  // windings are skipped in all three.
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingExport& w = x.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    Json winding = Json::Object();
    winding.Set("name", Json::String(w.name));
    winding.Set("numberTurns", Json::Integer(w.turns));
    winding.Set("numberParallels", Json::Integer(w.parallels));
    winding.Set("isolationSide", Json::String(kSides[k]));
    winding.Set("wire", Wire(w));
    functional.Add(std::move(winding));
    sides.Add(Json::String(kSides[k]));
    // Primary turns over this winding's turns, the inverse of the factor in OperatingPoint: 20 to
    // 5 gives 4. The primary has no entry, so there is one ratio fewer than there are windings.
    if (k != kWindingPrimary) ratios.Add(Nominal(w.turns > 0 ? w1 / w.turns : 0));
  }
  Json coil = Json::Object();
  // A toroid is wound without a bobbin.
  coil.Set("bobbin", Json::String("none"));
  coil.Set("functionalDescription", std::move(functional));
  Json layers = Layers(x);
  // The key is omitted, not written as an empty list, when no winding was laid.
  if (!layers.Empty()) coil.Set("layersDescription", std::move(layers));
  Json magnetic = Json::Object();
  magnetic.Set("core", Core(x));
  magnetic.Set("coil", std::move(coil));

  Json requirements = Json::Object();
  requirements.Set("name", Json::String(x.designName));
  requirements.Set("magnetizingInductance", Nominal(x.L11 / 1000));
  requirements.Set("turnsRatios", std::move(ratios));
  requirements.Set("isolationSides", std::move(sides));
  // The limit the design was given; the temperature the run expects is reported in the outputs.
  requirements.Set("operatingTemperature",
                   std::move(Json::Object().Set("maximum", Json::Number(x.tdmax))));
  requirements.Set("topology", Json::String("singleSwitchForwardConverter"));
  requirements.Set("application", Json::String("power"));
  requirements.Set("subApplication", Json::String("transforming"));
  requirements.Set("wiringTechnology", Json::String("wound"));
  Json points = Json::Array();
  for (const CSupplyPoint& p : x.supply) points.Add(OperatingPoint(x, p));
  Json inputs = Json::Object();
  inputs.Set("designRequirements", std::move(requirements));
  inputs.Set("operatingPoints", std::move(points));

  Json doc = Json::Object();
  doc.Set("masConformance", Json::String("B"));
  doc.Set("inputs", std::move(inputs));
  doc.Set("magnetic", std::move(magnetic));
  // A single entry for the one run, although the inputs list three operating points.
  doc.Set("outputs", std::move(Json::Array().Add(Outputs(x, d.outcome.values))));
  return doc.Dump() + "\n";
}

}  // namespace kolvar::exchange
