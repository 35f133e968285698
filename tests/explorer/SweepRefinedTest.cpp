// The sweep's refined columns (sweep --model refined): each row carries the
// refined evaluation of that point's own run, named after the run's
// columns; a point whose run did not reach its temperature leaves them
// empty (null in JSON); without the option the rows are as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "engine/Refined.h"
#include "engine/Runs.h"
#include "explorer/DesignRuns.h"
#include "explorer/SweepRows.h"

namespace kolvar::explorer {
namespace {

TEST(SweepRefined, ColumnsOfEachPointsOwnRun) {
  CCoreSeries series;
  std::string text;
  ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
  ParseSeriesDatabase(text, series);
  CWireTable wires;
  wires.FillCopperAreas();
  CDesignRunner runner(series);
  runner.SetRefined(true);
  const CRowWriter plain(RowFormat::Tsv, {"w11"});
  const CRowWriter refined(RowFormat::Tsv, {"w11"}, true);
  const CRowWriter json(RowFormat::Json, {"w11"}, true);
  const std::vector<std::string> added = {"Tt_refined",  "Ptot_refined",   "Pcu_refined",
                                          "Pfe_refined", "Bstart_refined", "marks_refined"};
  ASSERT_EQ(refined.Columns().size(), plain.Columns().size() + added.size());
  EXPECT_EQ(std::vector<std::string>(refined.Columns().end() - 6, refined.Columns().end()), added);

  for (const char* turns : {"185", "60"}) {
    CDesignInputs d;
    d.w11 = turns;
    const CPointResult point = runner.Run(d, RunKind::Evaluate, 5);
    // The same run and its refined evaluation, here.
    CDesignInputs converted = d;
    ConvertForOptimisation(converted);
    const CRunOutcome o = RunOptimisation(converted, series, 5, wires);
    const CRefinedOutcome r = EvaluateRefined(o, converted, series, 5, wires, false);
    ASSERT_TRUE(r.computed) << turns;
    std::string marks;
    for (const std::string& m : r.marks) marks += (marks.empty() ? "" : ",") + m;
    const std::vector<std::string> cells = RowCells({"w11"}, {CAtof(turns)}, point, true);
    const std::vector<std::string> expected = {Format("%.3f", r.Tt),   Format("%.5f", r.Ptot),
                                               Format("%.5f", r.Pcu),  Format("%.5f", r.Pfe),
                                               Format("%.5f", r.Bstart), marks};
    EXPECT_EQ(std::vector<std::string>(cells.end() - 6, cells.end()), expected) << turns;
    // The run's own columns stay as without the option.
    EXPECT_EQ(std::vector<std::string>(cells.begin(), cells.end() - 6),
              RowCells({"w11"}, {CAtof(turns)}, point)) << turns;
  }
  // 185 turns are hot and saturate at start-up; 60 differ.
  CDesignInputs d;
  EXPECT_EQ(runner.Run(d, RunKind::Evaluate, 5).refined.marks, "Tt,Bstart,FR11,FR21");

  // A winding that does not fit: no temperature, no refined figures.
  d.w11 = "900";
  const CPointResult failed = runner.Run(d, RunKind::Evaluate, 5);
  ASSERT_NE(failed.status, 0);
  const std::vector<std::string> cells = RowCells({"w11"}, {900}, failed, true);
  EXPECT_EQ(std::vector<std::string>(cells.end() - 6, cells.end()),
            std::vector<std::string>(6, ""));
  const std::string row = json.Row(0, {900}, failed);
  EXPECT_NE(row.find("\"Tt_refined\": null"), std::string::npos) << row;
  EXPECT_NE(row.find("\"marks_refined\": \"\""), std::string::npos) << row;
  // A runner not asked for them computes none.
  CDesignRunner specified(series);
  EXPECT_TRUE(std::isnan(specified.Run(CDesignInputs{}, RunKind::Evaluate, 5).refined.Tt));
}

}  // namespace
}  // namespace kolvar::explorer
