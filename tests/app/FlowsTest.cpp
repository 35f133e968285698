// The core selection flows, the saved core, the input handlers, the spins
// and saving/loading of the main window, driven as a user would through the
// headless window back end in a scratch folder holding a small catalogue.
//
// Fixture catalogue (tests/fixtures/app/flows, Windows-1251, CR LF), all on
// one MnZn power ferrite (loss table up to 500 kHz, dB 0.3 T):
//   "Test three"  QDVT-1 6.3x3.8x2.5, QDVT-2 9.53x4.75x3.17 (both far too
//                 small for the default 53.5 W design), QDVT-3 40x24x16,
//                 QDVT-4 50x30x20; tmax 130
//   "Test none"   three rings of 6.3 to 10 mm, none of which fits; tmax 130
//   "Test dup"    QDVD-A 16x9.6x8, QDVD-B twice (the second section reads
//                 the first one's keys), QDVD-C 50x30x20
//   "Test t100"   the rings of "Test three" with tmax 100
//   "Test empty"  material data and no ring
// The series names hold no key of the design format ("F", "j", "ko"…):
// the state file's keys are found by substring search.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainLayout.h"
#include "app/FileDialogs.h"
#include "app/KolvarDlg.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignFile.h"
#include "tests/support/StatusTest.h"
#include "ui/Headless.h"

namespace kolvar {
namespace {

namespace fs = std::filesystem;
using ui::HeadlessWindow;

// The program runs in the user's locale (the window system adopts it), so
// the tests do too: under ru_RU.UTF-8 a locale-dependent conversion would
// read "0.5" as 0 and print "0,5".
[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

const char* const kWarn = "Внимание!";
const char* const kNoCoreFits =
    "   Не удалось подобрать типоразмер магнитопровода, удовлетворяющий заданным исходным "
    "данным.\nУвеличьте число магнитопроводов в пакете.";
const char* const kNoCoreSelected = "Не выбран магнитопровод. Выберите магнитопровод в списке.";
const char* const kLargest = "Уже выбран максимальный типоразмер из имеющихся.";
const char* const kSmallest = "Уже выбран минимальный типоразмер из имеющихся.";

// Control numbers used below.
// clang-format off
enum {
  kBtnAuto = layout::kBtnAutoSelect, kBtnExit = layout::kBtnExit, kBtnSave = layout::kBtnSave,
  kBtnLoad = layout::kBtnLoad, kBtnPrev = layout::kBtnPrevSize, kBtnNext = layout::kBtnNextSize,
  kBtnStart = layout::kBtnStart,
  kSeries = layout::kListSeries, kOrder = layout::kListOrder, kCore = layout::kListCore,
  kF = layout::kEditF, kKi = layout::kEditKi, kRds = layout::kEditRds, kUnas = layout::kEditUnas, kKo = layout::kEditKo, kJ = 1010, kTamax = 1011,
  kStek = 1012, kUmin = 1013, kUmax = 1014, kUd1 = 1015, kU21 = 1018, kI22 = 1022,
  kD11 = 1024, kTdmax = layout::kEditTdmax, kRacdc = 1029, kW11 = 1030, kN11 = 1031, kD31 = 1040, kUnom = 1090,
  kRadioUnas = layout::kRadioUnas, kRadioRds = layout::kRadioRds, kRadioDc = layout::kRadioDc, kRadioAc = layout::kRadioAc,
  kRadioStabOn = 1109, kRadioStabOff = 1110,
  kStack = layout::kResultCore, kTurns = layout::kResultTurns[0], kPrimaryWire = layout::kResultWire[0], kFill = layout::kResultFill, kTemperature = layout::kResultTemp,
  kSpinD11 = layout::kSpinWire[0], kSpinN11 = layout::kSpinWireCount[0],
};
// clang-format on

class FlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    std::string templ = (fs::temp_directory_path() / "kolvar-flows-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    fs::current_path(dir_);
  }

  void TearDown() override {
    win_.reset();
    dlg_.reset();
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static void CopyFolder(const fs::path& from) {
    for (const fs::directory_entry& e : fs::directory_iterator(from))
      if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename());
  }
  static void CopyFixtures() { CopyFolder(fs::path(KOLVAR_FIXTURE_DIR) / "app" / "flows"); }
  static void CopyShippedData() { CopyFolder(KOLVAR_DATA_DIR); }

  // The state file the window restores at start-up.
  static void WriteState(const CDesignInputs& in) {
    std::string error;
    ASSERT_TRUE(IsOk(WriteDesign(in, "KolvarQDV.ini")));
  }
  static CDesignInputs OnSeries(const std::string& series, const std::string& core) {
    CDesignInputs in;
    in.series = series;
    in.core = core;
    return in;
  }

  // Opens the main window on the fixture catalogue with `state` restored;
  // the start-up timer has not fired yet.
  void OpenOn(const CDesignInputs& state) {
    CopyFixtures();
    WriteState(state);
    Open();
  }
  void Open(ICompanionWindow* companion = nullptr) {
    win_.reset();
    dlg_ = std::make_unique<CKolvarDlg>(factory_);
    if (companion != nullptr) dlg_->AddCompanion(*companion);
    win_ = factory_.Open(dlg_->WindowTemplate(), *dlg_);
    ASSERT_TRUE(win_);
    ASSERT_FALSE(win_->Ended());
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const ui::ShownMessage& m : factory_.Messages()) texts.push_back(m.text);
    return texts;
  }
  int ListIndex(int list, const std::string& text) const {
    for (int i = 0; i < win_->ListCount(list); ++i)
      if (win_->ListText(list, i) == text) return i;
    return -1;
  }
  // The stack label of the last run names its core.
  bool StackNames(const std::string& core) const {
    return win_->GetText(kStack).find(" " + core + " ") != std::string::npos;
  }
  static std::string FileBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes).ok()) << path;
    return bytes;
  }

  fs::path oldCwd_;
  fs::path dir_;
  ui::HeadlessFactory factory_;
  std::unique_ptr<CKolvarDlg> dlg_;
  std::unique_ptr<HeadlessWindow> win_;
};

// ---------------------------------------------------------------------------
// Automatic choice of the core (button 1, series, winding order).

