// Whole runs of the automatic and the optimisation calculation on a small
// fixture series, against the figures of an independent model
// (tests/engine/derive_runs.py, output in runs_expected.inc), and the
// refusal of inputs the physics cannot be computed on.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "presentation/RunPresenter.h"
#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "design/DesignInputs.h"
#include "engine/Flows.h"
#include "engine/RunSteps.h"
#include "engine/Runs.h"
#include "text/Text.h"

namespace kolvar {
namespace {

constexpr double kPi = 3.141592653589793;

// What the window shows at a WriteControls, of the fields that the
// preparation of a run corrects.
struct CShown {
  std::string d11, d31, tdmax, Unas, skinTip;
};

// The window as the presenter of a run sees it: records everything the
// presenter asks of it while it shows a run's outcome.
class CFakeHost : public IRunView {
 public:
  CFakeHost(const CDesignInputs& in, const CDesignResults& res) : in_(in), res_(res) {}
  void WriteControls() override {
    ++writes;
    shown.push_back({in_.d11, in_.d31, in_.tdmax, in_.Unas, res_.Tip(layout::kResultWire[0])});
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.emplace_back(text, caption);
  }
  void SetSpinPos(int spin, int pos) override { spins[spin] = pos; }
  void SelectCoreEntry(const std::string& name) override { selected = name; }
  void DrawLimitWarnings(const CRunOutcome&) override {
    ++draws;
    tdmaxAtDraw = in_.v.tdmax;
  }

  int writes = 0, draws = 0;
  double tdmaxAtDraw = -1;
  std::string selected;
  std::map<int, int> spins;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<CShown> shown;

