// What the exports share: the check that a run can be exported, the names,
// the figures gathered from the run, the text encoding on disk.
#include <cctype>
#include <cmath>

#include "ExportFigures.h"
#include "catalogue/TextRules.h"
#include "engine/Physics.h"
#include "engine/WireTable.h"
#include "text/Text.h"

namespace kolvar::exchange {

namespace {

bool Good(const CFigure& f) { return f.computed && std::isfinite(f.value); }

// The Russian letters U+0430..U+044F (а..я) in Latin; the capitals
// U+0410..U+042F are the same, capitalised, and ё/Ё (U+0451/U+0401) is e/E.
// The names a simulator reads are fixed ASCII whatever the language.
constexpr const char* kTranslit[32] = {"a",  "b",  "v",   "g", "d", "e", "zh", "z",
                                       "i",  "j",  "k",   "l", "m", "n", "o",  "p",
                                       "r",  "s",  "t",   "u", "f", "h", "c",  "ch",
                                       "sh", "sch", "",   "y", "",  "e", "yu", "ya"};

// The Latin of the code point `cp`, "_" for a letter outside the table.
std::string Latin(unsigned cp) {
  bool upper = false;
  const char* lat = "_";
  if (cp == 0x401 || cp == 0x451) {
    lat = "e";
    upper = cp == 0x401;
  } else if (cp >= 0x410 && cp <= 0x44F) {
    upper = cp < 0x430;
    lat = kTranslit[(cp - 0x410) % 32];
  }
  std::string out = lat;
  if (upper && !out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

constexpr size_t kSpiceNameMax = 48;

}  // namespace

std::string SpiceName(const std::string& name) {
  std::string out;
  size_t i = 0;
  while (i < name.size() && out.size() < 2 * kSpiceNameMax) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out += std::isalnum(c) ? static_cast<char>(c) : '_';
      ++i;
      continue;
    }
    // One UTF-8 character: its lead byte and the continuation bytes after it.
    size_t len = 1;
    while (i + len < name.size() && (static_cast<unsigned char>(name[i + len]) & 0xC0) == 0x80 &&
           len < 4)
      ++len;
    unsigned cp = 0;  // a two-byte character's code point; others are not letters here
    if (len == 2 && (c & 0xE0) == 0xC0)
      cp = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
    out += Latin(cp);
    i += len;
  }
  if (out.empty() || !std::isalpha(static_cast<unsigned char>(out[0]))) out = "T_" + out;
  if (out.size() > kSpiceNameMax) out.resize(kSpiceNameMax);
  return out;
}

std::string DiskText(const std::string& utf8) {
  std::string crlf;
  crlf.reserve(utf8.size() + utf8.size() / 20);
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Utf8ToCp1251(crlf);
}

Status CheckExportable(const CExportDesign& d) {
  const CRunOutcome& o = d.outcome;
  const CFigures& f = o.figures;
  const bool core = d.selectedCore >= 0 && d.selectedCore <= d.series.lastCore;
  bool ok = core && Good(f.L11) && f.L11.value > 0 && Good(f.Pfe) && Good(f.Pcu) && Good(f.Tt) &&
            Good(f.ki_min) && Good(f.ki_max) && Good(f.Imag);
  for (int k = 0; ok && k < kWindingCount; ++k) {
    const CWindingOutcome& w = o.windings[static_cast<size_t>(k)];
    if (!w.present) continue;
    if (k == kWindingDemag) {
      ok = Good(w.d) && w.laid;
    } else {
      ok = Good(w.w) && w.w.value >= 1 && Good(w.d) && Good(w.n) && Good(w.R) && w.laid &&
           (k == kWindingPrimary || Good(w.U));
    }
  }
  if (!ok) {
    return Status::Refused("", Text(TextId::ExportNothing));
  }
  return Status::OK();
}

namespace detail {

std::string Num(double x) { return Format("%.6g", x); }
std::string JsonNum(double x) {
  // The shortest text that reads back as the same number.
  for (int digits = 1; digits < 17; ++digits) {
    std::string t = Format("%.*g", digits, x);
    if (CAtof(t) == x) return t;
  }
  return Format("%.17g", x);
}

CExportFigures Collect(const CExportDesign& d) {
  const CRunOutcome& o = d.outcome;
  const CFigures& f = o.figures;
  const CRunValues& run = o.run;
  CExportFigures x;
  x.record = &d.series.cores[static_cast<size_t>(d.selectedCore)];
  x.core = x.record->name;
  x.designName = d.name.empty() ? x.core : d.name;
  x.series = d.inputs.series;
  x.stack = o.values.stek > 0 ? o.values.stek : 1;
  x.F = o.values.F;
  x.L11 = f.L11.value;
  x.Tt = f.Tt.value;
  x.tamax = o.values.tamax;
  x.tdmax = o.values.tdmax;
  x.Pfe = f.Pfe.value;
  x.Pcu = f.Pcu.value;
  x.dB = Good(f.dB) ? f.dB.value : 0;
  x.I1load = run.I1load;
  x.Usw = run.Usw;

  static constexpr TextId kNames[] = {TextId::ExportWindingPrimary, TextId::ExportWindingOutput1,
                                      TextId::ExportWindingOutput2, TextId::ExportWindingOutput3,
                                      TextId::ExportWindingReset};
  static const char* const kSpice[] = {"11", "21", "22", "23", "31"};
  const double kT = 1 + physics::kCopperTempCoef * (x.Tt - 20);
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingOutcome& w = o.windings[static_cast<size_t>(k)];
    CWindingExport& e = x.windings[static_cast<size_t>(k)];
    e.key = kWindingKeys[k];
    e.name = Text(kNames[k]);
    e.spice = kSpice[k];
    e.layout = &w;
    e.present = w.present;
    if (!w.present) continue;
    e.d = w.d.value;
    const int wire = w.wire >= 0 && w.wire < kWireCount ? w.wire : CWireTable::SnapToStandard(e.d);
    e.dInsulated = CWireTable::insulatedDiameter[wire];
    if (k == kWindingDemag) {
      // The demagnetising winding has the primary's turns on one wire; the
      // run gives no resistance for it, so it is taken from the length the
      // layout laid, as the other windings' resistances are.
      e.turns = static_cast<int>(std::lround(o.values.w11));
      e.parallels = 1;
      double length = 0;  // mm
      for (size_t i = 0; i < w.turnsPerLayer.size() && i < w.turnLength.size(); ++i)
        length += w.turnsPerLayer[i] * w.turnLength[i];
      const double area = physics::kPi / 4 * e.d * e.d;
      e.Rdc20 = area > 0 ? length / 1000 * physics::kCopperResistivity / area : 0;
      e.kac = 1;
    } else {
      e.turns = static_cast<int>(std::lround(w.w.value));
      e.parallels = static_cast<int>(std::lround(w.n.value));
      e.Rdc20 = w.R.value;
      e.kac = Good(w.kac) && w.kac.value >= 1 ? w.kac.value : 1;
      e.loss = Good(w.P) ? w.P.value : 0;
    }
    e.RdcT = e.Rdc20 * kT;
  }

