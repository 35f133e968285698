// The refined model in kolvarqdv-calc's reports: the JSON object
// "refined" and the text section carry the engine's refined evaluation of
// the same run, for each command; the machine dump stays without them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "engine/Refined.h"
#include "engine/Runs.h"
#include "tests/support/CatalogueFolder.h"
#include "tests/support/StatusTest.h"

using namespace kolvar;

namespace {

class RefinedReport : public kolvar::testing::CatalogueFolderTest {};

// The number after `"key": ` that follows `from` in `json` (NaN if none).
double After(const std::string& json, const std::string& from, const std::string& key) {
  const size_t start = json.find(from);
  if (start == std::string::npos) return std::nan("");
  const size_t p = json.find("\"" + key + "\": ", start);
  if (p == std::string::npos) return std::nan("");
  return CAtof(json.substr(p + key.size() + 4, 30));
}

TEST_F(RefinedReport, JsonCarriesTheEnginesRefinedFigures) {
  CDesignInputs design;  // the default design on its core
  ASSERT_TRUE(IsOk(WriteDesign(design, "d.sav")));
  std::string json, text, tsv, err;
  ASSERT_EQ(RunExe("evaluate d.sav --format json", json, err), 0) << err;
  ASSERT_EQ(RunExe("evaluate d.sav --format text", text, err), 0) << err;
  ASSERT_EQ(RunExe("evaluate d.sav --format tsv", tsv, err), 0) << err;

  CCoreSeries series;
  std::string db;
  ASSERT_TRUE(ReadTextFile("QDVN-TH cores.txt", db).ok());
  ParseSeriesDatabase(db, series);
  CWireTable wires;
  wires.FillCopperAreas();
  CDesignInputs d = design;
  ConvertForOptimisation(d);
  const CRunOutcome o = RunOptimisation(d, series, 5, wires);
  const CRefinedOutcome r = EvaluateRefined(o, d, series, 5, wires, true);
  ASSERT_TRUE(r.computed);

  const std::string at = "\"refined\": {";
  ASSERT_NE(json.find(at), std::string::npos);
  EXPECT_DOUBLE_EQ(After(json, at, "Pfe"), r.Pfe);
  EXPECT_DOUBLE_EQ(After(json, at, "Ptot"), r.Ptot);
  EXPECT_DOUBLE_EQ(After(json, at, "Tt"), r.Tt);
  EXPECT_DOUBLE_EQ(After(json, "\"min\": {", "D"), r.lines[0].D);
  EXPECT_DOUBLE_EQ(After(json, "\"max\": {", "Pcu"), r.lines[1].thermal.Pcu);
  EXPECT_DOUBLE_EQ(After(json, at, "Bstart"), r.Bstart);
  EXPECT_DOUBLE_EQ(After(json, at, "w11best"), r.w11best);
  const size_t windings = json.find("\"windings\": {\"11\"", json.find(at));
  ASSERT_NE(windings, std::string::npos);
  EXPECT_DOUBLE_EQ(After(json.substr(windings), "\"21\": {", "Llk"),
                   r.windings[kWindingOutput1].Llk);
  EXPECT_DOUBLE_EQ(After(json.substr(windings), "\"11\": {", "FR"), r.windings[kWindingPrimary].FR);
  EXPECT_NE(json.find("\"Llk\": \"uH\"", json.find(at)), std::string::npos);
  std::string marks;
  for (const std::string& m : r.marks) marks += (marks.empty() ? "" : ", ") + ("\"" + m + "\"");
  EXPECT_NE(json.find("\"marks\": [" + marks + "]"), std::string::npos);
  EXPECT_EQ(json.substr(json.size() - 4), "}\n}\n");

  // The text section with the run's and the refined temperature.
  EXPECT_NE(text.find("Уточненный расчет"), std::string::npos);
  EXPECT_NE(text.find(Format("%.1f", o.figures.Tt.value) + "    " + Format("%.1f", r.Tt)),
            std::string::npos);
  // The machine dump, from which the golden outputs are made, has none of it.
  EXPECT_EQ(tsv.find("refined"), std::string::npos);
  EXPECT_EQ(tsv.find("Уточненный"), std::string::npos);
}

TEST_F(RefinedReport, EveryCommandAndARunThatStopsEarly) {
  CDesignInputs design;
  ASSERT_TRUE(IsOk(WriteDesign(design, "d.sav")));
  for (const char* command : {"design", "autoselect"}) {
    std::string json, err;
    ASSERT_EQ(RunExe(std::string(command) + " d.sav --format json", json, err), 0) << command;
    EXPECT_TRUE(std::isfinite(After(json, "\"refined\": {", "Ptot"))) << command;
  }
  // A primary that does not fit: the run never reaches its temperature.
  design.w11 = "5000";
  ASSERT_TRUE(IsOk(WriteDesign(design, "big.sav")));
  std::string json, text, err;
  ASSERT_EQ(RunExe("evaluate big.sav --format json", json, err), 0);
  EXPECT_NE(json.find("\"refined\": null\n}"), std::string::npos);
  ASSERT_EQ(RunExe("evaluate big.sav --format text", text, err), 0);
  EXPECT_NE(text.find("не выполнен"), std::string::npos);
}

}  // namespace
