// The limit check of the runs (engine/LimitMarks.h) and the input checks
// that keep designs which cannot work out of the runs, on the frozen TDK
// N87 series of the limit tests (tests/fixtures/limits: dB 0.28 T, tmax
// 130 °C) and its ring R16 × 9.6 × 6.3; the figures below are that ring's,
// not those of the shipped catalogue.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignInputs.h"
#include "engine/LimitMarks.h"
#include "engine/Runs.h"
#include "tests/support/FrozenN87.h"

namespace kolvar {
namespace {

class N87 : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    ASSERT_TRUE(ReadTextFile(testing::FrozenN87Path(), text).ok());
    ParseSeriesDatabase(text, series_);
    for (int i = 0; i <= series_.lastCore; ++i)
      if (series_.cores[static_cast<size_t>(i)].name == "QDV-R16x9.6x6.3-N87") core_ = i;
    ASSERT_GE(core_, 0);
    wires_.FillCopperAreas();
  }

  // The default design on the R16 ring with the changes `edits` (key, text).
  using Edits = std::vector<std::pair<const char*, const char*>>;
  CDesignInputs Inputs(const Edits& edits) const {
    CDesignInputs in;
    in.series = "TDK N87 rings";
    in.core = "QDV-R16x9.6x6.3-N87";
    for (const auto& [key, text] : edits) {
      std::string* field = FindTextField(in, key);
      if (field == nullptr) throw std::invalid_argument(key);  // not a text field
      *field = text;
    }
    return in;
  }
  CRunOutcome Evaluate(CDesignInputs in) const {
    ConvertForOptimisation(in);
    return RunOptimisation(in, series_, core_, wires_);
  }
  CRunOutcome Automatic(CDesignInputs in) const {
    ConvertForAutomatic(in);
    return RunAutomatic(in, series_, core_, wires_);
  }
  static std::string Names(const CRunOutcome& o, const CLimits& limits) {
    return MarkNames(LimitMarks(o, limits));
  }
  CLimits Limits(const CRunOutcome& o) const { return LimitsOf(o.values, series_); }

  CCoreSeries series_;
  CWireTable wires_;
  int core_ = -1;
};

// Each limit crossed by a design of its own: the marks name exactly the
// figures over their limits, with the figure's value and the limit.
TEST_F(N87, EveryLimitCrossedIsMarkedByName) {
  struct Case {
    const char* name;
    Edits edits;
    bool automatic;
    const char* marks;
  } const cases[] = {
      {"within every limit", {{"w11", "250"}}, false, ""},
      // The reviewer's design: 0.36 T on a 0.28 T material.
      {"flux swing", {{"w11", "180"}}, false, "dB"},
      {"temperature", {{"w11", "250"}, {"tdmax", "80"}}, false, "Tt"},
      // A 1 mm primary at 100 kHz: Rac/Rdc far above 1.1.
      {"Rac/Rdc of the primary", {{"w11", "40"}, {"d11", "1"}}, false, "kfill,Tt,dB,kac11"},
      // The automatic run, too hot at every turn count it may try, and
      // besides overfilled with a lower limit.
      {"automatic run too hot", {{"tdmax", "80"}}, true, "Tt"},
      {"automatic run too hot and overfilled", {{"tdmax", "70"}}, true, "kfill,Tt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CRunOutcome o = c.automatic ? Automatic(Inputs(c.edits)) : Evaluate(Inputs(c.edits));
    EXPECT_EQ(Names(o, Limits(o)), c.marks);
    for (const CLimitMark& m : LimitMarks(o, Limits(o))) {
      const std::string figure = m.figure;
      if (figure == "dB") {
        EXPECT_EQ(m.value, o.figures.dB.value);
        EXPECT_EQ(m.limit, 0.28);
      }
      if (figure == "Tt") {
        EXPECT_EQ(m.limit, o.values.tdmax);
      }
      if (figure == "kac") {
        EXPECT_EQ(m.limit, 1.1);
      }
    }
    // The automatic run's status flags are the marks' own.
    if (c.automatic) {
      EXPECT_EQ(o.status, LimitStatusFlags(LimitMarks(o, Limits(o))));
    }
  }
}

// The flux swing that the mark carries is Faraday's: ΔB = U·t_on / (N·Ae)
// with t_on = ki / F, the switch's drop entered (rds 0) and no
// stabilisation (the duty cycle stays ki at every supply).
TEST_F(N87, FluxSwingMarkIsFaradaysSwing) {
  CDesignInputs in = Inputs({{"w11", "180"}, {"Unas", "1"}});
  in.rds = 0;
  in.stab = 0;
  const CRunOutcome o = Evaluate(in);
  ASSERT_EQ(o.status, CalcOk);
  const double Ae = 19.73;                                               // mm²
  const double swing = (330.0 - 1.0) * 0.5 / (100e3 * 180 * Ae * 1e-6);  // T
  const std::vector<CLimitMark> marks = LimitMarks(o, Limits(o));
  ASSERT_EQ(MarkNames(marks), "dB");
  EXPECT_NEAR(marks[0].value, swing, 1e-9 * swing);
  EXPECT_GT(swing, 0.28);
}

// The comparisons are strict, the fill has its margin of 0.0005 before it
// counts as over.
TEST(LimitMarks, LimitsAreStrictAndTheFillHasItsMargin) {
  const CLimits limits{0.35, 120, 0.28, 1.1};
  struct Case {
    double kfill, Tt, dB, kac;
    const char* marks;
  } const cases[] = {
      {0.3505, 120, 0.28, 1.1, ""},
      {0.35051, 120.001, 0.28001, 1.10001, "kfill,Tt,dB,kac21"},
  };
  for (const Case& c : cases) {
    CRunOutcome o;
    o.figures.kfill = {c.kfill, true};
    o.figures.Tt = {c.Tt, true};
    o.figures.dB = {c.dB, true};
    o.windings[kWindingOutput1].kac = {c.kac, true};
    o.windings[kWindingDemag].kac = {9, true};  // no limit on the demagnetising winding
    EXPECT_EQ(MarkNames(LimitMarks(o, limits)), c.marks);
    EXPECT_EQ(LimitChecks(o, limits).size(), 4u);
    // A figure the run did not compute is never checked.
    o.figures.kfill.computed = false;
    EXPECT_EQ(LimitChecks(o, limits).size(), 3u);
  }
}

// A winding that does not fit: the copper loss is unknown, so neither the
// efficiency nor any figure that needs the loss is shown; the fill it
// shows over its limit is marked, as in a finished run.
TEST_F(N87, FailedLayoutShowsNoFigureThatNeedsTheCopperLoss) {
  for (int supply : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "setevoe " << supply);
    // DC, then the same supply from the mains (with its mains current).
    CDesignInputs in =
        supply == 0 ? Inputs({{"w11", "340"}})
                    : Inputs({{"w11", "340"}, {"Umin", "193"}, {"Unom", "215"}, {"Umax", "245"}});
    in.setevoe = supply;
    const CRunOutcome o = Evaluate(in);
    ASSERT_TRUE(LayoutFailed(o.status)) << o.status << " " << o.refusal.message();
    for (const CFigure* f : {&o.figures.eta, &o.figures.I1dc, &o.figures.Iac, &o.figures.Pgab,
                             &o.figures.Pcu, &o.figures.Ptot, &o.figures.Tt})
      EXPECT_FALSE(f->computed);
    ASSERT_TRUE(o.figures.kfill.computed);
    EXPECT_GT(o.figures.kfill.value, 0.35 + 0.0005);
    EXPECT_EQ(Names(o, Limits(o)), "kfill");
  }
  // The automatic run whose output 1 no longer fits the lower loss budget
  // of tdmax 60: the same.
  const CRunOutcome a = Automatic(Inputs({{"tdmax", "60"}}));
  ASSERT_EQ(a.status, CalcOutput1NotWound);
  for (const CFigure* f : {&a.figures.eta, &a.figures.I1dc, &a.figures.Iac, &a.figures.Pgab})
    EXPECT_FALSE(f->computed);
  EXPECT_EQ(Names(a, Limits(a)), "kfill");
}

