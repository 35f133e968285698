// The example of engine/README.md: a design evaluated from code, without
// any window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "engine/Runs.h"

namespace kolvar {
namespace {

TEST(EngineExample, TheDefaultDesignOnItsCore) {
  CCoreSeries series;
  std::string text;
  ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text));
  ParseSeriesDatabase(text, series);
  CWireTable wires;
  wires.FillCopperAreas();
  CDesignInputs design;  // the default design
  ConvertForOptimisation(design);
  CRunOutcome o = RunOptimisation(design, series, 5, wires);
  std::printf("dB %.3f T, Tt %.1f degC\n", o.figures.dB.value, o.figures.Tt.value);

  // The core the default design names, run through without a message.
  EXPECT_EQ(series.cores[5].name, "QDVN-16A-TH");
  EXPECT_EQ(o.status, CalcOk);
  EXPECT_TRUE(o.notices.empty());
  EXPECT_TRUE(o.figures.dB.computed && o.figures.Tt.computed);
  // The same figures as kolvarqdv-calc evaluate prints for it.
  EXPECT_EQ(Format("%.3f", o.figures.dB.value), "0.276");
  EXPECT_EQ(Format("%.1f", o.figures.Tt.value), "89.7");
  // The Rds(on) model's switch drop is a correction of the design.
  ASSERT_FALSE(o.corrections.empty());
  EXPECT_STREQ(o.corrections.back().key, "Unas");
  EXPECT_EQ(o.corrections.back().text, "1.289");
}

}  // namespace
}  // namespace kolvar
