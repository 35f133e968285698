// The bad-file corpus (tests/fixtures/stress, written by make_corpus.py)
// used as a user would meet it: a broken series database at start-up and on
// a change of series, a broken series list, a broken saved design loaded or
// restored as the state file. Whatever the fault, the program tells the user
// where it is known to be wrong, never shows a figure that is not a number,
// stays open, and the next good action works.
#include <string>
#include <vector>

#include "StressSupport.h"
#include "design/DesignFile.h"
#include "tests/support/StatusTest.h"

namespace kolvar::stress {
namespace {

// ---------------------------------------------------------------------------
// Series databases.

struct DbCase {
  const char* file;
  // A message must name the database file, and hold `key` when set.
  bool namesFile;
  const char* key;
  // The caption of that message (null: any).
  const char* caption;
  // Cores in the core list after the load (-1: not checked).
  int cores;
  // The load is refused for computing: every run on it ends with a message.
  bool refused;
  // The file is sound after all: the automatic choice computes on it
  // without a message.
  bool computes;
  // The start-up evaluates the restored core QDVN-16A-TH, which the fault
  // breaks or removes: the user must be told.
  bool breaksDefaultCore;
};

// clang-format off
const DbCase kDbCases[] = {
    // file                       names key     caption  cores refused computes breaks
    {"db_truncated.txt",          false, nullptr, nullptr, 6,   false, false, true},
    {"db_no_cr_ro.txt",           true,  "ro",    kError,  15,  false, false, false},
    {"db_no_cr_dB.txt",           true,  "dB",    kError,  15,  false, false, false},
    {"db_no_cr_tmax.txt",         true,  "tmax",  kError,  15,  false, false, false},
    {"db_nul.txt",                false, nullptr, nullptr, 3,   false, false, true},
    {"db_1mb.txt",                true,  nullptr, kWarn,   -1,  false, false, true},  // above the cap
    {"db_binary.txt",             false, nullptr, nullptr, -1,  false, false, true},
    {"db_utf8_bom.txt",           false, nullptr, nullptr, 15,  false, true, false},
    {"db_missing_keys.txt",       false, nullptr, nullptr, 15,  false, false, true},
    {"db_core_zero.txt",          false, nullptr, nullptr, 15,  false, false, true},
    {"db_core_negative.txt",      false, nullptr, nullptr, 15,  false, false, true},
    {"db_core_huge.txt",          true,  nullptr, kWarn,   15,  true,  false, true},
    {"db_core_nan.txt",           false, nullptr, nullptr, 15,  false, false, true},
    {"db_loss_nan.txt",           true,  nullptr, kWarn,   15,  true,  false, false},
    {"db_loss_inf.txt",           true,  nullptr, kWarn,   15,  true,  false, false},
    {"db_loss_negative.txt",      true,  nullptr, kWarn,   15,  true,  false, false},
    {"db_loss_huge.txt",          false, nullptr, nullptr, 15,  false, false, false},
    {"db_loss_all_zero.txt",      false, nullptr, nullptr, 15,  false, false, true},
    {"db_not_ascending.txt",      true,  nullptr, kWarn,   15,  true,  false, false},
    {"db_101_cores.txt",          true,  nullptr, kWarn,   100, false, false, false},
    {"db_20_frequencies.txt",     true,  nullptr, kWarn,   15,  false, false, false},
    {"db_20_flux_densities.txt",  true,  nullptr, kWarn,   15,  false, false, false},
    {"db_no_bracket.txt",         false, nullptr, nullptr, 14,  false, false, true},
    {"db_duplicate_names.txt",    false, nullptr, nullptr, 16,  false, false, false},
};
// clang-format on

void PrintTo(const DbCase& c, std::ostream* os) { *os << c.file; }

class BadDatabase : public StressTest, public ::testing::WithParamInterface<DbCase> {
 protected:
  // What must hold right after the bad database `as` was loaded and the
  // window computed (or refused to) on it.
  void ExpectBadLoadReported(const std::string& as) {
    const DbCase& c = GetParam();
    SCOPED_TRACE(AllMessages());
    ExpectSane();
    if (c.namesFile) {
      std::vector<std::string> parts{as};
      if (c.key) parts.push_back(c.key);
      bool found = false;
      for (const ui::ShownMessage& m : factory_.Messages()) {
        bool all = true;
        for (const std::string& p : parts) all = all && m.text.find(p) != std::string::npos;
        if (all && (c.caption == nullptr || m.caption == c.caption)) found = true;
      }
      EXPECT_TRUE(found) << "no message naming " << as
                         << (c.key ? std::string(" and ") + c.key : "");
    }
    if (c.cores >= 0) {
      EXPECT_EQ(win_->ListCount(layout::kListCore), c.cores);
    }
    // The core list never holds more than the table.
    EXPECT_LE(win_->ListCount(layout::kListCore), kMaxCores);
    if (c.computes) ExpectComputed();
  }