TEST_F(FlowsTest, AutomaticChoiceEndsOnFirstCoreThatFits) {
  OpenOn(OnSeries("Test three", "QDVT-1"));
  factory_.ClearMessages();
  int repaints = win_->RepaintCount();

  win_->Click(kBtnAuto);

  EXPECT_TRUE(MessageTexts().empty());
  // QDVT-1 and QDVT-2 fail, QDVT-3 is the first that fits; QDVT-4 is not tried.
  EXPECT_EQ(dlg_->selectedCore, 2);
  EXPECT_EQ(dlg_->lastStatus, CalcOk);
  EXPECT_EQ(win_->ListSelected(kCore), 2);
  EXPECT_TRUE(StackNames("QDVT-3")) << win_->GetText(kStack);
  EXPECT_FALSE(win_->WaitCursorShown());
  EXPECT_GT(win_->RepaintCount(), repaints);
  EXPECT_FALSE(win_->HasWarning(kFill));
  EXPECT_FALSE(win_->HasWarning(kTemperature));
  EXPECT_EQ(win_->Focus(), kBtnStart);
}

TEST_F(FlowsTest, NoCoreFitsKeepsLargestWithOneMessage) {
  OpenOn(OnSeries("Test none", "QDVX-1"));
  factory_.ClearMessages();

  win_->Click(kBtnAuto);

  ASSERT_EQ(factory_.Messages().size(), 1u);
  EXPECT_EQ(factory_.Messages()[0].text, kNoCoreFits);
  EXPECT_EQ(factory_.Messages()[0].caption, kWarn);
  EXPECT_EQ(dlg_->selectedCore, 2);
  EXPECT_EQ(win_->ListSelected(kCore), 2);
  EXPECT_TRUE(StackNames("QDVX-3")) << win_->GetText(kStack);
  EXPECT_FALSE(win_->WaitCursorShown());
}

TEST_F(FlowsTest, SwitchDropOnSmallestCoreStopsTheChoice) {
  // Rds(on) 100 Ω: the first estimate of the primary current, 53.5 W / 0.9 /
  // 290 V / 0.5 = 0.41 A, drops 41 V, above 5 % of 260 V on every core.
  OpenOn(OnSeries("Test three", "QDVT-1"));
  win_->Type(kRds, "100");
  factory_.ClearMessages();

  win_->Click(kBtnAuto);

  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"Падение на транзисторах слишком велико.\nНеправильно выбраны "
                                     "транзисторы.\nВелико сопротивление канала\nили напряжение "
                                     "насыщения."});
  EXPECT_EQ(dlg_->selectedCore, 0);
  EXPECT_FALSE(win_->WaitCursorShown());
}

