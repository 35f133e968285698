// The SPICE subcircuit of the designed transformer and the testbench of the
// forward converter around it.
//
// The subcircuit: one inductor per winding, all coupled with K = 1 (no
// leakage yet), each L in proportion to its winding's turns squared from
// the primary's L11; each winding in series with its DC resistance at the
// expected temperature and an R || L branch that adds the skin effect's
// share at the working frequency; the core loss as a resistance across the
// primary's inductor. The dot of each winding is the first node of its
// inductor (the SPICE convention for K).
#include <cmath>

#include "ExportFigures.h"
#include "catalogue/TextRules.h"
#include "engine/Physics.h"
#include "text/Text.h"

namespace kolvar::exchange {

namespace {

using detail::CExportFigures;
using detail::CWindingExport;
using detail::Num;

// A resistance left on a pin of an absent winding, so that the pin is a
// node with a path to ground whatever the circuit around does with it.
constexpr double kOpenPin = 1e12;
// Ripple of the testbench's output filters: the inductor's current 20 % of
// the rated current peak to peak, the capacitor's voltage 0.5 %.
constexpr double kCurrentRipple = 0.2;
constexpr double kVoltageRipple = 0.005;
// Periods simulated, of which the last kAveraged are measured.
constexpr int kPeriods = 60;
constexpr int kAveraged = 5;
// Time steps per period.
constexpr int kSteps = 400;
// Thermal voltage of the diode models at ngspice's default 27 °C, V.
constexpr double kThermalVoltage = 0.025865;

struct CElement {
  std::string name, a, b;
  double value;
  bool resistor;
};

struct CModel {
  std::string name;
  std::vector<CElement> elements;
  std::vector<std::string> inductors;  // coupled with one another
  double Rfe = 0;
};

// The pins of a winding: the dotted one first.
struct CPins {
  const char* dot;
  const char* other;
};
constexpr CPins kPins[kWindingCount] = {
    {"P1", "P2"}, {"S11", "S12"}, {"S21", "S22"}, {"S31", "S32"}, {"R2", "R1"}};

// The primary's RMS voltage squared at the minimum supply: U1 for the duty
// D, then the supply U back across it (the demagnetising winding has the
// primary's turns) until the volt-seconds are balanced, then nothing.
double PrimaryVrms2(const CExportFigures& x) {
  const auto& p = x.supply[0];
  return p.ki * p.U1 * (p.U1 + p.U);
}

CModel BuildModel(const CExportFigures& x) {
  CModel m;
  m.name = SpiceName(x.designName);
  const double omega = 2 * physics::kPi * x.F * 1000;
  const double Lm = x.L11 / 1000;  // H
  const double w1 = x.windings[kWindingPrimary].turns;
  m.Rfe = x.Pfe > 0 ? PrimaryVrms2(x) / x.Pfe : 0;
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingExport& w = x.windings[static_cast<size_t>(k)];
    const std::string s = w.spice;
    const CPins& pins = kPins[k];
    if (!w.present) {
      m.elements.push_back({"RNC" + s + "A", pins.dot, "0", kOpenPin, true});
      m.elements.push_back({"RNC" + s + "B", pins.other, "0", kOpenPin, true});
      continue;
    }
    const std::string a = "N" + s + "A", b = "N" + s + "B";
    m.elements.push_back({"RDC" + s, pins.dot, a, w.RdcT, true});
    // The skin effect's share: R || L with its corner at F, so that the real
    // part of its impedance is R/2 = Rac - Rdc at F and 0 at DC.
    const double extra = (w.kac - 1) * w.RdcT;
    std::string top = a;
    if (extra > 1e-9 * w.RdcT) {
      m.elements.push_back({"RAC" + s, a, b, 2 * extra, true});
      m.elements.push_back({"LAC" + s, a, b, 2 * extra / omega, false});
      top = b;
    }
    const double ratio = w1 > 0 ? w.turns / w1 : 0;
    m.elements.push_back({"L" + s, top, pins.other, Lm * ratio * ratio, false});
    m.inductors.push_back("L" + s);
    if (k == kWindingPrimary && m.Rfe > 0) m.elements.push_back({"RFE", top, pins.other, m.Rfe, true});
  }
  return m;
}

// Characters of a UTF-8 text.
size_t DisplayWidth(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string F3(double v) { return Format("%.3f", v); }
std::string F4(double v) { return Format("%.4f", v); }

// `text` as comment lines of the netlist: its first line after "* ", the
// lines after it (and the first when `continued`) after "*   ".
std::string Comment(const std::string& text, bool continued = false) {
  std::string out;
  size_t from = 0;
  for (bool first = true; from <= text.size(); first = false) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out += (first && !continued ? "* " : "*   ") + text.substr(from, end - from) + "\n";
    from = end + 1;
  }
  return out;
}

std::string Header(const CExportFigures& x, const CModel& m) {
  std::string h;
  h += Comment(Text(TextId::ExportSpiceTitle));
  h += Comment(TextF(TextId::ExportSpiceProject, {x.designName, m.name}));
  h += Comment(TextF(TextId::ExportSpiceCore, {x.core, Format("%i", x.stack), x.series}));
  h += Comment(TextF(TextId::ExportSpiceFigures,
                     {Num(x.F), Num(x.L11), F4(x.Pfe), F4(x.Pcu), Format("%.1f", x.Tt)}));
  h += Comment(TextF(TextId::ExportSpiceSupply,
                     {Num(x.supply[0].U), Num(x.supply[1].U), Num(x.supply[2].U),
                      Format("%.5f", x.supply[0].ki), Format("%.5f", x.supply[1].ki),
                      Format("%.5f", x.supply[2].ki), F3(x.Usw)}),
               true);
  h += Comment(Text(TextId::ExportSpiceWindings));
  for (const CWindingExport& w : x.windings) {
    if (!w.present) continue;
    std::string name = w.name;
    for (size_t n = DisplayWidth(name); n < 17; ++n) name += ' ';
    h += "*   " + name + Format("%4i", w.turns) + "  " + Num(w.d) +
         Format(" x %i", w.parallels) + "  " + Format("%.5f", w.Rdc20) + "  " +
         Format("%.5f", w.RdcT) + "  " + F4(w.kac) + "\n";
  }
  h += Comment(Text(TextId::ExportSpicePins));
  h += Comment(Text(TextId::ExportSpiceCoupling));
  h += Comment(Text(TextId::ExportSpiceResistance));
  h += Comment(TextF(TextId::ExportSpiceCoreLoss, {Num(m.Rfe), Num(PrimaryVrms2(x))}));
  h += Comment(Text(TextId::ExportSpiceLimits));
  return h;
}

std::string Body(const CModel& m) {
  std::string t = ".SUBCKT " + m.name + " P1 P2 S11 S12 S21 S22 S31 S32 R1 R2\n";
  for (const CElement& e : m.elements) t += e.name + " " + e.a + " " + e.b + " " + Num(e.value) + "\n";
  int n = 0;
  for (size_t i = 0; i < m.inductors.size(); ++i) {
    for (size_t j = i + 1; j < m.inductors.size(); ++j)
      t += Format("K%i ", ++n) + m.inductors[i] + " " + m.inductors[j] + " 1\n";
  }
  t += ".ENDS " + m.name + "\n";
  return t;
}

// A diode model whose forward drop is `drop` at the current `I` (N = 1).
std::string DiodeModel(const std::string& name, double drop, double I) {
  const double Ud = drop > 0.01 ? drop : 0.01;
  const double current = I > 0 ? I : 1e-3;
  const double is = current / std::expm1(Ud / kThermalVoltage);
  return ".MODEL " + name + " D(IS=" + Format("%.6e", is) + " N=1 RS=0)\n";
}

}  // namespace

