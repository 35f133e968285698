// What the fuzz targets share: the fault that ends a run (a trap, which
// libFuzzer records with the input that caused it), the test for figures
// that are not numbers, a run host without a window, and the fixed core
// series the whole-run targets calculate on.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/TextRules.h"
#include "design/DesignInputs.h"
#include "presentation/RunPresenter.h"
#include "engine/Runs.h"

namespace kolvar::fuzz {

// Reports a broken property and stops at once with the input saved.
[[noreturn]] inline void Violation(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "property violated: %s [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  __builtin_trap();
}

// True iff the text holds "nan" or "inf" as printf writes a figure that is
// not a number (also inside "-nan", "inf", "infinity").
inline bool HasNanOrInf(std::string_view s) {
  return s.find("nan") != std::string_view::npos || s.find("inf") != std::string_view::npos;
}

// Returns `s` without the texts of `quoted` (every occurrence of each, in
// the order given: longest first, so that a short one found inside a
// longer one cannot break the longer one's match).
inline std::string Without(std::string s, const std::vector<std::string>& quoted) {
  for (const std::string& q : quoted) {
    if (q.empty()) continue;
    for (size_t at = s.find(q); at != std::string::npos; at = s.find(q, at)) s.erase(at, q.size());
  }
  return s;
}

// A window without controls for the presenter of a run: the records
// already hold the inputs. Checks what the presenter asks of the window.
// Texts of a fuzzed catalogue that a message may quote (core names,
// nominal sizes) go into `quoted`, longest first, and are left out of the
// check.
class CFuzzHost : public IRunView {
 public:
  void WriteControls() override {}
  void ShowMessage(const std::string& text, const std::string& caption) override {
    if (HasNanOrInf(Without(text, quoted))) Violation("message with nan/inf", text);
    if (caption.empty()) Violation("message without caption", text);
    ++messages;
  }
  void SetSpinPos(int spin, int pos) override {
    if (spin < 1099 || spin > 1102 || pos < 0 || pos > 48) Violation("spin position out of range");
  }
  void SelectCoreEntry(const std::string&) override {}
  void DrawLimitWarnings(const CRunOutcome&) override {}
  int messages = 0;
  std::vector<std::string> quoted;
};

// The runs as the window makes them: the design converted, computed on
// `core` and the outcome shown in `host` and the records. RunAutomatic's
// status.
inline int RunAutomaticShown(CDesignInputs& in, const CCoreSeries& series, int core,
                             const CWireTable& wires, CDesignResults& res, CFuzzHost& host) {
  ConvertForAutomatic(in);
  const CRunOutcome o = RunAutomatic(in, series, core, wires, res.run);
  PresentRun(o, series, core, in, res, host);
  return o.status;
}
inline void RunOptimisationShown(CDesignInputs& in, const CCoreSeries& series, int core,
                                 const CWireTable& wires, CDesignResults& res, CFuzzHost& host) {
  ConvertForOptimisation(in);
  const CRunOutcome o = RunOptimisation(in, series, core, wires, res.run);
  PresentRun(o, series, core, in, res, host);
}

// The fixed series of the whole-run targets (UTF-8, CR LF): three cores
// from too small to roomy for the default design, and a 6 × 6 loss table
// with no data at the lowest flux density of the lowest frequency.
inline const char* FixedSeriesText() {
  return "ro = 4,8\r\ndB = 0,3\r\ntmax = 125\r\n"
         "[Flux density]\r\nB1 = 25\r\nB2 = 50\r\nB3 = 100\r\nB4 = 200\r\nB5 = 300\r\nB6 = 400\r\n"
         "[Frequencies]\r\nF1 = 20\r\nF2 = 50\r\nF3 = 100\r\nF4 = 200\r\nF5 = 400\r\nF6 = 700\r\n"
         "[F_20]\r\nB_25 = 0\r\nB_50 = 0,35\r\nB_100 = 2,1\r\nB_200 = 12\r\nB_300 = 35\r\nB_400 = 75\r\nmu = 2300\r\n"
         "[F_50]\r\nB_25 = 0,15\r\nB_50 = 0,9\r\nB_100 = 5,5\r\nB_200 = 33\r\nB_300 = 95\r\nB_400 = 200\r\nmu = 2300\r\n"
         "[F_100]\r\nB_25 = 0,45\r\nB_50 = 2,7\r\nB_100 = 16,5\r\nB_200 = 100\r\nB_300 = 290\r\nB_400 = 610\r\nmu = 2200\r\n"
         "[F_200]\r\nB_25 = 1,1\r\nB_50 = 6,7\r\nB_100 = 41\r\nB_200 = 250\r\nB_300 = 720\r\nB_400 = 1500\r\nmu = 2100\r\n"
         "[F_400]\r\nB_25 = 2,7\r\nB_50 = 16\r\nB_100 = 100\r\nB_200 = 610\r\nB_300 = 1750\r\nB_400 = 3700\r\nmu = 1900\r\n"
         "[F_700]\r\nB_25 = 5,5\r\nB_50 = 33\r\nB_100 = 205\r\nB_200 = 1250\r\nB_300 = 3600\r\nB_400 = 7600\r\nmu = 1700\r\n"
         "[QDVN-10A-TH]\r\nOD = 10\r\nID = 6\r\nOH = 4\r\nle = 24,1\r\nAe = 7,8\r\nOD0 = 10\r\nID0 = 6\r\nH0 = 4\r\n"
         "[QDVN-20A-TH]\r\nOD = 20\r\nID = 10\r\nOH = 7\r\nle = 43,6\r\nAe = 33,6\r\nOD0 = 20\r\nID0 = 10\r\nH0 = 7\r\n"
         "[QDVN-40A-TH]\r\nOD = 40\r\nID = 24\r\nOH = 16\r\nle = 96,3\r\nAe = 125\r\nOD0 = 40\r\nID0 = 24\r\nH0 = 16\r\n";
}

// The result controls that show an input's own text: the wire diameters
// (snapped by the run) and the parallel-wire counts (the user's text, as
// the window shows it).
struct Echo {
  int id;
  std::string CDesignInputs::*field;
};
constexpr Echo kEchoes[] = {
    {1049, &CDesignInputs::d11}, {1051, &CDesignInputs::d21}, {1054, &CDesignInputs::d22},
    {1056, &CDesignInputs::d23}, {1052, &CDesignInputs::d31}, {1088, &CDesignInputs::n11},
    {1084, &CDesignInputs::n21}, {1085, &CDesignInputs::n22}, {1086, &CDesignInputs::n23},
};

// True iff `now` is the user's text `typed`, as typed or after the comma
// rule.
inline bool UsersText(const std::string& typed, const std::string& now) {
  if (now == typed) return true;
  std::string points = typed;
  ReplaceCommas(points);
  return now == points;
}

// Ends with Violation when a result text, a tooltip text or a text the run
// wrote into the inputs shows a figure that is not a number. `before` is
// the record as the run found it: a text the user typed and the run only
// passed on (an echo, or an input left as it was but for the comma rule)
// is the user's, not a figure of the run. Texts of `quoted` (those of a
// fuzzed catalogue: core names, nominal sizes; longest first) are left out
// of the check.
inline void Check(const CDesignInputs& before, const CDesignInputs& after, const CDesignResults& res,
                  const char* run, const std::vector<std::string>& quoted = {}) {
  auto bad = [&](const std::string& s) { return HasNanOrInf(Without(s, quoted)); };
  for (int id = kFirstResultId; id <= kLastResultId; ++id) {
    if (bad(res.Tip(id))) Violation(run, "tooltip " + std::to_string(id) + ": " + res.Tip(id));
    const std::string& t = res.Text(id);
    if (!bad(t)) continue;
    bool echo = false;
    for (const Echo& e : kEchoes) {
      if (e.id == id && t == after.*e.field && UsersText(before.*e.field, t)) echo = true;
    }
    if (!echo) Violation(run, "result " + std::to_string(id) + ": " + t);
  }
  for (const CDesignField& f : kDesignFields) {
    if (f.text == nullptr) continue;
    const std::string& now = after.*f.text;
    if (bad(now) && !UsersText(before.*f.text, now)) Violation(run, std::string("input ") + f.key + ": " + now);
  }
  if (bad(res.refusal)) Violation(run, "refusal: " + res.refusal);
}

// True iff `s` is a status RunAutomatic may return.
inline bool KnownStatus(int s) {
  switch (s) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 8: case 10: case 16: case 24: case 32: case 64:
      return true;
    default:
      return false;
  }
}

}  // namespace kolvar::fuzz