TEST_F(FlowsTest, RefusedInputsStopTheChoiceWithTheirMessage) {
  // A frequency of 0 cannot be computed on: the run refuses it on the first
  // core, and neither the choice nor a pick goes on to another core.
  OpenOn(OnSeries("Test three", "QDVT-1"));
  win_->Type(kF, "0");
  struct Case {
    const char* name;
    std::function<void()> act;
    int core;
  };
  const Case cases[] = {
      {"button 1", [&] { win_->Click(kBtnAuto); }, 0},
      {"core list", [&] { win_->Pick(kCore, 2); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    factory_.ClearMessages();
    c.act();
    EXPECT_EQ(dlg_->lastStatus, CalcInputRefused);
    ASSERT_FALSE(dlg_->results.refusal.empty());
    ASSERT_EQ(factory_.Messages().size(), 1u);
    EXPECT_EQ(factory_.Messages()[0].text, dlg_->results.refusal);
    EXPECT_EQ(factory_.Messages()[0].caption, kWarn);
    EXPECT_EQ(dlg_->selectedCore, c.core);
    EXPECT_FALSE(win_->HasWarning(kFill));
    EXPECT_FALSE(win_->HasWarning(kTemperature));
  }
}

TEST_F(FlowsTest, OrderChangeRunsTheAutomaticChoice) {
  OpenOn(OnSeries("Test three", "QDVT-1"));
  factory_.ClearMessages();

  win_->Pick(kOrder, 1);

  EXPECT_EQ(dlg_->inputs.pri_sec, 1);
  EXPECT_EQ(dlg_->selectedCore, 2);
  EXPECT_TRUE(StackNames("QDVT-3")) << win_->GetText(kStack);
  EXPECT_EQ(win_->Focus(), kBtnStart);
}

TEST_F(FlowsTest, AutomaticChoiceMovesPastCoresThatOnlyExceedALimit) {
  // On QDVT-3 the automatic design ends at 64.4 degrees with a fill of
  // 0.0153 when tdmax is 64, and at a fill of 0.0102 (85.6 degrees) when
  // ko is 0.007; QDVT-4 meets both limits. A status carrying only a flag
  // moves the choice on without a message; picked, the core is marked.
  struct Case {
    const char* name;
    const char* tdmax;
    const char* ko;
    int flag;    // status of QDVT-3
    int marked;  // control drawn red for QDVT-3
  };
  const Case cases[] = {
      {"too hot", "64", "0,35", CalcTooHot, kTemperature},
      {"window overfilled", "120", "0,007", CalcWindowOverfilled, kFill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("KolvarQDV.ini");
    CDesignInputs state = OnSeries("Test three", "QDVT-1");
    state.tdmax = c.tdmax;
    state.ko = c.ko;
    if (!fs::exists("Test three.txt")) CopyFixtures();
    WriteState(state);
    Open();
    factory_.ClearMessages();

    win_->Click(kBtnAuto);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(dlg_->selectedCore, 3);
    EXPECT_EQ(dlg_->lastStatus, CalcOk);
    EXPECT_TRUE(StackNames("QDVT-4")) << win_->GetText(kStack);
    EXPECT_FALSE(win_->HasWarning(kFill));
    EXPECT_FALSE(win_->HasWarning(kTemperature));

    win_->Pick(kCore, 2);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(dlg_->lastStatus, c.flag);
    EXPECT_TRUE(win_->HasWarning(c.marked));
    EXPECT_EQ(win_->HasWarning(kFill), c.marked == kFill);
    EXPECT_EQ(win_->HasWarning(kTemperature), c.marked == kTemperature);
  }
}

TEST_F(FlowsTest, SeriesChangeClampsTdmaxBeforeTheChoice) {
  CDesignInputs state = OnSeries("Test three", "QDVT-3");
  state.tdmax = "120";
  OpenOn(state);

  win_->Pick(kSeries, ListIndex(kSeries, "Test t100"));

  EXPECT_EQ(win_->GetText(kTdmax), "100");
  EXPECT_EQ(dlg_->inputs.series, "Test t100");
  // The automatic runs converted the clamped text.
  EXPECT_EQ(dlg_->inputs.v.tdmax, 100.0);
  EXPECT_GE(dlg_->selectedCore, 0);
  EXPECT_LE(dlg_->selectedCore, dlg_->series.lastCore);
  EXPECT_EQ(win_->Focus(), kBtnStart);

  // Back on a series rated 130 degrees, 100 is within the limit.
  win_->Pick(kSeries, ListIndex(kSeries, "Test three"));
  EXPECT_EQ(win_->GetText(kTdmax), "100");
}

// ---------------------------------------------------------------------------
// A pick in the core list, the size buttons and the red marking.

TEST_F(FlowsTest, PickedCoreTooHotIsMarkedWithoutMessage) {
  // A 5 degree rise over 55 cannot carry the losses of a 53.5 W transformer
  // on the 50 mm ring: the run ends too hot.
  CDesignInputs state = OnSeries("Test three", "QDVT-4");
  state.tdmax = "60";
  OpenOn(state);
  factory_.ClearMessages();

  win_->Pick(kCore, 3);

  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(dlg_->selectedCore, 3);
  EXPECT_TRUE(dlg_->lastStatus & CalcTooHot) << dlg_->lastStatus;
  EXPECT_LT(dlg_->inputs.v.tdmax, dlg_->results.run.Tt);
  EXPECT_TRUE(win_->HasWarning(kTemperature));
  EXPECT_EQ(win_->HasWarning(kFill), dlg_->inputs.v.ko + 0.0005 < dlg_->results.run.kof);
  EXPECT_EQ(win_->ListSelected(kCore), 3);

  // A run that stops before computing anything marks nothing, though the
  // temperature of the previous run is still above the limit.
  win_->Type(kRds, "100");
  factory_.ClearMessages();
  win_->Pick(kCore, 2);
  ASSERT_EQ(factory_.Messages().size(), 1u);
  EXPECT_EQ(dlg_->lastStatus, CalcSwitchDropTooLarge);
  EXPECT_FALSE(win_->HasWarning(kTemperature));
  EXPECT_FALSE(win_->HasWarning(kFill));
}

TEST_F(FlowsTest, MarkingMarginsOfFillAndTemperature) {
  // The optimisation run's window fill and temperature do not depend on ko
  // and tdmax, so the limits can be set around the values of a first run.
  OpenOn(OnSeries("Test three", "QDVT-3"));
  ASSERT_TRUE(win_->FireTimer(1));
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
  const double kof = dlg_->results.run.kof;
  const double Tt = dlg_->results.run.Tt;
  ASSERT_GT(kof, 0.001);
  ASSERT_LT(kof, 0.4);
  ASSERT_GT(Tt, 0.0);
  ASSERT_LT(Tt, 130.0);

  struct Case {
    const char* name;
    int field;
    std::string text;
    int marked;  // control expected red, or 0
  };
  const Case cases[] = {
      {"fill 0.0004 above ko", kKo, Format("%.7f", kof - 0.0004), 0},
      {"fill 0.0006 above ko", kKo, Format("%.7f", kof - 0.0006), kFill},
      // "%.17g" reads back as the same double: at equality nothing is marked.
      {"temperature equal to tdmax", kTdmax, Format("%.17g", Tt), 0},
      {"temperature just above tdmax", kTdmax, Format("%.17g", Tt - 0.001), kTemperature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_->Type(kKo, "0.35");
    win_->Type(kTdmax, "130");
    win_->Type(c.field, c.text);
    win_->Click(kBtnStart);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(dlg_->results.run.kof, kof);
    EXPECT_EQ(dlg_->results.run.Tt, Tt);
    EXPECT_EQ(win_->HasWarning(kFill), c.marked == kFill);
    EXPECT_EQ(win_->HasWarning(kTemperature), c.marked == kTemperature);
  }
}

// Picking the entry a list already shows changes no selection: the series,
// the winding order and the core stay, and the hand-tuned winding data are
// not replaced by an automatic run.
TEST_F(FlowsTest, PickingTheSelectedEntryKeepsTheHandTunedDesign) {
  OpenOn(OnSeries("Test three", "QDVT-2"));
  ASSERT_TRUE(win_->FireTimer(1));
  win_->Type(kW11, "150");
  win_->Click(kBtnStart);
  factory_.ClearMessages();
  const std::string turns = win_->GetText(kTurns);
  for (int list : {kSeries, kOrder, kCore}) {
    SCOPED_TRACE(list);
    const int selected = win_->ListSelected(list);
    ASSERT_GE(selected, 0);
    win_->Pick(list, selected);
    EXPECT_EQ(win_->GetText(kW11), "150");
    EXPECT_EQ(win_->GetText(kTurns), turns);
    EXPECT_EQ(win_->ListSelected(list), selected);
    EXPECT_TRUE(factory_.Messages().empty());
  }
  // Another entry is a pick: the automatic run designs the turns anew.
  win_->Pick(kOrder, 1 - win_->ListSelected(kOrder));
  EXPECT_NE(win_->GetText(kW11), "150");
}

TEST_F(FlowsTest, DuplicateCoreNamesSelectTheFirst) {
  OpenOn(OnSeries("Test dup", "QDVD-A"));
  ASSERT_EQ(win_->ListText(kCore, 1), "QDVD-B");
  ASSERT_EQ(win_->ListText(kCore, 2), "QDVD-B");
  for (int entry : {2, 1}) {
    SCOPED_TRACE(entry);
    win_->Pick(kCore, 0);
    ASSERT_EQ(dlg_->selectedCore, 0);
    win_->Pick(kCore, entry);
    EXPECT_EQ(dlg_->selectedCore, 1);
    EXPECT_EQ(dlg_->inputs.core, "QDVD-B");
    EXPECT_EQ(win_->ListSelected(kCore), 1);
  }
}

TEST_F(FlowsTest, SizeButtonsAtBothEnds) {
  OpenOn(OnSeries("Test three", "QDVT-1"));
  // After the series load no core is selected: one past the last.
  ASSERT_EQ(dlg_->selectedCore, 4);
  factory_.ClearMessages();

  // Button 7 has no core to evaluate.
  win_->Click(kBtnStart);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoCoreSelected});
  EXPECT_EQ(win_->GetText(kStack), "");

  factory_.ClearMessages();
  win_->Click(kBtnNext);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kLargest});
  EXPECT_EQ(win_->GetText(kStack), "");
  EXPECT_EQ(win_->Focus(), kBtnStart);

  win_->Click(kBtnPrev);
  EXPECT_EQ(dlg_->selectedCore, 3);
  EXPECT_TRUE(StackNames("QDVT-4")) << win_->GetText(kStack);
  EXPECT_EQ(win_->ListSelected(kCore), 3);

  factory_.ClearMessages();
  dlg_->lastStatus = -12345;  // stays unless an automatic run happens
  win_->Click(kBtnNext);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kLargest});
  EXPECT_EQ(dlg_->lastStatus, -12345);
  EXPECT_EQ(dlg_->selectedCore, 3);

  factory_.ClearMessages();
  win_->Click(kBtnPrev);
  EXPECT_EQ(dlg_->selectedCore, 2);
  EXPECT_TRUE(MessageTexts().empty());
  // QDVT-2 cannot take the primary: the run's report, and the fill computed
  // before the layout gave up is marked (12 times the limit of 0.35).
  win_->Click(kBtnPrev);
  EXPECT_EQ(dlg_->selectedCore, 1);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Не удалось намотать первичную обмотку."});
  EXPECT_TRUE(win_->HasWarning(kFill));
  EXPECT_FALSE(win_->HasWarning(kTemperature));
  win_->Click(kBtnPrev);
  EXPECT_EQ(dlg_->selectedCore, 0);
  EXPECT_TRUE(StackNames("QDVT-1")) << win_->GetText(kStack);

  factory_.ClearMessages();
  dlg_->lastStatus = -12345;
  win_->Click(kBtnPrev);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kSmallest});
  EXPECT_EQ(dlg_->lastStatus, -12345);
  EXPECT_EQ(dlg_->selectedCore, 0);
  EXPECT_EQ(win_->Focus(), kBtnStart);
}

