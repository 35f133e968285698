// Fuzz target of the two calculation runs: any texts in the design inputs,
// any radio choices, on a fixed core series. Each input runs the automatic
// run, and the optimisation run either before it on the same inputs or
// after it on what it designed (the user's next click on "Старт
// оптимизации"). After every run no result text, no tooltip text and no
// text the run wrote into the inputs may show a figure that is not a
// number; every run must end (libFuzzer's -timeout catches one that does
// not), and the automatic run returns one of its status codes.
//
// Input: one byte of choices (bit 0 rds, 1 setevoe, 2 stab, 3 pri_sec; bit
// 4 set: the optimisation run follows the automatic run), one byte
// selecting the core, then the texts of the design fields F … n23 in file
// order separated by line feeds (Windows-1251). An empty text keeps the
// default; a text "~" stands for the empty text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CoreSeries.h"
#include "catalogue/TextRules.h"
#include "design/DesignInputs.h"
#include "fuzz/FuzzSupport.h"

namespace {

using kolvar::CDesignInputs;
using kolvar::fuzz::Check;
using kolvar::fuzz::KnownStatus;
using kolvar::fuzz::Violation;

const kolvar::CCoreSeries& Series() {
  static const auto series = [] {
    auto s = std::make_unique<kolvar::CCoreSeries>();
    kolvar::ParseSeriesDatabase(kolvar::fuzz::FixedSeriesText(), *s);
    if (s->lastCore != 2 || s->nF != 6 || s->nB != 6) Violation("fixed series not loaded");
    return s;
  }();
  return *series;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static auto wires = [] {
    auto w = std::make_unique<kolvar::CWireTable>();
    w->FillCopperAreas();
    return w;
  }();
  auto series = std::make_unique<kolvar::CCoreSeries>(Series());
  const int core = data[1] % (series->lastCore + 1);

  CDesignInputs in;
  in.series = "QDVN-TH cores";
  in.rds = data[0] & 1;
  in.setevoe = (data[0] >> 1) & 1;
  in.stab = (data[0] >> 2) & 1;
  in.pri_sec = (data[0] >> 3) & 1;
  // The texts, in file order from F on (series and core are the window's).
  std::vector<std::string> texts;
  {
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    while (true) {
      size_t nl = rest.find('\n');
      texts.emplace_back(rest.substr(0, nl));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
  size_t next = 0;
  for (const kolvar::CDesignField& f : kolvar::kDesignFields) {
    if (f.text == nullptr || f.text == &CDesignInputs::series || f.text == &CDesignInputs::core) continue;
    if (next >= texts.size()) break;
    const std::string& t = texts[next++];
    if (t == "~") (in.*f.text).clear();
    else if (!t.empty()) in.*f.text = kolvar::Cp1251ToUtf8(t);
  }

  kolvar::fuzz::CFuzzHost host;
  auto res = std::make_unique<kolvar::CDesignResults>();

  const CDesignInputs given = in;
  if ((data[0] & 0x10) == 0) {
    kolvar::fuzz::RunOptimisationShown(in, *series, core, *wires, *res, host);
    Check(given, in, *res, "RunOptimisation");
    in = given;
    *res = kolvar::CDesignResults{};
  }
  const int status = kolvar::fuzz::RunAutomaticShown(in, *series, core, *wires, *res, host);
  if (!KnownStatus(status)) Violation("RunAutomatic: unknown status", std::to_string(status));
  Check(given, in, *res, "RunAutomatic");
  if ((data[0] & 0x10) != 0) {
    const CDesignInputs designed = in;
    kolvar::fuzz::RunOptimisationShown(in, *series, core, *wires, *res, host);
    Check(designed, in, *res, "RunOptimisation after RunAutomatic");
  }
  return 0;
}