std::string SpiceModel(const CExportDesign& d) {
  const CExportFigures x = detail::Collect(d);
  const CModel m = BuildModel(x);
  return Header(x, m) + Body(m);
}

Status SpiceTestbench(const CExportDesign& d, std::string& netlist) {
  const CExportFigures x = detail::Collect(d);
  if (!x.windings[kWindingDemag].present) {
    return Status::Refused("d31", Text(TextId::ExportBenchNoReset));
  }
  const CModel m = BuildModel(x);
  const double T = 1 / (x.F * 1000);
  const double D = x.supply[0].ki;
  const double rise = T / 1000;
  const double tEnd = kPeriods * T;
  const double tFrom = (kPeriods - kAveraged) * T;
  const double tLast = (kPeriods - 1) * T;
  const bool saturation = d.inputs.rds == 0;

  std::string t;
  t += Comment(TextF(TextId::ExportBenchTitle, {m.name}));
  t += Header(x, m);
  t += Comment(TextF(TextId::ExportBenchSupply, {Num(x.supply[0].U), Num(T * 1e6), Format("%.5f", D)}));
  t += Comment(saturation ? TextF(TextId::ExportBenchSaturation, {F3(x.Usw)})
                          : TextF(TextId::ExportBenchRds, {Num(d.outcome.values.Rds)}),
               true);
  t += Comment(Text(TextId::ExportBenchCircuit), true);
  t += Body(m);
  t += "VIN VIN 0 DC " + Num(x.supply[0].U) + "\n";
  t += "VGATE GATE 0 PULSE(0 1 0 " + Num(rise) + " " + Num(rise) + " " + Num(D * T - rise) + " " +
       Num(T) + ")\n";
  t += "SKEY DRAIN KEY GATE 0 KEYMOD\n";
  t += ".MODEL KEYMOD SW(RON=" + Num(saturation ? 1e-3 : d.outcome.values.Rds) +
       " ROFF=1e9 VT=0.5 VH=0.1)\n";
  t += "VKEY KEY 0 DC " + (saturation ? Num(x.Usw) : std::string("0")) + "\n";
  // Pins of the instance, in the subcircuit's order.
  std::string pins[10] = {"VIN", "DRAIN", "0", "0", "0", "0", "0", "0", "VIN", "RST"};
  for (int k = 0; k < 3; ++k) {
    if (x.windings[static_cast<size_t>(k + 1)].present) pins[2 + 2 * k] = Format("SEC%i", k + 1);
  }
  t += "XT";
  for (const std::string& p : pins) t += " " + p;
  t += " " + m.name + "\n";
  t += "DRST 0 RST DRESET\n";
  t += DiodeModel("DRESET", 0.6, x.supply[0].Imag);
  for (int k = 0; k < 3; ++k) {
    if (!x.windings[static_cast<size_t>(k + 1)].present) continue;
    const size_t i = static_cast<size_t>(k);
    const double U = x.Umin[i], I = x.I2[i];
    const double L = U * (1 - D) * T / (kCurrentRipple * I);
    const double C = kCurrentRipple * I * T / (8 * kVoltageRipple * U);
    const std::string n = Format("%i", k + 1);
    t += "DF" + n + " SEC" + n + " X" + n + " DOUT" + n + "\n";
    t += "DC" + n + " 0 X" + n + " DOUT" + n + "\n";
    t += DiodeModel("DOUT" + n, x.Ud[i], I);
    t += "LF" + n + " X" + n + " OUT" + n + " " + Num(L) + " IC=" + Num(I) + "\n";
    t += "CF" + n + " OUT" + n + " 0 " + Num(C) + " IC=" + Num(U) + "\n";
    t += "RL" + n + " OUT" + n + " 0 " + Num(U / I) + "\n";
  }
  t += ".TRAN " + Num(T / kSteps) + " " + Num(tEnd) + " 0 " + Num(T / kSteps) + " UIC\n";
  const std::string window = " FROM=" + Num(tFrom) + " TO=" + Num(tEnd) + "\n";
  const std::string lastPeriod = " FROM=" + Num(tLast) + " TO=" + Num(tEnd) + "\n";
  for (int k = 0; k < 3; ++k) {
    if (!x.windings[static_cast<size_t>(k + 1)].present) continue;
    t += Format(".MEAS TRAN U_OUT%i AVG V(OUT%i)", k + 1, k + 1) + window;
  }
  // The magnetising current, referred to the primary: the ampere-turns of
  // all the coupled inductors (currents into their dots) over the primary's
  // turns, at its peak, the end of the switch's conduction.
  const double w1 = x.windings[kWindingPrimary].turns;
  const std::string peakAt = " AT=" + Num(tLast + D * T) + "\n";
  std::string mag;
  for (const CWindingExport& w : x.windings) {
    if (!w.present) continue;
    t += std::string(".MEAS TRAN I_L") + w.spice + "_ON FIND I(L.XT.L" + w.spice + ")" + peakAt;
    if (!mag.empty()) mag += '+';
    mag += Num(w.turns / w1);
    mag += std::string("*I_L") + w.spice + "_ON";
  }
  t += ".MEAS TRAN I_MAG_PEAK PARAM='" + mag + "'\n";
  t += ".MEAS TRAN I_DEMAG_PEAK MAX I(L.XT.L31)" + lastPeriod;
  t += ".MEAS TRAN I_DEMAG_END FIND I(L.XT.L31) AT=" + Num(tEnd - T / 500) + "\n";
  // The power in every resistance of the model but those of open pins.
  auto node = [&](const std::string& n) -> std::string {
    static const char* const kPinNames[10] = {"P1",  "P2",  "S11", "S12", "S21",
                                              "S22", "S31", "S32", "R1",  "R2"};
    for (int i = 0; i < 10; ++i)
      if (n == kPinNames[i]) return pins[i];
    return n == "0" ? n : "XT." + n;
  };
  std::string sum;
  for (const CElement& e : m.elements) {
    if (!e.resistor || e.value >= kOpenPin) continue;
    const std::string a = node(e.a), b = node(e.b);
    const std::string v = b == "0" ? "V(" + a + ")" : "(V(" + a + ")-V(" + b + "))";
    t += ".MEAS TRAN P_" + e.name + " AVG PAR('" + v + "*" + v + "/" + Num(e.value) + "')" + window;
    if (!sum.empty()) sum += '+';
    sum += "P_";
    sum += e.name;
  }
  t += ".MEAS TRAN P_MODEL PARAM='" + sum + "'\n";
  t += ".END\n";
  netlist = std::move(t);
  return Status::OK();
}

}  // namespace kolvar::exchange