TEST_F(FlowsTest, SeriesWithoutCoresComputesNothing) {
  OpenOn(OnSeries("Test empty", "QDVE-1"));
  ASSERT_EQ(dlg_->series.lastCore, -1);
  factory_.ClearMessages();

  // Start-up: no core to return to and no extra message.
  ASSERT_TRUE(win_->FireTimer(1));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(win_->GetText(kStack), "");

  struct Case {
    const char* name;
    std::function<void()> act;
    const char* message;
  };
  const Case cases[] = {
      {"button 1", [&] { win_->Click(kBtnAuto); }, kNoCoreFits},
      {"button 7", [&] { win_->Click(kBtnStart); }, kNoCoreSelected},
      {"Enter", [&] { win_->PressEnter(); }, kNoCoreSelected},
      {"turns spin", [&] { win_->SpinArrow(layout::kSpinTurns, true); }, kNoCoreSelected},
      {"wire spin", [&] { win_->SpinArrow(kSpinD11, true); }, kNoCoreSelected},
      {"button 6", [&] { win_->Click(kBtnNext); }, kLargest},
      {"button 5", [&] { win_->Click(kBtnPrev); }, kSmallest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    factory_.ClearMessages();
    c.act();
    ASSERT_EQ(factory_.Messages().size(), 1u);
    EXPECT_EQ(factory_.Messages()[0].text, c.message);
    EXPECT_EQ(factory_.Messages()[0].caption, kWarn);
    EXPECT_EQ(win_->GetText(kStack), "");
    EXPECT_FALSE(dlg_->results.run.haveRun);
  }
}

// ---------------------------------------------------------------------------
// Start-up on the stored core.

TEST_F(FlowsTest, StartUpEvaluatesDefaultDesignOnShippedCatalogue) {
  CopyShippedData();
  Open();
  EXPECT_EQ(win_->GetText(kStack), "");
  ASSERT_TRUE(win_->FireTimer(1));

  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
  int index = ListIndex(kCore, "QDVN-16A-TH");
  ASSERT_GE(index, 0);
  EXPECT_EQ(dlg_->selectedCore, index);
  EXPECT_EQ(win_->ListSelected(kCore), index);
  EXPECT_TRUE(StackNames("QDVN-16A-TH")) << win_->GetText(kStack);
  // The optimisation run keeps the stored winding data.
  EXPECT_EQ(win_->GetText(kTurns), "185");
  EXPECT_EQ(win_->GetText(kW11), "185");
  EXPECT_EQ(win_->GetText(kPrimaryWire), "0.25");
  EXPECT_FALSE(win_->FireTimer(1));  // once only
}

TEST_F(FlowsTest, StoredSeriesWithoutDatabaseEvaluatesNothing) {
  OpenOn(OnSeries("Test gone", "QDVT-3"));
  // The loader has told the user; the return to the stored core adds nothing.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                "В папке с программой отсутствует файл базы данных сердечников!"});
  EXPECT_EQ(win_->ListCount(kCore), 0);
  factory_.ClearMessages();
  ASSERT_TRUE(win_->FireTimer(1));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(win_->GetText(kStack), "");
  EXPECT_FALSE(dlg_->results.run.haveRun);
}

TEST_F(FlowsTest, StoredCoreFoundWhateverItsLetterCase) {
  OpenOn(OnSeries("Test dup", "qdvd-c"));
  factory_.ClearMessages();
  ASSERT_TRUE(win_->FireTimer(1));
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
  EXPECT_EQ(dlg_->selectedCore, 3);
  EXPECT_EQ(win_->ListSelected(kCore), 3);
  EXPECT_TRUE(StackNames("QDVD-C")) << win_->GetText(kStack);
}

TEST_F(FlowsTest, StoredCoreMissingFromSeriesFallsBackToFirst) {
  OpenOn(OnSeries("Test dup", "QDVD-Z"));
  factory_.ClearMessages();
  ASSERT_TRUE(win_->FireTimer(1));
  ASSERT_GE(factory_.Messages().size(), 1u);
  EXPECT_EQ(
      factory_.Messages()[0].text,
      "Магнитопровод QDVD-Z отсутствует в серии Test dup. Выбран первый магнитопровод серии.");
  EXPECT_EQ(factory_.Messages()[0].caption, kWarn);
  EXPECT_EQ(dlg_->selectedCore, 0);
  EXPECT_EQ(win_->ListSelected(kCore), 0);
  EXPECT_TRUE(StackNames("QDVD-A")) << win_->GetText(kStack);
}

// ---------------------------------------------------------------------------
// Clamps, radio buttons and spins.

TEST_F(FlowsTest, ClampHandlersKeepFieldsWithinLimits) {
  OpenOn(OnSeries("Test three", "QDVT-3"));  // last loss-table row 500 kHz, tmax 130
  struct Case {
    const char* name;
    int field;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"ki above 0.5", kKi, "0,7", "0.5"},
      {"ki within keeps its comma", kKi, "0,45", "0,45"},
      {"ko above 0.4", kKo, "0,5", "0.4"},
      {"ko at the limit", kKo, "0,4", "0,4"},
      {"F comma becomes a point", kF, "100,5", "100.5"},
      {"F above the last frequency", kF, "700", "500"},
      {"tdmax above tmax", kTdmax, "150", "130"},
      {"tdmax at tmax", kTdmax, "130", "130"},
      {"tdmax integer part at tmax", kTdmax, "130,9", "130,9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_->Type(c.field, c.typed);
    EXPECT_EQ(win_->GetText(c.field), c.shown);
  }
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(win_->GetText(kStack), "");  // no calculation started
}

TEST_F(FlowsTest, SupplyAndSwitchRadios) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  auto supply = [&] {
    return std::vector<std::string>{win_->GetText(kUmin), win_->GetText(kUnom),
                                    win_->GetText(kUmax)};
  };
  using V = std::vector<std::string>;

  win_->Click(kRadioDc);  // already DC: nothing
  EXPECT_EQ(supply(), (V{"260", "290", "330"}));
  win_->Click(kRadioAc);
  EXPECT_EQ(supply(), (V{"205", "230", "255"}));
  win_->Type(kUmin, "300");
  win_->Click(kRadioAc);  // AC again resets the mains values
  EXPECT_EQ(supply(), (V{"205", "230", "255"}));
  // 205 · 1.348 = 276.3, 230 · 1.348 = 310.0, 255 · 1.348 = 343.7
  win_->Click(kRadioDc);
  EXPECT_EQ(supply(), (V{"276", "310", "344"}));
  win_->Click(kRadioDc);
  EXPECT_EQ(supply(), (V{"276", "310", "344"}));

  // The rectified voltages are read without the comma step: "230,9" counts
  // as 230, 230 · 1.348 = 310.04 (230.9 would give 311.25); 330 · 1.348 =
  // 444.84 (330.99 would give 446.2). A point is read as a decimal point:
  // 200.5 · 1.348 = 270.27.
  win_->Click(kRadioAc);
  win_->Type(kUmin, "200.5");
  win_->Type(kUnom, "230,9");
  win_->Type(kUmax, "330,99");
  win_->Click(kRadioDc);
  EXPECT_EQ(supply(), (V{"270", "310", "445"}));

  win_->Click(kRadioUnas);
  EXPECT_TRUE(win_->IsEnabled(kUnas));
  EXPECT_FALSE(win_->IsEnabled(kRds));
  EXPECT_EQ(dlg_->inputs.rds, 1);  // follows at the next read of the window
  win_->Click(kRadioRds);
  EXPECT_FALSE(win_->IsEnabled(kUnas));
  EXPECT_TRUE(win_->IsEnabled(kRds));
  EXPECT_EQ(win_->GetText(kStack), "");
}