  // Every other action on the bad series: the optimisation run, both size
  // steps; each either computes finite figures or says why not.
  void PokeAround() {
    for (int button :
         {layout::kBtnStart, layout::kBtnNextSize, layout::kBtnPrevSize, layout::kBtnAutoSelect}) {
      SCOPED_TRACE("button " + std::to_string(button));
      factory_.ClearMessages();
      win_->Click(button);
      ExpectSane();
      if (GetParam().refused) {
        EXPECT_FALSE(factory_.Messages().empty()) << "a run computed";
      }
    }
  }
};

// The bad database belongs to the series that the window starts with: the
// start-up loads it and evaluates the restored core on it; then the user
// picks the good second series and gets results.
TEST_P(BadDatabase, AtStartUp) {
  Install(GetParam().file, kDefaultSeriesFile);
  Start();
  ExpectBadLoadReported(kDefaultSeriesFile);
  if (GetParam().refused || GetParam().breaksDefaultCore) {
    EXPECT_FALSE(factory_.Messages().empty());
  }
  PokeAround();

  factory_.ClearMessages();
  win_->Pick(layout::kListSeries, 1);
  EXPECT_EQ(win_->ListCount(layout::kListCore), 14);  // "QDVB-TH cores"
  ExpectComputed();
  factory_.ClearMessages();
  win_->Click(layout::kBtnStart);
  ExpectComputed();
}

// The bad database belongs to the second series: the window starts on the
// good one with results, the user picks the bad one (which loads it and runs
// the automatic choice), then goes back to the good one.
TEST_P(BadDatabase, OnSeriesChange) {
  Install(GetParam().file, kSecondSeriesFile);
  Start();
  ExpectComputed();

  factory_.ClearMessages();
  win_->Pick(layout::kListSeries, 1);
  ExpectBadLoadReported(kSecondSeriesFile);
  if (GetParam().refused) {
    EXPECT_FALSE(factory_.Messages().empty());
  }
  PokeAround();

  factory_.ClearMessages();
  win_->Pick(layout::kListSeries, 0);
  EXPECT_EQ(win_->ListCount(layout::kListCore), kShippedCores);
  ExpectComputed();
}

std::string DbCaseName(const ::testing::TestParamInfo<DbCase>& info) {
  std::string n = info.param.file;
  n = n.substr(0, n.find('.'));
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadDatabase, ::testing::ValuesIn(kDbCases), DbCaseName);

// A database that the runs cannot compute on is refused by naming what is
// wrong in it, and one without any core says so when it is loaded.
TEST_F(StressTest, DatabaseFaultsAreNamed) {
  const std::string good = Slurp(prog_ / kSecondSeriesFile);
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  const size_t firstCore = good.find("[QDV");
  ASSERT_NE(firstCore, std::string::npos);
  const struct {
    const char* name;
    std::string text;
    std::string said;
  } cases[] = {
      {"no core", good.substr(0, firstCore),
       "В файле QDVB-TH cores.txt нет ни одного магнитопровода."},
      {"zero tmax", replaced("tmax=130", "tmax=0"),
       "непригодны для расчета: максимальная температура tmax не является положительным числом."},
      {"nan density", replaced("ro=", "ro=nan\r\nx="),
       "непригодны для расчета: плотность материала ro не является положительным числом."},
      {"infinite core size", replaced("OD=", "OD=inf\r\nx="),
       "непригодны для расчета: размер OD сердечника "},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(prog_ / kSecondSeriesFile, std::ios::binary) << c.text;
    factory_.ClearMessages();
    win_->Pick(layout::kListSeries, 1);
    EXPECT_TRUE(SaidAll({c.said})) << AllMessages();
    EXPECT_FALSE(SaidAll({"таблица потерь"})) << AllMessages();
    ExpectSane();
    win_->Pick(layout::kListSeries, 0);
  }
}

// ---------------------------------------------------------------------------
// The series list.

using BadSeriesList = StressTest;

// The last value has no line break after it: the user is told which file and
// which key; the window stays open with the series read before, and picking
// that series then works.
TEST_F(BadSeriesList, ValueWithoutLineBreak) {
  Install("list_no_cr.txt", "Cores series.txt");
  Open();
  SCOPED_TRACE(AllMessages());
  ASSERT_FALSE(win_->Ended());
  EXPECT_TRUE(SaidAll({"Cores series.txt", "series2"}));
  ASSERT_EQ(factory_.Messages().size(), 1u);
  EXPECT_EQ(factory_.Messages()[0].caption, kError);
  ASSERT_EQ(win_->ListCount(layout::kListSeries), 1);
  EXPECT_EQ(win_->ListText(layout::kListSeries, 0), "QDVN-TH cores");
  EXPECT_FALSE(win_->TimerSet(layout::kStartupTimer));
  ExpectSane();

  factory_.ClearMessages();
  win_->Pick(layout::kListSeries, 0);
  EXPECT_EQ(win_->ListCount(layout::kListCore), kShippedCores);
  ExpectComputed();
}

// Series names that point outside the program's folder are refused by name
// and left out, even though the files they name exist; the other series
// load. A saved design naming such a series is refused the same way and the
// window keeps its series.
TEST_F(BadSeriesList, NamesOutsideTheFolder) {
  const std::string good = Slurp(prog_ / kDefaultSeriesFile);
  std::ofstream(root_ / "evil.txt", std::ios::binary) << good;
  fs::create_directory(prog_ / "a");
  std::ofstream(prog_ / "a" / "b.txt", std::ios::binary) << good;
  Install("list_unsafe_names.txt", "Cores series.txt");

  Start();
  {
    SCOPED_TRACE(AllMessages());
    EXPECT_TRUE(SaidAll({"../evil"}));
    EXPECT_TRUE(SaidAll({"a/b"}));
    ASSERT_EQ(win_->ListCount(layout::kListSeries), 2);
    EXPECT_EQ(win_->ListText(layout::kListSeries, 0), "QDVN-TH cores");
    EXPECT_EQ(win_->ListText(layout::kListSeries, 1), "QDVB-TH cores");
    EXPECT_EQ(win_->ListCount(layout::kListCore), kShippedCores);
    ExpectSane();
  }

  CDesignInputs evil;
  evil.series = "../evil";
  std::string error;
  ASSERT_TRUE(IsOk(WriteDesign(evil, "evil.sav")));
  factory_.ClearMessages();
  LoadDesign("evil.sav");
  SCOPED_TRACE(AllMessages());
  EXPECT_TRUE(SaidAll({"../evil"}));
  EXPECT_EQ(win_->ListCount(layout::kListCore), kShippedCores);
  ExpectSane();
  // The cores shown are still those of "QDVN-TH cores", and they compute.
  win_->Pick(layout::kListSeries, 0);
  factory_.ClearMessages();
  win_->Click(layout::kBtnStart);
  ExpectComputed();
}

// ---------------------------------------------------------------------------
// Saved designs, loaded with "Загрузить" and restored as the state file.

struct DesignCase {
  const char* file;
  // The fields to which the file gives bad texts: their edits show them.
  std::vector<std::string> badFields;
  // The design cannot be computed: its evaluation ends with a message.
  bool refused;
  // The text of F after it was read (null: not checked).
  const char* F;
  // The file is no saved design: reading it is refused with a message
  // naming it, and the design shown stays as it was.
  bool notADesign = false;
};

const DesignCase kDesignCases[] = {
    {"sav_garbage.sav", {}, false, "100", true},  // no INI_DATA: refused, the design stays
    {"sav_zero.sav", {"w11", "n11", "d11", "F", "ki"}, true, nullptr},
    {"sav_negative.sav", {"F", "d11", "n21", "stek"}, true, nullptr},
    {"sav_huge.sav", {"F", "Umin", "w11", "I2_1"}, true, nullptr},
    {"sav_nan.sav", {"ki", "j", "d21"}, true, nullptr},
    {"sav_inf.sav", {"Umax", "w11", "Racdc0"}, true, nullptr},
    {"sav_big.sav", {}, false, "90"},  // read whole: the entries lie past 10000 bytes
};

void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.file; }

class BadDesign : public StressTest, public ::testing::WithParamInterface<DesignCase> {
 protected:
  void SetUp() override {
    StressTest::SetUp();
    std::string error;
    ASSERT_TRUE(IsOk(WriteDesign(CDesignInputs{}, "good.sav")));
  }