 private:
  const CDesignInputs& in_;
  const CDesignResults& res_;
};

enum class ELoss { Full, ZeroAt200k015, ZeroAllAt100k };

// Three toroids and a ferrite-like loss grid: F = 50, 100, 200 kHz by
// B = 0.05, 0.1, 0.15, 0.2 T (W/kg), ro 4.8 g/cm³, swing limit 0.25 T.
CCoreSeries MakeSeries(ELoss loss = ELoss::Full) {
  CCoreSeries s;
  struct {
    const char *name, *OD0, *ID0, *H0;
    double OD, ID, OH, le, Ae;
  } const cores[] = {
      {"QDV-16-T", "16", "9.6", "8", 16.0, 9.6, 8.0, 38.5, 24.5},
      {"QDV-10-T", "10", "4", "4", 10.0, 4.0, 4.0, 20.0, 11.5},
      {"QDV-20-T", "20", "12", "10", 20.0, 12.0, 10.0, 60.0, 40.0},
  };
  for (int i = 0; i < 3; ++i) {
    CCoreRecord& c = s.cores[static_cast<size_t>(i)];
    c.name = cores[i].name;
    c.OD0 = cores[i].OD0;
    c.ID0 = cores[i].ID0;
    c.H0 = cores[i].H0;
    c.OD = cores[i].OD;
    c.ID = cores[i].ID;
    c.OH = cores[i].OH;
    c.le = cores[i].le;
    c.Ae = cores[i].Ae;
    c.Wa = c.ID * c.ID * kPi / 4;
  }
  s.lastCore = 2;
  s.nB = 4;
  s.nF = 3;
  const double B[4] = {0.05, 0.1, 0.15, 0.2};
  const double F[3] = {50, 100, 200};
  const double P[3][4] = {{6, 30, 80, 160}, {15, 75, 200, 400}, {40, 200, 530, 1060}};
  const double mu[3] = {2000, 1900, 1700};
  for (int k = 0; k < 4; ++k) s.lossTable[0][k + 1] = B[k];
  for (int r = 0; r < 3; ++r) {
    s.lossTable[r + 1][0] = F[r];
    for (int k = 0; k < 4; ++k) s.lossTable[r + 1][k + 1] = P[r][k];
    s.muTable[static_cast<size_t>(r + 1)] = {F[r], mu[r]};
  }
  if (loss == ELoss::ZeroAt200k015) s.lossTable[3][3] = 0;
  if (loss == ELoss::ZeroAllAt100k) s.lossTable[3][2] = s.lossTable[3][4] = 0;
  s.mu = mu[2];
  s.ro = 4.8;
  s.dB = 0.25;
  s.tmax = 125;
  return s;
}

struct CRadio {
  int rds = 1, setevoe = 0, stab = 1, pri_sec = 0;
};

struct CCase {
  const char* name;
  bool automatic;
  int core;
  ELoss loss;
  std::vector<std::pair<const char*, const char*>> texts;
  CRadio radio;
};

// Inputs of the cases; each starts from the default design.
std::vector<std::pair<const char*, const char*>> With(
    std::vector<std::pair<const char*, const char*>> base,
    std::vector<std::pair<const char*, const char*>> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}
const std::vector<std::pair<const char*, const char*>> kNoOutputs = {
    {"U2_1", "0"}, {"U2_2", "0"}, {"U2_3", "0"}};
// 24 V DC, no switch drop, ki 0.5, 100 kHz, 0.25 T (the series' limit) on
// the 40 mm² core: x = 24·0.5·1000 / (100·0.25·40) = 12 exactly.
// 48 V to 12 V / 8 A at 200 kHz on the 20 mm core, fixed 0.5 V drop: the
// wires are thicker than twice the skin depth (0.295 mm).
const std::vector<std::pair<const char*, const char*>> kThick = {
    {"F", "200"}, {"Umin", "48"}, {"Unom", "48"}, {"Umax", "48"}, {"Unas", "0,5"},
    {"U2_1", "12"}, {"I2_1", "8"}, {"U2_2", "0"}, {"U2_3", "0"}, {"tdmax", "125"}};
const std::vector<std::pair<const char*, const char*>> kX12 =
    With(kNoOutputs, {{"Umin", "24"}, {"Unom", "24"}, {"Umax", "24"}, {"Unas", "0"},
                      {"tamax", "-20"}, {"tdmax", "125"}});

CRadio Radio(int rds, int setevoe, int stab, int pri_sec) { return CRadio{rds, setevoe, stab, pri_sec}; }

const CCase kCases[] = {
    {"default_opt", false, 0, ELoss::Full, {}, {}},
    {"default_auto", true, 0, ELoss::Full, {}, {}},
    {"three_outputs_unstab_auto", true, 0, ELoss::Full, {}, Radio(1, 0, 0, 0)},
    {"three_outputs_unstab_opt", false, 0, ELoss::Full, {}, Radio(1, 0, 0, 0)},
    {"ac_supply_auto", true, 0, ELoss::Full, {{"Umin", "205"}, {"Unom", "220"}, {"Umax", "250"}},
     Radio(1, 1, 1, 0)},
    {"ac_no_load_opt", false, 0, ELoss::Full,
     With(kNoOutputs, {{"Umin", "205"}, {"Unom", "220"}, {"Umax", "250"}}), Radio(1, 1, 1, 0)},
    {"rds_later_pass_auto", true, 0, ELoss::Full, {{"Rds", "31.2"}}, {}},
    {"not_wound_pri_first_auto", true, 1, ELoss::Full, {{"tdmax", "125"}}, Radio(0, 0, 1, 0)},
    {"not_wound_sec_first_auto", true, 1, ELoss::Full, {{"tdmax", "125"}}, Radio(0, 0, 1, 1)},
    {"hot_and_full_auto", true, 0, ELoss::Full, {{"ko", "0,25"}, {"tdmax", "100"}}, {}},
    {"hot_retry_auto", true, 0, ELoss::Full,
     {{"F", "80"}, {"I2_1", "0,2"}, {"I2_2", "0,02"}, {"I2_3", "0,02"}, {"tdmax", "70"},
      {"ko", "0,4"}},
     {}},
    {"core_loss_restart_auto", true, 0, ELoss::ZeroAt200k015, {{"tdmax", "125"}}, {}},
    {"core_loss_unavailable_auto", true, 0, ELoss::ZeroAllAt100k, {{"tdmax", "125"}}, {}},
    {"core_loss_missing_opt", false, 0, ELoss::ZeroAllAt100k, {}, {}},
    {"x12_auto", true, 2, ELoss::Full, kX12, Radio(0, 0, 0, 0)},
    {"x12_opt", false, 2, ELoss::Full, With(kX12, {{"w11", "13"}}), Radio(0, 0, 0, 0)},
    {"out2_7005_auto", true, 2, ELoss::Full,
     With(kX12, {{"U2_2", "6.4661538461538"}, {"Ud2", "0"}}), Radio(0, 0, 1, 0)},
    {"out2_702_auto", true, 2, ELoss::Full, With(kX12, {{"U2_2", "6.48"}, {"Ud2", "0"}}),
     Radio(0, 0, 1, 0)},
    {"out2_7005_opt", false, 2, ELoss::Full,
     With(kX12, {{"w11", "13"}, {"U2_2", "6.4661538461538"}, {"Ud2", "0"}}), Radio(0, 0, 1, 0)},
    {"out2_after_out1_auto", true, 2, ELoss::Full,
     With(kX12, {{"U2_1", "5"}, {"Ud1", "0"}, {"U2_2", "5.95"}, {"Ud2", "0"}}), Radio(0, 0, 1, 0)},
    {"d31_0095_auto", true, 0, ELoss::Full, {{"d31", "0,095"}}, {}},
    {"d31_2_auto", true, 0, ELoss::Full, {{"d31", "2"}}, {}},
    {"d31_0_auto", true, 0, ELoss::Full, {{"d31", "0"}}, {}},
    {"tdmax_raised_opt", false, 0, ELoss::Full, {{"tdmax", "60"}}, {}},
    {"d11_snap_opt", false, 0, ELoss::Full, {{"d11", "0,11"}}, {}},
    {"d11_standard_opt", false, 0, ELoss::Full, {{"d11", "0,1"}}, {}},
    {"rds_prep_stop_auto", true, 0, ELoss::Full, {{"Rds", "40"}}, {}},
    {"rds_stop_opt", false, 0, ELoss::Full, {{"Rds", "40"}}, {}},
    {"not_wound_opt", false, 1, ELoss::Full, {}, {}},
    {"thick_wires_auto", true, 2, ELoss::Full, kThick, Radio(0, 0, 1, 0)},
    {"thick_wires_opt", false, 2, ELoss::Full,
     With(kThick, {{"w11", "024"}, {"d11", "0,4"}, {"n11", "04"}, {"d21", "0,4"}, {"n21", "07"}}),
     Radio(0, 0, 1, 0)},
    {"fill_margin_auto", true, 0, ELoss::Full, {{"ko", "0,3076"}}, {}},
    {"fill_over_auto", true, 0, ELoss::Full, {{"ko", "0,3074"}}, {}},
};

struct CExpected {
  const char* kase;
  char kind;
  int id;
  const char* field;
  const char* text;
  double value;
  double tolerance;
};

const CExpected kExpected[] = {
#include "engine/runs_expected.inc"
};

// One finished run of a case with everything it left behind.
struct CCaseRun {
  CDesignInputs in;
  CCoreSeries series;
  CWireTable wires;
  CDesignResults res;
  CFakeHost host{in, res};
  CRunOutcome outcome;
  int status = -1;
};

// Runs the design `o.in` on core `core` as the window does: converted,
// computed, and the outcome shown. The status of an automatic run.
void RunAndShow(CCaseRun& o, bool automatic, int core) {
  if (automatic) {
    ConvertForAutomatic(o.in);
    o.outcome = RunAutomatic(o.in, o.series, core, o.wires, o.res.run);
    o.status = o.outcome.status;
  } else {
    ConvertForOptimisation(o.in);
    o.outcome = RunOptimisation(o.in, o.series, core, o.wires, o.res.run);
  }
  PresentRun(o.outcome, o.series, core, o.in, o.res, o.host);
}

void RunCase(const CCase& c, CCaseRun& o) {
  o.series = MakeSeries(c.loss);
  o.wires.FillCopperAreas();
  for (const auto& [key, text] : c.texts) {
    std::string* field = FindTextField(o.in, key);
    ASSERT_NE(field, nullptr) << key;
    *field = text;
  }
  o.in.rds = c.radio.rds;
  o.in.setevoe = c.radio.setevoe;
  o.in.stab = c.radio.stab;
  o.in.pri_sec = c.radio.pri_sec;
  RunAndShow(o, c.automatic, c.core);
}

double ResultValue(const CCaseRun& o, const std::string& name) {
  const CDesignResults& r = o.res;
  if (name == "w11") return o.in.v.w11;
  const std::map<std::string, double> values = {
      {"Tt", r.run.Tt},       {"kof", r.run.kof},       {"Pfe", r.run.Pfe}, {"eta", r.run.eta},
      {"L1", r.run.L1},       {"dBwork", r.run.dBwork}, {"Irms11", r.run.Irms11},
      {"Pcu", r.run.Pcu},     {"I1load", r.run.I1load},
  };
  auto it = values.find(name);
  return it == values.end() ? std::nan("") : it->second;
}

bool ShowsNoNumberFault(const std::string& s) {
  return s.find("nan") == std::string::npos && s.find("inf") == std::string::npos;
}

TEST(RunsTest, WholeRunsMatchTheIndependentModel) {
  for (const CCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CCaseRun o;
    RunCase(c, o);
    int checked = 0;
    for (const CExpected& e : kExpected) {
      if (std::string(e.kase) != c.name) continue;
      ++checked;
      SCOPED_TRACE(testing::Message() << "kind " << e.kind << " id " << e.id << " " << e.field);
      switch (e.kind) {
        case 'S': EXPECT_EQ(o.status, static_cast<int>(e.value)); break;
        case 'R': EXPECT_EQ(o.res.Text(e.id), e.text); break;
        case 'T': EXPECT_EQ(o.res.Tip(e.id), e.text); break;
        case 'I': EXPECT_EQ(*FindTextField(o.in, e.field), e.text); break;
        case 'N': EXPECT_EQ(o.host.messages.size(), static_cast<size_t>(e.value)); break;
        case 'M':
          if (static_cast<size_t>(e.id) < o.host.messages.size()) {
            EXPECT_EQ(o.host.messages[static_cast<size_t>(e.id)].first, e.text);
            EXPECT_EQ(o.host.messages[static_cast<size_t>(e.id)].second, "Внимание!");
          }
          break;
        case 'P': EXPECT_EQ(o.host.spins[e.id], static_cast<int>(e.value)); break;
        case 'W': EXPECT_EQ(o.host.writes, static_cast<int>(e.value)); break;
        case 'D': EXPECT_EQ(o.host.draws, static_cast<int>(e.value)); break;
        case 'E': EXPECT_EQ(o.host.tdmaxAtDraw, e.value); break;
        case 'V': EXPECT_NEAR(ResultValue(o, e.field), e.value, e.tolerance); break;
        default: ADD_FAILURE() << "unknown kind " << e.kind;
      }
    }
    EXPECT_GT(checked, 0) << "no derived figures for this case";
    EXPECT_EQ(o.host.selected, o.in.core);
    if (o.status == CalcOk || o.host.draws == 1) {
      EXPECT_TRUE(o.res.run.haveRun);
    }
    for (int id = kFirstResultId; id <= kLastResultId; ++id) {
      EXPECT_TRUE(ShowsNoNumberFault(o.res.Text(id))) << id << ": " << o.res.Text(id);
      EXPECT_TRUE(ShowsNoNumberFault(o.res.Tip(id))) << id << ": " << o.res.Tip(id);
    }
  }
}

const CCase& Case(const char* name) {
  for (const CCase& c : kCases)
    if (std::string(c.name) == name) return c;
  throw std::logic_error(name);
}

// Rds(on) = 31.2 Ω, Umin 260 V: the first pass takes the 0.9-efficiency
// estimate I1load = 53.5 / 0.9 / 290 / 0.5 = 0.410 A, a drop of 12.79 V
// below 13 V (5 %); the reflected current of that pass (about 3 % more)
// pushes the second pass over the limit.
TEST(RunsTest, OnResistanceDropEndsInALaterPass) {
  CCaseRun o;
  RunCase(Case("rds_later_pass_auto"), o);
  EXPECT_EQ(o.status, CalcSwitchDropTooLarge);
  EXPECT_FALSE(o.in.w11.empty()) << "the first pass ran through its output turns";
  EXPECT_EQ(o.host.writes, 2);  // the preparation and the stop
  EXPECT_GT(CAtof(o.in.Unas), 13.0);
  EXPECT_TRUE(o.host.messages.empty()) << "the automatic run leaves the message to its callers";
}

// The same design on the 10 mm core: whichever winding is laid first is
// the one reported.
TEST(RunsTest, WindingThatDoesNotFitIsNamedByWindingOrder) {
  CCaseRun primaryFirst, secondariesFirst;
  RunCase(Case("not_wound_pri_first_auto"), primaryFirst);
  RunCase(Case("not_wound_sec_first_auto"), secondariesFirst);
  EXPECT_EQ(primaryFirst.status, CalcPrimaryNotWound);
  EXPECT_EQ(secondariesFirst.status, CalcOutput1NotWound);
}

TEST(RunsTest, MissingLossDataRestartsWithMoreTurnsOrGivesUp) {
  CCaseRun full, restarted, hopeless;
  RunCase(Case("default_auto"), full);
  RunCase(Case("core_loss_restart_auto"), restarted);
  RunCase(Case("core_loss_unavailable_auto"), hopeless);
  // No data between 0.1 and 0.15 T at 100 kHz: the turns rise until the
  // peak flux density falls below 0.1 T.
  EXPECT_EQ(restarted.status, CalcOk);
  EXPECT_LT(restarted.res.run.dBwork / 2, 0.1);
  EXPECT_GT(restarted.in.v.w11, full.in.v.w11);
  // Nothing usable at 100 kHz: the run stops once the flux density lies
  // below the first tabulated one (0.05 T), where more turns cannot help.
  EXPECT_EQ(hopeless.status, CalcCoreLossUnavailable);
  EXPECT_LT(hopeless.res.run.dBwork / 2, 0.05);
  EXPECT_TRUE(hopeless.host.messages.empty());
}

TEST(RunsTest, OptimisationRaisesTdmaxButComparesWithTheValueRead) {
  CCaseRun o;
  RunCase(Case("tdmax_raised_opt"), o);
  EXPECT_EQ(o.in.tdmax, "65");
  EXPECT_EQ(o.host.draws, 1);
  EXPECT_EQ(o.host.tdmaxAtDraw, 60.0);
}

TEST(RunsTest, InductanceUnitChangesAtOneTenthInOptimisationAndAtOneInAutomatic) {
  // 13 turns on the 40 mm² / 60 mm core, mu 1900 at 100 kHz:
  // L1 = 1900 · 4π·1e-7 · 169 · 40 / 60 = 0.269 mH.
  CCaseRun automatic, optimisation;
  RunCase(Case("x12_auto"), automatic);
  RunCase(Case("x12_opt"), optimisation);
  EXPECT_EQ(automatic.res.Text(layout::kResultTurns[0]), "13");  // x = 12.0 exactly gives 13 turns
  EXPECT_EQ(automatic.res.Text(layout::kResultL11Unit), "мкГн");
  EXPECT_EQ(automatic.res.Text(layout::kResultL11), "269.0");
  EXPECT_EQ(optimisation.res.Text(layout::kResultL11Unit), "мГн");
  EXPECT_EQ(optimisation.res.Text(layout::kResultL11), "0.269");
}

TEST(RunsTest, OutputTurnsRoundingDiffersBetweenTheRuns) {
  // Output 2 alone, 13 primary turns at 24 V and ki 0.5: raw turns =
  // U2_2 · 13 / 12. 7.005 stays 7 with the 0.01 tolerance of the automatic
  // run, 7.02 becomes 8; the optimisation run always rounds 7.005 up to 8.
  // Behind a 5 V output 1 (6 turns, 14 primary turns, duty 5·14/(24·6) =
  // 0.48611) output 2 at 5.95 V takes 5.95·14/(0.48611·24) = 7.14 turns: 8,
  // where the entered duty 0.5 would give 6.94, 7.
  struct {
    const char* kase;
    const char* turns;
  } const rows[] = {{"out2_7005_auto", "7"},
                    {"out2_702_auto", "8"},
                    {"out2_7005_opt", "8"},
                    {"out2_after_out1_auto", "8"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kase);
    CCaseRun o;
    RunCase(Case(r.kase), o);
    EXPECT_EQ(o.res.Text(layout::kResultTurns[2]), r.turns);
  }
}

TEST(RunsTest, DemagnetisingWireEntries) {
  CCaseRun comma, large, none;
  RunCase(Case("d31_0095_auto"), comma);
  RunCase(Case("d31_2_auto"), large);
  RunCase(Case("d31_0_auto"), none);
  ASSERT_EQ(comma.host.messages.size(), 1u);
  EXPECT_EQ(comma.host.messages[0].first,
            "Указанный диаметр обмотки размагничивания 0.095 заменен на ближайший стандартный "
            "диаметр 0.100");
  EXPECT_EQ(comma.in.d31, "0.1");
  EXPECT_TRUE(large.host.messages.empty());
  EXPECT_EQ(large.in.d31, "1.5");
  EXPECT_EQ(none.res.Text(layout::kResultWire[4]), "");
  EXPECT_EQ(none.res.run.Acu31, 0.0);
}

TEST(RunsTest, PrimaryDiameterSnapsUpWithAMessage) {
  CCaseRun snapped, standard;
  RunCase(Case("d11_snap_opt"), snapped);
  RunCase(Case("d11_standard_opt"), standard);
  ASSERT_GE(snapped.host.messages.size(), 1u);
  EXPECT_EQ(snapped.host.messages[0].first,
            "Указанный диаметр первичной обмотки 0.110 заменен на ближайший стандартный диаметр "
            "0.112");
  EXPECT_EQ(snapped.in.d11, "0.112");
  EXPECT_EQ(snapped.host.spins[layout::kSpinWire[0]], 5);
  EXPECT_TRUE(standard.host.messages.empty());
  EXPECT_EQ(standard.in.d11, "0.1");
  EXPECT_EQ(standard.host.spins[layout::kSpinWire[0]], 4);
}

TEST(RunsTest, NoLoadOnMainsShowsZeroEfficiencyNotNan) {
  CCaseRun o;
  RunCase(Case("ac_no_load_opt"), o);
  EXPECT_EQ(o.res.Text(layout::kResultEta), "0.00");
  EXPECT_EQ(o.res.Text(layout::kResultI1ac), "0.000");
  EXPECT_EQ(o.res.Text(layout::kResultPgab), "0.0");
  EXPECT_EQ(o.host.draws, 1);
}

// Inputs that cannot be computed on: the automatic run returns 64 with the
// message in res.refusal, the optimisation run shows it; neither computes
// anything nor touches a result text.
TEST(RunsTest, RefusedInputs) {
  const std::string kPrefix = "Расчеты прерваны.\nНедопустимое значение поля ";
  struct CRefusal {
    const char* name;
    std::vector<std::pair<const char*, const char*>> texts;
    CRadio radio;
    bool automatic, optimisation;  // which runs refuse
    std::string message;
  };
  const CRefusal rows[] = {
      {"F zero", {{"F", "0"}}, {}, true, true,
       kPrefix + "\"Частота преобразования, кГц\": значение должно быть больше нуля."},
      {"ki zero", {{"ki", "0"}}, {}, true, true,
       kPrefix + "\"Коэффициент заполнения импульса, не менее\": значение должно быть больше нуля."},
      {"j negative", {{"j", "-1"}}, {}, true, true,
       kPrefix + "\"Плотность тока, А/мм2\": значение должно быть больше нуля."},
      {"stek zero", {{"stek", "0"}}, {}, true, true,
       kPrefix + "\"Количество магнитопроводов  в пакете\": значение должно быть больше нуля."},
      {"F not finite", {{"F", "inf"}}, {}, true, true,
       kPrefix + "\"Частота преобразования, кГц\": значение должно быть числом."},
      {"Ud nan", {{"Ud2", "nan"}}, {}, true, true,
       kPrefix + "\"Падение на диодах, В\" (выход 2): значение должно быть числом."},
      {"Umin zero", {{"Umin", "0"}}, {}, true, true,
       kPrefix + "\"Питание (мин., ном., макс.), В\" (мин.): значение должно быть больше нуля."},
      {"supply below Unas", {{"Unas", "300"}}, Radio(0, 0, 1, 0), true, true,
       kPrefix + "\"Питание (мин., ном., макс.), В\" (мин.): значение должно быть больше "
                 "падения на транзисторах."},
      {"rds neither", {}, Radio(2, 0, 1, 0), true, true,
       "Расчеты прерваны.\nНе выбрано положение переключателя \"Rds(on) / Uнас.\"."},
      {"stab none", {}, Radio(1, 0, -1, 0), true, true,
       "Расчеты прерваны.\nНе выбрано положение переключателя \"Стабилизация выходов\"."},
      {"supply neither DC nor AC computes as DC", {}, Radio(1, 5, 1, 0), false, false, ""},
      {"tdmax not above tamax", {{"tdmax", "55"}}, {}, true, false,
       kPrefix + "\"Ожидаемая макс. температура, не более\": значение должно быть больше "
                 "значения поля \"Макс. температура окружающей среды\"."},
      {"w11 zero", {{"w11", "0"}}, {}, false, true,
       kPrefix + "\"Число витков в первичной обмотке\": значение должно быть не меньше 1."},
      {"n11 zero", {{"n11", "0"}}, {}, false, true,
       kPrefix + "\"Число проводов в обмотках\" (первичная обмотка): значение должно быть не "
                 "меньше 1."},
      {"n21 zero", {{"n21", "0"}}, {}, false, true,
       kPrefix + "\"Число проводов в обмотках\" (выход 1): значение должно быть не меньше 1."},
      {"diode drop cancels output voltage", {{"U2_1", "0,5"}, {"Ud1", "-0,6"}}, {}, true, true,
       kPrefix + "\"Падение на диодах, В\" (выход 1): сумма с номинальным напряжением выхода "
                 "должна быть больше нуля."},
      // A negative output voltage is the voltage's fault, not the diodes'.
      {"output voltage negative", {{"U2_1", "-12"}}, {}, true, true,
       kPrefix + "\"Номинальное напряжение, В\" (выход 1): значение не должно быть меньше "
                 "нуля."},
      {"output current negative", {{"I2_1", "-5"}}, {}, true, true,
       kPrefix + "\"Номинальный ток, А\" (выход 1): значение не должно быть меньше нуля."},
      {"Rds negative", {{"Rds", "-1"}}, {}, true, true,
       kPrefix + "\"Сопротивление канала Rds(on), Ом\": значение не должно быть меньше нуля."},
      {"Unas negative", {{"Unas", "-2"}}, Radio(0, 0, 1, 0), true, true,
       kPrefix + "\"Напряжение насыщения Uнас., В\": значение не должно быть меньше нуля."},
      {"F not a number", {{"F", "abc"}}, {}, true, true,
       kPrefix + "\"Частота преобразования, кГц\": значение должно быть числом."},
      {"ki above 1", {{"ki", "1,5"}}, {}, true, true,
       kPrefix + "\"Коэффициент заполнения импульса, не менее\": значение должно быть не "
                 "больше 1."},
      // No core can be filled to 0: refused rather than tried on every core.
      {"ko zero", {{"ko", "0"}}, {}, true, true,
       kPrefix + "\"Коэффициент заполнения окна\": значение должно быть больше нуля."},
      {"ko negative", {{"ko", "-0,1"}}, {}, true, true,
       kPrefix + "\"Коэффициент заполнения окна\": значение должно быть больше нуля."},
      {"Racdc0 not a number", {{"Racdc0", "inf"}}, {}, true, true,
       kPrefix + "\"Отношение сопротивлений Rac/Rdc, не более\": значение должно быть числом."},
      {"Unas not a number", {{"Unas", "nan"}}, {}, false, true,
       kPrefix + "\"Напряжение насыщения Uнас., В\": значение должно быть числом."},
      {"figure beyond any converter", {{"Umax", "1e7"}}, {}, true, true,
       kPrefix + "\"Питание (мин., ном., макс.), В\" (макс.): значение должно быть по модулю "
                 "не больше 1000000."},
      // A wire diameter above 1.5 mm is the 1.5 mm wire, however large.
      {"huge wire diameter", {{"d31", "1e308"}, {"d11", "1e308"}}, {}, false, false, ""},
      // Computable: a field that the run does not use (the on-resistance under
      // the saturation-voltage model, the diode, the wire and the current of
      // an absent output); an empty field, which reads as 0; a number with
      // more after it, read up to its end; a diode drop that is negative but
      // below the output voltage.
      {"Rds unused", {{"Rds", "nan"}}, Radio(0, 0, 1, 0), false, false, ""},
      {"absent output's diode, wire and current",
       {{"U2_2", "0"}, {"Ud2", "nan"}, {"d22", "inf"}, {"I2_2", "-1"}}, {}, false, false, ""},
      {"empty diode drop", {{"Ud1", ""}}, {}, false, false, ""},
      {"number with a unit after it", {{"F", "100 кГц"}}, {}, false, false, ""},
      {"small negative diode drop", {{"Ud2", "-0,3"}}, {}, false, false, ""},
  };
  for (const CRefusal& r : rows) {
    for (bool automatic : {true, false}) {
      SCOPED_TRACE(testing::Message() << r.name << (automatic ? " automatic" : " optimisation"));
      CCaseRun o;
      o.res.Text(layout::kResultTurns[0]) = "old";
      o.res.Tip(layout::kResultWire[1]) = "old tip";
      CCase c{r.name, automatic, 0, ELoss::Full, r.texts, r.radio};
      RunCase(c, o);
      bool refuses = automatic ? r.automatic : r.optimisation;
      if (!refuses) {
        EXPECT_NE(o.status, CalcInputRefused);
        EXPECT_NE(o.res.Text(layout::kResultTurns[0]), "old");
        for (int id = kFirstResultId; id <= kLastResultId; ++id) {
          EXPECT_TRUE(ShowsNoNumberFault(o.res.Text(id))) << id << ": " << o.res.Text(id);
          EXPECT_TRUE(ShowsNoNumberFault(o.res.Tip(id))) << id << ": " << o.res.Tip(id);
        }
        continue;
      }
      EXPECT_EQ(o.res.Text(layout::kResultTurns[0]), "old");
      EXPECT_EQ(o.res.Tip(layout::kResultWire[1]), "old tip");
      EXPECT_EQ(o.host.writes, 0);
      EXPECT_EQ(o.host.draws, 0);
      EXPECT_FALSE(o.res.run.haveRun);
      if (automatic) {
        EXPECT_EQ(o.status, CalcInputRefused);
        EXPECT_EQ(o.res.refusal, r.message);
        EXPECT_TRUE(o.host.messages.empty());
      } else {
        ASSERT_EQ(o.host.messages.size(), 1u);
        EXPECT_EQ(o.host.messages[0].first, r.message);
        EXPECT_EQ(o.host.messages[0].second, "Внимание!");
      }
    }
  }
}

TEST(RunsTest, RefusedSeriesAndCore) {
  struct {
    const char* name;
    void (*spoil)(CCoreSeries&);
    int core;
    std::string message;
  } const rows[] = {
      {"no cores", [](CCoreSeries& s) { s.lastCore = -1; }, 0,
       "Расчеты прерваны.\nДанные серии магнитопроводов \"QDVN-TH cores\" непригодны для "
       "расчета: в серии нет ни одного магнитопровода."},
      {"loss table unusable", [](CCoreSeries& s) { s.lossDataUsable = false; }, 0,
       "Расчеты прерваны.\nДанные серии магнитопроводов \"QDVN-TH cores\" непригодны для "
       "расчета: таблица потерь не может быть использована."},
      {"core past the last", [](CCoreSeries&) {}, 3, "Расчеты прерваны.\nНе выбран магнитопровод."},
      {"core before the first", [](CCoreSeries&) {}, -1,
       "Расчеты прерваны.\nНе выбран магнитопровод."},
      {"core without cross-section", [](CCoreSeries& s) { s.cores[0].Ae = 0; }, 0,
       "Расчеты прерваны.\nДанные магнитопровода \"QDV-16-T\" непригодны для расчета: значение "
       "\"площадь сечения Ae\" должно быть больше нуля."},
  };
  for (const auto& r : rows) {
    for (bool automatic : {true, false}) {
      SCOPED_TRACE(testing::Message() << r.name << (automatic ? " automatic" : " optimisation"));
      CCaseRun o;
      o.series = MakeSeries();
      r.spoil(o.series);
      o.wires.FillCopperAreas();
      RunAndShow(o, automatic, r.core);
      if (automatic) {
        EXPECT_EQ(o.status, CalcInputRefused);
        EXPECT_EQ(o.res.refusal, r.message);
        EXPECT_TRUE(o.host.messages.empty());
      } else {
        ASSERT_EQ(o.host.messages.size(), 1u);
        EXPECT_EQ(o.host.messages[0].first, r.message);
      }
      EXPECT_EQ(o.host.writes, 0);
      EXPECT_TRUE(o.host.selected.empty());
      EXPECT_EQ(o.res.Text(layout::kResultCore), "");
    }
  }
}

// The optimisation run with the on-resistance model starts from the
// entered drop (0 V) and then finds 0.5 Ω · 53.5/0.93/5/0.5 A = 11.5 V,
// within 5 % of 260 V but above the nominal supply of 5 V: the second pass
// refuses it instead of dividing by a negative primary voltage.
TEST(RunsTest, OptimisationRefusesASupplyBelowTheRecomputedDrop) {
  CCaseRun o;
  CCase c{"drop above Unom", false, 0, ELoss::Full,
          {{"Unom", "5"}, {"Unas", "0"}, {"Rds", "0,5"}}, {}};
  RunCase(c, o);
  ASSERT_EQ(o.host.messages.size(), 1u);
  EXPECT_EQ(o.host.messages[0].first,
            "Расчеты прерваны.\nНедопустимое значение поля \"Питание (мин., ном., макс.), В\" "
            "(ном.): значение должно быть больше падения на транзисторах.");
  EXPECT_EQ(o.host.writes, 2);
  EXPECT_EQ(o.host.draws, 0);
  EXPECT_EQ(o.in.Unas, "11.505");
}

// The automatic run's counterpart: the 0.9-efficiency estimate
// 53.5 / 0.9 / 5 / 0.5 = 23.8 A gives 0.5 Ω · 23.8 A = 11.889 V, within 5 %
// of 260 V but above the nominal 5 V; the run returns 64 and leaves the
// message to its callers.
TEST(RunsTest, AutomaticRefusesASupplyBelowTheComputedDrop) {
  CCaseRun o;
  CCase c{"drop above Unom", true, 0, ELoss::Full, {{"Unom", "5"}, {"Rds", "0,5"}}, {}};
  RunCase(c, o);
  EXPECT_EQ(o.status, CalcInputRefused);
  EXPECT_EQ(o.res.refusal,
            "Расчеты прерваны.\nНедопустимое значение поля \"Питание (мин., ном., макс.), В\" "
            "(ном.): значение должно быть больше падения на транзисторах.");
  EXPECT_TRUE(o.host.messages.empty());
  EXPECT_EQ(o.in.Unas, "11.889");
  EXPECT_FALSE(o.res.run.haveRun);
}

// A light load at 80 kHz: the core loss dominates, the first design (497
// turns) runs at 70.03 °C, over the 70 °C limit, with room in the window;
// one more turn, 498, which output 1's whole turns take on to 502, brings
// it to 69.9 °C (derive_runs.py, with and without the retry).
TEST(RunsTest, TooHotWithRoomGainsPrimaryTurns) {
  CCaseRun o;
  RunCase(Case("hot_retry_auto"), o);
  EXPECT_EQ(o.status, CalcOk);
  EXPECT_EQ(o.in.w11, "502");
  EXPECT_LE(o.res.run.Tt, 70.0);
  EXPECT_GT(o.res.run.Pfe, o.res.run.Pcu);
}

TEST(RunsTest, StatusFlagsAndMainsSupply) {
  CCaseRun hotAndFull, mains, dc;
  RunCase(Case("hot_and_full_auto"), hotAndFull);
  RunCase(Case("ac_supply_auto"), mains);
  RunCase(Case("default_auto"), dc);
  // ko 0.25, tdmax 100: the fill (0.358) and the temperature (110.0) are
  // both over their limits; no retry, since one more turn cannot fit.
  EXPECT_EQ(hotAndFull.status, CalcTooHot | CalcWindowOverfilled);
  // 205 V mains is 205 · 1.348 = 276.34 V at the switch, less the drop.
  EXPECT_NEAR(mains.res.run.U1min + mains.res.run.Usw, 205 * 1.348, 1e-9);
  EXPECT_FALSE(mains.res.Text(layout::kResultI1ac).empty());
  EXPECT_TRUE(dc.res.Text(layout::kResultI1ac).empty());
}

// The automatic run shows the corrected inputs (the snapped demagnetising
// wire) before it computes the skin depth, and the computed drop when it
// stops for it; the optimisation run shows the snapped wires, the skin depth
// and the raised temperature limit before its passes.
TEST(RunsTest, PreparationIsShownBeforeThePasses) {
  // 2 · 2.0871 / √100 kHz = 0.41742 mm.
  const std::string kSkinTip = "Диаметр провода по скин-эффекту 0.417 мм";
  CCaseRun automatic, stopped, snapped, raised;
  RunCase(Case("d31_0095_auto"), automatic);
  RunCase(Case("rds_prep_stop_auto"), stopped);
  RunCase(Case("d11_snap_opt"), snapped);
  RunCase(Case("tdmax_raised_opt"), raised);
  ASSERT_EQ(automatic.host.shown.size(), 1u);
  EXPECT_EQ(automatic.host.shown[0].d31, "0.1");
  EXPECT_EQ(automatic.host.shown[0].skinTip, "");
  EXPECT_EQ(automatic.res.Tip(layout::kResultWire[0]), kSkinTip);
  // 40 Ω · 53.5 / 0.9 / 290 / 0.5 A = 16.398 V.
  ASSERT_EQ(stopped.host.shown.size(), 2u);
  EXPECT_EQ(stopped.host.shown[0].Unas, "1");
  EXPECT_EQ(stopped.host.shown[1].Unas, "16.398");
  ASSERT_EQ(snapped.host.shown.size(), 2u);
  EXPECT_EQ(snapped.host.shown[0].d11, "0.112");
  EXPECT_EQ(snapped.host.shown[0].d31, "0.1");
  EXPECT_EQ(snapped.host.shown[0].skinTip, kSkinTip);
  ASSERT_EQ(raised.host.shown.size(), 2u);
  EXPECT_EQ(raised.host.shown[0].tdmax, "65");
}

// What an earlier run left in the results record.
void FillWithAnEarlierRun(CDesignResults& r) {
  for (int id = kFirstResultId; id <= kLastResultId; ++id) {
    r.Text(id) = "old";
    r.Tip(id) = "old";
  }
  for (double* x : {&r.run.Ptot, &r.run.Pallow, &r.run.Pout, &r.run.eta, &r.run.Usw, &r.run.I1load, &r.run.I1dc, &r.run.Imag,
                    &r.run.Pcu, &r.run.Pfe, &r.run.Acu11, &r.run.Acu21, &r.run.Acu22, &r.run.Acu23, &r.run.Acu31, &r.run.Irms11,
                    &r.run.Irms21, &r.run.Irms22, &r.run.Irms23, &r.run.w21, &r.run.w22, &r.run.w23, &r.run.U21, &r.run.U22, &r.run.U23,
                    &r.run.Aw11, &r.run.Aw21, &r.run.Aw22, &r.run.Aw23, &r.run.Aw31, &r.run.kiUmin, &r.run.kiUnom, &r.run.kiUmax})
    *x = 0.777;
  r.run.kac11 = r.run.kac21 = r.run.kac22 = r.run.kac23 = 1.7;
  r.run.iw11 = r.run.iw21 = r.run.iw22 = r.run.iw23 = r.run.iw31 = 40;
}

// Every run starts from its own resets: the results of an earlier run (the
// loss that the optimisation run must not take into its first input
// current, the copper of a demagnetising winding now absent, the mains
// current of a DC design...) change nothing that a pass computes. A run
// that stops before its first pass leaves the result texts as they were.
TEST(RunsTest, NothingOfAnEarlierRunLeaksIn) {
  const int kPassTexts[][2] = {{1041, 1060}, {1062, 1067}, {1069, 1081}, {1083, 1089},
                               {1091, 1097}, {1108, 1108}, {1111, 1112}};
  const int kTools[] = {1047, 1049, 1050, 1051, 1052, 1053, 1055, 1057,
                        1062, 1084, 1085, 1086, 1088, 1092, 1093, 1094};
  for (const CCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CCaseRun fresh, later;
    RunCase(c, fresh);
    FillWithAnEarlierRun(later.res);
    RunCase(c, later);
    if (std::string(c.name) == "rds_prep_stop_auto") {
      EXPECT_EQ(later.res.Text(layout::kResultPgab), "old");
      EXPECT_EQ(later.res.Text(layout::kResultTurns[1]), "old");
      continue;
    }
    EXPECT_EQ(later.status, fresh.status);
    for (const auto& range : kPassTexts)
      for (int id = range[0]; id <= range[1]; ++id)
        EXPECT_EQ(later.res.Text(id), fresh.res.Text(id)) << id;
    for (const CDesignField& f : kDesignFields)
      if (f.text != nullptr) {
        EXPECT_EQ(later.in.*f.text, fresh.in.*f.text) << f.key;
      }
    bool completed = c.automatic ? (fresh.status & ~(CalcTooHot | CalcWindowOverfilled)) == 0
                                 : fresh.status == CalcOk;
    if (!completed) continue;
    EXPECT_EQ(later.res.Text(layout::kResultL11Unit), fresh.res.Text(layout::kResultL11Unit));
    for (int tool : kTools) EXPECT_EQ(later.res.Tip(tool), fresh.res.Tip(tool)) << tool;
    EXPECT_EQ(later.res.run.Ptot, fresh.res.run.Ptot);
    EXPECT_EQ(later.res.run.I1dc, fresh.res.run.I1dc);
    EXPECT_EQ(later.res.run.kof, fresh.res.run.kof);
    EXPECT_EQ(later.res.run.Tt, fresh.res.run.Tt);
  }
}

// No text of a run, no input text it wrote, no message and no refusal
// shows a figure that is not a number.
void ExpectOnlyNumbers(const CCaseRun& o) {
  for (int id = kFirstResultId; id <= kLastResultId; ++id) {
    EXPECT_TRUE(ShowsNoNumberFault(o.res.Text(id))) << id << ": " << o.res.Text(id);
    EXPECT_TRUE(ShowsNoNumberFault(o.res.Tip(id))) << id << ": " << o.res.Tip(id);
  }
  for (const CDesignField& f : kDesignFields)
    if (f.text != nullptr) {
      EXPECT_TRUE(ShowsNoNumberFault(o.in.*f.text)) << f.key << ": " << o.in.*f.text;
    }
  for (const auto& m : o.host.messages) EXPECT_TRUE(ShowsNoNumberFault(m.first)) << m.first;
  EXPECT_TRUE(ShowsNoNumberFault(o.res.refusal)) << o.res.refusal;
}

// The refusal of a run whose figures leave the range of numbers.
std::string OutOfRange(const char* what) {
  return std::string(
             "Расчеты прерваны.\nДанные серии магнитопроводов \"QDVN-TH cores\" или введенные "
             "значения дают величину вне допустимого диапазона: ") +
         what + ".";
}

// A series database of tests/fixtures/engine/ read as the window reads one.
CCoreSeries SeriesFromFile(const char* name) {
  CCoreSeries s;
  std::string text;
  EXPECT_TRUE(ReadTextFile(std::string(KOLVAR_FIXTURE_DIR) + "/engine/" + name, text).ok()) << name;
  ParseSeriesDatabase(text, s);
  return s;
}

// Catalogue figures and inputs whose products leave the range of numbers:
// each run either stops with a refusal naming the quantity, before it is
// shown, or ends with figures that are all numbers.
TEST(RunsTest, FiguresOutOfRangeStopAsARefusal) {
  const std::string kMuRefusal =
      "Расчеты прерваны.\nНедопустимое значение поля \"Частота преобразования, кГц\": магнитная "
      "проницаемость материала на этой частоте должна быть не больше 1000000.";
  struct {
    const char* name;
    const char* file;                // a series database read from the fixtures, or
    void (*spoil)(CCoreSeries&);     // a change to the fixture series
    std::vector<std::pair<const char*, const char*>> texts;
    std::string automatic, optimisation;  // the refusal, or "" for any sound end
  } const rows[] = {
      // No material has a permeability near 1e308: µ·µ0·w1²·Ae/le would
      // overflow. Refused before anything is computed.
      {"permeability 1e308", nullptr,
       [](CCoreSeries& s) {
         for (int r = 1; r <= 3; ++r) s.muTable[static_cast<size_t>(r)].mu = 1e308;
         s.mu = 1e308;
       },
       {}, kMuRefusal, kMuRefusal},
      // Ae/le = 1e306 mm² / 1e-6 mm: L1 = 1900 · 1.2566e-6 · w1² · 1e312 ≥
      // 2.4e309 mH for any w1 ≥ 1, above the largest double (1.8e308).
      {"cross-section over length 1e312", nullptr,
       [](CCoreSeries& s) {
         s.cores[0].Ae = 1e306;
         s.cores[0].le = 1e-6;
       },
       {}, OutOfRange("индуктивность первичной обмотки"),
       OutOfRange("индуктивность первичной обмотки")},
      // x = U · ki · 1000 / (F · dB · Ae) with F = 1e-300 kHz: some 1e300
      // turns, far above a million.
      {"frequency 1e-300 kHz", nullptr, [](CCoreSeries&) {}, {{"F", "1e-300"}},
       OutOfRange("число витков первичной обмотки больше 1000000"), ""},
      {"duty cycle 1e-300", nullptr, [](CCoreSeries&) {}, {{"ki", "1e-300"}}, "", ""},
      {"current density 1e-300", nullptr, [](CCoreSeries&) {}, {{"j", "1e-300"}}, "", ""},
      // Found by the fuzz target: a loss table that hardly rises with the
      // flux density gives a vanishing design swing and some 4.7e289
      // primary turns.
      {"loss table that does not rise", "series_flat_loss.txt", nullptr, {},
       OutOfRange("число витков первичной обмотки больше 1000000"), ""},
  };
  for (const auto& r : rows) {
    for (bool automatic : {true, false}) {
      SCOPED_TRACE(testing::Message() << r.name << (automatic ? " automatic" : " optimisation"));
      CCaseRun o;
      if (r.file != nullptr) {
        o.series = SeriesFromFile(r.file);
        ASSERT_GE(o.series.lastCore, 0);
      } else {
        o.series = MakeSeries();
        r.spoil(o.series);
      }
      o.wires.FillCopperAreas();
      for (const auto& [key, text] : r.texts) *FindTextField(o.in, key) = text;
      const std::string& refusal = automatic ? r.automatic : r.optimisation;
      RunAndShow(o, automatic, 0);
      if (automatic) {
        if (!refusal.empty()) {
          EXPECT_EQ(o.status, CalcInputRefused);
          EXPECT_EQ(o.res.refusal, refusal);
        }
      } else {
        if (!refusal.empty()) {
          ASSERT_EQ(o.host.messages.size(), 1u);
          EXPECT_EQ(o.host.messages[0].first, refusal);
          EXPECT_EQ(o.host.draws, 0);
        }
      }
      ExpectOnlyNumbers(o);
    }
  }
}

// The two restarts of the automatic run end within their bounds:
// - the series found by the fuzz target, a core with a window of 3.4e48 mm
//   across and a swing limit of 125 T, is too hot with room to spare, and
//   each added turn makes it hotter (its loss table falls with the flux
//   density): the retry stops after one turn and reports the flag 8;
// - a loss table without data above its first flux density, set at 1 µT,
//   never gets below it: the core-loss restart adds its 1000 turns (the
//   span of the primary turns' spin) and gives up with 32.
// Each ends far below a second.
TEST(RunsTest, WorstCaseRestartsEndWithinTheirBound) {
  {
    SCOPED_TRACE("too hot");
    CCaseRun o;
    o.series = SeriesFromFile("series_huge_window.txt");
    ASSERT_EQ(o.series.lastCore, 0);
    // The reader refuses a window that wide now; the run's own bound is
    // checked on the tables as they were read.
    EXPECT_FALSE(o.series.lossDataUsable);
    o.series.lossDataUsable = true;
    o.wires.FillCopperAreas();
    const auto start = std::chrono::steady_clock::now();
    RunAndShow(o, true, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(o.status, CalcTooHot);
    EXPECT_EQ(o.outcome.primaryWires, 10);  // two designs of five passes
    EXPECT_LT(seconds, 1.0);
    ExpectOnlyNumbers(o);
  }
  {
    SCOPED_TRACE("core loss");
    CCaseRun o;
    o.series = MakeSeries();
    o.series.lossTable[0][1] = 1e-6;
    for (int r = 1; r <= 3; ++r)
      for (int k = 2; k <= 4; ++k) o.series.lossTable[r][k] = 0;
    o.wires.FillCopperAreas();
    const auto start = std::chrono::steady_clock::now();
    RunAndShow(o, true, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(o.status, CalcCoreLossUnavailable);
    EXPECT_GE(o.res.run.dBwork / 2, 1e-6);  // the bound ended it, not the flux
    EXPECT_EQ(o.outcome.primaryWires, 0);  // no pass got past the core loss
    EXPECT_LT(seconds, 1.0);
    ExpectOnlyNumbers(o);
  }
}

// A refused design's outcome names the field it refuses by its key, with
// the message both runs show; a design they compute on has no refusal.
TEST(RunRefusal, NamesTheRefusedField) {
  CCoreSeries series;
  std::string text;
  ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
  ASSERT_TRUE(ParseSeriesDatabase(text, series).ok());
  CWireTable wires;
  wires.FillCopperAreas();
  struct Case {
    const char* name;
    const char* key;  // the field set, and the one refused
    const char* text;
    const char* message;
  } cases[] = {
      {"zero frequency", "F", "0",
       "Расчеты прерваны.\nНедопустимое значение поля \"Частота преобразования, кГц\": значение "
       "должно быть больше нуля."},
      {"negative current of output 1", "I2_1", "-1",
       "Расчеты прерваны.\nНедопустимое значение поля \"Номинальный ток, А\" (выход 1): значение "
       "не должно быть меньше нуля."},
      {"no minimum supply", "Umin", "0",
       "Расчеты прерваны.\nНедопустимое значение поля \"Питание (мин., ном., макс.), В\" (мин.): "
       "значение должно быть больше нуля."},
  };
  for (const Case& c : cases) {
    for (bool automatic : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (automatic ? ", automatic run" : ", optimisation run"));
      CDesignInputs design;
      *FindTextField(design, c.key) = c.text;
      automatic ? ConvertForAutomatic(design) : ConvertForOptimisation(design);
      const CRunOutcome o = automatic ? RunAutomatic(design, series, 5, wires)
                                      : RunOptimisation(design, series, 5, wires);
      EXPECT_EQ(o.status, CalcInputRefused);
      EXPECT_EQ(o.refusal.kind(), Status::Kind::kRefused);
      EXPECT_EQ(o.refusal.key(), c.key);
      EXPECT_EQ(o.refusal.message(), c.message);
      // The optimisation run shows it; the automatic run's flow does.
      if (!automatic) {
        ASSERT_FALSE(o.notices.empty());
        EXPECT_EQ(o.notices.back().text, c.message);
      }
    }
  }
  CDesignInputs design;
  ConvertForOptimisation(design);
  EXPECT_TRUE(RunOptimisation(design, series, 5, wires).refusal.ok());
}


// A Cyrillic letter (U+0400..U+04FF) anywhere in a UTF-8 text.
bool HasCyrillic(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xD0 && c <= 0xD3 && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80)
      return true;
  }
  return false;
}

// In English the runs' refusals, their notices with the caption, the shown
// result texts and tips, the flows' notices and the message boxes' texts
// hold no Russian word: each comes from the current language's table.
TEST(RunsTest, EnglishRefusalsNoticesAndResultsHoldNoCyrillic) {
  struct CEnglish {
    CEnglish() { SetLanguage(Language::English); }
    ~CEnglish() { SetLanguage(Language::Russian); }
  } english;
  struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> texts;
    CRadio radio;
    void (*spoil)(CCoreSeries&);
    int core;
    const char* runs = "ao";  // the runs that refuse: automatic, optimisation
  } const rows[] = {
      {"F zero", {{"F", "0"}}, {}, nullptr, 0},
      {"Ud2 not a number (qualified label)", {{"Ud2", "nan"}}, {}, nullptr, 0},
      {"Umin zero (supply qualifier)", {{"Umin", "0"}}, {}, nullptr, 0},
      {"n11 zero (primary qualifier)", {{"n11", "0"}}, {}, nullptr, 0, "o"},
      {"supply below Unas", {{"Unas", "300"}}, Radio(0, 0, 1, 0), nullptr, 0},
      {"rds neither", {}, Radio(2, 0, 1, 0), nullptr, 0},
      {"tdmax not above tamax", {{"tdmax", "55"}}, {}, nullptr, 0, "a"},
      {"ki above 0.5", {{"ki", "0,6"}}, {}, nullptr, 0},
      {"figure beyond any converter", {{"Umax", "1e7"}}, {}, nullptr, 0},
      {"primary turns out of range", {{"F", "1e-300"}}, {}, nullptr, 0},
      {"no cores", {}, {}, [](CCoreSeries& s) { s.lastCore = -1; }, 0},
      {"loss table unusable", {}, {}, [](CCoreSeries& s) { s.lossDataUsable = false; }, 0},
      {"core past the last", {}, {}, nullptr, 3},
      {"core without cross-section", {}, {}, [](CCoreSeries& s) { s.cores[0].Ae = 0; }, 0},
      {"inductance out of range", {}, {},
       [](CCoreSeries& s) {
         s.cores[0].Ae = 1e306;
         s.cores[0].le = 1e-6;
       },
       0},
  };
  for (const auto& r : rows) {
    for (bool automatic : {true, false}) {
      if (std::string_view(r.runs).find(automatic ? 'a' : 'o') == std::string_view::npos) continue;
      SCOPED_TRACE(testing::Message() << r.name << (automatic ? " automatic" : " optimisation"));
      CCaseRun o;
      o.series = MakeSeries();
      if (r.spoil != nullptr) r.spoil(o.series);
      o.wires.FillCopperAreas();
      for (const auto& [key, text] : r.texts) *FindTextField(o.in, key) = text;
      o.in.rds = r.radio.rds;
      o.in.setevoe = r.radio.setevoe;
      o.in.stab = r.radio.stab;
      o.in.pri_sec = r.radio.pri_sec;
      RunAndShow(o, automatic, r.core);
      std::string refusal = o.res.refusal;
      for (const auto& [text, caption] : o.host.messages) {
        EXPECT_FALSE(HasCyrillic(text)) << text;
        EXPECT_EQ(caption, "Warning!");
        refusal += text;
      }
      EXPECT_FALSE(refusal.empty());
      EXPECT_FALSE(HasCyrillic(refusal)) << refusal;
    }
  }

