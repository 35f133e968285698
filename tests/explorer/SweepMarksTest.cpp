// The sweep's marks column and status over a table of designs that cross
// each limit, on the frozen TDK N87 series of the limit tests
// (tests/fixtures/limits: dB 0.28 T, tmax 130 °C) and its ring
// R16 × 9.6 × 6.3, not the shipped catalogue's: the rows say what the main
// window paints red, and refuse what the window's clamps keep the user from
// typing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "explorer/DesignRuns.h"
#include "explorer/SweepRows.h"
#include "tests/support/FrozenN87.h"

namespace kolvar::explorer {
namespace {

CCoreSeries N87() {
  CCoreSeries s;
  std::string text;
  EXPECT_TRUE(ReadTextFile(kolvar::testing::FrozenN87Path(), text).ok());
  ParseSeriesDatabase(text, s);
  return s;
}

TEST(SweepMarks, EveryLimitCrossedShowsInTheRow) {
  const CCoreSeries series = N87();
  int core = -1;
  for (int i = 0; i <= series.lastCore; ++i)
    if (series.cores[static_cast<size_t>(i)].name == "QDV-R16x9.6x6.3-N87") core = i;
  ASSERT_GE(core, 0);
  const std::string beyond = Format("%.0f", series.LastFrequency() + 1);

  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> edits;
    RunKind kind;
    int status;
    const char* marks;
    const char* message;  // the row's message begins with it ("" none)
  } const cases[] = {
      {"within every limit", {{"w11", "250"}}, RunKind::Evaluate, 0, "", ""},
      // The reviewer's design: status 0 (the swing sets no flag), but marked.
      {"flux swing", {{"w11", "180"}}, RunKind::Evaluate, 0, "dB", ""},
      {"temperature", {{"w11", "250"}, {"tdmax", "80"}}, RunKind::Evaluate, 8, "Tt", ""},
      {"thick primary",
       {{"w11", "40"}, {"d11", "1"}},
       RunKind::Evaluate,
       24,
       "kfill,Tt,dB,kac11",
       ""},
      {"winding does not fit",
       {{"w11", "340"}},
       RunKind::Evaluate,
       CalcDemagNotWound,
       "kfill",
       "Не удалось намотать обмотку размагничивания."},
      {"automatic run hot and overfilled", {{"tdmax", "70"}}, RunKind::Design, 24, "kfill,Tt", ""},
      {"duty cycle above 0.5",
       {{"ki", "0.6"}},
       RunKind::Autoselect,
       CalcInputRefused,
       "",
       "Расчеты прерваны.\nНедопустимое значение поля \"Коэффициент заполнения импульса"},
      {"fill limit above 0.4",
       {{"ko", "0,45"}},
       RunKind::Evaluate,
       CalcInputRefused,
       "",
       "Расчеты прерваны.\nНедопустимое значение поля \"Коэффициент заполнения окна\""},
      {"frequency beyond the loss table",
       {{"F", beyond}},
       RunKind::Design,
       CalcInputRefused,
       "",
       "Расчеты прерваны.\nНедопустимое значение поля \"Частота"},
      {"temperature limit above tmax",
       {{"tdmax", "131"}},
       RunKind::Autoselect,
       CalcInputRefused,
       "",
       "Расчеты прерваны.\nНедопустимое значение поля \"Ожидаемая макс. температура"},
  };
  CDesignRunner runner(series);
  const CRowWriter tsv(RowFormat::Tsv, {"x"});
  std::map<std::string, size_t> col;
  for (size_t i = 0; i < tsv.Columns().size(); ++i) col[tsv.Columns()[i]] = i;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs in;
    in.series = "TDK N87 rings";
    in.core = series.cores[static_cast<size_t>(core)].name;
    for (const auto& [key, text] : c.edits) *FindTextField(in, key) = text;
    const CPointResult r = runner.Run(in, c.kind, core);
    const std::vector<std::string> cells = RowCells({"x"}, {1}, r);
    EXPECT_EQ(cells[col["status"]], Format("%i", c.status));
    EXPECT_EQ(cells[col["marks"]], c.marks);
    EXPECT_EQ(cells[col["message"]].rfind(c.message, 0), 0u) << cells[col["message"]];
    // A winding that does not fit leaves the copper loss unknown: no
    // efficiency.
    if (c.status >= CalcPrimaryNotWound && c.status <= CalcDemagNotWound) {
      EXPECT_EQ(cells[col["eta"]], "");
    }
  }
}

TEST(SweepMarks, MarksAreOneTextCellInEveryFormat) {
  CPointResult r;
  r.status = 24;
  r.marks = "kfill,Tt";
  r.core = "R";
  const std::string json = CRowWriter(RowFormat::Json, {"w11"}).Row(0, {40}, r);
  EXPECT_NE(json.find("\"status\": 24, \"marks\": \"kfill,Tt\", \"dB\": null"), std::string::npos)
      << json;
  EXPECT_EQ(CRowWriter(RowFormat::Csv, {"w11"}).Row(0, {40}, r).rfind("40,24,\"kfill,Tt\",", 0),
            0u);
  EXPECT_EQ(CRowWriter(RowFormat::Tsv, {"w11"}).Row(0, {40}, r).rfind("40\t24\tkfill,Tt\t", 0), 0u);
  r.marks.clear();
  EXPECT_NE(CRowWriter(RowFormat::Json, {"w11"}).Row(0, {40}, r).find("\"marks\": \"\""),
            std::string::npos);
}

}  // namespace
}  // namespace kolvar::explorer