  // The refusal of a file that is no design, named `as`; clears the messages.
  void ExpectRefusedAsNoDesign(const std::string& as) {
    if (!GetParam().notADesign) return;
    ASSERT_EQ(factory_.Messages().size(), 1u) << AllMessages();
    EXPECT_EQ(factory_.Messages()[0].caption, kWarn);
    EXPECT_EQ(factory_.Messages()[0].text, "Файл " + as + " не является файлом проекта.");
    factory_.ClearMessages();
  }

  void ExpectBadDesignHandled() {
    const DesignCase& c = GetParam();
    SCOPED_TRACE(AllMessages());
    // The fields the design put a bad text into keep it; every other field,
    // result and tooltip shows what the program computed.
    std::vector<std::string> bad;
    for (const std::string& b : NonFiniteShown()) {
      bool own = false;
      for (const std::string& key : c.badFields) own = own || b.rfind("edit " + key + ":", 0) == 0;
      if (!own) bad.push_back(b);
    }
    EXPECT_TRUE(bad.empty()) << Join(bad);
    EXPECT_FALSE(win_->Ended());
    if (c.refused) {
      EXPECT_FALSE(factory_.Messages().empty()) << "a run computed on it";
    } else {
      ExpectComputed();
    }
    if (c.F) {
      EXPECT_EQ(win_->GetText(layout::kEditF), c.F);
    }
  }