  // Sound runs: every result text and tip, and the notice of a snapped wire.
  for (bool automatic : {true, false}) {
    SCOPED_TRACE(automatic ? "automatic" : "optimisation");
    CCaseRun o;
    RunCase(CCase{"sound", automatic, 0, ELoss::Full, {{"d11", "0.11"}}, {}}, o);
    ASSERT_TRUE(o.res.run.haveRun);
    EXPECT_FALSE(o.res.Text(layout::kResultCore).empty());
    for (int id = kFirstResultId; id <= kLastResultId; ++id) {
      EXPECT_FALSE(HasCyrillic(o.res.Text(id))) << id << ": " << o.res.Text(id);
      EXPECT_FALSE(HasCyrillic(o.res.Tip(id))) << id << ": " << o.res.Tip(id);
    }
    for (const auto& [text, caption] : o.host.messages) {
      EXPECT_FALSE(HasCyrillic(text)) << text;
      EXPECT_FALSE(HasCyrillic(caption)) << caption;
    }
    if (!automatic) {
      EXPECT_FALSE(o.host.messages.empty());  // the primary wire snapped
    }
  }

  // The flows' notices for every status, and the message boxes' texts.
  const EFlowNotice notices[] = {EFlowNotice::NoCoreSelected, EFlowNotice::SwitchDropAuto,
                                 EFlowNotice::NoCoreFits,     EFlowNotice::Largest,
                                 EFlowNotice::Smallest};
  for (EFlowNotice n : notices) {
    const std::string text = FlowNoticeText(n, CalcOk, {});
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(HasCyrillic(text)) << text;
  }
  for (int status : {1, 2, 3, 4, 5, 10, 32}) {
    const std::string text = FlowNoticeText(EFlowNotice::StatusText, status, {});
    EXPECT_FALSE(text.empty()) << status;
    EXPECT_FALSE(HasCyrillic(text)) << text;
  }
  const std::string boxes[] = {
      Text(TextId::MsgCaptionWarning),        Text(TextId::MsgCaptionError),
      Text(TextId::MsgNoSeriesList),          Text(TextId::MsgNoDatabase),
      Text(TextId::MsgExitWithoutState),      Text(TextId::MsgNoHelpFile),
      msg::UnterminatedValue("a.txt", "F"),   msg::NotADesign("a.sav"),
      msg::UnsafeSeriesName("../x"),          msg::MissingSeriesFile("N87"),
      msg::NoCoreInFile("N87.txt"),           msg::FileWarning("N87.txt", "w"),
      msg::WriteFailed("a", "r"),             msg::CoreNotInSeries("c", "s"),
      msg::SaveFailed("a", "r"),              msg::ReplaceFile("a"),
      msg::HelpNotLoaded("why"),              msg::CalcNoFolder("d"),
      msg::CalcUnreadableDesign("f"),         msg::CalcCoreNotInSeries("c", "s"),
      msg::ReportSameFile("--pdf", "--svg", "f"), msg::SweepNotANumber("F", "x"),
      msg::SweepFractionalFrom("stek"),       msg::SweepFractionalStep("stek"),
      msg::SweepOutOfRange("stek", "1", "9"),
  };
  for (const std::string& text : boxes) EXPECT_FALSE(HasCyrillic(text)) << text;
}

