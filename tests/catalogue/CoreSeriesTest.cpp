// The series list and the series database loader.
#include <gtest/gtest.h>

#include <chrono>

#include <cmath>
#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"

namespace kolvar {
namespace {

const std::string kConstants = "ro=4.85\r\ndB=0.3\r\ntmax=130\r\n";

// A usable two-by-two material: 50 and 100 mT at 100 and 200 kHz.
const std::string kMaterial =
    "[Flux density]\r\nB1=50\r\nB2=100\r\n"
    "[Frequencies]\r\nF1=100\r\nF2=200\r\n"
    "[F_100]\r\nB_50=1.61\r\nB_100=10.5\r\nmu=2157\r\n"
    "[F_200]\r\nB_50=6.19\r\nB_100=36.1\r\nmu=2173\r\n";

// A core section with every key; Ae in mm², ID in mm.
std::string Core(const std::string& name, double Ae, double ID = 2, double le = 40) {
  return Format("[%s]\r\nOD=%g\r\nID=%g\r\nOH=5\r\nle=%g\r\nAe=%g\r\nOD0=%g\r\nID0=%g\r\nH0=5\r\n",
                name.c_str(), ID + 4, ID, le, Ae, ID + 4, ID);
}

std::vector<std::string> Names(const CCoreSeries& s) {
  std::vector<std::string> names;
  for (int i = 0; i <= s.lastCore; ++i) names.push_back(s.cores[static_cast<size_t>(i)].name);
  return names;
}

TEST(ParseSeriesDatabase, ReadsCoresMaterialAndConstants) {
  CCoreSeries s;
  const std::string text = kConstants + kMaterial +
                           "[QDVN-16A-TH]\r\nOD=16\r\nID=9,6\r\nOH=8\r\nle=38.52\r\nAe=25.05\r\n"
                           "OD0=16\r\nID0=9,6\r\nH0=8\r\n";
  std::vector<std::string> warnings;
  const Status r = ParseSeriesDatabase(text, s, &warnings);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.key(), "");
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(s.lossDataUsable);
  ASSERT_EQ(s.lastCore, 0);
  const CCoreRecord& c = s.cores[0];
  EXPECT_EQ(c.name, "QDVN-16A-TH");
  EXPECT_EQ(c.OD0, "16");
  EXPECT_EQ(c.ID0, "9.6");  // comma turned into a point in the text too
  EXPECT_EQ(c.H0, "8");
  EXPECT_EQ(c.OD, 16);
  EXPECT_EQ(c.ID, 9.6);
  EXPECT_EQ(c.OH, 8);
  EXPECT_EQ(c.le, 38.52);
  EXPECT_EQ(c.Ae, 25.05);
  // Window area of a 9.6 mm hole: 9.6² · π / 4 = 72.3823 mm² (computed the
  // same way, so only rounding separates the two).
  EXPECT_NEAR(c.Wa, 72.38229473870884, 1e-12);
  EXPECT_EQ(s.nB, 2);
  EXPECT_EQ(s.nF, 2);
  EXPECT_EQ(s.lossTable[0][0], 0);
  EXPECT_EQ(s.lossTable[0][1], 0.05);  // 50 mT in tesla
  EXPECT_EQ(s.lossTable[0][2], 0.1);
  EXPECT_EQ(s.lossTable[1][0], 100);
  EXPECT_EQ(s.lossTable[2][0], 200);
  EXPECT_EQ(s.lossTable[1][1], 1.61);
  EXPECT_EQ(s.lossTable[1][2], 10.5);
  EXPECT_EQ(s.lossTable[2][1], 6.19);
  EXPECT_EQ(s.lossTable[2][2], 36.1);
  EXPECT_EQ(s.muTable[1].F, 100);
  EXPECT_EQ(s.muTable[1].mu, 2157);
  EXPECT_EQ(s.muTable[2].F, 200);
  EXPECT_EQ(s.muTable[2].mu, 2173);
  EXPECT_EQ(s.mu, 2173);  // the last row's permeability
  EXPECT_EQ(s.LastFrequency(), 200);
  EXPECT_EQ(s.ro, 4.85);
  EXPECT_EQ(s.dB, 0.3);
  EXPECT_EQ(s.tmax, 130);
}

TEST(ParseSeriesDatabase, SortsByAreaProduct) {
  // Every core has ID 2 mm (Wa = π mm²), so the area products are π times Ae.
  struct Case {
    const char* name;
    std::string cores;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"30, 10, 20 become 10, 20, 30",
       Core("QDVX-30", 30) + Core("QDVX-10", 10) + Core("QDVX-20", 20),
       {"QDVX-10", "QDVX-20", "QDVX-30"}},
      // Equal products are never exchanged with each other directly, but C
      // is exchanged first with A, then B with A: C, B, A.
      {"equal A, B then smaller C become C, B, A",
       Core("QDVA", 20) + Core("QDVB", 20) + Core("QDVC", 10),
       {"QDVC", "QDVB", "QDVA"}},
      {"equal A, B alone stay A, B", Core("QDVA", 20) + Core("QDVB", 20), {"QDVA", "QDVB"}},
      {"already sorted", Core("QDVX-1", 1) + Core("QDVX-2", 2), {"QDVX-1", "QDVX-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCoreSeries s;
    ParseSeriesDatabase(kConstants + kMaterial + c.cores, s);
    EXPECT_EQ(s.lastCore, static_cast<int>(c.order.size()) - 1);
    EXPECT_EQ(Names(s), c.order);
  }
}

TEST(ParseSeriesDatabase, CoreKeysAreFoundByTheirFirstOccurrence) {
  CCoreSeries s;
  // The first core has no le and writes OD0 before OD; its OD is then the
  // value of the OD0 line, and its le is the second core's.
  const std::string text = kConstants + kMaterial +
                           "[QDVA]\r\nOD0=16\r\nOD=15.9\r\nID=9.6\r\nOH=8\r\nAe=25\r\n"
                           "ID0=9.6\r\nH0=8\r\n" +
                           Core("QDVB", 200, 20, 97);
  ParseSeriesDatabase(text, s);
  ASSERT_EQ(Names(s), (std::vector<std::string>{"QDVA", "QDVB"}));
  EXPECT_EQ(s.cores[0].OD, 16);
  EXPECT_EQ(s.cores[0].OD0, "16");
  EXPECT_EQ(s.cores[0].le, 97);
  EXPECT_EQ(s.cores[1].le, 97);
}

TEST(ParseSeriesDatabase, MaterialTableLookups) {
  // Flux densities in mT become tesla, sections are still keyed B_50 …;
  // a frequency written 2,5 is looked up in the section F_2.5.
  CCoreSeries s;
  const std::string text = kConstants +
                           "[Flux density]\r\nB1=50\r\nB2=100\r\nB3=200\r\n"
                           "[Frequencies]\r\nF1=2,5\r\nF2=25\r\n"
                           "[F_2.5]\r\nB_50=0.01\r\nB_100=0.07\r\nB_200=0.5\r\nmu=2000\r\n"
                           "[F_25]\r\nB_50=0.144\r\nB_100=1.3\r\nB_200=12.5\r\nmu=2150\r\n" +
                           Core("QDVX", 10);
  std::vector<std::string> warnings;
  const Status r = ParseSeriesDatabase(text, s, &warnings);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(s.nB, 3);
  ASSERT_EQ(s.nF, 2);
  EXPECT_EQ(s.lossTable[0][1], 0.05);
  EXPECT_EQ(s.lossTable[0][2], 0.1);
  EXPECT_EQ(s.lossTable[0][3], 0.2);
  EXPECT_EQ(s.lossTable[1][0], 2.5);
  EXPECT_EQ(s.lossTable[1][1], 0.01);
  EXPECT_EQ(s.lossTable[1][3], 0.5);
  EXPECT_EQ(s.muTable[1].mu, 2000);
  EXPECT_EQ(s.lossTable[2][2], 1.3);
  EXPECT_EQ(s.muTable[2].mu, 2150);
  EXPECT_EQ(s.lossTable[0][4], 0);  // outside the table: cleared
  EXPECT_EQ(s.lossTable[3][0], 0);
}

TEST(ParseSeriesDatabase, NoFrequencyRows) {
  CCoreSeries s;
  std::vector<std::string> warnings;
  const Status r = ParseSeriesDatabase(
      kConstants + "[Flux density]\r\nB1=50\r\nB2=100\r\n" + Core("QDVX", 10), s, &warnings);
  EXPECT_EQ(s.nF, 0);
  EXPECT_EQ(s.nB, 2);
  EXPECT_EQ(s.LastFrequency(), 0);  // the frequency input is then bounded by 0
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(s.lossDataUsable);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Таблица потерь не годится для расчета: задано частот: 0, нужно не меньше двух.");
}

TEST(ParseSeriesDatabase, MissingConstantStopsSilentlyKeepingThePreviousOnes) {
  CCoreSeries s;
  s.ro = 1;
  s.dB = 0.25;
  s.tmax = 120;
  std::vector<std::string> warnings;
  const Status r =
      ParseSeriesDatabase("ro=4.85\r\ntmax=130\r\n" + kMaterial + Core("QDVX", 10), s, &warnings);
  EXPECT_EQ(r.kind(), Status::Kind::kIncomplete);
  EXPECT_EQ(r.key(), "");
  EXPECT_EQ(r.message(), "");
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(s.ro, 4.85);
  EXPECT_EQ(s.dB, 0.25);
  EXPECT_EQ(s.tmax, 120);  // not read: the load stopped at dB
  EXPECT_EQ(s.lastCore, 0);
  EXPECT_EQ(s.nF, 2);
}

TEST(ParseSeriesDatabase, ConstantWithoutLineEndAbandonsTheLoad) {
  struct Case {
    const char* name;
    std::string head;
    const char* failedKey;
    double ro, dB, tmax;
  };
  // The constants stand at the end so that the failing one is the last line.
  const Case cases[] = {
      {"tmax", "ro=4.92\r\ndB=0.32\r\ntmax=125", "tmax", 4.92, 0.32, 0},
      {"ro", "ro=4.92", "ro", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCoreSeries s;
    std::vector<std::string> warnings;
    const Status r = ParseSeriesDatabase(kMaterial + Core("QDVX", 10) + c.head, s, &warnings);
    EXPECT_TRUE(r.IsUnterminated());
    EXPECT_EQ(r.key(), c.failedKey);
    EXPECT_EQ(r.InFile("QDVX.txt").message(),
              std::string("Ошибка чтения файла QDVX.txt: значение ключа ") + c.failedKey +
                  " не завершено переводом строки.");
    EXPECT_EQ(s.ro, c.ro);
    EXPECT_EQ(s.dB, c.dB);
    EXPECT_EQ(s.tmax, c.tmax);
    EXPECT_EQ(s.lastCore, 0);  // cores and tables stay loaded
    EXPECT_EQ(s.nF, 2);
  }
}

TEST(ParseSeriesDatabase, HeaderWithoutBracketEndsTheScan) {
  CCoreSeries s;
  ParseSeriesDatabase(kConstants + kMaterial + Core("QDVA", 10) + "QDVB no bracket\r\nAe=99\r\n",
                      s);
  // No "]" follows the last "QDV": its name is empty and its keys are
  // looked up from the start of the text, so it gets QDVA's values.
  ASSERT_EQ(s.lastCore, 1);
  EXPECT_EQ(s.cores[0].name, "QDVA");
  EXPECT_EQ(s.cores[1].name, "");
  EXPECT_EQ(s.cores[1].Ae, 10);

  CCoreSeries t;
  ParseSeriesDatabase("QDVQDVQDV", t);  // ends after one core
  EXPECT_EQ(t.lastCore, 0);
  EXPECT_EQ(t.cores[0].name, "");
}

TEST(ParseSeriesDatabase, NameRunsUpToTheNextBracket) {
  CCoreSeries s;
  ParseSeriesDatabase(kConstants + kMaterial + "[QDVA\r\n" + Core("QDVB", 5), s);
  EXPECT_EQ(Names(s), std::vector<std::string>{"QDVA\r\n[QDVB"});
}

TEST(ParseSeriesDatabase, NameHoldingQdvTwiceIsOneCore) {
  // The scan goes on at the "]", so the second "QDV" inside the name does
  // not start a core of its own.
  CCoreSeries s;
  ParseSeriesDatabase(kConstants + kMaterial + Core("QDVN-QDV", 10), s);
  EXPECT_EQ(Names(s), std::vector<std::string>{"QDVN-QDV"});
}

TEST(ParseSeriesDatabase, ReadsOnlyTheFirstHundredCores) {
  std::string cores;
  for (int i = 1; i <= 101; ++i) cores += Core(Format("QDVX-%03i", i), i);
  CCoreSeries s;
  std::vector<std::string> warnings;
  const Status r = ParseSeriesDatabase(kConstants + kMaterial + cores, s, &warnings);
  EXPECT_EQ(s.lastCore, 99);
  EXPECT_EQ(s.cores[99].name, "QDVX-100");
  EXPECT_TRUE(r.ok());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "В файле базы данных больше 100 сердечников: прочитаны первые 100.");

  // Exactly a hundred: nothing to tell.
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += Core(Format("QDVX-%03i", i), i);
  std::vector<std::string> r100Warnings;
  const Status r100 = ParseSeriesDatabase(kConstants + kMaterial + hundred, s, &r100Warnings);
  EXPECT_EQ(s.lastCore, 99);
  EXPECT_TRUE(r100Warnings.empty());
}

// A material of n flux densities (10, 20, … mT) and m frequencies (1, 2, … kHz)
// with every cell 1.
std::string Grid(int n, int m) {
  std::string t = "[Flux density]\r\n";
  for (int k = 1; k <= n; ++k) t += Format("B%i=%i\r\n", k, 10 * k);
  t += "[Frequencies]\r\n";
  for (int v = 1; v <= m; ++v) t += Format("F%i=%i\r\n", v, v);
  for (int v = 1; v <= m; ++v) {
    t += Format("[F_%i]\r\n", v);
    for (int k = 1; k <= n; ++k) t += Format("B_%i=1\r\n", 10 * k);
    t += Format("mu=%i\r\n", 2000 + v);
  }
  return t;
}

TEST(ParseSeriesDatabase, ReadsAtMostNineteenFluxDensitiesAndFrequencies) {
  struct Case {
    const char* name;
    int n, m;
    int nB, nF;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"19 by 19 fits", 19, 19, 19, 19, {}},
      {"20 flux densities",
       20,
       3,
       19,
       3,
       {"В файле базы данных больше 19 значений индукции: прочитаны первые 19."}},
      {"20 frequencies",
       3,
       20,
       3,
       19,
       {"В файле базы данных больше 19 частот: прочитаны первые 19."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCoreSeries s;
    std::vector<std::string> warnings;
    const Status r =
        ParseSeriesDatabase(kConstants + Grid(c.n, c.m) + Core("QDVX", 1), s, &warnings);
    EXPECT_EQ(s.nB, c.nB);
    EXPECT_EQ(s.nF, c.nF);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_TRUE(s.lossDataUsable);
    EXPECT_EQ(s.lossTable[0][c.nB], (10.0 * c.nB) / 1000);  // mT to T as read
    EXPECT_EQ(s.lossTable[c.nF][c.nB], 1);
    EXPECT_EQ(s.mu, 2000 + c.nF);
  }
}

TEST(ParseSeriesDatabase, RefusesLossTablesTheModelCannotUse) {
  struct Case {
    const char* name;
    std::string material;
    bool usable;
    const char* warning;  // nullptr: none
  };
  const std::string head =
      "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=100\r\nF2=200\r\n";
  auto rows = [](const char* a, const char* b, const char* c, const char* d,
                 const char* mu2 = "2173") {
    return Format(
        "[F_100]\r\nB_50=%s\r\nB_100=%s\r\nmu=2157\r\n[F_200]\r\nB_50=%s\r\nB_100=%s\r\nmu=%s\r\n",
        a, b, c, d, mu2);
  };
  const char* prefix = "Таблица потерь не годится для расчета: ";
  const Case cases[] = {
      {"zero cell means no data", head + rows("1", "0", "6", "36"), true, nullptr},
      {"negative cell", head + rows("1", "-10", "6", "36"), false,
       "потери при F1, B2 отрицательны или не являются числом."},
      {"nan cell", head + rows("1", "nan", "6", "36"), false,
       "потери при F1, B2 отрицательны или не являются числом."},
      {"negative permeability", head + rows("1", "10", "6", "36", "-5"), false,
       "проницаемость mu при F2 отрицательна или не является числом."},
      {"frequencies descend",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=200\r\nF2=100\r\n" +
           rows("1", "10", "6", "36"),
       false, "частоты не возрастают (F2 не больше F1)."},
      {"equal frequencies",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=100\r\nF2=100\r\n" +
           rows("1", "10", "6", "36"),
       false, "частоты не возрастают (F2 не больше F1)."},
      {"flux densities descend",
       "[Flux density]\r\nB1=100\r\nB2=50\r\n[Frequencies]\r\nF1=100\r\nF2=200\r\n" +
           rows("1", "10", "6", "36"),
       false, "значения индукции не возрастают (B2 не больше B1)."},
      {"zero frequency",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=0\r\nF2=200\r\n" +
           rows("1", "10", "6", "36"),
       false, "частота F1 не является положительным числом."},
      {"infinite frequency",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=100\r\nF2=inf\r\n" +
           rows("1", "10", "6", "36"),
       false, "частота F2 не является положительным числом."},
      {"negative flux density",
       "[Flux density]\r\nB1=-50\r\nB2=100\r\n[Frequencies]\r\nF1=100\r\nF2=200\r\n" +
           rows("1", "10", "6", "36"),
       false, "индукция B1 не является положительным числом."},
      {"one column",
       "[Flux density]\r\nB1=50\r\n[Frequencies]\r\nF1=100\r\nF2=200\r\n" +
           rows("1", "10", "6", "36"),
       false, "задано значений индукции: 1, нужно не меньше двух."},
      {"one row",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=100\r\n" +
           rows("1", "10", "6", "36"),
       false, "задано частот: 1, нужно не меньше двух."},
      // Frequencies no ferrite is measured at: 10 Hz to 100 MHz pass.
      {"frequencies at the bounds",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=0.01\r\nF2=100000\r\n" +
           rows("1", "10", "6", "36"),
       true, nullptr},
      {"vanishing frequency",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=1e-300\r\nF2=200\r\n" +
           rows("1", "10", "6", "36"),
       false, "частота F1 = 1e-300 кГц вне пределов от 0.01 до 100000 кГц."},
      {"just below the lowest frequency",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=0.0099\r\nF2=200\r\n" +
           rows("1", "10", "6", "36"),
       false, "частота F1 = 0.0099 кГц вне пределов от 0.01 до 100000 кГц."},
      {"huge last frequency",
       "[Flux density]\r\nB1=50\r\nB2=100\r\n[Frequencies]\r\nF1=100\r\nF2=1e300\r\n" +
           rows("1", "10", "6", "36"),
       false, "частота F2 = 1e+300 кГц вне пределов от 0.01 до 100000 кГц."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCoreSeries s;
    std::vector<std::string> warnings;
    const Status r = ParseSeriesDatabase(kConstants + c.material + Core("QDVX", 1), s, &warnings);
    EXPECT_EQ(s.lossDataUsable, c.usable);
    EXPECT_TRUE(r.ok());  // a refused table does not stop the load
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{std::string(prefix) + c.warning});
    }
  }
}

TEST(ParseSeriesDatabase, RefusesConstantsAndCoreSizesTheRunsCannotUse) {
  // ro divides the loss budget, dB caps the swing and tmax bounds the
  // temperature: each must be a finite positive number. A core size that
  // is not finite would carry its infinity or nan into every result.
  struct Case {
    const char* name;
    std::string constants;
    std::string core;
    std::vector<std::string> warnings;
  };
  const std::string sound = Core("QDVX", 10);
  const Case cases[] = {
      {"sound constants and sizes", kConstants, sound, {}},
      {"zero density", "ro=0\r\ndB=0.3\r\ntmax=130\r\n", sound,
       {"Данные материала не годятся для расчета: плотность материала ro не является "
        "положительным числом."}},
      {"nan swing", "ro=4.85\r\ndB=nan\r\ntmax=130\r\n", sound,
       {"Данные материала не годятся для расчета: допустимый размах индукции dB не является "
        "положительным числом."}},
      {"negative swing and infinite temperature", "ro=4.85\r\ndB=-0.3\r\ntmax=inf\r\n", sound,
       {"Данные материала не годятся для расчета: допустимый размах индукции dB не является "
        "положительным числом.",
        "Данные материала не годятся для расчета: максимальная температура tmax не является "
        "положительным числом."}},
      {"infinite le", kConstants,
       "[QDVX]\r\nOD=16\r\nID=9.6\r\nOH=8\r\nle=inf\r\nAe=25\r\n",
       {"Размеры сердечника QDVX не годятся для расчета: le не является конечным числом."}},
      {"diameter beyond a double", kConstants,
       "[QDVX]\r\nOD=1e999\r\nID=9.6\r\nOH=8\r\nle=38\r\nAe=25\r\n",
       {"Размеры сердечника QDVX не годятся для расчета: OD не является конечным числом."}},
      {"nan cross-section in the second core", kConstants,
       sound + "[QDVY]\r\nOD=16\r\nID=9.6\r\nOH=8\r\nle=38\r\nAe=nan\r\n",
       {"Размеры сердечника QDVY не годятся для расчета: Ae не является конечным числом."}},
      // A zero size is finite: the run refuses the core itself when it is chosen.
      {"zero height is left to the run", kConstants,
       "[QDVX]\r\nOD=16\r\nID=9.6\r\nOH=0\r\nle=38\r\nAe=25\r\n", {}},
      // Sizes of a magnitude no ferrite ring has; those at the bounds pass.
      {"sizes at the bounds", kConstants,
       "[QDVX]\r\nOD=2000\r\nID=0.1\r\nOH=0.1\r\nle=10000\r\nAe=0.001\r\n"
       "[QDVY]\r\nOD=0.1\r\nID=2000\r\nOH=2000\r\nle=0.1\r\nAe=4000000\r\n",
       {}},
      {"diameter of 1e150 mm", kConstants,
       "[QDVX]\r\nOD=1e150\r\nID=9.6\r\nOH=8\r\nle=38\r\nAe=25\r\n",
       {"Размеры сердечника QDVX не годятся для расчета: OD = 1e+150 вне пределов от 0.1 до 2000 "
        "мм."}},
      {"negative huge inner diameter", kConstants,
       "[QDVX]\r\nOD=16\r\nID=-1e150\r\nOH=8\r\nle=38\r\nAe=25\r\n",
       {"Размеры сердечника QDVX не годятся для расчета: ID = -1e+150 вне пределов от 0.1 до 2000 "
        "мм."}},
      {"height just above the bound", kConstants,
       "[QDVX]\r\nOD=16\r\nID=9.6\r\nOH=2001\r\nle=38\r\nAe=25\r\n",
       {"Размеры сердечника QDVX не годятся для расчета: OH = 2001 вне пределов от 0.1 до 2000 "
        "мм."}},
      {"path of 1e300 mm", kConstants,
       "[QDVX]\r\nOD=16\r\nID=9.6\r\nOH=8\r\nle=1e300\r\nAe=25\r\n",
       {"Размеры сердечника QDVX не годятся для расчета: le = 1e+300 вне пределов от 0.1 до 10000 "
        "мм."}},
      {"vanishing cross-section in the second core", kConstants,
       sound + "[QDVY]\r\nOD=16\r\nID=9.6\r\nOH=8\r\nle=38\r\nAe=1e-300\r\n",
       {"Размеры сердечника QDVY не годятся для расчета: Ae = 1e-300 вне пределов от 0.001 до "
        "4000000 мм²."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCoreSeries s;
    std::vector<std::string> warnings;
    const Status r = ParseSeriesDatabase(c.constants + kMaterial + c.core, s, &warnings);
    EXPECT_TRUE(r.ok());  // refused data do not stop the load
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(s.lossDataUsable, c.warnings.empty());
  }
}

TEST(ParseSeriesDatabase, ConstantsKeptFromAnEarlierLoadAreCheckedSilently) {
  // A missing dB stops the load without a message; the dB and tmax in use
  // are those kept from before, and the series is usable only if they are.
  const std::string noSwing = "ro=4.85\r\n" + kMaterial + Core("QDVX", 10);
  CCoreSeries fresh;  // no earlier series: dB and tmax are 0
  std::vector<std::string> warnings;
  const Status r = ParseSeriesDatabase(noSwing, fresh, &warnings);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(fresh.lossDataUsable);

  CCoreSeries earlier;
  ParseSeriesDatabase(kConstants + kMaterial + Core("QDVA", 10), earlier);
  ASSERT_TRUE(earlier.lossDataUsable);
  const Status again = ParseSeriesDatabase(noSwing, earlier, &warnings);
  EXPECT_EQ(again.kind(), Status::Kind::kIncomplete);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(earlier.dB, 0.3);
  EXPECT_TRUE(earlier.lossDataUsable);
}

TEST(ParseSeriesDatabase, ReloadReplacesTheTables) {
  CCoreSeries s;
  ParseSeriesDatabase(kConstants + Grid(3, 3) + Core("QDVA", 1) + Core("QDVB", 2), s);
  ASSERT_EQ(s.nF, 3);
  ParseSeriesDatabase(kConstants + kMaterial + Core("QDVC", 3), s);
  EXPECT_EQ(Names(s), std::vector<std::string>{"QDVC"});
  EXPECT_EQ(s.nB, 2);
  EXPECT_EQ(s.nF, 2);
  EXPECT_TRUE(s.lossDataUsable);
  // Cells of the earlier, larger table are cleared.
  EXPECT_EQ(s.lossTable[3][0], 0);
  EXPECT_EQ(s.lossTable[0][3], 0);
  EXPECT_EQ(s.lossTable[3][3], 0);
  EXPECT_EQ(s.mu, 2173);

  // A usable table after a refused one is usable again.
  ParseSeriesDatabase(kConstants + Grid(1, 1) + Core("QDVC", 3), s);
  EXPECT_FALSE(s.lossDataUsable);
  ParseSeriesDatabase(kConstants + kMaterial + Core("QDVC", 3), s);
  EXPECT_TRUE(s.lossDataUsable);
}

TEST(ParseSeriesDatabase, FileInCodePage1251) {
  // A database as it lies on disk: Windows-1251, CR LF, Cyrillic comments,
  // decimal commas.
  std::string text;
  ASSERT_TRUE(ReadTextFile(KOLVAR_FIXTURE_DIR "/catalogue/two-cores-cp1251.txt", text).ok());
  CCoreSeries s;
  std::vector<std::string> warnings;
  const Status r = ParseSeriesDatabase(text, s, &warnings);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(Names(s), (std::vector<std::string>{"QDVT-10", "QDVT-20"}));
  EXPECT_EQ(s.cores[0].ID0, "6");
  EXPECT_EQ(s.cores[1].OH, 7.5);
  EXPECT_EQ(s.cores[1].Ae, 33.63);
  EXPECT_EQ(s.ro, 4.85);
  EXPECT_EQ(s.dB, 0.3);
  EXPECT_EQ(s.tmax, 130);
  EXPECT_EQ(s.lossTable[0][2], 0.1);
  EXPECT_EQ(s.lossTable[2][2], 36.1);
  EXPECT_EQ(s.muTable[1].mu, 2157.5);
}

struct ListCase {
  const char* name;
  std::string text;
  std::vector<std::string> names;
  const char* failedKey;
};

TEST(ParseSeriesList, ReadsNamesUpToTheFirstMissingNumber) {
  std::string twelve;
  std::vector<std::string> twelveNames;
  for (int i = 1; i <= 12; ++i) {
    twelve += Format("series%i=S%i\r\n", i, i);
    twelveNames.push_back(Format("S%i", i));
  }
  const ListCase cases[] = {
      {"two",
       "series1=QDVN-TH cores\r\nseries2=QDVB-TH cores\r\n",
       {"QDVN-TH cores", "QDVB-TH cores"},
       ""},
      {"stops at the gap", "series1=A\r\nseries2=B\r\nseries4=D\r\n", {"A", "B"}, ""},
      {"series10 after series1", twelve, twelveNames, ""},
      {"blanks and commas", "series1=  Cores 2,5  \r\n", {"Cores 2.5"}, ""},
      {"empty value ends the list", "series1=A\r\nseries2=\r\nseries3=C\r\n", {"A"}, ""},
      {"no final CR fails", "series1=A\r\nseries2=B", {"A"}, "series2"},
      {"empty text", "", {}, ""},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names = {"stale"};
    const Status r = ParseSeriesList(c.text, names);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(r.ok(), *c.failedKey == '\0');
    EXPECT_EQ(r.key(), c.failedKey);
  }
}

// Reading a list takes time linear in its size, not one scan of the text
// per series: ten thousand series in 1 MB of text (their names full of the
// key's first letter, which a plain scan must check at every byte) read in a few
// milliseconds, where a scan per key takes more than a second. The result
// is that of the lookup rules.
TEST(ParseSeriesList, TimeIsLinearInTheFileSize) {
  std::string text;
  for (int i = 1; i <= 10000; ++i) text += Format("series%i\t= S%i%s\r\n", i, i, std::string(100, 's').c_str());
  ASSERT_GE(text.size(), 1000000u);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> names;
  ASSERT_TRUE(ParseSeriesList(text, names).ok());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(names.size(), 10000u);
  EXPECT_EQ(names[0], "S1" + std::string(100, 's'));
  EXPECT_EQ(names[9999], "S10000" + std::string(100, 's'));
  EXPECT_LT(seconds, 0.25);
}

TEST(IsSafeSeriesName, RefusesPathsAndEmptyNames) {
  struct Case {
    std::string name;
    bool safe;
  };
  const Case cases[] = {
      {"QDVN-TH cores", true}, {"Сердечники 2.5", true},
      {".hidden", true},       {"", false},
      {"../x", false},         {"a/b", false},
      {"a\\b", false},         {"..", false},
      {"a..b", false},         {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeSeriesName(c.name), c.safe);
  }
}

}  // namespace
}  // namespace kolvar