  // The next good action: loading a good design and starting the
  // optimisation run.
  void ExpectGoodLoadWorks() {
    factory_.ClearMessages();
    LoadDesign("good.sav");
    ExpectComputed();
    EXPECT_EQ(win_->GetText(layout::kEditF), "100");
    factory_.ClearMessages();
    win_->Click(layout::kBtnStart);
    ExpectComputed();
  }
};

TEST_P(BadDesign, Loaded) {
  Install(GetParam().file, "bad.sav");
  Start();
  factory_.ClearMessages();
  LoadDesign("bad.sav");
  ExpectRefusedAsNoDesign("bad.sav");
  ExpectBadDesignHandled();
  factory_.ClearMessages();
  win_->Click(layout::kBtnStart);
  ExpectBadDesignHandled();
  ExpectGoodLoadWorks();
}

TEST_P(BadDesign, RestoredAtStartUp) {
  Install(GetParam().file, "KolvarQDV.ini");
  Open();
  ExpectRefusedAsNoDesign("KolvarQDV.ini");
  ASSERT_TRUE(win_->FireTimer(layout::kStartupTimer));
  ExpectBadDesignHandled();
  ExpectGoodLoadWorks();
}

std::string DesignCaseName(const ::testing::TestParamInfo<DesignCase>& info) {
  std::string n = info.param.file;
  return n.substr(0, n.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadDesign, ::testing::ValuesIn(kDesignCases), DesignCaseName);

}  // namespace
}  // namespace kolvar::stress
