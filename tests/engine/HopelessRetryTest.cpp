// The too-hot retry that gives up once it cannot cool the design enough
// (ERetry::UntilHopeless, used by the automatic choice on the cores before
// the last) against the full retry, on families of generated catalogues:
// flat and steep loss tables at several levels, loads from 1 mA to the
// default design's, two temperature limits. On every core both end the
// same way for the automatic choice: it stops on the same cores (status 0,
// the switch drop, a refusal) with the very same run, and moves on from
// the same others.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/TextRules.h"
#include "design/DesignInputs.h"
#include "engine/Runs.h"

namespace kolvar {
namespace {

constexpr int kFluxMt[] = {25, 50, 100, 150, 200, 300, 400};
constexpr int kFreqKhz[] = {20, 50, 100, 200, 400};

// A series database text: `cores` rings from 20 to 40 mm and a loss table
// p = level · (f/100)^1.3 · (B/100 mT)^exponent W/kg.
std::string Database(double level, double exponent, int cores) {
  std::string t = "ro = 4,8\r\ndB = 0,3\r\ntmax = 125\r\n\r\n[Flux density]\r\n";
  for (size_t k = 0; k < std::size(kFluxMt); ++k) t += Format("B%zu = %i\r\n", k + 1, kFluxMt[k]);
  t += "\r\n[Frequencies]\r\n";
  for (size_t v = 0; v < std::size(kFreqKhz); ++v) t += Format("F%zu = %i\r\n", v + 1, kFreqKhz[v]);
  for (int f : kFreqKhz) {
    t += Format("\r\n[F_%i]\r\n", f);
    for (int b : kFluxMt)
      t += Format("B_%i = %.4f\r\n", b,
                  level * std::pow(f / 100.0, 1.3) * std::pow(b / 100.0, exponent));
    t += "mu = 2200\r\n";
  }
  for (int i = 0; i < cores; ++i) {
    const double od = 20 + 20.0 * i / (cores - 1), id = od * 0.6, oh = od * 0.4;
    t += Format(
        "\r\n[QDVT-%02i]\r\nOD = %.2f\r\nID = %.2f\r\nOH = %.2f\r\nle = %.2f\r\nAe = %.2f\r\n", i,
        od, id, oh, 3.141592653589793 * (od + id) / 2, (od - id) / 2 * oh);
  }
  return t;
}

// How the automatic choice treats a status: it stops there and shows the
// run, or moves on to the next core.
bool StopsTheChoice(int status) {
  return status == CalcOk || status == CalcSwitchDropTooLarge || status == CalcInputRefused;
}

TEST(HopelessRetry, EndsTheAutomaticChoiceAsTheFullRetryDoes) {
  CWireTable wires;
  wires.FillCopperAreas();
  struct Table {
    double level, exponent;
  };
  // Nearly flat tables (the retry cools a degree a turn), a gently falling
  // one and a ferrite's steep one, from light to heavy losses.
  const Table tables[] = {{1e4, 0.005}, {3e3, 0.005}, {300, 0.3},
                          {60, 0.3},    {16.5, 2.6},  {400, 2.6}};
  const char* currents[] = {"0.001", "0.01", "0.2", nullptr};  // nullptr: the default design's
  const char* limits[] = {"120", "70"};
  int gaveUp = 0, fitted = 0;
  for (const Table& table : tables) {
    CCoreSeries series;
    ParseSeriesDatabase(Database(table.level, table.exponent, 6), series);
    ASSERT_EQ(series.lastCore, 5);
    ASSERT_TRUE(series.lossDataUsable) << series.unusable;
    for (const char* current : currents) {
      for (const char* tdmax : limits) {
        CDesignInputs design;
        if (current != nullptr) design.I2_1 = design.I2_2 = design.I2_3 = current;
        design.tdmax = tdmax;
        ConvertForAutomatic(design);
        for (int core = 0; core <= series.lastCore; ++core) {
          SCOPED_TRACE(Format("loss %g x B^%g, current %s A, tdmax %s, core %i", table.level,
                              table.exponent, current != nullptr ? current : "default", tdmax,
                              core));
          const CRunOutcome full = RunAutomatic(design, series, core, wires);
          const CRunOutcome early =
              RunAutomatic(design, series, core, wires, {}, ERetry::UntilHopeless);
          EXPECT_EQ(StopsTheChoice(full.status), StopsTheChoice(early.status));
          if (StopsTheChoice(full.status)) {
            // The run the choice shows: the same in every figure.
            EXPECT_EQ(early.status, full.status);
            EXPECT_EQ(early.values.w11, full.values.w11);
            EXPECT_EQ(early.run.Tt, full.run.Tt);
            EXPECT_EQ(early.run.kof, full.run.kof);
            EXPECT_EQ(early.refusal, full.refusal);
          }
          if (early.values.w11 != full.values.w11) ++gaveUp;
          if (full.status == CalcOk) ++fitted;
        }
      }
    }
  }
  // The families hold both kinds: runs the rule gave up early, and runs
  // that fit.
  EXPECT_GT(gaveUp, 0);
  EXPECT_GT(fitted, 0);
}

}  // namespace
}  // namespace kolvar
