// Fuzz target of the calculation runs on any series database: the bytes
// are read as the window reads a database file, and the default design is
// run on the smallest and on the largest core read, when there is one
// (the automatic run, then the optimisation run on what it designed). A
// hand-written catalogue may hold any figure; no run may show one that is
// not a number, and every run must end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "design/DesignInputs.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kolvar;
  using fuzz::Check;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  CutAtNul(bytes);
  auto series = std::make_unique<CCoreSeries>();
  ParseSeriesDatabase(Cp1251ToUtf8(bytes), *series);
  if (series->lastCore < 0) return 0;
  static auto wires = [] {
    auto w = std::make_unique<CWireTable>();
    w->FillCopperAreas();
    return w;
  }();

  // What the messages and texts may quote from the catalogue.
  std::vector<std::string> quoted;
  for (int i = 0; i <= series->lastCore; ++i) {
    const CCoreRecord& c = series->cores[static_cast<size_t>(i)];
    quoted.insert(quoted.end(), {c.name, c.OD0, c.ID0, c.H0});
  }
  std::sort(quoted.begin(), quoted.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (int core : {0, series->lastCore}) {
    fuzz::CFuzzHost host;
    host.quoted = quoted;
    CDesignInputs in;
    auto res = std::make_unique<CDesignResults>();
    const CDesignInputs given = in;
    const int status = fuzz::RunAutomaticShown(in, *series, core, *wires, *res, host);
    if (!fuzz::KnownStatus(status)) fuzz::Violation("RunAutomatic: unknown status", std::to_string(status));
    Check(given, in, *res, "RunAutomatic", quoted);
    const CDesignInputs designed = in;
    fuzz::RunOptimisationShown(in, *series, core, *wires, *res, host);
    Check(designed, in, *res, "RunOptimisation after RunAutomatic", quoted);
    if (core == series->lastCore) break;
  }
  return 0;
}
