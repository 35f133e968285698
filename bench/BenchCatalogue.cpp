#include "bench/BenchCatalogue.h"

#include <dirent.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/TextRules.h"

namespace kolvar::bench {

const char* const kSeriesName = "QDVN-TH cores";
const char* const kOtherSeriesName = "QDVX-TH cores";
const char* const kLargestCore = "QDVN-16A-TH";

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kCores = 100;

// Flux densities (mT) and frequencies (kHz) of the loss table, ascending so
// that every shorter key comes before a longer one that contains it
// (B_25 before B_250, F_25 before F_250).
constexpr int kFluxMt[19] = {25,  50,  75,  100, 125, 150, 175, 200, 225, 250,
                             275, 300, 325, 350, 375, 400, 425, 450, 475};
constexpr int kFreqKhz[19] = {10, 15, 20, 25, 30, 40, 50, 60, 70, 80,
                              100, 125, 150, 200, 250, 300, 400, 500, 700};

// Specific loss of a power ferrite in W/kg by the Steinmetz law
// P = k · f^1.3 · B^2.6, with k set for 16.5 W/kg at 100 kHz and 100 mT.
double SpecificLoss(double fKhz, double bMt) {
  return 16.5 * std::pow(fKhz / 100.0, 1.3) * std::pow(bMt / 100.0, 2.6);
}

// Initial permeability, falling off above 100 kHz.
double Permeability(double fKhz) { return fKhz <= 100 ? 2200.0 : 2200.0 * std::pow(100.0 / fKhz, 0.2); }

struct Core {
  std::string name;
  double OD, ID, OH;
};

// 99 small rings, far too small for the default design's windings, growing
// steadily, and one large ring that takes them easily; every name is
// distinct and none begins with another.
std::vector<Core> Cores() {
  std::vector<Core> cores;
  for (int i = 1; i < kCores; ++i) {
    cores.push_back({Format("QDVN-S%03d", i), 4.0 + 0.03 * i, 2.0 + 0.015 * i, 1.5 + 0.01 * i});
  }
  cores.push_back({kLargestCore, 40.0, 24.0, 16.0});
  return cores;
}

// A descriptive comment of exactly `n` bytes (Windows-1251): Cyrillic words,
// blanks and punctuation only, so that it holds no key, no "QDV" and no "=".
std::string Filler(size_t n, bool other) {
  static const std::string phrase = Utf8ToCp1251(
      "Кольцо ферритовое для импульсного трансформатора, размеры по чертежу поставщика, "
      "допуск по наружному диаметру плюс минус два процента; ");
  static const std::string otherPhrase = Utf8ToCp1251(
      "Кольцо другого поставщика, те же размеры и тот же материал, поставка партиями; ");
  if (other) {
    std::string s;
    s.reserve(n);
    while (s.size() < n) s += otherPhrase;
    s.resize(n);
    return s;
  }
  std::string s;
  s.reserve(n);
  while (s.size() < n) s += phrase;
  s.resize(n);
  return s;
}

// Specific loss of the pathological table: 10^4 W/kg, rising by a
// thousandth from one cell to the next, so that the table can be computed
// on and more turns always lower the loss a little.
double FlatLoss(int v, int k) { return 10000.0 * (1.0 + 0.001 * (v + k)); }

// 100 rings all large enough for a design with outputs of 1 mA, growing
// steadily up to the largest core of Cores().
std::vector<Core> LargeCores() {
  std::vector<Core> cores;
  for (int i = 1; i < kCores; ++i) {
    cores.push_back({Format("QDVN-L%03d", i), 30.0 + 0.1 * i, 18.0 + 0.06 * i, 12.0 + 0.04 * i});
  }
  cores.push_back({kLargestCore, 40.0, 24.0, 16.0});
  return cores;
}

std::string Database(size_t fillerPerCore, size_t fillerLast, bool flat = false,
                     bool other = false) {
  std::string t;
  // The material constants come first: the first occurrence of ro, dB and
  // tmax in the file must be their own keys.
  t += "ro = 4,8\r\ndB = 0,3\r\ntmax = 125\r\n\r\n";
  t += "[Flux density]\r\n";
  for (int k = 0; k < 19; ++k) t += Format("B%i = %i\r\n", k + 1, kFluxMt[k]);
  t += "\r\n[Frequencies]\r\n";
  for (int v = 0; v < 19; ++v) t += Format("F%i = %i\r\n", v + 1, kFreqKhz[v]);
  for (int v = 0; v < 19; ++v) {
    t += Format("\r\n[F_%i]\r\n", kFreqKhz[v]);
    for (int k = 0; k < 19; ++k)
      t += Format("B_%i = %.3f\r\n", kFluxMt[k],
                  flat ? FlatLoss(v, k) : SpecificLoss(kFreqKhz[v], kFluxMt[k]));
    t += Format("mu = %.0f\r\n", Permeability(kFreqKhz[v]));
  }
  const std::vector<Core> cores = flat ? LargeCores() : Cores();
  for (size_t i = 0; i < cores.size(); ++i) {
    const Core& c = cores[i];
    const double le = kPi * (c.OD + c.ID) / 2;
    const double Ae = (c.OD - c.ID) / 2 * c.OH;
    // The other series names its cores QDVX-... instead of QDVN-...
    t += "\r\n[" + (other ? "QDVX" + c.name.substr(4) : c.name) + "]\r\n";
    t += "; " + Filler(i + 1 == cores.size() ? fillerLast : fillerPerCore, other) + "\r\n";
    // OD before OD0 and ID before ID0: the first match of "OD" is then the
    // line meant for it.
    t += Format("OD = %.2f\r\nID = %.2f\r\nOH = %.2f\r\nle = %.2f\r\nAe = %.2f\r\n", c.OD, c.ID,
                c.OH, le, Ae);
    t += Format("OD0 = %.1f\r\nID0 = %.1f\r\nH0 = %.1f\r\n", c.OD, c.ID, c.OH);
  }
  return t;
}

}  // namespace

