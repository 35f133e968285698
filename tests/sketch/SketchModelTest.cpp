// The winding sketch as figures: a small stack laid out by hand, the
// sketch of real runs compared with the layout's own results, and the
// winding sheet's instructions and checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "SketchFixtures.h"
#include "catalogue/TextRules.h"
#include "engine/LossModel.h"
#include "engine/Refined.h"
#include "sketch/WindingSheet.h"
#include "tests/support/FrozenN87.h"

using namespace kolvar;
using namespace kolvar::sketch;
using kolvar::testing::EvaluateDesign;
using kolvar::testing::HandStack;

namespace {

// The expected diameters below are worked out from this figure and the stack's 2 × 1 × 1 mm, so a
// change of the fixture's wire or core has to be carried through here and into the written
// decimals.
constexpr double kP = 0.13545;  // pitch of wire 4: 1.05 × 0.129 mm

TEST(HandStack, PrimaryOfTwoLayersWithItsOutline) {
  // 20 passes: layer 1 takes 17, layer 2 the other 3 of its 12.
  const CSketch s = HandStack(20).Sketch();
  // The ASSERT lines end the test at once, which protects the indexing of windings[0] and
  // layers[1] further down.
  ASSERT_TRUE(s.valid);
  ASSERT_EQ(s.windings.size(), 1u);
  const CWindingSketch& w = s.windings[0];
  EXPECT_TRUE(w.fits);
  EXPECT_DOUBLE_EQ(w.pitch, kP);
  ASSERT_EQ(w.layers.size(), 2u);
  EXPECT_DOUBLE_EQ(w.layers[0].outerDiameter, 1.0);
  EXPECT_NEAR(w.layers[0].innerDiameter, 1 - 2 * kP, 1e-12);  // 0.7291
  EXPECT_EQ(w.layers[0].turns, 17);
  EXPECT_EQ(w.layers[0].capacity, 17);
  EXPECT_NEAR(w.layers[1].outerDiameter, 0.7291, 1e-12);
  EXPECT_NEAR(w.layers[1].innerDiameter, 0.4582, 1e-12);
  EXPECT_EQ(w.layers[1].turns, 3);
  EXPECT_EQ(w.layers[1].capacity, 12);
  // The last layer counts only by its filled share, so two bands give 1.25 layers. The build-up
  // checked below goes by whole layers instead.
  EXPECT_DOUBLE_EQ(w.layerCount, 1.25);  // 3/12 + 1
  EXPECT_EQ(w.layersText, "1.250");
  // The next winding would start at 1 − 2·1.25·p.
  EXPECT_NEAR(w.freeDiameter, 0.661375, 1e-12);
  // Build-up: 2 layers → one wire on the outside, two on each face.
  EXPECT_NEAR(s.Dt, 2 + 2 * kP, 1e-12);  // 2.2709
  // Each layer crosses both faces, so two layers add 2 · 2 · p = 0.5418 mm to the height.
  EXPECT_NEAR(s.Ht, 1 + 4 * kP, 1e-12);  // 1.5418
  // Area model, a = 0.7291, b = 0.4582:
  // Dw² = 4 + 1 − a² + 3·(a² − b²)/12 = 4.54882308 → Dw = 2.132797009.
  EXPECT_NEAR(s.Dw, 2.132797009, 1e-9);
  EXPECT_DOUBLE_EQ(w.outsideInnerDiameter, 2.0);
  EXPECT_DOUBLE_EQ(w.outsideOuterDiameter, s.Dw);
}

TEST(HandStack, SecondWindingStartsWhereTheFirstLeftTheHole) {
  // Output 1, 5 turns, starts at 0.661375: its first layer takes
  // 2π / (2·asin(0.14835 / 0.513025)) = 10.7 → 10 turns, half of it used.
  const CSketch s = HandStack(20, 5).Sketch();
  ASSERT_EQ(s.windings.size(), 2u);
  const CWindingSketch& out = s.windings[1];
  EXPECT_EQ(out.code, 2);
  EXPECT_EQ(out.name, "Вторичная обмотка 1");
  // The start is not the inner edge of the primary's last band (0.4582): the quarter-filled second
  // layer narrows the hole by only a quarter of 2p, 0.7291 − 0.067725 = 0.661375.
  EXPECT_NEAR(out.startDiameter, 0.661375, 1e-12);
  ASSERT_EQ(out.layers.size(), 1u);
  EXPECT_EQ(out.layers[0].capacity, 10);
  EXPECT_EQ(out.layers[0].turns, 5);
  EXPECT_DOUBLE_EQ(out.layerCount, 0.5);
  EXPECT_NEAR(s.Dt, 2 + 4 * kP, 1e-12);  // one more wire on the outside
  // The output's single layer adds one wire on each face, 2p on top of the primary's 4p, although
  // only half of that layer is filled.
  EXPECT_NEAR(s.Ht, 1 + 6 * kP, 1e-12);
  // Dw² = 4 + 1 − a² + 5·(a² − b²)/10 with a = 0.661375, b = a − 2p.
  EXPECT_NEAR(s.Dw, 2.169114149, 1e-9);
  // Around the outside the rings follow one another outwards: the output's ring begins at the
  // diameter where the primary's ends.
  EXPECT_DOUBLE_EQ(out.outsideInnerDiameter, s.windings[0].outsideOuterDiameter);
}

TEST(HandStack, WindingThatDoesNotFitHoldsWhatTheHoleTookAndStopsTheRest) {
  // 40 passes in a hole of 36: every layer full, then the run stops.
  const CSketch s = HandStack(40, 5).Sketch();
  ASSERT_EQ(s.windings.size(), 1u);
  const CWindingSketch& w = s.windings[0];
  EXPECT_FALSE(w.fits);
  EXPECT_EQ(w.failure, "Не удалось намотать первичную обмотку.");
  EXPECT_EQ(w.capacity, 36);
  EXPECT_EQ(w.passes, 40);
  // The figures add up to the capacity: 17 + 12 + 6 + 1 = 36. The four passes left over from the
  // 40 appear in no band.
  const int expected[] = {17, 12, 6, 1};
  ASSERT_EQ(w.layers.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(w.layers[k].turns, expected[k]) << k;
    EXPECT_EQ(w.layers[k].capacity, expected[k]) << k;
  }
  // Output 1 has 5 turns to wind, but the layout stops at the first failure, so it is listed by
  // name here and gets no entry in windings.
  EXPECT_EQ(s.notTried, std::vector<std::string>{"Вторичная обмотка 1"});
  // A winding that fails adds nothing to the outline, even though its bands are kept for drawing,
  // so the bare core's OD and H remain.
  EXPECT_DOUBLE_EQ(s.Dt, 2.0);  // nothing laid
  EXPECT_DOUBLE_EQ(s.Ht, 1.0);
}

TEST(HandStack, NoRunGivesAnEmptySketch) {
  auto h = HandStack(20);
  h.res.run.haveRun = false;
  const CSketch s = h.Sketch();
  EXPECT_FALSE(s.valid);
  EXPECT_EQ(s.emptyReason, "Расчета еще не было.");
}

// The sketch drawn from a run's outcome is the one its windings give when
// laid again from the window's records.
void ExpectSameSketch(const CSketch& a, const CSketch& b) {
  EXPECT_EQ(a.valid, b.valid);
  EXPECT_DOUBLE_EQ(a.Dt, b.Dt);
  EXPECT_DOUBLE_EQ(a.Ht, b.Ht);
  EXPECT_DOUBLE_EQ(a.Dw, b.Dw);
  EXPECT_EQ(a.notTried, b.notTried);
  // A failed ASSERT leaves this helper only, and the calling test carries on. Callers therefore
  // need their own size checks before they index the windings.
  ASSERT_EQ(a.windings.size(), b.windings.size());
  for (size_t i = 0; i < a.windings.size(); ++i) {
    const CWindingSketch &x = a.windings[i], &y = b.windings[i];
    // The trace adds the winding's name to failure messages, which would otherwise show only two
    // differing numbers.
    SCOPED_TRACE(x.name);
    EXPECT_EQ(x.code, y.code);
    EXPECT_EQ(x.fits, y.fits);
    EXPECT_EQ(x.passes, y.passes);
    EXPECT_EQ(x.capacity, y.capacity);
    EXPECT_DOUBLE_EQ(x.startDiameter, y.startDiameter);
    EXPECT_DOUBLE_EQ(x.freeDiameter, y.freeDiameter);
    EXPECT_DOUBLE_EQ(x.layerCount, y.layerCount);
    EXPECT_EQ(x.lengthText, y.lengthText);
    ASSERT_EQ(x.layers.size(), y.layers.size());
    for (size_t k = 0; k < x.layers.size(); ++k) {
      EXPECT_EQ(x.layers[k].turns, y.layers[k].turns) << k;
      EXPECT_EQ(x.layers[k].capacity, y.layers[k].capacity) << k;
      EXPECT_DOUBLE_EQ(x.layers[k].outerDiameter, y.layers[k].outerDiameter) << k;
    }
  }
}

// The sketch of a real run agrees with the layout's own figures: layer
// counts, lengths, the outline Dt × Ht and Dw, and the chaining of the
// windings from the hole diameter inwards.
struct RunCase {
  // The name becomes the suffix of the generated test's name, so it must be unique in the list and
  // made of letters and digits.
  const char* name;
  // A plain function pointer, so the lambdas in the list below can't capture anything.
  void (*edit)(CDesignInputs&);
  // Code 1 is the primary, 2 to 4 are outputs 1 to 3, and 5 is the demagnetising winding.
  std::vector<int> order;  // winding codes expected, in winding order
};

class SketchAgreesWithRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SketchAgreesWithRun, LayersOutlineAndTexts) {
  CDesignInputs design;
  GetParam().edit(design);
  const auto run = EvaluateDesign(design);
  ASSERT_EQ(run.code, 0);
  ASSERT_TRUE(run.messages.empty()) << run.messages[0];
  const CSketch s = SketchFromOutcome(run.outcome, run.in, run.res);
  ASSERT_TRUE(s.valid);
  ExpectSameSketch(s, SketchFromDesign(run.in, run.series, run.core, run.res));
  std::vector<int> codes;
  for (const auto& w : s.windings) codes.push_back(w.code);
  EXPECT_EQ(codes, GetParam().order);