// The corrected texts a run formats when it ends are those the formats
// give: whole turns by their digits (a zero with its sign), the rest and
// anything beyond 2^53 as printf rounds it, the parallel wires as "%i".
TEST(CorrectionTexts, AsTheFormatsPrintThem) {
  for (double x : {185.0, 0.0, -0.0, 1.0, -3.0, 1e6, 9007199254740991.0, 9007199254740992.0, 1e20,
                   -1e20, 0.5, 1.5, 2.5, -0.5, 184.999999}) {
    SCOPED_TRACE(x);
    detail::CTextRecipe turns, drop;
    turns.SetFixed("%.0f", x);
    drop.SetFixed("%.3f", x);
    EXPECT_EQ(turns.Text(), Format("%.0f", x));
    EXPECT_EQ(drop.Text(), Format("%.3f", x));
  }
  for (int n : {0, 1, -7, 2147483647, -2147483647 - 1}) {
    detail::CTextRecipe wires;
    wires.SetInteger(n);
    EXPECT_EQ(wires.Text(), Format("%i", n));
  }
  // The same recipe makes the same text; another figure or kind does not
  // count as the same, even where its text would be.
  detail::CTextRecipe a, b;
  a.SetFixed("%.0f", 0.0);
  b.SetFixed("%.0f", -0.0);
  EXPECT_FALSE(a.Same(b));
  b.SetFixed("%.0f", 0.0);
  EXPECT_TRUE(a.Same(b));
  b.SetInteger(0);
  EXPECT_FALSE(a.Same(b));
}

}  // namespace
}  // namespace kolvar
