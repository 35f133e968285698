// The runs are reentrant: many threads computing at once on the same
// series and wire table give, run for run, the outcomes of the same runs
// made one after another. Built once more with ThreadSanitizer by ./test
// (build/tsan), which reports any data race between the threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "design/DesignInputs.h"
#include "engine/Runs.h"

namespace kolvar {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3;

struct CDesignCase {
  bool automatic;
  int core;
  CDesignInputs design;
};

// Designs over the shipped series: both runs on every core, a mains
// supply, the unregulated outputs and a design the runs refuse.
std::vector<CDesignCase> Cases(const CCoreSeries& series) {
  std::vector<CDesignCase> cases;
  for (int core = 0; core <= series.lastCore; ++core) {
    for (int variant = 0; variant < 4; ++variant) {
      CDesignInputs in;
      if (variant == 1) {
        in.setevoe = 1;
        in.Umin = "205";
        in.Unom = "230";
        in.Umax = "255";
      }
      if (variant == 2) in.stab = 0;
      if (variant == 3) in.F = "0";
      for (bool automatic : {true, false}) {
        CDesignCase c{automatic, core, in};
        if (automatic)
          ConvertForAutomatic(c.design);
        else
          ConvertForOptimisation(c.design);
        cases.push_back(std::move(c));
      }
    }
  }
  return cases;
}

CRunOutcome RunCase(const CDesignCase& c, const CCoreSeries& series, const CWireTable& wires) {
  return c.automatic ? RunAutomatic(c.design, series, c.core, wires)
                     : RunOptimisation(c.design, series, c.core, wires);
}

bool SameFigure(const CFigure& a, const CFigure& b) {
  // Both not numbers counts as the same figure.
  return a.computed == b.computed &&
         (a.value == b.value || (a.value != a.value && b.value != b.value));
}

// The first difference between two outcomes, or "".
std::string Difference(const CRunOutcome& a, const CRunOutcome& b) {
  if (a.status != b.status) return "status";
  if (a.refusal != b.refusal) return "refusal";
  for (int i = 0; i < kFigureNameCount; ++i) {
    const CFigureName& f = kFigureNames[i];
    if (!SameFigure(a.figures.*f.figure, b.figures.*f.figure)) return f.name;
  }
  for (int k = 0; k < kWindingCount; ++k) {
    const CWindingOutcome& wa = a.windings[static_cast<size_t>(k)];
    const CWindingOutcome& wb = b.windings[static_cast<size_t>(k)];
    for (int i = 0; i < kWindingFigureNameCount; ++i) {
      const CWindingFigureName& f = kWindingFigureNames[i];
      if (!SameFigure(wa.*f.figure, wb.*f.figure)) return std::string(f.name) + kWindingKeys[k];
    }
    if (wa.wire != wb.wire || wa.turnsPerLayer != wb.turnsPerLayer ||
        wa.turnLength != wb.turnLength || wa.freeDiameterAfter != wb.freeDiameterAfter)
      return std::string("layout of ") + kWindingKeys[k];
  }
  if (a.corrections.size() != b.corrections.size()) return "corrections";
  for (size_t i = 0; i < a.corrections.size(); ++i)
    if (std::string(a.corrections[i].key) != b.corrections[i].key ||
        a.corrections[i].text != b.corrections[i].text)
      return "correction " + std::string(a.corrections[i].key);
  if (a.notices.size() != b.notices.size()) return "notices";
  for (size_t i = 0; i < a.notices.size(); ++i)
    if (a.notices[i].text != b.notices[i].text || a.notices[i].moment != b.notices[i].moment)
      return "notice " + std::to_string(i);
  return "";
}

TEST(ParallelRuns, ThreadsOnOneSeriesGiveTheSerialOutcomes) {
  CCoreSeries series;
  std::string text;
  ASSERT_TRUE(ReadTextFile(std::string(KOLVAR_DATA_DIR) + "/QDVN-TH cores.txt", text).ok());
  ParseSeriesDatabase(text, series);
  ASSERT_GE(series.lastCore, 10);
  CWireTable wires;
  wires.FillCopperAreas();

  const std::vector<CDesignCase> cases = Cases(series);
  std::vector<CRunOutcome> serial;
  for (const CDesignCase& c : cases) serial.push_back(RunCase(c, series, wires));
  // The cases cover finished designs, failures and refusals.
  int ok = 0, refused = 0;
  for (const CRunOutcome& o : serial) {
    ok += o.status == CalcOk;
    refused += o.status == CalcInputRefused;
  }
  ASSERT_GT(ok, 0);
  ASSERT_GT(refused, 0);

  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the cases from its own starting point.
        for (size_t i = 0; i < cases.size(); ++i) {
          const size_t at = (i + static_cast<size_t>(t) * 7) % cases.size();
          const std::string diff = Difference(RunCase(cases[at], series, wires), serial[at]);
          if (!diff.empty() && failures[static_cast<size_t>(t)].empty())
            failures[static_cast<size_t>(t)] = "case " + std::to_string(at) + ": " + diff;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[static_cast<size_t>(t)], "") << "thread " << t;
}

}  // namespace
}  // namespace kolvar