  const double nl[] = {run.res.run.nl11, run.res.run.nl21, run.res.run.nl22, run.res.run.nl23, run.res.run.nl31};
  const int tips[] = {1047, 1050, 1053, 1055, 1052};
  const int lengths[] = {1063, 1064, 1065, 1066};
  double hole = run.res.run.ID;
  for (const CWindingSketch& w : s.windings) {
    SCOPED_TRACE(w.name);
    EXPECT_TRUE(w.fits);
    EXPECT_DOUBLE_EQ(w.layerCount, nl[w.code - 1]);
    EXPECT_EQ("Число слоев " + w.layersText, run.res.Tip(tips[w.code - 1]));
    if (w.code != 5) {
      EXPECT_EQ(w.lengthText, run.res.Text(lengths[w.code - 1]));
    }
    EXPECT_DOUBLE_EQ(w.startDiameter, hole);
    for (size_t k = 0; k < w.layers.size(); ++k) {
      EXPECT_DOUBLE_EQ(w.layers[k].outerDiameter,
                       w.startDiameter - 2 * static_cast<double>(k) * w.pitch);
      EXPECT_LE(w.layers[k].turns, w.layers[k].capacity);
    }
    hole = w.freeDiameter;
  }
  EXPECT_DOUBLE_EQ(s.Dt, run.res.run.Dt);
  EXPECT_DOUBLE_EQ(s.Ht, run.res.run.Ht);
  EXPECT_DOUBLE_EQ(s.Dw, run.res.run.Dw);
  EXPECT_EQ(s.outlineText, Format("%.1f x %.1f", s.Dt, s.Ht));
}

