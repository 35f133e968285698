// One optimisation run of the default design on the largest core of the
// benchmark catalogue.
//
//   kolvar_run_floor [COUNT]
//     runs it COUNT times (1 when none): the program that scripts/bench.sh
//     counts the instructions of one run in (callgrind, collecting inside
//     RunOptimisation only) and the floating-point operations of (lackey,
//     the difference of two counts).
//   kolvar_run_floor --cycles [ROUNDS [RUNS]]
//     times the run by the processor's time-stamp counter: ROUNDS rounds
//     (31 when none) of RUNS runs each (2000 when none) after as many runs
//     to warm up, the counter read before and after each round. The
//     counter's rate is measured against CLOCK_MONOTONIC_RAW over 200 ms
//     around the rounds. Prints "tsc-hz", then the median and the least of
//     the rounds' counts per run ("cycles-median", "cycles-min") and the
//     median in nanoseconds ("ns-median"), one "name value" a line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define KOLVAR_HAVE_TSC 1
#endif

#include "bench/BenchCatalogue.h"
#include "catalogue/CoreSeries.h"
#include "catalogue/TextRules.h"
#include "engine/Runs.h"

namespace {

using namespace kolvar;

struct CFloorRun {
  CCoreSeries series;
  CWireTable wires;
  CDesignInputs design;
  CRunOutcome last;

  bool Load() {
    if (!ParseSeriesDatabase(Cp1251ToUtf8(bench::SeriesDatabaseBytes()), series).ok()) return false;
    wires.FillCopperAreas();
    // Converted once: what is counted and timed is the runs alone.
    ConvertForOptimisation(design);
    return true;
  }
  void Run() { last = RunOptimisation(design, series, series.lastCore, wires, last.run); }
  bool RanThrough() const { return last.notices.empty() && last.figures.Tt.computed; }
};

#ifdef KOLVAR_HAVE_TSC
double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The counter's ticks per second over `seconds` of waiting.
double TscRate(double seconds) {
  const double t0 = MonotonicSeconds();
  const unsigned long long c0 = __rdtsc();
  double t1 = t0;
  while (t1 - t0 < seconds) t1 = MonotonicSeconds();
  const unsigned long long c1 = __rdtsc();
  return static_cast<double>(c1 - c0) / (t1 - t0);
}

int TimeRuns(CFloorRun& f, long rounds, long runs) {
  const double rateBefore = TscRate(0.1);
  for (long i = 0; i < runs; ++i) f.Run();
  std::vector<double> perRun;
  perRun.reserve(static_cast<size_t>(rounds));
  for (long r = 0; r < rounds; ++r) {
    const unsigned long long c0 = __rdtsc();
    for (long i = 0; i < runs; ++i) f.Run();
    const unsigned long long c1 = __rdtsc();
    perRun.push_back(static_cast<double>(c1 - c0) / static_cast<double>(runs));
  }
  const double rate = (rateBefore + TscRate(0.1)) / 2;
  if (!f.RanThrough()) return 1;
  std::sort(perRun.begin(), perRun.end());
  const double median = perRun[perRun.size() / 2];
  std::printf("tsc-hz %.0f\n", rate);
  std::printf("cycles-median %.1f\n", median);
  std::printf("cycles-min %.1f\n", perRun.front());
  std::printf("ns-median %.1f\n", median / rate * 1e9);
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  CFloorRun f;
  if (!f.Load()) return 1;
  if (argc > 1 && std::strcmp(argv[1], "--cycles") == 0) {
#ifdef KOLVAR_HAVE_TSC
    long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 31;
    long runs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 2000;
    if (rounds < 1 || rounds > 1000) rounds = 31;
    if (runs < 1 || runs > 1000000) runs = 2000;
    if (TimeRuns(f, rounds, runs) != 0) {
      std::fprintf(stderr, "run-floor: the default design's run did not run through\n");
      return 1;
    }
    return 0;
#else
    std::fprintf(stderr, "run-floor: no time-stamp counter on this processor\n");
    return 1;
#endif
  }
  long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  if (count < 0 || count > 100000) count = 1;
  for (long i = 0; i < count; ++i) f.Run();
  if (count > 0 && !f.RanThrough()) {
    std::fprintf(stderr, "run-floor: the default design's run did not run through\n");
    return 1;
  }
  std::printf("%.6g\n", f.last.run.Tt);
  return 0;
}