TEST_F(FlowsTest, DiameterSpinStepsWireAndRecomputesCount) {
  // A low current density, so that the primary needs several parallel wires.
  CDesignInputs state = OnSeries("Test three", "QDVT-3");
  state.j = "2";
  OpenOn(state);
  ASSERT_TRUE(win_->FireTimer(1));
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
  ASSERT_EQ(CWireTable::bareDiameter[17], 0.25);
  ASSERT_EQ(CWireTable::bareDiameter[18], 0.265);
  ASSERT_EQ(win_->SpinPos(kSpinD11), 17);
  const double I = dlg_->results.run.Irms11;
  ASSERT_GT(I, 0.0);
  ASSERT_EQ(dlg_->inputs.v.j, 2.0);
  win_->Type(kTamax, "40");  // typed since the last run, not lost by the spin

  win_->SpinArrow(kSpinD11, true);

  EXPECT_EQ(win_->GetText(kTamax), "40");
  EXPECT_EQ(win_->GetText(kD11), "0.265");
  // Skin depth at 100 kHz: 2.0871 / √100 = 0.2087 mm; 2δ = 0.417 mm is not
  // below 0.265 mm, so the Rac/Rdc factor is 1 and the count is the integer
  // part of I / 2 A/mm² / (π/4 · 0.265² mm²), plus one.
  int n = static_cast<int>(I / 2.0 / (0.25 * 3.141592653589793 * 0.265 * 0.265)) + 1;
  ASSERT_GT(n, 1) << "the case should change the count";
  EXPECT_EQ(win_->GetText(kN11), Format("%i", n));
  // The optimisation run evaluated the new wire.
  EXPECT_EQ(win_->GetText(kPrimaryWire), "0.265");
  EXPECT_EQ(win_->SpinPos(kSpinD11), 18);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(FlowsTest, DiameterSpinBeforeFirstRunKeepsCount) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  // A core chosen and a current density converted, but no run has
  // computed the currents yet.
  dlg_->selectedCore = 2;
  dlg_->inputs.v.j = 7.0;
  ASSERT_FALSE(dlg_->results.run.haveRun);
  win_->Type(kN11, "3");
  int pos = win_->SpinPos(kSpinD11);
  ASSERT_LT(pos, 48);

  win_->SpinArrow(kSpinD11, true);

  EXPECT_EQ(win_->GetText(kD11), Format("%.3f", CWireTable::bareDiameter[pos + 1]));
  EXPECT_EQ(win_->GetText(kN11), "3");
  EXPECT_TRUE(StackNames("QDVT-3")) << win_->GetText(kStack);
}

TEST_F(FlowsTest, WireCountRuleOfEveryDiameterSpin) {
  // n = integer part of (I / j / copperArea · k) + 1, with the RMS current
  // of the spin's own winding, the j of the last run and the skin factor k
  // of the new wire. The last run's values are set here so that the count
  // is known exactly; the run that follows the click never rewrites it.
  OpenOn(OnSeries("Test three", "QDVT-3"));
  ASSERT_TRUE(win_->FireTimer(1));
  ASSERT_TRUE(dlg_->results.run.haveRun);
  struct Spin {
    int spin, dEdit, nEdit;
    double CRunValues::*Irms;
  };
  const Spin spins[] = {
      {1099, 1024, 1031, &CRunValues::Irms11},
      {1100, 1025, 1032, &CRunValues::Irms21},
      {1101, 1026, 1033, &CRunValues::Irms22},
      {1102, 1027, 1034, &CRunValues::Irms23},
  };
  struct Case {
    const char* name;
    double wires;      // I / j / copperArea of the new wire
    bool skin;         // skin depth d/4 (k = d² / (4 · (d²/4 − d²/16)) = 4/3), else k = 1
    const char* count;
  };
  const Case cases[] = {
      {"exactly two wires", 2.0, false, "3"},    // 2.0 exactly: integer part 2, plus one
      {"just below three", 2.999, false, "3"},   // not rounded: 2 + 1
      {"skin factor", 1.6, true, "3"},            // 1.6 · 4/3 = 2.13: 2 + 1 (without k: 2)
      {"under one wire", 0.5, false, "1"},
  };
  for (const Case& c : cases) {
    for (const Spin& s : spins) {
      SCOPED_TRACE(std::string(c.name) + ", spin " + std::to_string(s.spin));
      const int p = win_->SpinPos(s.spin) + 1;
      ASSERT_LE(p, 48);
      const double d = CWireTable::bareDiameter[p];
      dlg_->inputs.v.j = 4.0;
      dlg_->results.run.delta = c.skin ? d / 4 : d;
      for (const Spin& other : spins) dlg_->results.run.*other.Irms = 100.0;  // never used
      dlg_->results.run.*s.Irms = c.wires * 4.0 * dlg_->wires.copperArea[p];
      std::map<int, std::string> before;
      for (const Spin& other : spins) before[other.nEdit] = win_->GetText(other.nEdit);

      win_->SpinArrow(s.spin, true);

      // The run that follows snaps the diameter and shortens its text.
      EXPECT_EQ(CAtof(win_->GetText(s.dEdit)), d) << win_->GetText(s.dEdit);
      EXPECT_EQ(win_->SpinPos(s.spin), p);
      EXPECT_EQ(win_->GetText(s.nEdit), c.count);
      // The other windings keep their counts.
      for (const Spin& other : spins) {
        if (other.nEdit != s.nEdit) {
          EXPECT_EQ(win_->GetText(other.nEdit), before[other.nEdit]);
        }
      }
    }
  }
}

