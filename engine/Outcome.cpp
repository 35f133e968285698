/*
 * Turns the results of a run into names a script can use. Two constant tables pair a name and a
 * unit with a pointer to member, so a reader can walk every figure of a CRunOutcome in a loop and
 * apply the pointer to the object it holds. A third table names the windings by index, and a
 * switch names the run's status. Nothing here changes after start-up.
 */
#include "Outcome.h"

namespace kolvar {

const CFigureName kFigureNames[] = {
    {"OD", "mm", &CFigures::OD},        {"ID", "mm", &CFigures::ID},
    {"H", "mm", &CFigures::H},          {"dB", "T", &CFigures::dB},
    {"Pgab", "W", &CFigures::Pgab},     {"Pout", "W", &CFigures::Pout},
    {"L11", "mH", &CFigures::L11},      {"Imag", "A", &CFigures::Imag},
    {"I1max", "A", &CFigures::I1max},   {"I1dc", "A", &CFigures::I1dc},
    {"Iac", "A", &CFigures::Iac},       {"ki_min", "1", &CFigures::ki_min},
    {"ki_nom", "1", &CFigures::ki_nom}, {"ki_max", "1", &CFigures::ki_max},
    {"delta", "mm", &CFigures::delta},  {"kfill", "1", &CFigures::kfill},
    {"Pcu", "W", &CFigures::Pcu},       {"Pfe", "W", &CFigures::Pfe},
    {"Ptot", "W", &CFigures::Ptot},     {"eta", "1", &CFigures::eta},
    {"dT", "degC", &CFigures::dT},      {"Tt", "degC", &CFigures::Tt},
    {"Dt", "mm", &CFigures::Dt},        {"Ht", "mm", &CFigures::Ht},
};
// Counted here because the header declares the array without a bound, so sizeof works only where
// the initialiser is visible; a new row is counted by itself.
const int kFigureNameCount = static_cast<int>(sizeof kFigureNames / sizeof kFigureNames[0]);

// One table serves all windings: `windings[i].*figure` picks the winding, the row picks the
// figure.
const CWindingFigureName kWindingFigureNames[] = {
    {"w", "1", &CWindingOutcome::w},           {"d", "mm", &CWindingOutcome::d},
    {"n", "1", &CWindingOutcome::n},           {"J", "A/mm2", &CWindingOutcome::J},
    {"kac", "1", &CWindingOutcome::kac},       {"nl", "1", &CWindingOutcome::nl},
    {"l", "m", &CWindingOutcome::l},           {"R", "Ohm", &CWindingOutcome::R},
    {"P", "W", &CWindingOutcome::P},           {"U", "V", &CWindingOutcome::U},
    {"Umin", "V", &CWindingOutcome::Umin},     {"Umax", "V", &CWindingOutcome::Umax},
    {"Ua_min", "V", &CWindingOutcome::Ua_min}, {"Ua_nom", "V", &CWindingOutcome::Ua_nom},
    {"Ua_max", "V", &CWindingOutcome::Ua_max},
};
const int kWindingFigureNameCount =
    static_cast<int>(sizeof kWindingFigureNames / sizeof kWindingFigureNames[0]);

// Indexed by EWinding, so the order must match it: kWindingDemag = 4 gives "31".
const char* const kWindingKeys[kWindingCount] = {"11", "21", "22", "23", "31"};

const char* CalcStatusName(int status) {
  switch (status) {
    case CalcOk:
      return "ok";
    case CalcPrimaryNotWound:
      return "primary-not-wound";
    case CalcOutput1NotWound:
      return "output1-not-wound";
    case CalcOutput2NotWound:
      return "output2-not-wound";
    case CalcOutput3NotWound:
      return "output3-not-wound";
    case CalcDemagNotWound:
      return "demag-not-wound";
    case CalcTooHot:
      return "too-hot";
    case CalcSwitchDropTooLarge:
      return "switch-drop-too-large";
    case CalcWindowOverfilled:
      return "window-overfilled";
    // The switch compares the whole value, not single bits: 8 | 16 = 24 matches neither flag's own
    // case and needs this one.
    case CalcTooHot | CalcWindowOverfilled:
      return "too-hot,window-overfilled";
    case CalcCoreLossUnavailable:
      return "core-loss-unavailable";
    case CalcInputRefused:
      return "input-refused";
    default:
      return "unknown";
  }
}

}  // namespace kolvar