  const double Vs[] = {o.values.Umin, o.values.Unom, o.values.Umax};
  const double U1[] = {run.U1min, run.U1nom, run.U1max};
  const double ki[] = {f.ki_min.value, Good(f.ki_nom) ? f.ki_nom.value : f.ki_min.value,
                       f.ki_max.value};
  static constexpr TextId kPoints[] = {TextId::ExportSupplyMin, TextId::ExportSupplyNom,
                                       TextId::ExportSupplyMax};
  for (size_t i = 0; i < 3; ++i) {
    CSupplyPoint& p = x.supply[i];
    p.name = Text(kPoints[i]);
    p.U = Vs[i];
    p.U1 = U1[i];
    p.ki = ki[i];
    // The flux rises linearly while the switch conducts: the peak is the
    // volt-seconds over the inductance (mH and kHz give amperes).
    p.Imag = U1[i] * ki[i] / (x.L11 * x.F);
  }
  const double I2[] = {o.values.I2_1, o.values.I2_2, o.values.I2_3};
  const double Ud[] = {o.values.Ud1, o.values.Ud2, o.values.Ud3};
  for (size_t k = 0; k < 3; ++k) {
    const CWindingOutcome& w = o.windings[k + 1];
    x.I2[k] = I2[k];
    x.Ud[k] = Ud[k];
    if (w.present) x.Umin[k] = d.inputs.stab == 1 || !Good(w.Umin) ? w.U.value : w.Umin.value;
  }
  return x;
}

}  // namespace detail

}  // namespace kolvar::exchange