TEST_F(FlowsTest, WritingSpinsStepFromTheEditAndRunOnTheNewNumber) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  ASSERT_TRUE(win_->FireTimer(1));
  struct Case {
    int spin, edit;
    const char* typed;  // null: step from what is shown
    bool up;
    const char* shown;
    std::function<double()> read;  // the value the run converted
  };
  const Case cases[] = {
      {1098, kW11, nullptr, true, "186", [&] { return dlg_->inputs.v.w11; }},
      {1098, kW11, "150", false, "149", [&] { return dlg_->inputs.v.w11; }},
      {1103, kN11, nullptr, true, "2", [&] { return 1.0 * dlg_->inputs.v.n11; }},
      {1104, 1032, "4", true, "5", [&] { return 1.0 * dlg_->inputs.v.n21; }},
      {1105, 1033, nullptr, true, "2", [&] { return 1.0 * dlg_->inputs.v.n22; }},
      {1106, 1034, "3", false, "2", [&] { return 1.0 * dlg_->inputs.v.n23; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spin);
    if (c.typed != nullptr) win_->Type(c.edit, c.typed);
    win_->SpinArrow(c.spin, c.up);
    EXPECT_EQ(win_->GetText(c.edit), c.shown);
    EXPECT_EQ(c.read(), CAtof(c.shown));
  }
  EXPECT_EQ(win_->GetText(kTurns), "149");  // the turns of the last run that stepped them
}

TEST_F(FlowsTest, ArrowAtEndOfRangeRunsNothing) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  ASSERT_EQ(win_->GetText(kN11), "1");
  win_->SpinArrow(kSpinN11, false);
  EXPECT_EQ(win_->GetText(kN11), "1");
  EXPECT_EQ(win_->GetText(kStack), "");
  EXPECT_TRUE(MessageTexts().empty());
}

// ---------------------------------------------------------------------------
// Windows beside the main window.

// Records what the main window tells it: the stack text and the total loss
// of each design it is shown, and the commands chosen.
class RecordingCompanion : public ICompanionWindow {
 public:
  std::vector<std::pair<std::string, double>> designs;  // stack text, Ptot
  std::vector<std::pair<int, int>> commands;             // command, selected core
  std::vector<CRunOutcome> outcomes;                     // the last run's, as told

  std::vector<CMenuCommand> MenuCommands() const override {
    return {{kFirstCompanionCommand, "Эскиз"}, {kFirstCompanionCommand + 1, "Графики"}};
  }
  void OnMenuCommand(int command, const CDesignSnapshot& d) override {
    commands.emplace_back(command, d.selectedCore);
  }
  void DesignChanged(const CDesignSnapshot& d) override {
    designs.emplace_back(d.results.Text(layout::kResultCore), d.results.run.Ptot);
    outcomes.push_back(d.outcome);
  }
};

TEST_F(FlowsTest, CompanionWindowsAddTheirCommandsAndAreToldOncePerActionThatRan) {
  CopyShippedData();
  RecordingCompanion companion;
  Open(&companion);
  const std::vector<ui::MenuCommandDef>& menu = win_->Template().menu;
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu[2].command, ui::kCmdAbout);
  EXPECT_EQ(menu[3].command, 0);  // separator before the companions' commands
  EXPECT_EQ(menu[4].text, "Эскиз");
  EXPECT_EQ(menu[5].command, kFirstCompanionCommand + 1);
  EXPECT_TRUE(companion.designs.empty());  // start-up computes nothing before the timer

  ASSERT_TRUE(win_->FireTimer(1));
  // Told on the next pass of the event loop, after the window has painted
  // the action's result; never inside the action.
  EXPECT_TRUE(companion.designs.empty());
  EXPECT_TRUE(dlg_->CompanionsDue());
  ASSERT_TRUE(win_->FireTimer(CKolvarDlg::kCompanionTimer));
  EXPECT_FALSE(dlg_->CompanionsDue());
  EXPECT_FALSE(win_->TimerSet(CKolvarDlg::kCompanionTimer));  // once per notification
  ASSERT_EQ(companion.designs.size(), 1u);
  EXPECT_EQ(companion.designs[0].first, win_->GetText(kStack));
  EXPECT_EQ(companion.designs[0].second, dlg_->results.run.Ptot);
  // With the outcome of the run that the window shows: the start-up's
  // optimisation run, then the automatic run on the core chosen last.
  ASSERT_EQ(companion.outcomes.size(), 1u);
  EXPECT_EQ(companion.outcomes[0].kind, ERunKind::Optimisation);
  EXPECT_TRUE(companion.outcomes[0].figures.Ptot.computed);
  EXPECT_EQ(companion.outcomes[0].figures.Ptot.value, dlg_->results.run.Ptot);

  // The automatic choice runs once per core it tries, but is one action.
  win_->Click(kBtnAuto);
  EXPECT_EQ(companion.designs.size(), 1u);
  ASSERT_TRUE(win_->FireTimer(CKolvarDlg::kCompanionTimer));
  EXPECT_EQ(companion.designs.size(), 2u);
  ASSERT_EQ(companion.outcomes.size(), 2u);
  EXPECT_EQ(companion.outcomes[1].kind, ERunKind::Automatic);
  EXPECT_EQ(companion.outcomes[1].status, dlg_->lastStatus);
  // An arrow at the end of its range runs nothing and tells nothing.
  win_->Type(kN11, "1");
  win_->SpinArrow(kSpinN11, false);
  EXPECT_FALSE(dlg_->CompanionsDue());
  EXPECT_FALSE(win_->TimerSet(CKolvarDlg::kCompanionTimer));
  EXPECT_EQ(companion.designs.size(), 2u);
  // Actions that come before the companions are told: only the last
  // design is told, once; the ones it superseded never are.
  win_->SpinArrow(kSpinN11, true);
  win_->SpinArrow(kSpinN11, true);
  win_->SpinArrow(kSpinN11, false);
  const std::string stack = win_->GetText(kStack);
  const double Ptot = dlg_->results.run.Ptot;
  ASSERT_TRUE(win_->FireTimer(CKolvarDlg::kCompanionTimer));
  EXPECT_FALSE(win_->FireTimer(CKolvarDlg::kCompanionTimer));
  ASSERT_EQ(companion.designs.size(), 3u);
  EXPECT_EQ(companion.designs[2], std::make_pair(stack, Ptot));
  EXPECT_EQ(companion.outcomes[2].figures.Ptot.value, Ptot);

  dlg_->OnCommand(kFirstCompanionCommand + 1);
  ASSERT_EQ(companion.commands.size(), 1u);
  EXPECT_EQ(companion.commands[0], std::make_pair(kFirstCompanionCommand + 1, dlg_->selectedCore));
  EXPECT_EQ(companion.designs.size(), 3u);
}