// Values that the window's clamps keep the user from typing. The runs
// refuse a duty cycle above 0.5 and a window fill above 0.4 with the
// field-named message; a frequency above the loss table's last and a
// temperature limit above tmax are refused for a sweep by
// ClampedFieldRefusal, read as the clamps read them.
TEST_F(N87, ValuesTheClampsKeepOutAreRefused) {
  struct Case {
    const char* key;
    const char* text;
    const char* refused;  // key of the refusal, "" for none
  } const cases[] = {
      {"ki", "0,5", ""}, {"ki", "0.51", "ki"}, {"ki", "0,7", "ki"},
      {"ko", "0.4", ""}, {"ko", "0,45", "ko"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    const CDesignInputs in = Inputs({{c.key, c.text}});
    for (const CRunOutcome& o : {Evaluate(in), Automatic(in)}) {
      if (*c.refused == 0) {
        EXPECT_NE(o.status, CalcInputRefused) << o.refusal.message();
        continue;
      }
      EXPECT_EQ(o.status, CalcInputRefused);
      EXPECT_EQ(o.refusal.key(), c.refused);
      EXPECT_EQ(o.refusal.message().rfind("Расчеты прерваны.\nНедопустимое значение поля \"" +
                                              std::string(FindDesignField(c.key)->label) + "\"",
                                          0),
                0u)
          << o.refusal.message();
    }
  }

  const double lastF = series_.LastFrequency();
  ASSERT_GT(lastF, 0);
  const std::string atLast = Format("%.0f", lastF), beyond = Format("%.0f", lastF + 1);
  struct Entered {
    const char* key;
    std::string text;
    const char* refused;
  } const entered[] = {
      {"F", atLast, ""},         {"F", beyond, "F"},
      {"tdmax", "130", ""},      {"tdmax", "130.9", ""},  // the clamp reads the leading integer
      {"tdmax", "131", "tdmax"},
  };
  for (const Entered& e : entered) {
    SCOPED_TRACE(std::string(e.key) + "=" + e.text);
    CDesignInputs in = Inputs({});
    *FindTextField(in, e.key) = e.text;
    const Status why = ClampedFieldRefusal(in, series_);
    EXPECT_EQ(why.ok(), *e.refused == 0) << why.message();
    if (!why.ok()) {
      EXPECT_EQ(why.key(), e.refused);
    }
    // Exactly what the window's clamp would replace.
    CDesignInputs typed = in;
    const bool clamped = std::string(e.key) == "F" ? ClampF(typed, lastF) : ClampTdmax(typed, 130);
    EXPECT_EQ(clamped, !why.ok());
  }
  // The runs themselves compute a frequency beyond the table, as the window
  // does after a series with a shorter table is picked.
  EXPECT_NE(Evaluate(Inputs({{"F", beyond.c_str()}})).status, CalcInputRefused);
}

}  // namespace
}  // namespace kolvar