std::string SeriesDatabaseBytes(size_t bytes, bool other) {
  const size_t base = Database(0, 0).size();
  if (bytes < base || bytes >= kDatabaseLimit) {
    std::fprintf(stderr, "series database of %zu bytes asked, the layout needs %zu to %zu\n", bytes,
                 base, kDatabaseLimit - 1);
    std::abort();
  }
  const size_t filler = bytes - base;
  const size_t per = filler / kCores;
  std::string t = Database(per, filler - per * (kCores - 1), false, other);
  assert(t.size() == bytes);
  return t;
}

std::string PathologicalDatabaseBytes(bool other) { return Database(60, 60, true, other); }

std::string SeriesListBytes() {
  return Utf8ToCp1251(std::string("series1 = ") + kSeriesName +
                      "\r\nseries2 = " + kOtherSeriesName + "\r\n");
}

namespace {

bool WriteAll(const std::string& path, const std::string& bytes, std::string& error) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) error = "cannot write " + path;
  return static_cast<bool>(f);
}

}  // namespace

CTempCatalogue::CTempCatalogue() : CTempCatalogue(SeriesDatabaseBytes()) {}

CTempCatalogue::CTempCatalogue(const std::string& db, const std::string& other) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    error_ = std::string("getcwd: ") + std::strerror(errno);
    return;
  }
  previous_ = cwd;
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kolvar-bench-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  dir_ = buf.data();
  databaseSize_ = db.size();
  if (!WriteAll(dir_ + "/Cores series.txt", SeriesListBytes(), error_)) return;
  if (!WriteAll(dir_ + "/" + Utf8ToCp1251(kSeriesName) + ".txt", db, error_)) return;
  if (!WriteAll(dir_ + "/" + Utf8ToCp1251(kOtherSeriesName) + ".txt",
                other.empty() ? SeriesDatabaseBytes(kDatabaseLimit - 8, true) : other, error_))
    return;
  if (chdir(dir_.c_str()) != 0) error_ = std::string("chdir: ") + std::strerror(errno);
}

CTempCatalogue::~CTempCatalogue() {
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
    // Nothing to do about it at exit; the folder is removed by path anyway.
  }
  if (dir_.empty()) return;
  if (DIR* d = opendir(dir_.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string& n : names) unlink((dir_ + "/" + n).c_str());
  }
  rmdir(dir_.c_str());
}

}  // namespace kolvar::bench
