// The build of the windings: turns per layer from the passes the run laid,
// their wording, the pins, the dots, the isolation and the bench limits,
// on hand-made layers and on real runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <regex>

#include "SketchFixtures.h"
#include "catalogue/FileIO.h"
#include "cli/BuildJson.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "tests/support/FrozenN87.h"
#include "sketch/SheetState.h"
#include "sketch/WindingSheet.h"
#include "sketch/WindingBuild.h"

using namespace kolvar;
using namespace kolvar::sketch;
using kolvar::testing::EvaluateDesign;

namespace {

TEST(TurnsPerLayer, BundlesOfParallelWiresAddUpToTheTurns) {
  struct Case {
    std::vector<int> passes;
    int wires;
    std::vector<int> turns;
  } const cases[] = {
      {{83, 83, 71}, 1, {83, 83, 71}},
      // 236 passes of a bundle of two: 41 turns end in the first layer
      // (82 passes, the 42nd straddles into the second), 83 by the end of
      // the second, 118 in all.
      {{83, 83, 70}, 2, {41, 42, 35}},
      {{12, 12, 6}, 3, {4, 4, 2}},
      {{5}, 0, {}},
      {{}, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TurnsPerLayer(c.passes, c.wires), c.turns);
  }
}

TEST(LayersText, WholeLayersAndThePartialOneInWords) {
  struct Case {
    std::vector<int> turns;
    std::vector<bool> full;
    bool sector;
    const char* text;
  } const cases[] = {
      {{83, 83, 71}, {true, true, false}, false,
       "2 полных слоя по 83 витка, третий - 71 виток, равномерно по окружности"},
      {{83, 83, 71}, {true, true, false}, true,
       "2 полных слоя по 83 витка, третий - 71 виток, одним сектором"},
      {{17, 12}, {true, true}, false, "2 полных слоя: 17, 12 витков"},
      {{40}, {false}, false, "1 неполный слой, 40 витков, равномерно по окружности"},
      {{21}, {true}, false, "1 полный слой, 21 виток"},
      {{9, 9, 9, 9, 9, 2}, {true, true, true, true, true, false}, false,
       "5 полных слоев по 9 витков, шестой - 2 витка, равномерно по окружности"},
  };
  for (const Case& c : cases) EXPECT_EQ(LayersText(c.turns, c.full, c.sector), c.text);
}

// Real runs on the shipped catalogue: the turns per layer add up and keep
// to the passes the layout laid in each layer, the pins follow the winding
// order, the demagnetising winding's dot is opposite the primary's, the
// isolation follows the supply.
struct BuildCase {
  const char* name;
  void (*edit)(CDesignInputs&);
  std::vector<int> order;  // winding codes in winding order
  bool reinforced;         // from the mains or above 60 V DC
};

class BuildOfRun : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildOfRun, LayersPinsDotsAndIsolation) {
  CDesignInputs design;
  GetParam().edit(design);
  const auto run = EvaluateDesign(design);
  ASSERT_EQ(run.code, 0);
  const CSketch s = SketchFromOutcome(run.outcome, run.in, run.res);
  ASSERT_TRUE(s.valid);
  const CBuild b = BuildOf(s, run.in, run.res, CBuildSettings{});
  ASSERT_TRUE(b.valid);
  ASSERT_EQ(b.windings.size(), GetParam().order.size());
  const std::regex fraction(R"(\d[.,]\d+ сло)");
  bool demagSeen = false;
  for (size_t i = 0; i < b.windings.size(); ++i) {
    const CWindingBuild& w = b.windings[i];
    const CWindingSketch& ws = s.windings[i];
    SCOPED_TRACE(w.name);
    EXPECT_EQ(w.code, GetParam().order[i]);
    EXPECT_EQ(w.startPin, static_cast<int>(2 * i + 1));
    EXPECT_EQ(w.finishPin, static_cast<int>(2 * i + 2));
    EXPECT_EQ(std::accumulate(w.turnsPerLayer.begin(), w.turnsPerLayer.end(), 0), w.turns);
    ASSERT_EQ(w.turnsPerLayer.size(), ws.layers.size());
    for (size_t k = 0; k < ws.layers.size(); ++k) {
      // A bundle turn may straddle into the next layer, never more.
      EXPECT_LE(std::abs(w.turnsPerLayer[k] * w.wires - ws.layers[k].turns), w.wires - 1) << k;
      EXPECT_LE(ws.layers[k].turns, ws.layers[k].capacity);
      EXPECT_EQ(w.fullLayer[k], ws.layers[k].turns == ws.layers[k].capacity);
    }
    EXPECT_FALSE(std::regex_search(w.layersText, fraction)) << w.layersText;
    EXPECT_EQ(w.dotAtStart, w.code != 5);
    demagSeen |= w.code == 5;
    EXPECT_GT(w.rMaxOhm, w.rOhm);
    EXPECT_GT(w.rOhm, 0);
  }
  EXPECT_TRUE(demagSeen || run.in.v.d31 == 0);
  const bool reinforced = GetParam().reinforced;
  EXPECT_EQ(b.hipotV, reinforced ? 3000 : 500);
  for (size_t i = 0; i + 1 < b.windings.size(); ++i) {
    const bool sidesChange = b.windings[i].primarySide != b.windings[i + 1].primarySide;
    EXPECT_EQ(b.windings[i].wrapsAfter, sidesChange && reinforced ? 3 : 2) << i;
  }
  // The tape and the whole layers as wound narrow the hole below the
  // calculation's free hole; the run's own figures are those of the sketch.
  EXPECT_LT(b.freeHoleWound, b.freeHoleCalc);
  EXPECT_NEAR(b.DtWound - s.Dt, 2 * b.tapeBuildUpMm, 1e-9);
  int wraps = 2;  // over the core
  for (const auto& w : b.windings) wraps += w.wrapsAfter;
  EXPECT_NEAR(b.tapeBuildUpMm, 0.05 * wraps, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, BuildOfRun,
    ::testing::Values(BuildCase{"DefaultDesignOnA330VBus", [](CDesignInputs&) {}, {1, 2, 3, 4, 5},
                                true},
                      BuildCase{"OutputsFirstFromTheMains",
                                [](CDesignInputs& in) {
                                  in.pri_sec = 1;
                                  in.setevoe = 1;
                                  in.Umin = "180";
                                  in.Unom = "220";
                                  in.Umax = "250";
                                },
                                {2, 3, 4, 1, 5}, true},
                      BuildCase{"TwoPrimaryWiresNoDemagnetising",
                                [](CDesignInputs& in) {
                                  in.n11 = "2";
                                  in.d31 = "0";
                                },
                                {1, 2, 3, 4}, true},
                      BuildCase{"From48VoltsDc",
                                [](CDesignInputs& in) {
                                  in.Umin = "36";
                                  in.Unom = "48";
                                  in.Umax = "57";
                                  in.Rds = "0.05";
                                  in.w11 = "30";
                                  in.d11 = "0.5";
                                },
                                {1, 2, 3, 4, 5}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits of the bench: the primary inductance ±25 % of the window's
// figure, every DC resistance 10 % over the computed one, the ratios of
// the turns, the hi-pot between the sides.
TEST(BuildOfRun, TestLimits) {
  const auto run = EvaluateDesign(CDesignInputs{});
  ASSERT_EQ(run.code, 0);
  const CBuild b =
      BuildOf(SketchFromOutcome(run.outcome, run.in, run.res), run.in, run.res, CBuildSettings{});
  ASSERT_FALSE(b.tests.empty());
  const double L = CAtof(run.res.Text(1048));
  ASSERT_GT(L, 0);
  EXPECT_EQ(b.tests[0].test, "Индуктивность первичной обмотки, выв. 1-2");
  EXPECT_NE(b.tests[0].limits.find(" (±25 %)"), std::string::npos) << b.tests[0].limits;
  const double low = CAtof(b.tests[0].limits.substr(std::string("от ").size()));
  EXPECT_NEAR(low, 0.75 * L, 0.001 * L);
  // The primary's resistance: the window's mΩ + 10 % (1.754 Ω here).
  const double r = CAtof(run.res.Text(1067));
  bool resistance = false, ratio = false, hipot = false;
  for (const CTestRow& t : b.tests) {
    if (t.test.rfind("Сопротивление постоянному току при 20 °C, выв. 1-2", 0) == 0) {
      resistance = true;
      const double limit = r * 1.1 / 1000;  // Ω
      EXPECT_EQ(t.limits, limit < 1 ? Format("не более %.1f мОм", limit * 1000)
                                    : Format("не более %.3f Ом", limit));
    }
    if (t.test == "Коэффициент трансформации, выв. 1-2 / 3-4") {
      ratio = true;
      EXPECT_EQ(t.value, run.res.Text(1047) + " : " + run.res.Text(1050) + " = " +
                             Format("%.3f", CAtof(run.res.Text(1047)) / CAtof(run.res.Text(1050))));
    }
    if (t.test == "Электрическая прочность изоляции, выв. 1-2, 9-10 / 3-4, 5-6, 7-8") {
      hipot = true;
      EXPECT_EQ(t.value, "3000 В AC, 60 с");  // a 330 V DC bus
    }
  }
  EXPECT_TRUE(resistance);
  EXPECT_TRUE(ratio);
  EXPECT_TRUE(hipot);
}

TEST(CoreComments, PartReferencesOfTheCoreFromItsSeriesFile) {
  std::string text;
  ASSERT_TRUE(ReadTextFile(kolvar::testing::FrozenN87Path(), text).ok());
  EXPECT_EQ(CoreComments(text, "QDV-R12.5x7.5x5-N87"),
            std::vector<std::string>{"Заказной номер TDK: B64290L0044X087 (N87), B64290A0044X087"});
  EXPECT_TRUE(CoreComments(text, "QDV-R99x1x1-N87").empty());
  // The comments ahead of the first section belong to the file, not a core.
  EXPECT_TRUE(CoreComments("; общий\n[QDV-A]\nOD=1\n\n[QDV-B]\n; второй\n", "QDV-A").empty());
  EXPECT_EQ(CoreComments("; общий\n[QDV-A]\nOD=1\n\n[QDV-B]\n; второй\r\n", "QDV-B"),
            std::vector<std::string>{"второй"});
}

// A ring whose sizes are over a coating (they differ from the nominal ones
// written beside them) is ordered with both and gets no tape of its own;
// the note on the coating is no part reference.
TEST(CoreOrder, CoatedRingsAreOrderedWithBothSizesAndWoundWithoutTapeOfTheirOwn) {
  CCoreRecord coated;
  coated.OD = 17.22;
  coated.ID = 8.51;
  coated.OH = 7.33;
  coated.OD0 = "16";
  coated.ID0 = "9.6";
  coated.H0 = "6.3";
  const std::vector<std::string> comments = {"С покрытием: по пределам чертежа.",
                                             "Заказной номер TDK: B64290L0045X087 (N87)"};
  const CCoreOrder o = CoreOrderOf(&coated, comments);
  EXPECT_TRUE(o.coated);
  EXPECT_EQ(o.coatedSize, "17.22 x 8.51 x 7.33");
  EXPECT_EQ(o.nominalSize, "16 x 9.6 x 6.3");
  EXPECT_EQ(o.partReferences, std::vector<std::string>{comments[1]});
  CCoreRecord bare = coated;
  bare.OD = 16;
  bare.ID = 9.6;
  bare.OH = 6.3;
  EXPECT_FALSE(CoreOrderOf(&bare, comments).coated);
  EXPECT_FALSE(CoreOrderOf(nullptr, comments).coated);

  const auto run = EvaluateDesign(CDesignInputs{});
  ASSERT_EQ(run.code, 0);
  const CSketch s = SketchFromOutcome(run.outcome, run.in, run.res);
  const CBuild onCoating = BuildOf(s, run.in, run.res, CBuildSettings{}, true);
  const CBuild taped = BuildOf(s, run.in, run.res, CBuildSettings{}, false);
  EXPECT_EQ(onCoating.coreWraps, 0);
  EXPECT_EQ(taped.coreWraps, 2);
  EXPECT_NEAR(onCoating.freeHoleWound - taped.freeHoleWound, 2 * 0.05 * 2, 1e-9);
  const CWindingSheet sheet =
      BuildSheet(run.in, run.res, {}, s, "Проба", "24.12.2026", CSheetState{}, o);
  EXPECT_EQ(sheet.instructions[0], "1. Магнитопровод " + sheet.core + ": с покрытием, без ленты.");
  EXPECT_NE(sheet.orderingLine.find("Заказной номер TDK: B64290L0045X087 (N87); с покрытием, "
                                    "размеры по покрытию 17.22 x 8.51 x 7.33 мм (феррит 16 x "
                                    "9.6 x 6.3 мм)."),
            std::string::npos)
      << sheet.orderingLine;
}

// The sheet's own state file: Windows-1251 and CR LF on disk, read back
// as written; a figure out of range held to it, a missing key its default,
// a text one line of at most 200 characters; a missing file the defaults.
TEST(SheetState, WrittenAndReadBack) {
  CSheetState st;
  st.title.designer = "Иванов И. И.";
  st.title.drawingNumber = "КЛВ.670.001";
  st.settings.tapeMm = 0.08;
  st.settings.wrapsBetween = 3;
  st.settings.sectorPartial = true;
  const std::string bytes = FormatSheetState(st);
  EXPECT_NE(bytes.find(Utf8ToCp1251("\r\ndesigner=Иванов И. И.\r\n")), std::string::npos);
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
  const CSheetState back = ParseSheetState(bytes);
  EXPECT_EQ(back.title.designer, st.title.designer);
  EXPECT_EQ(back.title.drawingNumber, st.title.drawingNumber);
  EXPECT_DOUBLE_EQ(back.settings.tapeMm, 0.08);
  EXPECT_EQ(back.settings.wrapsBetween, 3);
  EXPECT_EQ(back.settings.wrapsOverCore, 2);
  EXPECT_TRUE(back.settings.sectorPartial);
  EXPECT_EQ(back.settings.grade, "ПЭТВ-2");

  const CSheetState held = ParseSheetState(
      "tape=7\r\nwraps=-3\r\ncore_wraps=99\r\nlead=nan\r\nchecker=" + std::string(300, 'x'));
  EXPECT_DOUBLE_EQ(held.settings.tapeMm, 1);
  EXPECT_EQ(held.settings.wrapsBetween, 0);
  EXPECT_EQ(held.settings.wrapsOverCore, 10);
  EXPECT_DOUBLE_EQ(held.settings.leadMm, 50);
  EXPECT_EQ(held.title.checker, std::string(200, 'x'));

  kolvar::testing::TempDir dir;
  EXPECT_EQ(LoadSheetState(dir.Path("missing.ini")).settings.wrapsBetween, 2);
  ASSERT_TRUE(SaveSheetState(dir.Path("s.ini"), st).ok());
  EXPECT_EQ(LoadSheetState(dir.Path("s.ini")).title.designer, st.title.designer);
  EXPECT_FALSE(SaveSheetState(dir.Path("no/s.ini"), st).ok());
}

// The JSON report of a calculation command carries the build of the
// windings: per winding in winding order its turns per layer, pins and dot.
TEST(BuildJson, TheJsonReportCarriesTheBuild) {
  kolvar::testing::TempDir dir(/*enter=*/true);
  for (const auto& e : std::filesystem::directory_iterator(KOLVAR_DATA_DIR)) {
    if (e.path().extension() == ".txt") {
      std::filesystem::copy_file(e.path(), dir.Path(e.path().filename().string()));
    }
  }
  CDesignInputs design;
  design.pri_sec = 1;
  design.n21 = "2";
  ASSERT_TRUE(WriteDesign(design, "design.sav").ok());
  cli::CalcOptions options;
  options.file = "design.sav";
  options.format = cli::OutputFormat::Json;
  std::string out, err, json;
  CBuild b;
  ASSERT_EQ(cli::RunFlow(
                options,
                [&](const CDesignSession& dlg, const CShownState&, bool) {
                  json = cli::BuildJson(dlg);
                  b = BuildOf(SketchFromOutcome(dlg.LastRun(), dlg.inputs, dlg.results),
                              dlg.inputs, dlg.results, CBuildSettings{});
                },
                out, err),
            0);
  ASSERT_EQ(cli::RunCalc(options, out, err), 0) << err;
  EXPECT_NE(out.find(json), std::string::npos);
  EXPECT_NE(out.find("\n  \"build\": [{\"winding\": \"21\", "), std::string::npos) << out;
  ASSERT_EQ(b.windings.size(), 5u);
  size_t at = 0;
  const char* keys[] = {"21", "22", "23", "11", "31"};
  for (size_t i = 0; i < b.windings.size(); ++i) {
    const CWindingBuild& w = b.windings[i];
    std::string layers;
    for (size_t k = 0; k < w.turnsPerLayer.size(); ++k)
      layers += (k ? ", " : "") + std::to_string(w.turnsPerLayer[k]);
    const std::string one =
        std::string("{\"winding\": \"") + keys[i] + "\", \"name\": \"" + w.name +
        "\", \"turns\": " + std::to_string(w.turns) + ", \"wires\": " +
        std::to_string(w.wires) + ", \"turnsPerLayer\": [" + layers + "]";
    const size_t found = json.find(one, at);
    ASSERT_NE(found, std::string::npos) << one << "\n" << json;
    at = found + one.size();
    const std::string pins = Format("\"startPin\": %zu, \"finishPin\": %zu, \"dot\": \"%s\"",
                                    2 * i + 1, 2 * i + 2, i == 4 ? "finish" : "start");
    EXPECT_EQ(json.find(pins, at), json.find("\"startPin\"", at)) << pins;
  }
  EXPECT_EQ(b.windings[0].wires, 2);
}

}  // namespace
