#include "explorer/DesignRuns.h"

#include "engine/CalcEngine.h"

namespace kolvar::explorer {
namespace {

// Result fields whose texts say whether a figure was reached.
constexpr int kIdFlux = 1071, kIdPfe = 1089, kIdPcu = 1091, kIdPtot = 1087, kIdDt = 1095,
              kIdTt = 1083, kIdEta = 1097, kIdFill = 1059, kIdTurns = 1047;

// The margin by which the window fill may exceed ko unmarked.
constexpr double kFillMargin = 0.0005;

// A run host without a window. The records are the window: nothing is read
// or written but the radio choices, which the window's exchange would turn
// into "no button checked" (−1) when they are neither 0 nor 1. Messages are
// kept; the limit marking tells that the optimisation run went through.
class CRecordingHost : public IRunHost {
 public:
  explicit CRecordingHost(CDesignInputs& in) : in_(in) {}
  void ReadControls() override {
    for (int* radio : {&in_.rds, &in_.setevoe, &in_.stab})
      if (*radio != 0 && *radio != 1) *radio = -1;
  }
  void WriteControls() override {}
  void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
  void SetSpinPos(int, int) override {}
  void SelectCoreEntry(const std::string&) override {}
  void DrawLimitWarnings() override { ranThrough = true; }

  std::vector<std::string> messages;
  bool ranThrough = false;

 private:
  CDesignInputs& in_;
};

double Shown(const CDesignResults& res, int id, double value) {
  return res.Text(id).empty() ? NAN : value;
}

CPointFigures Figures(const CDesignInputs& in, const CDesignResults& res) {
  CPointFigures f;
  f.dB = Shown(res, kIdFlux, res.dBwork);
  f.Pfe = Shown(res, kIdPfe, res.Pfe);
  f.Pcu = Shown(res, kIdPcu, res.Pcu);
  f.Ptot = Shown(res, kIdPtot, res.Ptot);
  f.dT = Shown(res, kIdDt, res.dT);
  f.Tt = Shown(res, kIdTt, res.Tt);
  f.eta = Shown(res, kIdEta, res.eta);
  f.kfill = Shown(res, kIdFill, res.kof);
  f.w11 = Shown(res, kIdTurns, in.v.w11);
  return f;
}

// The status of an optimisation run, which reports by messages: the limit
// flags when it went through, else the code whose message ended it (64 for
// a refusal that names a field).
int OptimisationStatus(const CRecordingHost& host, const CDesignInputs& in,
                       const CDesignResults& res) {
  if (host.ranThrough) {
    int status = 0;
    if (in.v.tdmax < res.Tt) status |= CalcTooHot;
    if (in.v.ko + kFillMargin < res.kof) status |= CalcWindowOverfilled;
    return status;
  }
  if (host.messages.empty()) return CalcInputRefused;
  const std::string& last = host.messages.back();
  for (int code : {1, 2, 3, 4, 5, 10, 32}) {
    const char* text = CalcStatusMessage(code);
    if (text != nullptr && last == text) return code;
  }
  return CalcInputRefused;
}

}  // namespace

CDesignRunner::CDesignRunner(const CCoreSeries& series) : series_(series), mu_(series.mu) {
  wires_.FillCopperAreas();
}

CPointResult CDesignRunner::Run(CDesignInputs in, RunKind kind, int core) {
  CPointResult out;
  CDesignResults res;
  CRecordingHost host(in);
  CCalcEngine engine(host, in, series_, wires_, res);
  series_.mu = mu_;
  auto name = [this](int i) { return series_.cores[static_cast<size_t>(i)].name; };

  switch (kind) {
    case RunKind::Evaluate:
      if (core < 0 || core > series_.lastCore) return out;
      engine.RunOptimisation(core);
      out.status = OptimisationStatus(host, in, res);
      out.coreIndex = core;
      break;
    case RunKind::Design:
      if (core < 0 || core > series_.lastCore) return out;
      out.status = engine.RunAutomatic(core);
      out.coreIndex = core;
      break;
    case RunKind::Autoselect: {
      if (series_.lastCore < 0) return out;
      // One run per core at most, from the smallest upwards, as the
      // automatic core choice; the results of each run carry over.
      int i = 0;
      int status = engine.RunAutomatic(i);
      while (status != CalcOk && status != CalcSwitchDropTooLarge && status != CalcInputRefused &&
             i < series_.lastCore) {
        ++i;
        status = engine.RunAutomatic(i);
      }
      out.status = status;
      out.coreIndex = i;
      break;
    }
  }
  out.core = name(out.coreIndex);
  out.figures = Figures(in, res);
  if (kind == RunKind::Evaluate) {
    if (!Finished(out.status) && !host.messages.empty()) out.message = host.messages.back();
  } else if (out.status == CalcInputRefused) {
    out.message = res.refusal;
  } else if (const char* text = CalcStatusMessage(out.status)) {
    out.message = text;
  }
  return out;
}

}  // namespace kolvar::explorer
