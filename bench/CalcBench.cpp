// Timings of the calculator's heavy paths on a catalogue at the limits of
// the format (BenchCatalogue.h): reading a full series database, the two
// calculation runs of the default design, the automatic core choice over
// 100 cores, and the start-up of the window to its first results. All run
// through the headless window layer, as the program's logic does.
//
// Before timing, the catalogue is checked to be what the figures claim: a
// database just under 100000 bytes with 100 cores and a 19 × 19 loss table,
// on which only the largest core can be wound for the default design.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/KolvarDlg.h"
#include "bench/BenchCatalogue.h"
#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "engine/Refined.h"
#include "engine/Runs.h"
#include "explorer/DesignRuns.h"
#include "explorer/OrderedPool.h"
#include "explorer/SweepGrid.h"
#include "explorer/SweepRows.h"
#include "ui/Headless.h"

namespace kolvar::bench {
namespace {

constexpr int kStartupTimer = 1;
constexpr int kResultTemp = 1083;  // expected temperature, the last figure of a run


// The series database as the loader sees it: decoded from Windows-1251.
const std::string& DatabaseText() {
  static const std::string text = Cp1251ToUtf8(SeriesDatabaseBytes());
  return text;
}

const CCoreSeries& LoadedSeries() {
  static const CCoreSeries series = [] {
    CCoreSeries s;
    ParseSeriesDatabase(DatabaseText(), s);
    return s;
  }();
  return series;
}

// The engine of the default design on the loaded series, for one run per
// iteration from the default inputs (converted as the window converts
// them before every run).
struct CEngineFixture {
  CDesignInputs in;
  CCoreSeries series = LoadedSeries();
  CWireTable wires;
  CRunOutcome last;
  CEngineFixture() { wires.FillCopperAreas(); }
  int Largest() const { return series.lastCore; }
  int RunAutomatic(int core) {
    CDesignInputs design = in;
    ConvertForAutomatic(design);
    last = kolvar::RunAutomatic(design, series, core, wires, last.run);
    return last.status;
  }
  void RunOptimisation(int core) {
    CDesignInputs design = in;
    ConvertForOptimisation(design);
    last = kolvar::RunOptimisation(design, series, core, wires, last.run);
  }
};

// A headless main window started in the catalogue's folder, without state
// file and without start-up run.
struct CWindowFixture {
  ui::HeadlessFactory factory;
  CKolvarDlg dlg{factory, false, false};
  std::unique_ptr<ui::HeadlessWindow> w = factory.Open(CKolvarDlg::Template(), dlg);
};

void BM_ParseSeriesDatabase(benchmark::State& state) {
  const std::string& text = DatabaseText();
  auto series = std::make_unique<CCoreSeries>();
  for (auto _ : state) {
    std::vector<std::string> warnings;
    const bool loaded = ParseSeriesDatabase(text, *series, &warnings).ok();
    benchmark::DoNotOptimize(loaded);
    benchmark::DoNotOptimize(series->lastCore);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSeriesDatabase)->Unit(benchmark::kMillisecond);

void BM_LoadSeries_Window(benchmark::State& state) {
  CWindowFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.dlg.LoadSeries(kSeriesName));
  if (f.dlg.series.lastCore != 99 || !f.factory.Messages().empty())
    state.SkipWithError("the window did not load the 100 cores silently");
}
BENCHMARK(BM_LoadSeries_Window)->Unit(benchmark::kMillisecond);

void BM_RunOptimisation_Default(benchmark::State& state) {
  CEngineFixture f;
  const CDesignInputs defaults;
  for (auto _ : state) {
    f.in = defaults;
    f.RunOptimisation(f.Largest());
    benchmark::DoNotOptimize(f.last.run.Tt);
  }
  if (!f.last.notices.empty() || !f.last.figures.Tt.computed)
    state.SkipWithError("the optimisation run of the default design did not run through");
}
BENCHMARK(BM_RunOptimisation_Default)->Unit(benchmark::kMicrosecond);

// The refined evaluation of the default design's optimisation run (without
// the scan of the turns): what the window adds to every run. To be compared
// with BM_RunOptimisation_Default (scripts/bench.sh's goal "refined").
void BM_RefinedEvaluate_Default(benchmark::State& state) {
  CEngineFixture f;
  f.RunOptimisation(f.Largest());
  CDesignInputs design = f.in;
  ConvertForOptimisation(design);
  CRefinedOutcome r;
  for (auto _ : state) {
    r = EvaluateRefined(f.last, design, f.series, f.Largest(), f.wires, false);
    benchmark::DoNotOptimize(r.Tt);
  }
  if (!r.computed) state.SkipWithError("the refined evaluation of the default design did not go through");
}
BENCHMARK(BM_RefinedEvaluate_Default)->Unit(benchmark::kMicrosecond);

void BM_RunAutomatic_Default(benchmark::State& state) {
  CEngineFixture f;
  const CDesignInputs defaults;
  int status = 0;
  for (auto _ : state) {
    f.in = defaults;
    status = f.RunAutomatic(f.Largest());
    benchmark::DoNotOptimize(status);
  }
  if (status != CalcOk) state.SkipWithError("the automatic run of the default design failed");
}
BENCHMARK(BM_RunAutomatic_Default)->Unit(benchmark::kMicrosecond);

void BM_AutoSelectCore_100Cores(benchmark::State& state) {
  CWindowFixture f;
  const CDesignInputs defaults;
  for (auto _ : state) {
    state.PauseTiming();
    f.dlg.inputs = defaults;
    f.dlg.WriteControls();
    state.ResumeTiming();
    f.dlg.AutoSelectCore();
  }
  if (f.dlg.selectedCore != f.dlg.series.lastCore || !f.factory.Messages().empty())
    state.SkipWithError("the automatic choice did not end silently on the largest core");
}
BENCHMARK(BM_AutoSelectCore_100Cores)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstResults(benchmark::State& state) {
  bool ok = true;
  for (auto _ : state) {
    ui::HeadlessFactory factory;
    CKolvarDlg dlg(factory, false, true);
    std::unique_ptr<ui::HeadlessWindow> w = factory.Open(CKolvarDlg::Template(), dlg);
    ok = ok && w->FireTimer(kStartupTimer) && !w->GetText(kResultTemp).empty() &&
         factory.Messages().empty();
    benchmark::DoNotOptimize(dlg.results.run.Tt);
  }
  if (!ok) state.SkipWithError("the window did not start to its first results silently");
}
BENCHMARK(BM_StartupToFirstResults)->Unit(benchmark::kMillisecond);

// One point of a sweep of the evaluate command: the design edited to the
// point's value, the optimisation run on a copy, the row formatted. To be
// compared with BM_RunOptimisation_Default, the same run without the sweep.
void BM_SweepPoint_Evaluate(benchmark::State& state) {
  explorer::CSweepAxis axis;
  std::string error;
  explorer::ParseAxis("tamax=30:49.999:0.001", axis, error);
  const explorer::CSweepGrid grid({axis});
  const explorer::CRowWriter writer(explorer::RowFormat::Tsv, {"tamax"});
  explorer::CDesignRunner runner(LoadedSeries());
  const CDesignInputs defaults;
  const int largest = LoadedSeries().lastCore;
  size_t i = 0;
  std::string row;
  for (auto _ : state) {
    const std::vector<double> values = grid.ValuesAt(i);
    const explorer::CPointResult r =
        runner.Run(grid.DesignAt(defaults, values), explorer::RunKind::Evaluate, largest);
    row = writer.Row(i, values, r);
    benchmark::DoNotOptimize(row.data());
    i = (i + 1) % grid.Size();
  }
  if (row.find("\t0\t") == std::string::npos) state.SkipWithError("the sweep's point did not run through");
}
BENCHMARK(BM_SweepPoint_Evaluate)->Unit(benchmark::kMicrosecond);

// A whole sweep of 20 000 points of the evaluate command on 1, 2, 4 and 8
// threads and on the machine's cores (the command's default), the rows
// taken in grid order (the command's work without the terminal).
// scripts/bench.sh takes the speed-ups over one thread from these.
void BM_Sweep20000_Evaluate(benchmark::State& state) {
  explorer::CSweepAxis axis;
  std::string error;
  explorer::ParseAxis("tamax=30:49.999:0.001", axis, error);
  const explorer::CSweepGrid grid({axis});
  const explorer::CRowWriter writer(explorer::RowFormat::Tsv, {"tamax"});
  const CDesignInputs defaults;
  const CCoreSeries& series = LoadedSeries();
  const int largest = series.lastCore;
  const int threads = static_cast<int>(state.range(0));
  size_t bytes = 0, rows = 0;
  for (auto _ : state) {
    bytes = rows = 0;
    // As the command does it: the workers run and format, the calling
    // thread takes the rows in order.
    const std::function<std::function<std::string(size_t)>()> make = [&] {
      auto runner = std::make_shared<explorer::CDesignRunner>(series);
      return std::function<std::string(size_t)>([runner, &grid, &defaults, &writer, largest](size_t i) {
        const std::vector<double> values = grid.ValuesAt(i);
        return writer.Row(i, values,
                          runner->Run(grid.DesignAt(defaults, values), explorer::RunKind::Evaluate, largest));
      });
    };
    const std::function<void(size_t, std::string&&)> deliver = [&](size_t, std::string&& row) {
      bytes += row.size();
      ++rows;
    };
    explorer::RunOrdered<std::string>(grid.Size(), threads, make, deliver);
    benchmark::DoNotOptimize(bytes);
  }
  if (rows != 20000) state.SkipWithError("the sweep did not give 20 000 rows");
}
BENCHMARK(BM_Sweep20000_Evaluate)
    ->Apply([](benchmark::internal::Benchmark* b) {
      const int cores = explorer::DefaultThreadCount();
      for (int threads : {1, 2, 4, 8}) {
        if (threads < cores) b->Arg(threads);
      }
      b->Arg(cores);
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Checks that the catalogue is the one the figures claim; tells what it
// found on the standard error stream (the standard output carries the
// figures) and returns false when it is not.
bool CheckCatalogue(const CTempCatalogue& cat) {
  std::string onDisk;
  ReadFileBytes(std::string(kSeriesName) + ".txt", onDisk);
  const CCoreSeries& s = LoadedSeries();
  bool ok = onDisk.size() == cat.DatabaseSize() && onDisk.size() < kDatabaseLimit &&
            onDisk.size() + 100 >= kDatabaseLimit && s.lastCore == 99 && s.nB == 19 && s.nF == 19 &&
            s.cores[99].name == kLargestCore;
  std::fprintf(stderr, "catalogue: %zu bytes, %i cores, loss table %i x %i, largest core %s\n", onDisk.size(),
              s.lastCore + 1, s.nF, s.nB, s.cores[static_cast<size_t>(s.lastCore < 0 ? 0 : s.lastCore)].name.c_str());
  // Only the largest core is wound for the default design.
  CEngineFixture f;
  int fitting = 0, firstFit = -1;
  for (int i = 0; i <= f.series.lastCore; ++i) {
    f.in = CDesignInputs{};
    if (f.RunAutomatic(i) == CalcOk) {
      ++fitting;
      if (firstFit < 0) firstFit = i;
    }
  }
  std::fprintf(stderr, "catalogue: default design fits %i core(s), the first at index %i\n", fitting, firstFit);
  ok = ok && fitting == 1 && firstFit == 99;
  if (!ok) std::fprintf(stderr, "catalogue: not the catalogue the benchmarks need\n");
  return ok;
}

}  // namespace
}  // namespace kolvar::bench

int main(int argc, char** argv) {
  kolvar::bench::CTempCatalogue cat;
  if (!cat.Ok()) {
    std::fprintf(stderr, "bench: %s\n", cat.Error().c_str());
    return 1;
  }
  if (!kolvar::bench::CheckCatalogue(cat)) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
