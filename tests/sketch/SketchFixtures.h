// What the sketch tests share: a design evaluated by the main window's
// design session (on the shipped catalogue, as `kolvarqdv-calc evaluate` does),
// and a small stack laid out by hand.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/CalcReport.h"
#include "design/DesignFile.h"
#include "sketch/WindingSketch.h"
#include "tests/design/TempDir.h"

namespace kolvar::testing {

// The design session's records after `evaluate` of a design.
struct CEvaluated {
  CDesignInputs in;
  CCoreSeries series;
  int core = -1;
  CDesignResults res;
  CRunOutcome outcome;  // of the last run
  std::vector<std::string> messages;
  std::vector<int> warned;  // the result controls the session marked red
  int code = -1;  // of RunFlow
};

// `seriesFile` (if given) is written over its namesake among the copies
// of the shipped catalogue.
inline CEvaluated EvaluateDesign(const CDesignInputs& design, const std::string& seriesFile = {}) {
  TempDir dir(/*enter=*/true);
  for (const auto& e : std::filesystem::directory_iterator(KOLVAR_DATA_DIR)) {
    if (e.path().extension() == ".txt") {
      std::filesystem::copy_file(e.path(), dir.Path(e.path().filename().string()));
    }
  }
  CEvaluated out;
  if (!seriesFile.empty()) {
    const std::filesystem::path from(seriesFile);
    std::error_code ec;
    std::filesystem::copy_file(from, dir.Path(from.filename().string()),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return out;
  }
  std::string text, err;
  if (!WriteDesign(design, "design.sav").ok()) return out;
  cli::CalcOptions options;
  options.file = "design.sav";
  out.code = cli::RunFlow(
      options,
      [&](const CDesignSession& dlg, const CShownState& shown, bool) {
        out.in = dlg.inputs;
        out.series = dlg.series;
        out.core = dlg.selectedCore;
        out.res = dlg.results;
        out.outcome = dlg.LastRun();
        for (const auto& m : shown.messages) out.messages.push_back(m.text);
        for (int id = kFirstResultId; id <= kLastResultId; ++id)
          if (dlg.Marked(id)) out.warned.push_back(id);
      },
      text, err);
  return out;
}

// A stack OD 2, ID 1, H 1 mm wound with one primary of wire 4 (bare 0.1,
// insulated 0.129 mm): pitch p = 0.13545, spacing 0.14835. The free hole
// takes 17, 12, 6 and 1 turns in layers 1..4 (2π / (2·asin(s / (x − s)))
// for x = 1, 0.7291, 0.4582; one turn at x = 0.1873, narrower than two
// spacings): 36 passes in all. `turns` and `outputTurns` (output 1, same
// wire; 0: absent) are what the run left.
struct CHandStack {
  CDesignInputs in;
  CCoreSeries series;
  CDesignResults res;
  sketch::CSketch Sketch() const { return sketch::SketchFromDesign(in, series, 0, res); }
};

inline CHandStack HandStack(int turns, int outputTurns = 0) {
  CHandStack h;
  h.series.lastCore = 0;
  h.res.run.haveRun = true;
  h.res.run.OD = 2;
  h.res.run.ID = 1;
  h.res.run.H = 1;
  h.in.v.stek = 1;
  h.in.v.w11 = turns;
  h.in.v.n11 = 1;
  h.res.run.iw11 = 4;
  h.in.v.U2_1 = outputTurns != 0 ? 5 : 0;
  h.res.run.w21 = outputTurns;
  h.in.v.n21 = 1;
  h.res.run.iw21 = 4;
  h.in.v.U2_2 = h.in.v.U2_3 = 0;
  h.in.v.d31 = 0;
  h.in.pri_sec = 0;
  return h;
}
}  // namespace kolvar::testing
