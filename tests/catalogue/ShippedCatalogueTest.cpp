// The catalogue shipped beside the program: the series list, one database
// per series and the help text. Checks what the program and its users rely
// on, including the layout rules that the substring reader cannot check
// for itself (a key missing from its section would silently be taken from
// a later one).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/KeyValue.h"
#include "catalogue/TextRules.h"

namespace kolvar {
namespace {

const std::string kDataDir = KOLVAR_DATA_DIR;

// Checks the bytes of a shipped text file: below `limit` bytes, CR LF line
// ends only (the last line too), valid Windows-1251, no zero byte.
void CheckFileBytes(const std::string& name, size_t limit, std::string& text) {
  SCOPED_TRACE(name);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(kDataDir + "/" + name, bytes).ok()) << "missing";
  EXPECT_LT(bytes.size(), limit);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
    }
    if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  EXPECT_EQ(bytes.find('\x98'), std::string::npos) << "byte not in Windows-1251";
  ASSERT_TRUE(ReadTextFile(kDataDir + "/" + name, text).ok());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The lines of the section that begins with the header line `header`, up to
// the next header or the end of the text.
std::string SectionBody(const std::string& text, const std::string& header) {
  size_t at = text.find("\r\n" + header + "\r\n");
  if (at == std::string::npos) return {};
  size_t begin = at + header.size() + 4;
  size_t end = text.find("\r\n[", begin);
  return "\r\n" +
         text.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 2);
}

// True iff the section's own lines hold the key, so that the reader does
// not fall back on a later section.
bool HasOwnKey(const std::string& body, const std::string& key) {
  return body.find("\r\n" + key + "=") != std::string::npos;
}

std::vector<std::string> SeriesNames() {
  std::string text;
  if (!ReadTextFile(kDataDir + "/Cores series.txt", text).ok()) return {};
  std::vector<std::string> names;
  ParseSeriesList(text, names);
  return names;
}

TEST(ShippedCatalogue, SeriesListNamesExistingDatabases) {
  std::string text;
  CheckFileBytes("Cores series.txt", 10000, text);
  std::vector<std::string> names;
  const Status list = ParseSeriesList(text, names);
  EXPECT_EQ(list.key(), "");
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "QDVN-TH cores");  // the default series
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsSafeSeriesName(name));
    EXPECT_TRUE(FileReadable(kDataDir + "/" + name + ".txt"));
  }
}