// ---------------------------------------------------------------------------
// Saving and loading designs.

TEST_F(FlowsTest, SuggestedNameOfDefaultDesign) {
  CopyShippedData();
  Open();
  // Before the first run the texts hold commas; after it, points (0.1 A):
  // the name reads the same.
  for (bool afterRun : {false, true}) {
    SCOPED_TRACE(afterRun ? "after the first run" : "before the first run");
    if (afterRun) {
      ASSERT_TRUE(win_->FireTimer(1));
      ASSERT_EQ(win_->GetText(kI22), "0.1");
    }
    std::string shown;
    factory_.Script(kSaveFileDlgId, [&](HeadlessWindow& d) {
      shown = d.GetText(kIdcSaveFileName);
      d.Click(ui::IDCANCEL);
    });
    win_->SetFocus(kBtnAuto);
    win_->Click(kBtnSave);
    // The letter between V and the current is the Cyrillic х (U+0445).
    EXPECT_EQ(shown,
              "QDVN-16A-TH 100kHz, 260V, 25V\u0445"
              "2A, 15V\u0445"
              "0,1A, 10V\u0445"
              "0,2A.sav");
    EXPECT_EQ(win_->Focus(), kBtnStart);
    EXPECT_TRUE(ListSavedDesigns(".").empty());
  }
}

TEST_F(FlowsTest, SaveCompletesTheExtension) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  struct Case {
    const char* typed;
    const char* written;
  };
  const Case cases[] = {{"design", "design.sav"}, {"design.sav.old", "design.sav.old"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    factory_.Script(kSaveFileDlgId, [&](HeadlessWindow& d) {
      d.Type(kIdcSaveFileName, c.typed);
      d.Click(ui::IDOK);
    });
    win_->Type(kW11, "150");
    win_->Click(kBtnSave);
    EXPECT_TRUE(MessageTexts().empty());
    ASSERT_TRUE(fs::exists(c.written));
    EXPECT_EQ(FileBytes(c.written), Utf8ToCp1251(FormatDesign(dlg_->inputs)));
    EXPECT_EQ(dlg_->inputs.w11, "150");
    EXPECT_EQ(win_->Focus(), kBtnStart);
  }
}

TEST_F(FlowsTest, ReplacementQuestionCancelKeepsFileOkReplacesIt) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  { std::ofstream("design.sav", std::ios::binary) << "old"; }
  auto script = [&] {
    factory_.Script(kSaveFileDlgId, [](HeadlessWindow& d) {
      d.Type(kIdcSaveFileName, "design.sav");
      d.Click(ui::IDOK);
    });
  };

  script();
  factory_.Answer(ui::IDCANCEL);
  win_->Click(kBtnSave);
  ASSERT_EQ(factory_.Messages().size(), 1u);
  EXPECT_EQ(factory_.Messages()[0].text, "Заменить файл design.sav ?");
  EXPECT_EQ(factory_.Messages()[0].caption, kWarn);
  EXPECT_EQ(factory_.Messages()[0].buttons, ui::MsgButtons::OkCancel);
  EXPECT_EQ(FileBytes("design.sav"), "old");
  EXPECT_EQ(win_->Focus(), kBtnStart);

  factory_.ClearMessages();
  script();
  factory_.Answer(ui::IDOK);
  win_->Click(kBtnSave);
  EXPECT_EQ(factory_.Messages().size(), 1u);
  EXPECT_EQ(FileBytes("design.sav"), Utf8ToCp1251(FormatDesign(dlg_->inputs)));
}

TEST_F(FlowsTest, SaveFailureNamesTheFile) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  factory_.Script(kSaveFileDlgId, [](HeadlessWindow& d) {
    d.Type(kIdcSaveFileName, "no-such-folder/design");
    d.Click(ui::IDOK);
  });
  win_->SetFocus(kBtnSave);  // the user clicked "Сохранить"
  win_->Click(kBtnSave);
  ASSERT_EQ(factory_.Messages().size(), 1u);
  EXPECT_EQ(factory_.Messages()[0].caption, "Ошибка!");
  EXPECT_NE(factory_.Messages()[0].text.find("no-such-folder/design.sav"), std::string::npos)
      << factory_.Messages()[0].text;
  EXPECT_FALSE(fs::exists("no-such-folder"));
  // The failed save is abandoned: the focus stays where it was.
  EXPECT_EQ(win_->Focus(), kBtnSave);
}

