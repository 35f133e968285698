// The flows shared by the window and the explorer: the automatic choice's
// order of runs, its retry per core and where it stops with which message;
// the size steps at the ends of the series.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Flows.h"

namespace kolvar {
namespace {

struct ChoiceCase {
  const char* name;
  int lastCore;
  std::vector<int> statuses;  // the status of the run on core 0, 1, …
  int runs;                   // how many runs the choice makes
  int endCore;
  EFlowNotice notice;
};

TEST(CoreChoice, StopsWhereTheWindowStopsWithItsMessage) {
  const ChoiceCase cases[] = {
      {"first core fits", 3, {CalcOk}, 1, 0, EFlowNotice::None},
      {"too hot, then fits", 3, {CalcTooHot, CalcPrimaryNotWound, CalcOk}, 3, 2, EFlowNotice::None},
      {"switch drop stops at once", 3, {CalcTooHot, CalcSwitchDropTooLarge}, 2, 1,
       EFlowNotice::SwitchDropAuto},
      {"refused inputs stop at once", 3, {CalcInputRefused}, 1, 0, EFlowNotice::InputRefused},
      {"none fits", 2, {CalcTooHot, CalcWindowOverfilled, CalcTooHot | CalcWindowOverfilled}, 3, 2,
       EFlowNotice::NoCoreFits},
      {"core loss missing everywhere", 1, {CalcCoreLossUnavailable, CalcCoreLossUnavailable}, 2, 1,
       EFlowNotice::NoCoreFits},
      {"only core fits", 0, {CalcOk}, 1, 0, EFlowNotice::None},
      {"only core too hot", 0, {CalcTooHot}, 1, 0, EFlowNotice::NoCoreFits},
      {"no core", -1, {}, 0, -1, EFlowNotice::NoCoreFits},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int, ERetry>> calls;
    auto run = [&](int core, ERetry retry) {
      calls.emplace_back(core, retry);
      return c.statuses.at(static_cast<size_t>(core));
    };
    const CCoreChoice choice = ChooseSmallestCore(c.lastCore, CCoreRun(run));
    ASSERT_EQ(static_cast<int>(calls.size()), c.runs);
    for (int i = 0; i < c.runs; ++i) {
      EXPECT_EQ(calls[static_cast<size_t>(i)].first, i);
      // Only the run on the largest core retries in full: before it the
      // choice needs to know only whether the core fits.
      EXPECT_EQ(calls[static_cast<size_t>(i)].second,
                i < c.lastCore ? ERetry::UntilHopeless : ERetry::Full)
          << "core " << i;
    }
    EXPECT_EQ(choice.core, c.endCore);
    EXPECT_EQ(choice.notice, c.notice);
    if (c.runs > 0) {
      EXPECT_EQ(choice.status, c.statuses.at(static_cast<size_t>(c.endCore)));
    }
  }
}

TEST(CoreChoice, NoticeTexts) {
  EXPECT_EQ(FlowNoticeText(EFlowNotice::None, CalcOk, "x"), "");
  EXPECT_EQ(FlowNoticeText(EFlowNotice::InputRefused, CalcInputRefused, "refusal"), "refusal");
  EXPECT_EQ(FlowNoticeText(EFlowNotice::StatusText, CalcPrimaryNotWound, ""),
            CalcStatusMessage(CalcPrimaryNotWound));
  // A design run reports its failure; a run through (flags or not) says
  // nothing; no core to run on asks for one.
  EXPECT_EQ(DesignRunNotice(CalcOk), EFlowNotice::None);
  EXPECT_EQ(DesignRunNotice(CalcTooHot | CalcWindowOverfilled), EFlowNotice::None);
  EXPECT_EQ(DesignRunNotice(CalcDemagNotWound), EFlowNotice::StatusText);
  EXPECT_EQ(DesignRunNotice(CalcSwitchDropTooLarge), EFlowNotice::StatusText);
  EXPECT_EQ(DesignRunNotice(CalcInputRefused), EFlowNotice::InputRefused);
  EXPECT_EQ(DesignRunNotice(kNothingRun), EFlowNotice::NoCoreSelected);
}

TEST(SizeSteps, StopAtTheEndsOfTheSeries) {
  struct Case {
    bool next;
    int selected, lastCore;
    int core;
    EFlowNotice notice;
  };
  const Case cases[] = {
      {true, 0, 3, 1, EFlowNotice::None},      {true, 2, 3, 3, EFlowNotice::None},
      {true, 3, 3, 3, EFlowNotice::Largest},   {true, 5, 3, 5, EFlowNotice::Largest},
      {true, -1, -1, -1, EFlowNotice::Largest},
      {false, 3, 3, 2, EFlowNotice::None},     {false, 0, 3, 0, EFlowNotice::Smallest},
      // One past the last core (after a series load) steps to the largest;
      // further out is taken as one past.
      {false, 4, 3, 3, EFlowNotice::None},     {false, 9, 3, 3, EFlowNotice::None},
      {false, 0, -1, 0, EFlowNotice::Smallest}, {false, 5, -1, 0, EFlowNotice::Smallest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.next ? "next" : "previous") + " from " + std::to_string(c.selected) +
                 " of " + std::to_string(c.lastCore));
    const CSizeStep s = c.next ? NextSize(c.selected, c.lastCore) : PreviousSize(c.selected, c.lastCore);
    EXPECT_EQ(s.core, c.core);
    EXPECT_EQ(s.notice, c.notice);
  }
}

}  // namespace
}  // namespace kolvar