TEST(ShippedCatalogue, EveryDatabaseLoadsCompletely) {
  const std::vector<std::string> names = SeriesNames();
  ASSERT_FALSE(names.empty());
  for (const std::string& series : names) {
    SCOPED_TRACE(series);
    std::string text;
    CheckFileBytes(series + ".txt", 100000, text);
    CCoreSeries s;
    std::vector<std::string> warnings;
    const Status r = ParseSeriesDatabase(text, s, &warnings);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.key(), "");
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_TRUE(s.lossDataUsable);

    // The database does not name its own series (it holds "QDV"), and every
    // "QDV" begins a core header.
    EXPECT_EQ(text.find(series), std::string::npos);
    EXPECT_EQ(Count(text, "QDV"), Count(text, "\r\n[QDV"));
    // At least six ring sizes: the importer fills a material's stocked rings
    // up with standard sizes when it has fewer.
    ASSERT_GE(s.lastCore, 5);

    // ro, dB and tmax: their first occurrences are their own key lines.
    for (const char* key : {"ro", "dB", "tmax"}) {
      SCOPED_TRACE(key);
      size_t at = text.find(key);
      ASSERT_NE(at, std::string::npos);
      EXPECT_TRUE(at == 0 || text[at - 1] == '\n');
      EXPECT_EQ(text.substr(at + std::string(key).size(), 1), "=");
    }
    EXPECT_GT(s.ro, 4);
    EXPECT_LT(s.ro, 6);
    // Below the material's saturation less remanence; the importer skips a
    // material whose usable swing is below 0.05 T.
    EXPECT_GE(s.dB, 0.05);
    EXPECT_LT(s.dB, 0.4);
    EXPECT_GE(s.tmax, 100);

    // Cores: every key in its own section, all numbers positive, the file
    // already in ascending area product so the list shows it in file order.
    std::set<std::string> seen;
    double lastProduct = 0;
    size_t lastHeader = 0;
    for (int i = 0; i <= s.lastCore; ++i) {
      const CCoreRecord& c = s.cores[static_cast<size_t>(i)];
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.name.rfind("QDV", 0), 0u);
      EXPECT_TRUE(seen.insert(c.name).second) << "duplicate name";
      size_t header = text.find("[" + c.name + "]");
      EXPECT_GT(header, lastHeader) << "not in file order";
      // The first occurrence of the name is the core's section: no earlier
      // header begins with it.
      EXPECT_EQ(text.find(c.name), header + 1) << "name occurs before its header";
      lastHeader = header;
      const std::string body = SectionBody(text, "[" + c.name + "]");
      for (const char* key : {"OD", "ID", "OH", "le", "Ae", "OD0", "ID0", "H0"}) {
        EXPECT_TRUE(HasOwnKey(body, key)) << key;
      }
      EXPECT_GT(c.OD, c.ID);
      EXPECT_GT(c.ID, 0);
      EXPECT_GT(c.OH, 0);
      EXPECT_GT(c.le, 0);
      EXPECT_GT(c.Ae, 0);
      // The nominal texts of the label are the ferrite's sizes. The QDV
      // series calculate on them; a coated ring of a real material on the
      // sizes over its coating: a smaller hole, a larger outline.
      const double od0 = CAtof(c.OD0), id0 = CAtof(c.ID0), h0 = CAtof(c.H0);
      if (series.rfind("QDV", 0) == 0) {
        EXPECT_EQ(od0, c.OD);
        EXPECT_EQ(id0, c.ID);
        EXPECT_EQ(h0, c.OH);
      } else {
        EXPECT_GE(c.OD, od0);
        EXPECT_LE(c.ID, id0);
        EXPECT_GE(c.OH, h0);
        // A coating of some tenths of a millimetre on each face, and the
        // ferrite's tolerance of a few per cent.
        EXPECT_LT(c.OD - od0, 0.05 * od0 + 1.0);
        EXPECT_LT(id0 - c.ID, 0.05 * id0 + 1.0);
        EXPECT_LT(c.OH - h0, 0.05 * h0 + 1.0);
      }
      // Effective parameters of the ferrite ring of rectangular cross-section
      // (IEC 60205), r1 = ID0/2, r2 = OD0/2: le = 2π·ln(r2/r1) / (1/r1 − 1/r2),
      // Ae = h·ln²(r2/r1) / (1/r1 − 1/r2). The file gives them to 0.01, so
      // they agree within half of that.
      const double r1 = id0 / 2, r2 = od0 / 2, ln = std::log(r2 / r1);
      EXPECT_NEAR(c.le, 2 * 3.141592653589793 * ln / (1 / r1 - 1 / r2), 0.005);
      EXPECT_NEAR(c.Ae, h0 * ln * ln / (1 / r1 - 1 / r2), 0.005);
      EXPECT_GT(c.Ae * c.Wa, lastProduct);
      lastProduct = c.Ae * c.Wa;
    }

    // Loss table: every frequency section present with all its keys, no
    // empty cell, losses rising with frequency and flux density.
    ASSERT_GE(s.nF, 2);
    ASSERT_GE(s.nB, 2);
    for (int v = 1; v <= s.nF; ++v) {
      std::string f = GetSectionValue(text, "Frequencies", Format("F%i", v));
      SCOPED_TRACE("F_" + f);
      const std::string body = SectionBody(text, "[F_" + f + "]");
      ASSERT_FALSE(body.empty()) << "section missing";
      EXPECT_TRUE(HasOwnKey(body, "mu"));
      EXPECT_GT(s.muTable[static_cast<size_t>(v)].mu, 0);
      for (int k = 1; k <= s.nB; ++k) {
        std::string b = GetSectionValue(text, "Flux density", Format("B%i", k));
        SCOPED_TRACE("B_" + b);
        EXPECT_TRUE(HasOwnKey(body, "B_" + b));
        EXPECT_GT(s.lossTable[v][k], 0);
        if (k > 1) {
          EXPECT_GT(s.lossTable[v][k], s.lossTable[v][k - 1]);
        }
        if (v > 1) {
          EXPECT_GT(s.lossTable[v][k], s.lossTable[v - 1][k]);
        }
      }
    }
  }
}

TEST(ShippedCatalogue, DefaultCoreOpensOnASoundDesign) {
  std::string text;
  ASSERT_TRUE(ReadTextFile(kDataDir + "/QDVN-TH cores.txt", text).ok());
  CCoreSeries s;
  ParseSeriesDatabase(text, s);
  const CCoreRecord* core = nullptr;
  for (int i = 0; i <= s.lastCore; ++i) {
    if (s.cores[static_cast<size_t>(i)].name == "QDVN-16A-TH")
      core = &s.cores[static_cast<size_t>(i)];
  }
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->OD, 16);
  // The default design (260 V minimum supply, duty 0.5, 100 kHz, 185
  // primary turns) swings the flux by U·D / (f·w·Ae):
  // 260 · 0.5 · 1000 / (100 · 185 · Ae) T with Ae in mm², f in kHz. It must
  // stay below the series' largest swing.
  const double swing = 260 * 0.5 * 1000 / (100 * 185 * core->Ae);
  EXPECT_LT(swing, s.dB);
  // The default frequency lies inside the table.
  EXPECT_LE(s.lossTable[1][0], 100);
  EXPECT_GE(s.LastFrequency(), 100);
}

TEST(ShippedCatalogue, HelpTextFitsTheHelpWindow) {
  std::string text;
  CheckFileBytes("ReadMe.txt", 10000, text);
  EXPECT_NE(text.find("KolvarQDV"), std::string::npos);
  EXPECT_NE(text.find("Оптимизация"), std::string::npos);
  // Every window the menu opens and every command of kolvarqdv-calc is
  // described, each under its own name.
  for (const char* name : {"\"Эскиз намотки\"", "\"Паспорт намотки…\"", "\"Графики\"",
                           "kolvarqdv-calc", "evaluate -", "design -", "autoselect -",
                           "sweep ФАЙЛ.sav", "report ФАЙЛ.sav", "plot ФАЙЛ.sav"}) {
    EXPECT_NE(text.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kolvar
