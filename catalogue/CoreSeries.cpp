#include "CoreSeries.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "KeyValue.h"
#include "TextRules.h"
#include "text/Text.h"

namespace kolvar {
namespace {

constexpr double kPi = 3.141592653589793;

// The arguments of the messages, printed as the C library prints %i and %g.
std::string Int(int v) { return std::to_string(v); }
std::string Num(double v) { return Format("%g", v); }

// Highest series number tried in a series list; the list has no count limit
// of its own, this only bounds the loop.
constexpr int kMaxSeriesEntries = 10000;

// Reads the core sections: every "QDV" begins a core whose name runs up to
// the next "]". Stops after kMaxCores cores, telling so when more follow.
void ScanCores(const CKeyIndex& index, CCoreSeries& series, std::vector<std::string>& warnings) {
  const std::string_view text = index.Text();
  series.lastCore = -1;
  size_t pos = 0;
  // Every pass moves `pos` past the start of the core just read, so the
  // loop ends after at most one pass per byte; the bound only says so.
  for (size_t pass = 0; pass <= text.size() && pos <= text.size(); ++pass) {
    size_t start = index.Find("QDV", pos);
    if (start == std::string_view::npos) break;
    if (series.lastCore + 1 >= kMaxCores) {
      warnings.push_back(TextF(TextId::SeriesTooManyCores, {Int(kMaxCores)}));
      break;
    }
    ++series.lastCore;
    size_t close = index.Find("]", start);
    CCoreRecord core;
    if (close != std::string_view::npos) core.name = std::string(text.substr(start, close - start));
    // The core's section begins at the first occurrence of its name: the
    // name begins with "QDV", so that is the first "QDV" at which the name
    // is written (at the latest, its own header).
    size_t s = start;
    for (size_t q = index.Find("QDV"); q < start; q = index.Find("QDV", q + 1)) {
      if (text.compare(q, core.name.size(), core.name) == 0) {
        s = q;
        break;
      }
    }
    if (core.name.empty()) s = 0;
    core.OD0 = index.ValueInSection(s, "OD0");
    core.ID0 = index.ValueInSection(s, "ID0");
    core.H0 = index.ValueInSection(s, "H0");
    core.OD = CAtof(index.ValueInSection(s, "OD"));
    core.ID = CAtof(index.ValueInSection(s, "ID"));
    core.OH = CAtof(index.ValueInSection(s, "OH"));
    core.le = CAtof(index.ValueInSection(s, "le"));
    core.Ae = CAtof(index.ValueInSection(s, "Ae"));
    core.Wa = core.ID * core.ID * kPi * 0.25;
    series.cores[static_cast<size_t>(series.lastCore)] = std::move(core);
    if (close == std::string_view::npos) break;  // a header without "]" ends the scan
    pos = close;
  }
}

// Orders the cores by area product Ae·Wa, smallest first, by exchanges:
// records of equal area product are never exchanged with each other
// directly, but a smaller third one can reorder them (A, B equal and C
// smaller become C, B, A).
void SortByAreaProduct(CCoreSeries& series) {
  auto product = [&](int i) {
    const CCoreRecord& c = series.cores[static_cast<size_t>(i)];
    return c.Ae * c.Wa;
  };
  for (int p = 0; p < series.lastCore; ++p) {
    for (int j = p + 1; j <= series.lastCore; ++j) {
      if (product(p) > product(j)) {
        std::swap(series.cores[static_cast<size_t>(p)], series.cores[static_cast<size_t>(j)]);
      }
    }
  }
}

// The value text of flux density k of the "Flux density" section.
std::string FluxDensityText(const CKeyIndex& index, int k) {
  return index.SectionValue("Flux density", Format("B%i", k));
}

// Fills row 0 of the loss table with the flux densities in tesla.
void ReadFluxDensities(const CKeyIndex& index, CCoreSeries& series,
                       std::vector<std::string>& warnings) {
  series.nB = 0;
  for (int k = 1; k <= kMaxGrid; ++k) {
    std::string b = FluxDensityText(index, k);
    if (b.empty()) break;
    series.lossTable[0][k] = CAtof(b) / 1000.0;
    series.nB = k;
  }
  if (series.nB == kMaxGrid && !FluxDensityText(index, kMaxGrid + 1).empty()) {
    warnings.push_back(TextF(TextId::SeriesTooManyFluxDensities, {Int(kMaxGrid)}));
  }
}

// Fills column 0, the loss cells and the permeabilities, one frequency
// section ("F_" and the frequency's text) per row.
void ReadFrequencies(const CKeyIndex& index, CCoreSeries& series,
                     std::vector<std::string>& warnings) {
  series.nF = 0;
  // The keys of the loss cells, "B_" and each flux density's text; the
  // lookup gives the same text for every row, so it is made once.
  std::vector<std::string> cellKeys(static_cast<size_t>(series.nB) + 1);
  for (int k = 1; k <= series.nB; ++k) {
    cellKeys[static_cast<size_t>(k)] = "B_" + FluxDensityText(index, k);
  }
  for (int v = 1; v <= kMaxGrid; ++v) {
    std::string f = index.SectionValue("Frequencies", Format("F%i", v));
    if (f.empty()) break;
    double F = CAtof(f);
    series.lossTable[v][0] = F;
    series.muTable[static_cast<size_t>(v)].F = F;
    const size_t section = index.Find("F_" + f);
    for (int k = 1; k <= series.nB; ++k) {
      series.lossTable[v][k] =
          CAtof(index.ValueInSection(section, cellKeys[static_cast<size_t>(k)]));
    }
    series.muTable[static_cast<size_t>(v)].mu = CAtof(index.ValueInSection(section, "mu"));
    series.nF = v;
  }
  if (series.nF == kMaxGrid &&
      !index.SectionValue("Frequencies", Format("F%i", kMaxGrid + 1)).empty()) {
    warnings.push_back(TextF(TextId::SeriesTooManyFrequencies, {Int(kMaxGrid)}));
  }
}

// The frequencies a loss table may hold, in kHz: 10 Hz to 100 MHz, wider
// than any ferrite's data sheet. A frequency far outside (1e-300 or 1e300
// kHz) is a typing or conversion fault, and the loss model's powers of it
// leave the range of numbers.
constexpr double kLowestFrequency = 0.01;
constexpr double kHighestFrequency = 100000;

// Checks that the loss model can compute on the table: at least two rows
// and two columns, positive, finite, within kLowestFrequency..
// kHighestFrequency and strictly ascending frequencies and
// flux densities, finite non-negative losses (0 = no data) and finite
// non-negative permeabilities. Adds one warning per kind of fault, naming
// its first instance, and returns whether the table is usable.
bool CheckLossTable(const CCoreSeries& s, std::vector<std::string>& warnings, std::string& reason) {
  const std::string head = Text(TextId::LossTableUnusable);
  std::vector<std::string> faults;
  if (s.nF < 2) faults.push_back(TextF(TextId::LossTableFewFrequencies, {Int(s.nF)}));
  if (s.nB < 2) faults.push_back(TextF(TextId::LossTableFewFluxDensities, {Int(s.nB)}));
  for (int v = 1; v <= s.nF; ++v) {
    double F = s.lossTable[v][0];
    if (!std::isfinite(F) || F <= 0) {
      faults.push_back(TextF(TextId::LossTableFrequencyNotPositive, {Int(v)}));
      break;
    }
    if (F < kLowestFrequency || F > kHighestFrequency) {
      faults.push_back(TextF(TextId::LossTableFrequencyOutOfRange,
                             {Int(v), Num(F), Num(kLowestFrequency), Num(kHighestFrequency)}));
      break;
    }
    if (v > 1 && !(F > s.lossTable[v - 1][0])) {
      faults.push_back(TextF(TextId::LossTableFrequenciesNotAscending, {Int(v), Int(v - 1)}));
      break;
    }
  }
  for (int k = 1; k <= s.nB; ++k) {
    double B = s.lossTable[0][k];
    if (!std::isfinite(B) || B <= 0) {
      faults.push_back(TextF(TextId::LossTableFluxDensityNotPositive, {Int(k)}));
      break;
    }
    if (k > 1 && !(B > s.lossTable[0][k - 1])) {
      faults.push_back(TextF(TextId::LossTableFluxDensitiesNotAscending, {Int(k), Int(k - 1)}));
      break;
    }
  }
  bool cellFault = false;
  for (int v = 1; v <= s.nF && !cellFault; ++v) {
    for (int k = 1; k <= s.nB; ++k) {
      double p = s.lossTable[v][k];
      if (!std::isfinite(p) || p < 0) {
        faults.push_back(TextF(TextId::LossTableBadLoss, {Int(v), Int(k)}));
        cellFault = true;
        break;
      }
    }
  }
  for (int v = 1; v <= s.nF; ++v) {
    double mu = s.muTable[static_cast<size_t>(v)].mu;
    if (!std::isfinite(mu) || mu < 0) {
      faults.push_back(TextF(TextId::LossTableBadPermeability, {Int(v)}));
      break;
    }
  }
  for (const std::string& f : faults) warnings.push_back(head + f);
  if (!faults.empty() && reason.empty())
    reason = Text(TextId::LossTableReason) + faults.front().substr(0, faults.front().size() - 1);
  return faults.empty();
}

// The sizes a core may have, by magnitude: wider than any ferrite ring
// made (0.1 mm to 2 m across and high; a mean path up to 10 m; a
// cross-section up to 4 m²). A size far outside (1e150 mm) is a typing or
// conversion fault whose products (the area product, the core's volume)
// leave the range of numbers. A zero size is not a fault here: it is what a
// missing key reads as, and the run refuses the core when it is chosen, as
// it refuses a negative size within these magnitudes.
struct CSizeBounds {
  const char* key;
  double CCoreRecord::*value;
  double lo, hi;
  TextId range;  // the bounds as the message gives them
};
constexpr CSizeBounds kSizeBounds[] = {
    {"OD", &CCoreRecord::OD, 0.1, 2000, TextId::CoreSizeRangeDiameter},
    {"ID", &CCoreRecord::ID, 0.1, 2000, TextId::CoreSizeRangeDiameter},
    {"OH", &CCoreRecord::OH, 0.1, 2000, TextId::CoreSizeRangeDiameter},
    {"le", &CCoreRecord::le, 0.1, 10000, TextId::CoreSizeRangePath},
    {"Ae", &CCoreRecord::Ae, 0.001, 4000000, TextId::CoreSizeRangeArea},
};

// Checks that every loaded core has finite sizes of a magnitude within
// kSizeBounds: a core written with "inf" or "nan" (or a number beyond the
// range of a double) would carry its infinity or nan into every result of
// the run. Adds one warning naming the first such core and key, and returns
// whether all are sound.
bool CheckCoreSizes(const CCoreSeries& s, std::vector<std::string>& warnings, std::string& reason) {
  for (int i = 0; i <= s.lastCore; ++i) {
    const CCoreRecord& c = s.cores[static_cast<size_t>(i)];
    for (const CSizeBounds& size : kSizeBounds) {
      const double value = c.*size.value;
      if (!std::isfinite(value)) {
        warnings.push_back(TextF(TextId::CoreSizeNotFinite, {c.name, size.key}));
        if (reason.empty()) reason = TextF(TextId::CoreSizeNotFiniteReason, {size.key, c.name});
        return false;
      }
      const double magnitude = std::fabs(value);
      if (value != 0 && (magnitude < size.lo || magnitude > size.hi)) {
        const char* range = Text(size.range);
        warnings.push_back(
            TextF(TextId::CoreSizeOutOfRange, {c.name, size.key, Num(value), range}));
        if (reason.empty())
          reason = TextF(TextId::CoreSizeOutOfRangeReason, {size.key, Num(value), c.name, range});
        return false;
      }
    }
  }
  return true;
}

// The material constants, in the order in which the load reads them.
struct CConstant {
  const char* key;
  double CCoreSeries::*value;
  TextId meaning;
};
constexpr CConstant kConstants[] = {
    {"ro", &CCoreSeries::ro, TextId::MaterialDensity},
    {"dB", &CCoreSeries::dB, TextId::MaterialFluxSwing},
    {"tmax", &CCoreSeries::tmax, TextId::MaterialMaxTemperature},
};
constexpr int kConstantCount = static_cast<int>(sizeof kConstants / sizeof kConstants[0]);

// Reads ro, dB and tmax with GetValue, in that order. The load ends at the
// first one that is missing (silently) or whose lookup fails (its key goes
// into `failed`); the constants not reached keep their earlier values.
// Returns how many were read.
int ReadConstants(const CKeyIndex& index, CCoreSeries& series, Status& failed) {
  int read = 0;
  for (const CConstant& c : kConstants) {
    std::string value;
    failed = index.Value(c.key, value);
    if (!failed.ok()) break;
    if (value.empty()) break;
    series.*c.value = CAtof(value);
    ++read;
  }
  return read;
}

// Checks the constants that the runs will use, read now or kept from an
// earlier load: the loss budget per kilogram divides by ro, the flux swing
// is capped at dB and the expected temperature bounded by tmax, so each
// must be a finite positive number. Warns only about the `read` constants read from this file (a
// missing one stops the load without a message); returns whether all
// three are usable.
bool CheckConstants(const CCoreSeries& s, int read, std::vector<std::string>& warnings,
                    std::string& reason) {
  bool usable = true;
  for (int i = 0; i < kConstantCount; ++i) {
    const double v = s.*kConstants[i].value;
    if (std::isfinite(v) && v > 0) continue;
    usable = false;
    const char* meaning = Text(kConstants[i].meaning);
    if (reason.empty()) reason = TextF(TextId::MaterialNotPositiveReason, {meaning});
    if (i < read) warnings.push_back(TextF(TextId::MaterialNotPositive, {meaning}));
  }
  return usable;
}

}  // namespace

Status ParseSeriesDatabase(std::string_view text, CCoreSeries& series,
                           std::vector<std::string>* warningsOut) {
  std::vector<std::string> unused;
  std::vector<std::string>& warnings = warningsOut != nullptr ? *warningsOut : unused;
  warnings.clear();
  const CKeyIndex index(text);
  ScanCores(index, series, warnings);
  SortByAreaProduct(series);
  for (auto& row : series.lossTable) {
    for (double& cell : row) cell = 0;
  }
  ReadFluxDensities(index, series, warnings);
  ReadFrequencies(index, series, warnings);
  series.mu = series.muTable[static_cast<size_t>(series.nF)].mu;
  std::string reason;
  bool usable = CheckLossTable(series, warnings, reason);
  usable = CheckCoreSizes(series, warnings, reason) && usable;
  Status failed;
  const int read = ReadConstants(index, series, failed);
  usable = CheckConstants(series, read, warnings, reason) && usable;
  series.lossDataUsable = usable;
  series.unusable = usable ? std::string() : reason;
  if (!failed.ok()) return failed;
  return read == kConstantCount ? Status::OK() : Status::Incomplete();
}

Status ParseSeriesList(std::string_view text, std::vector<std::string>& names) {
  names.clear();
  const CKeyIndex index(text);
  for (int i = 1; i <= kMaxSeriesEntries; ++i) {
    std::string name;
    Status s = index.ValueAt(index.FindNumbered("series", i), Format("series%i", i), name);
    if (!s.ok()) return s;
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  return Status::OK();
}

bool IsSafeSeriesName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string_view::npos) return false;
  if (name.find('\\') != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  return true;
}

}  // namespace kolvar
