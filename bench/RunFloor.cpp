// One optimisation run of the default design on the largest core of the
// benchmark catalogue, repeated as often as the first argument says (1 when
// none): the program that scripts/bench.sh counts the instructions of one
// run in (callgrind, collecting inside RunOptimisation only) and the
// floating-point operations of (lackey, the difference of two counts).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchCatalogue.h"
#include "catalogue/CoreSeries.h"
#include "catalogue/TextRules.h"
#include "engine/Runs.h"

int main(int argc, char** argv) {
  using namespace kolvar;
  long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  if (count < 0 || count > 100000) count = 1;
  CCoreSeries series;
  if (!ParseSeriesDatabase(Cp1251ToUtf8(bench::SeriesDatabaseBytes()), series).ok()) return 1;
  CWireTable wires;
  wires.FillCopperAreas();
  // Converted once: the count is of the runs alone.
  CDesignInputs design;
  ConvertForOptimisation(design);
  CRunOutcome last;
  for (long i = 0; i < count; ++i) {
    last = RunOptimisation(design, series, series.lastCore, wires, last.run);
  }
  if (count > 0 && (!last.notices.empty() || !last.figures.Tt.computed)) {
    std::fprintf(stderr, "run-floor: the default design's run did not run through\n");
    return 1;
  }
  std::printf("%.6g\n", last.run.Tt);
  return 0;
}
