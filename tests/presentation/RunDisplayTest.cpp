// The window's replay of a run built from the run's trace: the window
// state behind each message, the wire spins that move, and the tooltips of
// the preparation's write against those of the final state.
#include <gtest/gtest.h>

#include <string>

#include "presentation/ResultNumbers.h"
#include "presentation/RunDisplay.h"

namespace kolvar {
namespace {

TEST(RunDisplay, MessagesKeepTheirOrderOverTheWindowStateOfTheirMoment) {
  CRunOutcome o;
  o.notices = {{"c", "refused", ENoticeMoment::BeforeRun, -1},
               {"c", "stack", ENoticeMoment::CoreChosen, -1},
               {"c", "snap 2", ENoticeMoment::WireSnapped, 2},
               {"c", "end", ENoticeMoment::RunEnd, -1}};
  const CRunDisplay d = BuildRunDisplay(o);
  const struct {
    const char* text;
    EWindowPoint point;
    int winding;
  } expected[] = {{"refused", EWindowPoint::Start, -1},
                  {"stack", EWindowPoint::CoreSelected, -1},
                  {"snap 2", EWindowPoint::WireSnap, 2},
                  {"end", EWindowPoint::End, -1}};
  ASSERT_EQ(d.notices.size(), std::size(expected));
  for (size_t i = 0; i < d.notices.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.notices[i].text, expected[i].text);
    EXPECT_EQ(d.notices[i].caption, "c");
    EXPECT_EQ(d.notices[i].point, expected[i].point);
    EXPECT_EQ(d.notices[i].winding, expected[i].winding);
  }
}

// Only a wire the run settled moves its spin, the thinnest standard wire
// (position 0) too; a wire the run carried over without settling it stays.
TEST(RunDisplay, SpinsMoveToTheSettledWiresOnly) {
  CRunOutcome o;
  o.windings[kWindingPrimary].wire = 0;
  o.trace.wireSettled[kWindingPrimary] = true;
  o.windings[kWindingOutput1].wire = 12;  // left from the design, not settled
  o.windings[kWindingOutput3].wire = 30;
  o.trace.wireSettled[kWindingOutput3] = true;
  o.windings[kWindingDemag].wire = 5;  // no spin of its own
  o.trace.wireSettled[kWindingDemag] = true;
  const CRunDisplay d = BuildRunDisplay(o);
  EXPECT_EQ(d.spinMoves, (std::array<int, kWireSpinCount>{0, -1, -1, 30}));
}

// The optimisation run shows the skin depth already in its preparation's
// write; the automatic run only with its final state.
TEST(RunDisplay, SkinTipInThePreparationOfTheOptimisationRunOnly) {
  for (ERunKind kind : {ERunKind::Optimisation, ERunKind::Automatic}) {
    SCOPED_TRACE(kind == ERunKind::Optimisation ? "optimisation" : "automatic");
    CRunOutcome o;
    o.kind = kind;
    o.trace.prepared = true;
    o.trace.skinDepthKnown = true;
    o.trace.skinDiameter = {0.25, true};
    const CRunDisplay d = BuildRunDisplay(o);
    EXPECT_TRUE(d.preparationWritten);
    ASSERT_EQ(d.tips.size(), 1u);
    EXPECT_EQ(d.tips[0].tool, layout::kResultWire[0]);
    EXPECT_NE(d.tips[0].text.find("0.250"), std::string::npos) << d.tips[0].text;
    if (kind == ERunKind::Optimisation) {
      ASSERT_EQ(d.preparedTips.size(), 1u);
      EXPECT_EQ(d.preparedTips[0].text, d.tips[0].text);
    } else {
      EXPECT_TRUE(d.preparedTips.empty());
    }
  }
}

// Amplitudes a pass start discarded after an earlier pass worked them out:
// the nominal tip ends empty, written after the amplitudes of that pass.
TEST(RunDisplay, DiscardedAmplitudesEmptyTheNominalTipLast) {
  CRunOutcome o;
  o.trace.amplitudesKnown = true;
  o.trace.amplitudesCleared = o.trace.amplitudesEverCleared = true;
  for (auto& output : o.trace.amplitude)
    for (CFigure& a : output) a = {12.5, true};
  const CRunDisplay d = BuildRunDisplay(o);
  std::string last;
  bool written = false;
  for (const CTipWrite& t : d.tips) {
    if (t.tool != layout::kResultUnom[0]) continue;
    written = true;
    last = t.text;
  }
  EXPECT_TRUE(written);
  EXPECT_EQ(last, "");
}

}  // namespace
}  // namespace kolvar