// A loaded design whose series has no database: the loader says so and
// keeps the series before; the design's core is not in it, so the core
// selected before stays selected and is evaluated, without a further message.
TEST_F(FlowsTest, LoadOfADesignWhoseSeriesIsMissingKeepsTheSelectedCore) {
  OpenOn(OnSeries("Test three", "QDVT-2"));
  ASSERT_TRUE(win_->FireTimer(1));
  ASSERT_EQ(dlg_->selectedCore, 1);
  CDesignInputs saved = OnSeries("Gone series", "QDVG-7");
  saved.w11 = "160";
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(saved, "gone.sav")));
  factory_.Script(kOpenFileDlgId, [](HeadlessWindow& d) {
    d.Pick(kIdcFileList, d.ListFindPrefix(kIdcFileList, "gone.sav"));
    d.Click(ui::IDOK);
  });
  factory_.ClearMessages();
  win_->Click(kBtnLoad);
  // (160 turns do not fit QDVT-2: the optimisation run says so itself.)
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_EQ(MessageTexts()[0], "В папке с программой отсутствует файл базы данных сердечников!");
  for (const std::string& m : MessageTexts())
    EXPECT_EQ(m.find("Выбран первый магнитопровод"), std::string::npos) << m;
  EXPECT_EQ(dlg_->selectedCore, 1);
  EXPECT_EQ(win_->ListSelected(kCore), 1);
  EXPECT_TRUE(StackNames("QDVT-2")) << win_->GetText(kStack);
  EXPECT_EQ(win_->GetText(kTurns), "160");  // the loaded turns, evaluated
}

// F1 in the open and the save dialog opens the help window over it; the
// dialog stays open until the user closes it.
TEST_F(FlowsTest, F1InTheListDialogsOpensHelp) {
  OpenOn(OnSeries("Test three", "QDVT-2"));
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(dlg_->inputs, "a.sav")));
  for (int dialog : {kOpenFileDlgId, kSaveFileDlgId}) {
    SCOPED_TRACE(dialog);
    bool open = false;
    factory_.Script(dialog, [&open](HeadlessWindow& d) {
      d.PressF1();
      open = !d.Ended();
      d.Click(ui::IDCANCEL);
    });
    const size_t before = factory_.DialogsRun().size();
    win_->Click(dialog == kOpenFileDlgId ? kBtnLoad : kBtnSave);
    EXPECT_EQ(std::vector<int>(factory_.DialogsRun().begin() + static_cast<long>(before),
                               factory_.DialogsRun().end()),
              (std::vector<int>{dialog, 140}));
    EXPECT_TRUE(open);
  }
}

TEST_F(FlowsTest, LoadRestoresDesignAndEvaluatesItsCore) {
  CopyFixtures();
  WriteState(OnSeries("Test dup", "QDVD-A"));
  // A design on another series, with AC mains and the default supply texts.
  CDesignInputs saved = OnSeries("Test three", "QDVT-3");
  saved.setevoe = 1;
  saved.rds = 0;
  saved.pri_sec = 1;
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(saved, "ac design.sav")));
  Open();
  ASSERT_TRUE(win_->FireTimer(1));

  // Cancelled, and a file that vanished after it was chosen: nothing changes.
  win_->SetFocus(kBtnAuto);
  win_->Click(kBtnLoad);  // no script: the dialog is cancelled
  EXPECT_EQ(win_->Focus(), kBtnStart);
  fs::copy_file("ac design.sav", "gone.sav");
  factory_.Script(kOpenFileDlgId, [](HeadlessWindow& d) {
    d.Pick(kIdcFileList, 1);
    fs::remove("gone.sav");
    d.Click(ui::IDOK);
  });
  factory_.ClearMessages();
  win_->Click(kBtnLoad);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(dlg_->inputs.series, "Test dup");

  factory_.Script(kOpenFileDlgId, [](HeadlessWindow& d) {
    d.Pick(kIdcFileList, 0);
    d.Click(ui::IDOK);
  });
  win_->Click(kBtnLoad);
  EXPECT_EQ(dlg_->inputs.series, "Test three");
  EXPECT_EQ(win_->ListSelected(kSeries), ListIndex(kSeries, "Test three"));
  EXPECT_EQ(win_->ListSelected(kOrder), 1);
  EXPECT_EQ(dlg_->selectedCore, 2);
  EXPECT_EQ(win_->ListSelected(kCore), 2);
  EXPECT_TRUE(StackNames("QDVT-3")) << win_->GetText(kStack);
  EXPECT_TRUE(win_->IsEnabled(kUnas));
  EXPECT_FALSE(win_->IsEnabled(kRds));
  EXPECT_TRUE(win_->IsChecked(kRadioAc));
  EXPECT_EQ(win_->Focus(), kBtnStart);

  // 260 · 1.348 = 350.5, 290 · 1.348 = 390.9, 330 · 1.348 = 444.8
  win_->Click(kRadioDc);
  EXPECT_EQ(win_->GetText(kUmin), "350");
  EXPECT_EQ(win_->GetText(kUnom), "391");
  EXPECT_EQ(win_->GetText(kUmax), "445");
}

TEST_F(FlowsTest, ExitAndRestartRestoresEveryField) {
  OpenOn(OnSeries("Test three", "QDVT-3"));
  win_->Pick(kOrder, 1);  // before typing: the automatic choice rewrites the winding data
  win_->Click(kRadioUnas);
  win_->Click(kRadioAc);
  win_->Click(kRadioStabOff);
  // Typed texts, with decimal commas where the field takes them.
  const std::map<int, std::string> typed = {
      {kF, "90,5"},    {kKi, "0,45"},    {kKo, "0,3"},   {kJ, "6,5"},    {kRds, "2,5"},
      {kUnas, "1,5"},  {kUmin, "200,5"}, {kUnom, "231"}, {kUmax, "250"}, {kU21, "12,5"},
      {kI22, "0,25"},  {kUd1, "0,7"},    {kStek, "2"},   {kTamax, "40"}, {kTdmax, "110"},
      {kRacdc, "1,2"}, {kW11, "150"},    {kD11, "0,3"},  {kN11, "2"},    {kD31, "0,12"},
  };
  win_->Click(kRadioRds);
  win_->Type(kRds, typed.at(kRds));
  win_->Click(kRadioUnas);
  for (const auto& [id, text] : typed)
    if (id != kRds) win_->Type(id, text);
  win_->Click(kBtnExit);
  ASSERT_TRUE(win_->Ended());
  EXPECT_EQ(win_->Result(), ui::IDCANCEL);

  Open();
  for (const auto& [id, text] : typed) {
    SCOPED_TRACE(id);
    std::string expected = text;
    ReplaceCommas(expected);
    EXPECT_EQ(win_->GetText(id), expected);
  }
  EXPECT_TRUE(win_->IsChecked(kRadioUnas));
  EXPECT_TRUE(win_->IsChecked(kRadioAc));
  EXPECT_TRUE(win_->IsChecked(kRadioStabOff));
  EXPECT_FALSE(win_->IsChecked(kRadioStabOn));
  EXPECT_EQ(win_->ListSelected(kOrder), 1);
  EXPECT_EQ(dlg_->inputs.pri_sec, 1);
  EXPECT_EQ(win_->ListSelected(kSeries), ListIndex(kSeries, "Test three"));
}

}  // namespace
}  // namespace kolvar