INSTANTIATE_TEST_SUITE_P(
    Designs, SketchAgreesWithRun,
    ::testing::Values(
        RunCase{"DefaultDesign", [](CDesignInputs&) {}, {1, 2, 3, 4, 5}},
        RunCase{"SecondariesFirstWithoutOutput1",
                [](CDesignInputs& in) {
                  // Puts the secondaries before the primary; the demagnetising winding stays last.
                  // With output 1 set to zero, code 2 drops out and the order is 3, 4, 1, 5.
                  in.pri_sec = 1;
                  in.U2_1 = "0";
                },
                {3, 4, 1, 5}},
        RunCase{"NoDemagnetisingWindingTwoPrimaryWires",
                [](CDesignInputs& in) {
                  in.d31 = "0";
                  in.n11 = "2";
                },
                {1, 2, 3, 4}},
        RunCase{"ThreeCoresInTheStack", [](CDesignInputs& in) { in.stek = "3"; }, {1, 2, 3, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SketchOfRun, PrimaryThatDoesNotFitIsDrawnToWhereItStopped) {
  CDesignInputs design;
  design.w11 = "2000";
  const auto run = EvaluateDesign(design);
  // The run still counts as completed when a winding doesn't fit; the failure shows in the last
  // message.
  ASSERT_EQ(run.code, 0);
  ASSERT_FALSE(run.messages.empty());
  EXPECT_EQ(run.messages.back(), "Не удалось намотать первичную обмотку.");
  const CSketch s = SketchFromOutcome(run.outcome, run.in, run.res);
  ExpectSameSketch(s, SketchFromDesign(run.in, run.series, run.core, run.res));
  ASSERT_EQ(s.windings.size(), 1u);
  const CWindingSketch& w = s.windings[0];
  EXPECT_FALSE(w.fits);
  EXPECT_EQ(w.passes, 2000);
  EXPECT_LT(w.capacity, 2000);
  int placed = 0;
  for (const auto& b : w.layers) placed += b.turns;
  // The bands must hold exactly the passes the hole took, with none lost and none of the excess
  // counted.
  EXPECT_EQ(placed, w.capacity);
  // The other four of the default design's five windings: three outputs and the demagnetising one.
  EXPECT_EQ(s.notTried.size(), 4u);
}

TEST(SketchOfRun, RunThatStoppedBeforeTheLayoutDrawsItsReason) {
  CDesignResults res;
  CRunOutcome refused;
  refused.status = CalcInputRefused;
  refused.refusal = Status::Refused("F", "Недопустимое значение: Частота преобразования, кГц");
  EXPECT_FALSE(SketchFromOutcome(refused, CDesignInputs{}, res).valid);
  EXPECT_EQ(SketchFromOutcome(refused, CDesignInputs{}, res).emptyReason,
            refused.refusal.message());

  CRunOutcome drop;  // the core selected, then the switch drop stopped it
  drop.status = CalcSwitchDropTooLarge;
  drop.coreSelected = true;
  drop.figures.ID = {9.6, true};
  const CSketch s = SketchFromOutcome(drop, CDesignInputs{}, res);
  EXPECT_FALSE(s.valid);
  EXPECT_EQ(s.emptyReason, CalcStatusMessage(CalcSwitchDropTooLarge));
}

// The last two digits decide first: 11 to 14 take the third form, so 111 and 1012 give "витков".
// Otherwise a last digit of 1 takes the first form, 2 to 4 the second, and the rest the third: 21
// "виток", 22 "витка", 185 "витков".
TEST(Plural, RussianForms) {
  const struct {
    long long n;
    const char* word;
  } cases[] = {{1, "виток"},    {2, "витка"},   {4, "витка"},   {5, "витков"},   {11, "витков"},
               {12, "витков"},  {14, "витков"}, {21, "виток"},  {22, "витка"},   {111, "витков"},
               {185, "витков"}, {0, "витков"},  {101, "виток"}, {1012, "витков"}};
  for (const auto& c : cases) EXPECT_STREQ(Plural(c.n, "виток", "витка", "витков"), c.word) << c.n;
}

TEST(WindingInstruction, StepTexts) {
  CWindingSketch w;
  w.code = 1;
  w.name = "Первичная обмотка";
  w.turnsText = "185";
  w.bareText = "0.25";
  w.insulatedText = "0.28";
  w.wiresText = "1";
  w.lengthText = "4.473";
  CWindingBuild b;
  b.startPin = 1;
  b.finishPin = 2;
  b.layersText = "2 полных слоя по 83 витка, третий - 19 витков, равномерно по окружности";
  b.cutLengthM = 4.573;
  b.leadMm = 50;
  b.wrapsAfter = 2;
  const CBuildSettings set;
  EXPECT_EQ(WindingInstruction(2, w, b, set),
            "2. Первичная обмотка, выв. 1 (начало, точка) - выв. 2 (конец): 185 витков, провод "
            "ПЭТВ-2 0.25 мм (по изоляции 0.28 мм) в 1 провод; 2 полных слоя по 83 витка, третий - "
            "19 витков, равномерно по окружности; по часовой стрелке (вид сверху), начиная там, "
            "где закончилась предыдущая обмотка; отрезать 4.573 м на провод (длина 4.473 м и "
            "выводы по 50 мм); после обмотки - лента 0.05 мм в 2 слоя.");
  // The demagnetising winding: the dot at its finish, in anti-phase.
  w.code = 5;
  w.name = "Обмотка размагничивания";
  b.startPin = 9;
  b.finishPin = 10;
  b.dotAtStart = false;
  b.layersText = "1 неполный слой, 185 витков, равномерно по окружности";
  b.cutLengthM = 0;
  b.wrapsAfter = 3;
  EXPECT_EQ(WindingInstruction(6, w, b, set),
            "6. Обмотка размагничивания, выв. 9 (начало) - выв. 10 (конец, точка): 185 витков, "
            "провод ПЭТВ-2 0.25 мм (по изоляции 0.28 мм) в 1 провод; 1 неполный слой, 185 витков, "
            "равномерно по окружности; по часовой стрелке (вид сверху), начиная там, где "
            "закончилась предыдущая обмотка; включается встречно первичной обмотке: точка у "
            "конца; после обмотки - лента 0.05 мм в 3 слоя.");
  w.code = 3;
  w.name = "Вторичная обмотка 2";
  w.turnsText = "21";
  w.wiresText = "3";
  w.fits = false;
  w.failure = "Не удалось намотать вторую вторичную обмотку.";
  w.capacity = 40;
  w.passes = 63;
  b.startPin = 5;
  b.finishPin = 6;
  b.dotAtStart = true;
  EXPECT_EQ(WindingInstruction(3, w, b, set),
            "3. Вторичная обмотка 2, выв. 5 (начало, точка) - выв. 6 (конец): 21 виток, провод "
            "ПЭТВ-2 0.25 мм (по изоляции 0.28 мм) в 3 провода - не помещается: Не удалось "
            "намотать вторую вторичную обмотку. В свободное отверстие входит 40 из 63 проходов.");
}

TEST(WindingSheet, StepsFollowTheWindingOrderAndChecksCarryTheirLimits) {
  CDesignInputs design;
  design.pri_sec = 1;
  design.tdmax = "80";  // below the expected temperature (90.9)
  const auto run = EvaluateDesign(design);
  ASSERT_EQ(run.code, 0);
  const CWindingSheet sh =
      BuildSheet(run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
                 SketchFromOutcome(run.outcome, run.in, run.res), "Проба", "24.12.2026");
  // The core, the windings in winding order with their pins, the tests.
  ASSERT_EQ(sh.instructions.size(), 7u);
  const char* starts[] = {"1. Магнитопровод ",
                          "2. Вторичная обмотка 1, выв. 1 (начало, точка) - выв. 2 (конец): ",
                          "3. Вторичная обмотка 2, выв. 3 (начало, точка) - выв. 4 (конец): ",
                          "4. Вторичная обмотка 3, выв. 5 (начало, точка) - выв. 6 (конец): ",
                          "5. Первичная обмотка, выв. 7 (начало, точка) - выв. 8 (конец): ",
                          "6. Обмотка размагничивания, выв. 9 (начало) - выв. 10 (конец, точка): ",
                          "7. Закрепить выводы"};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(sh.instructions[i].rfind(starts[i], 0), 0u) << sh.instructions[i];
  EXPECT_NE(sh.instructions[4].find(run.res.Text(1047) + " витк"), std::string::npos);
  EXPECT_NE(sh.instructions[4].find("(длина " + run.res.Text(1063) + " м и выводы по 50 мм)"),
            std::string::npos);
  ASSERT_EQ(sh.buildTable.size(), 6u);
  EXPECT_EQ(sh.buildTable[4][7], "7-8");
  // Fill, temperature, flux swing, the Rac/Rdc of the primary and the three
  // outputs, then the efficiency without a limit.
  ASSERT_EQ(sh.checks.size(), 9u);
  EXPECT_EQ(sh.checks[0].label, "Коэффициент заполнения окна");
  EXPECT_EQ(sh.checks[0].value, run.res.Text(1059) + " (не более " + run.in.ko + ")");
  EXPECT_FALSE(sh.checks[0].overLimit);
  EXPECT_EQ(sh.checks[1].value, run.res.Text(1083) + " град. (не более 80 град.)");
  EXPECT_TRUE(sh.checks[1].overLimit);
  EXPECT_EQ(sh.checks[2].label, "Размах индукции в магнитопроводе");
  EXPECT_EQ(sh.checks[3].label, "Отношение Rac/Rdc (первичная обмотка)");
  EXPECT_EQ(sh.checks[3].value, run.res.Text(1077) + " (не более " + run.in.Racdc0 + ")");
  EXPECT_EQ(sh.checks[7].label, "Свободное отверстие после намотки (целые слои и лента)");
  EXPECT_TRUE(sh.checks[7].limited);
  EXPECT_EQ(sh.checks[8].label, "КПД преобразователя");
  EXPECT_FALSE(sh.checks[8].limited);
  EXPECT_EQ(sh.windingTable.size(), 6u);
  EXPECT_EQ(sh.designName, "Проба");
}

constexpr const char* kHoleAsWound = "Свободное отверстие после намотки (целые слои и лента)";

// The sheet, the window and kolvarqdv-calc on the same design: every
// figure the window paints red is checked over its limit on the sheet, and
// only those. On the ring R16 × 9.6 × 6.3 of the frozen TDK N87 series of
// the limit tests (tests/fixtures/limits: dB 0.28 T), put over the shipped
// one so that a catalogue revision does not move the figures.
TEST(WindingSheet, ChecksOverTheirLimitsAreThoseTheWindowPaintsRed) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> edits;
    std::vector<std::string> over;  // labels of the checks over their limits
  } const cases[] = {
      {"within every limit", {{"w11", "250"}}, {}},
      {"flux swing 0.36 T", {{"w11", "180"}}, {"Размах индукции в магнитопроводе"}},
      {"too hot", {{"w11", "250"}, {"tdmax", "80"}}, {"Ожидаемая температура трансформатора"}},
      {"thick primary",
       {{"w11", "40"}, {"d11", "1"}},
       {"Коэффициент заполнения окна", "Ожидаемая температура трансформатора",
        "Размах индукции в магнитопроводе", "Отношение Rac/Rdc (первичная обмотка)",
        kHoleAsWound}},
      // The layout failed: the fill it shows is over its limit, and there
      // is no efficiency without the copper loss.
      {"winding does not fit", {{"w11", "340"}}, {"Коэффициент заполнения окна", kHoleAsWound}},
  };
  const std::map<std::string, int> control = {
      {"Коэффициент заполнения окна", 1059},
      {"Ожидаемая температура трансформатора", 1083},
      {"Размах индукции в магнитопроводе", 1071},
      {"Отношение Rac/Rdc (первичная обмотка)", 1077},
      {"Отношение Rac/Rdc (вторичная обмотка 1)", 1078},
      {"Отношение Rac/Rdc (вторичная обмотка 2)", 1079},
      {"Отношение Rac/Rdc (вторичная обмотка 3)", 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs design;
    design.series = "TDK N87 rings";
    design.core = "QDV-R16x9.6x6.3-N87";
    for (const auto& [key, text] : c.edits) *FindTextField(design, key) = text;
    const auto run = EvaluateDesign(design, kolvar::testing::FrozenN87Path());
    ASSERT_EQ(run.code, 0);
    const CWindingSheet sh =
        BuildSheet(run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
                   SketchFromOutcome(run.outcome, run.in, run.res), "Проба", "24.12.2026");
    std::vector<std::string> over;
    std::vector<int> painted;
    bool efficiency = false;
    for (const CSheetRow& r : sh.checks) {
      if (r.overLimit) over.push_back(r.label);
      // The hole as wound is the sheet's own check: the window has none.
      if (r.overLimit && r.label != kHoleAsWound) painted.push_back(control.at(r.label));
      efficiency = efficiency || r.label == "КПД преобразователя";
    }
    EXPECT_EQ(over, c.over);
    std::sort(painted.begin(), painted.end());
    EXPECT_EQ(painted, run.warned);
    const bool failed = std::string(c.name) == "winding does not fit";
    EXPECT_EQ(efficiency, !failed);
    if (failed) {
      EXPECT_EQ(run.res.Text(1097), "");
      ASSERT_FALSE(sh.checks.empty());
      EXPECT_EQ(sh.checks[0].value, run.res.Text(1059) + " (не более " + run.in.ko + ")");
    }
    if (std::string(c.name) == "flux swing 0.36 T") {
      EXPECT_EQ(sh.checks[2].value, "0.360 Т (не более 0.280 Т)");
    }
  }
}


// The section of the refined model on designs that cross each of its
// limits (the default design is over the refined temperature, the
// start-up flux and the Rac/Rdc of the primary and of output 1): every row
// holds EvaluateRefined's figure of the same design, computed here
// through the engine's own table loss model, formatted as the sheet prints
// it; the rows over their limits are those the engine marks.
TEST(WindingSheet, RefinedChecksHoldTheRefinedFiguresAndMarks) {
  const std::map<std::string, std::string> labelOf = {
      {"Tt", "Температура трансформатора, град."},
      {"runaway", "Температура трансформатора, град."},
      {"Bstart", "Индукция при пуске (Br + Uмакс. при D пред.), Т"},
      {"Dreset", "Коэффициент заполнения предельный"},
      {"Uds", "Напряжение на ключе без выброса, В"},
      {"FR11", "Rac/Rdc по Дауэллу (первичная обмотка)"},
      {"FR21", "Rac/Rdc по Дауэллу (вторичная обмотка 1)"},
      {"FR22", "Rac/Rdc по Дауэллу (вторичная обмотка 2)"},
      {"FR23", "Rac/Rdc по Дауэллу (вторичная обмотка 3)"},
  };
  struct Case {
    const char* name;
    std::function<void(CDesignInputs&)> change;
    double ki = 0;         // the duty the outcome carries instead of the run's, when set
    double UdsRated = 0;   // the switch's rating
    const char* mark;      // the check the case is about…
    bool over;             // …and whether it is over its limit
  } const cases[] = {
      {"default design", [](CDesignInputs&) {}, 0, 0, "Tt", true},
      {"within every refined limit",
       [](CDesignInputs& d) {
         d.tdmax = "200";
         d.stek = "2";
         d.Racdc0 = "3";
       },
       0, 0, "Bstart", false},
      {"runaway at 130 degC ambient", [](CDesignInputs& d) { d.tamax = "130"; }, 0, 0, "runaway",
       true},
      // The runs refuse a duty above 0.5: the outcome of a run at 0.5
      // carries the 0.55 of a design of another origin.
      {"duty 0.55 cannot reset",
       [](CDesignInputs& d) {
         d.ki = "0,5";
         d.stab = 0;
       },
       0.55, 0, "Dreset", true},
      {"duty 0.55 without a demagnetising winding",
       [](CDesignInputs& d) {
         d.ki = "0,5";
         d.stab = 0;
         d.d31 = "0";
       },
       0.55, 0, "Dreset", false},
      {"switch rated 600 V", [](CDesignInputs&) {}, 0, 600, "Uds", true},
      {"switch rated 700 V", [](CDesignInputs&) {}, 0, 700, "Uds", false},
      {"0.8 mm output wire over Rac/Rdc 1.2",
       [](CDesignInputs& d) {
         d.d21 = "0,8";
         d.Racdc0 = "1,2";
       },
       0, 0, "FR21", true},
      // Between the primary's 1.93 and output 1's 2.75.
      {"primary within Rac/Rdc 2.3, output 1 over it",
       [](CDesignInputs& d) { d.Racdc0 = "2,3"; }, 0, 0, "FR11", false},
      {"thin parallel wires within Rac/Rdc 1.2",
       [](CDesignInputs& d) {
         d.d21 = "0,112";
         d.n21 = "8";
         d.Racdc0 = "1,2";
       },
       0, 0, "FR21", false},
  };
  CWireTable wires;
  wires.FillCopperAreas();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDesignInputs design;
    c.change(design);
    auto run = EvaluateDesign(design);
    ASSERT_EQ(run.code, 0);
    if (c.ki > 0) run.outcome.values.ki = run.in.v.ki = c.ki;
    const CRefinedLimits limits{c.UdsRated};
    const CMaterialFamily& family = MaterialFamilyOf(run.in.series);
    const CTableLossModel loss(run.series, family);
    const CRefinedOutcome r = EvaluateRefined(run.outcome, loss, family, wires, limits);
    ASSERT_TRUE(r.computed) << r.why;
    CWindingSheet sh =
        BuildSheet(run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
                   SketchFromOutcome(run.outcome, run.in, run.res), "Проба", "24.12.2026");
    const auto testsBefore = sh.testTable;
    AddRefinedChecks(sh, run.in, RefinedOfRun(run.outcome, run.in, run.series, run.core, limits),
                     limits);

    // The rows: temperature, start-up flux, duty, switch voltage, then
    // Rac/Rdc of the primary and each output.
    const bool demag = run.outcome.windings[kWindingDemag].present;
    std::vector<std::vector<std::string>> expected = {
        {labelOf.at("Tt"),
         r.runaway ? std::string("тепловой разгон") : Format("%.1f", r.Tt),
         "не более " + run.in.tdmax},
        {labelOf.at("Bstart"), Format("%.3f", r.Bstart),
         Format("менее %.3f (насыщение при %.0f град.)", r.Bsat,
                std::max(r.lines[0].thermal.Tcore, r.lines[1].thermal.Tcore))},
        {labelOf.at("Dreset"), Format("%.3f", r.Dlim),
         demag ? Format("не более %.3f (размагничивание)", r.Dreset)
               : std::string("обмотки размагничивания нет")},
        {labelOf.at("Uds"), Format("%.0f", r.Uds),
         c.UdsRated > 0 ? Format("не более %.0f", c.UdsRated)
                        : Format("номинал ключа не задан; рассеяние %.2f мкДж", r.Elk)},
    };
    const char* fr[] = {"FR11", "FR21", "FR22", "FR23"};
    for (int k = 0; k <= kWindingOutput3; ++k) {
      if (!r.windings[static_cast<size_t>(k)].present) continue;
      expected.push_back({labelOf.at(fr[k]), Format("%.3f", r.windings[static_cast<size_t>(k)].FR),
                          "не более " + run.in.Racdc0});
    }
    ASSERT_EQ(sh.refinedChecks.size(), expected.size());
    std::vector<std::string> over, marked;
    for (size_t i = 0; i < expected.size(); ++i) {
      const CSheetRow& row = sh.refinedChecks[i];
      EXPECT_EQ(row.label, expected[i][0]);
      EXPECT_EQ(row.value, expected[i][1]) << row.label;
      EXPECT_EQ(row.limit, expected[i][2]) << row.label;
      if (row.overLimit) over.push_back(row.label);
    }
    // Without a rating or a demagnetising winding: no verdict.
    EXPECT_EQ(sh.refinedChecks[2].limited, demag);
    EXPECT_EQ(sh.refinedChecks[3].limited, c.UdsRated > 0);
    for (const std::string& m : r.marks) {
      if (m != "runaway") marked.push_back(labelOf.at(m));
    }
    std::sort(over.begin(), over.end());
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(over, marked);
    const bool isOver =
        std::find(over.begin(), over.end(), labelOf.at(c.mark)) != over.end();
    EXPECT_EQ(isOver, c.over);
    if (std::string(c.name) == "default design") {
      std::vector<std::string> four = {labelOf.at("Tt"), labelOf.at("Bstart"),
                                       labelOf.at("FR11"), labelOf.at("FR21")};
      std::sort(four.begin(), four.end());
      EXPECT_EQ(over, four);
      EXPECT_EQ(sh.refinedVerdict,
                "Вывод: по уточненной модели превышение - температура, индукция при пуске, "
                "Rac/Rdc (первичная обмотка), Rac/Rdc (вторичная обмотка 1).");
    }
    if (std::string(c.name) == "runaway at 130 degC ambient") {
      EXPECT_TRUE(r.runaway);
      EXPECT_EQ(sh.refinedVerdict.rfind("Вывод: по уточненной модели превышение - тепловой разгон, ",
                                        0),
                0u)
          << sh.refinedVerdict;
    }
    EXPECT_EQ(sh.refinedOver, !over.empty());
    if (over.empty()) {
      EXPECT_EQ(sh.refinedVerdict, "Вывод: по уточненной модели все проверки в норме.");
    }

    // The leakage of each output among the tests, before the hi-pot: the
    // estimate and the estimate + 50 %, at the primary's pins with the
    // output's shorted.
    std::vector<std::vector<std::string>> leakage;
    for (int k = kWindingOutput1; k <= kWindingOutput3; ++k) {
      const CRefinedWinding& w = r.windings[static_cast<size_t>(k)];
      if (!w.haveLlk) continue;
      const CWindingBuild* pri = nullptr;
      const CWindingBuild* out = nullptr;
      for (const CWindingBuild& b : sh.build.windings) {
        if (b.code == 1) pri = &b;
        if (b.code == k + 1) out = &b;
      }
      ASSERT_TRUE(pri != nullptr && out != nullptr);
      leakage.push_back({Format("Индуктивность рассеяния (оценка), выв. %i-%i, выв. %i-%i замкнуты",
                                pri->startPin, pri->finishPin, out->startPin, out->finishPin),
                         Format("%.2f мкГн", w.Llk),
                         Format("не более %.2f мкГн (+50 %%)", 1.5 * w.Llk)});
    }
    EXPECT_EQ(leakage.size(), 3u);
    auto tests = testsBefore;
    tests.insert(tests.end() - 1, leakage.begin(), leakage.end());
    EXPECT_EQ(sh.testTable, tests);
    EXPECT_EQ(sh.testTable.back()[0].rfind("Электрическая прочность", 0), 0u);
  }

  // A run that did not reach its temperature: one line, no rows, no tests.
  CWindingSheet sh;
  sh.testTable = {{"Испытание", "Расчет", "Допуск"}};
  AddRefinedChecks(sh, CDesignInputs{}, CRefinedOutcome{});
  EXPECT_TRUE(sh.refinedChecks.empty());
  EXPECT_FALSE(sh.refinedOver);
  EXPECT_EQ(sh.refinedVerdict,
            "Уточненная модель не рассчитана: расчет не дошел до потерь и температуры "
            "трансформатора.");
  EXPECT_EQ(sh.testTable.size(), 1u);
}

}  // namespace

