// CRunValues: every working value of one calculation run; and CalcStatus,
// the status of a run, with the message that reports it.
#pragma once

#include "text/Text.h"

namespace kolvar {

// Status of RunAutomatic. 1..5, 10, 32 and 64 are returned alone; the flags
// 8 and 16 may be combined (0, 8, 16, 24).
enum CalcStatus : int {
  CalcOk = 0,
  CalcPrimaryNotWound = 1,
  CalcOutput1NotWound = 2,
  CalcOutput2NotWound = 3,
  CalcOutput3NotWound = 4,
  CalcDemagNotWound = 5,
  CalcTooHot = 8,
  CalcSwitchDropTooLarge = 10,
  CalcWindowOverfilled = 16,
  CalcCoreLossUnavailable = 32,
  // The inputs cannot be computed on (a zero that would divide, a supply not
  // above the switch drop, an unusable loss table…); CDesignResults::refusal
  // holds the message that names the field. The run stopped before its
  // passes (or, for a supply below the drop found during a pass, there).
  CalcInputRefused = 64,
};

// The flags of a run that went through (CalcTooHot, CalcWindowOverfilled)
// combined, and a status with its flags added.
constexpr CalcStatus operator|(CalcStatus a, CalcStatus b) {
  return static_cast<CalcStatus>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CalcStatus& operator|=(CalcStatus& a, CalcStatus b) { return a = a | b; }

// The message that reports a status of the automatic run to the user
// (caption "Внимание!"): a winding that does not fit (1..5), the switch drop
// (10), the core loss (32); null for the statuses that carry no message.
// The optimisation run reports the same failures with the same texts.
inline const char* CalcStatusMessage(int status) {
  switch (status) {
    case CalcPrimaryNotWound: return Text(TextId::ResultPrimaryNotWound);
    case CalcOutput1NotWound: return Text(TextId::ResultOutput1NotWound);
    case CalcOutput2NotWound: return Text(TextId::ResultOutput2NotWound);
    case CalcOutput3NotWound: return Text(TextId::ResultOutput3NotWound);
    case CalcDemagNotWound: return Text(TextId::ResultDemagNotWound);
    case CalcSwitchDropTooLarge: return Text(TextId::ResultSwitchDropTooLarge);
    case CalcCoreLossUnavailable: return Text(TextId::ResultCoreLossUnavailable);
    default: return nullptr;
  }
}

struct CRunValues {
  // Operating point and stack.
  double delta = 0, dmax = 0, Aeff = 0;
  int iwMax = 0;
  double Dw = 0, Hw = 0, Sw = 0, pFeMax = 0, Pallow = 0;
  double muF = 0, dBdesign = 0;
  double Pout = 0, Pout1 = 0, Pout2 = 0, Pout3 = 0, eta = 0;
  double Usw = 0, U1min = 0, U1nom = 0, U1max = 0;
  double kiUmin = 0, kiUnom = 0, kiUmax = 0;
  double OD = 0, ID = 0, H = 0, Aestack = 0, Wa = 0, le = 0, Ve = 0;
  // Windings: 11 primary, 21..23 outputs, 31 demagnetising winding.
  double w21 = 0, w22 = 0, w23 = 0;
  double U21 = 0, U22 = 0, U23 = 0;
  double Irms11 = 0, Irms21 = 0, Irms22 = 0, Irms23 = 0;
  int iw11 = 0, iw21 = 0, iw22 = 0, iw23 = 0, iw31 = 0;
  double Aw11 = 0, Aw21 = 0, Aw22 = 0, Aw23 = 0, Aw31 = 0;
  double Acu11 = 0, Acu21 = 0, Acu22 = 0, Acu23 = 0, Acu31 = 0, Acu = 0;
  double kac11 = 1, kac21 = 1, kac22 = 1, kac23 = 1;
  double J11 = 0, J21 = 0, J22 = 0, J23 = 0;
  double L1 = 0, dBwork = 0, pFe = 0, Pfe = 0;
  double I1load = 0, I1dc = 0, Imag = 0, I1max = 0;
  double kof = 0;
  // Winding layout.
  double nl11 = 0, nl21 = 0, nl22 = 0, nl23 = 0, nl31 = 0;
  double l11 = 0, l21 = 0, l22 = 0, l23 = 0;
  double R11 = 0, R21 = 0, R22 = 0, R23 = 0;
  double Rac11 = 0, Rac21 = 0, Rac22 = 0, Rac23 = 0;
  double P11 = 0, P21 = 0, P22 = 0, P23 = 0;
  double Pcu = 0, Ptot = 0, dT = 0, Tt = 0, Dt = 0, Ht = 0;
  double Pin = 0, Iac = 0, Pgab = 0;
  // True once a run has computed delta, the RMS currents and j (the
  // diameter spins need them).
  bool haveRun = false;
};

}  // namespace kolvar