namespace {

// Russian again when a test that chose English ends, however it ends.
struct EnglishForTheTest {
  EnglishForTheTest() { SetLanguage(Language::English); }
  ~EnglishForTheTest() { SetLanguage(Language::Russian); }
};

// The Cyrillic letters (U+0400..U+04FF: UTF-8 lead bytes D0..D3) of `s`.
bool HasCyrillic(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xD0 && b <= 0xD3;
  });
}

// Every text of the sheet's model, one a line, for a scan.
std::vector<std::string> SheetTexts(const CWindingSheet& sh) {
  std::vector<std::string> out = {sh.title, sh.stack, sh.buildUpNote, sh.orderingLine,
                                  sh.refinedVerdict, sh.build.isolationText, sh.sketch.emptyReason};
  for (const auto& rows : {sh.inputs, sh.results, sh.checks, sh.refinedChecks}) {
    for (const CSheetRow& r : rows) {
      out.insert(out.end(), {r.label, r.value, r.limit, CheckVerdict(r)});
    }
  }
  for (const auto& table : {sh.windingTable, sh.buildTable, sh.testTable}) {
    for (const auto& row : table) out.insert(out.end(), row.begin(), row.end());
  }
  out.insert(out.end(), sh.instructions.begin(), sh.instructions.end());
  for (const CWindingBuild& b : sh.build.windings) out.insert(out.end(), {b.name, b.layersText});
  return out;
}

}  // namespace

// English counts one and more; the Russian rule stays Russian.
TEST(Plural, EachLanguageByItsOwnRule) {
  const struct {
    long long n;
    const char* ru;
    const char* en;
  } cases[] = {{1, "виток", "turn"},    {2, "витка", "turns"},  {5, "витков", "turns"},
               {11, "витков", "turns"}, {21, "виток", "turns"}, {0, "витков", "turns"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(PluralText(c.n, TextId::SheetTurnOne, TextId::SheetTurnFew, TextId::SheetTurnMany),
                 c.ru)
        << c.n;
    EnglishForTheTest english;
    EXPECT_STREQ(PluralText(c.n, TextId::SheetTurnOne, TextId::SheetTurnFew, TextId::SheetTurnMany),
                 c.en)
        << c.n;
  }
}

// The layers of a winding as a maker's instruction says them, in each
// language: full layers, the partial one by its ordinal, how it is spread.
TEST(LayersText, RussianAndEnglishWording) {
  const struct {
    std::vector<int> turns;
    bool partial, sector;
    const char* ru;
    const char* en;
  } cases[] = {
      {{83, 83, 71}, true, false,
       "2 полных слоя по 83 витка, третий - 71 виток, равномерно по окружности",
       "2 full layers of 83 turns, third 71 turns, spread evenly round the circumference"},
      {{83}, false, false, "1 полный слой, 83 витка", "1 full layer of 83 turns"},
      {{1}, true, true, "1 неполный слой, 1 виток, одним сектором",
       "1 partial layer of 1 turn, in one sector"},
      {{40, 38, 33, 30, 27, 25, 22, 20, 18, 16, 12, 5}, true, false,
       "11 полных слоев: 40, 38, 33, 30, 27, 25, 22, 20, 18, 16, 12 витков, 12-й - 5 витков, "
       "равномерно по окружности",
       "11 full layers: 40, 38, 33, 30, 27, 25, 22, 20, 18, 16, 12 turns, 12th 5 turns, "
       "spread evenly round the circumference"},
  };
  for (const auto& c : cases) {
    std::vector<bool> full(c.turns.size(), true);
    if (c.partial) full.back() = false;
    EXPECT_EQ(LayersText(c.turns, full, c.sector), c.ru);
    EnglishForTheTest english;
    EXPECT_EQ(LayersText(c.turns, full, c.sector), c.en);
  }
}

// With English chosen the whole sheet is English: every heading, table,
// instruction, check and test limit, the refined section too; the stored
// default wire grade shows as its English name.
TEST(WindingSheet, EnglishSheetHoldsNoCyrillicLetter) {
  CDesignInputs design;
  design.tdmax = "80";  // a check over its limit
  EnglishForTheTest english;
  const auto run = EvaluateDesign(design);
  ASSERT_EQ(run.code, 0);
  const CRefinedLimits limits{600};
  CWindingSheet sh =
      BuildSheet(run.in, run.res, LimitChecks(run.outcome, LimitsOf(run.in.v, run.series)),
                 SketchFromOutcome(run.outcome, run.in, run.res), "Trial", "24.12.2026");
  AddRefinedChecks(sh, run.in, RefinedOfRun(run.outcome, run.in, run.series, run.core, limits),
                   limits);
  ASSERT_FALSE(sh.instructions.empty());
  ASSERT_FALSE(sh.refinedChecks.empty());
  // The main window's result texts on the sheet (the core, the inductance)
  // follow the language too.
  for (const std::string& s : SheetTexts(sh)) {
    EXPECT_FALSE(HasCyrillic(s)) << s;
  }
  EXPECT_EQ(sh.title, "Pulse transformer winding sheet");
  EXPECT_NE(sh.instructions[1].find(" turns, wire PETV-2 "), std::string::npos) << sh.instructions[1];
  EXPECT_EQ(sh.testTable.back()[0].rfind("Hi-pot test, pins ", 0), 0u);
}
