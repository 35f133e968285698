// CDesignInputs: the one record of everything the user specifies for a
// design, held as texts (the master form shown in the window and stored in
// files) with the numbers that a calculation run converts from them.
#pragma once

#include <string>

#include "text/Text.h"

namespace kolvar {

// Numbers converted from the texts at the start of a calculation run;
// between runs they are snapshots of the last run. Units as in the window
// (F in kHz, diameters in mm, temperatures in °C).
struct CDesignValues {
  double F = 0, ki = 0, Rds = 0, Unas = 0, ko = 0, j = 0;
  double Umin = 0, Unom = 0, Umax = 0;
  double U2_1 = 0, U2_2 = 0, U2_3 = 0;
  double I2_1 = 0, I2_2 = 0, I2_3 = 0;
  double Ud1 = 0, Ud2 = 0, Ud3 = 0;
  double d31 = 0, tamax = 0, tdmax = 0, Racdc0 = 0;
  double w11 = 0, d11 = 0, d21 = 0, d22 = 0, d23 = 0;
  int stek = 0, n11 = 0, n21 = 0, n22 = 0, n23 = 0;
};

struct CDesignInputs {
  std::string series = "QDVN-TH cores";
  std::string core = "QDVN-16A-TH";
  std::string F = "100";
  std::string ki = "0,5";
  std::string Rds = "3";
  std::string Unas = "1";
  std::string ko = "0,35";
  std::string j = "7";
  std::string Umin = "260", Unom = "290", Umax = "330";
  std::string U2_1 = "25", U2_2 = "15", U2_3 = "10";
  std::string I2_1 = "2", I2_2 = "0,1", I2_3 = "0,2";
  std::string Ud1 = "0,6", Ud2 = "0,6", Ud3 = "0,6";
  std::string stek = "1";
  std::string tamax = "55";
  std::string tdmax = "120";
  std::string Racdc0 = "1,1";
  std::string w11 = "185";
  std::string d11 = "0,25", d21 = "0,5", d22 = "0,112", d23 = "0,16";
  std::string d31 = "0,1";
  std::string n11 = "1", n21 = "1", n22 = "1", n23 = "1";

  int rds = 1;      // 1 = on-resistance Rds(on), 0 = saturation voltage Uнас.
  int setevoe = 0;  // 0 = DC supply, 1 = AC mains
  int stab = 1;     // 1 = outputs regulated, 0 = not
  int pri_sec = 0;  // 0 = primary wound first, 1 = secondaries first

  CDesignValues v;
};

// One entry of the saved-design format: its key and either the text member
// or the integer member it stores (the other is null); with the field's
// label in the window (for a row of three edits or a radio pair, the row's
// or the group's label) and the qualifier that tells which of the row it is
// (" (мин.)", " (выход 1)", " (первичная обмотка)"…, else ""). Messages that
// name a field take both from here. The written report of a design
// (kolvarqdv-calc) names a field on its own line, with its unit and, for a
// radio pair, the meaning of its values: `report` holds that label where it
// differs from the window's (null: the window's label, whose qualifier is
// then empty). The texts come from the Russian table (text/ru.def): `label`,
// `qualifier` and `report` are its Russian entries, whatever the language;
// Label() is the window's label in the current language.
struct CDesignField {
  const char* key;
  std::string CDesignInputs::*text;
  int CDesignInputs::*integer;
  const char* label;
  const char* qualifier;
  TextId labelText;
  // The label of the command-line report where it differs from the
  // window's (hasReportText), in the current language by ReportLabel.
  TextId reportText;
  bool hasReportText;

  const char* ReportLabel() const;
  const char* Label() const;
  // The qualifier in the current language ("" when the label has none).
  const char* Qualifier() const;
};

// The 38 entries in file order.
constexpr int kDesignFieldCount = 38;
extern const CDesignField kDesignFields[kDesignFieldCount];

// The entry with that key, or null for an unknown key.
const CDesignField* FindDesignField(std::string_view key);

// Returns the text member of the record with that key, or null for an
// integer key or an unknown one.
std::string* FindTextField(CDesignInputs& in, std::string_view key);

// Conversion for the automatic run: the real fields F, ki, Rds, Unas, ko,
// j, Ud1..Ud3, Umin, Unom, Umax, U2_1..U2_3, I2_1..I2_3, d31, tamax, tdmax,
// Racdc0 by the comma rule (commas become points in the texts), then
// Racdc0 below 1 becomes 1 (text "1"), an empty stek text becomes "1", and
// stek is read as an integer.
void ConvertForAutomatic(CDesignInputs& in);

// Conversion for the optimisation run: as ConvertForAutomatic, and besides
// d11, d21, d22, d23 by the comma rule, w11 as a real without the comma
// step, n11, n21, n22, n23 as integers.
void ConvertForOptimisation(CDesignInputs& in);

// Clamp of the frequency: the commas of F become points in the text; when
// its value exceeds `lastFrequency` the text becomes that frequency "%.0f".
// Returns true iff the text was replaced by the limit.
bool ClampF(CDesignInputs& in, double lastFrequency);

// Clamps of the duty cycle (0.5, text "0.5") and the window fill (0.4, text
// "0.4"): tested on a copy with the commas replaced; the text is untouched
// unless replaced. Return true iff replaced.
bool ClampKi(CDesignInputs& in);
bool ClampKo(CDesignInputs& in);

// Clamp of the expected maximum temperature: the values of tdmax and tamax
// become the leading integers of their texts; when tdmax exceeds `tmax` its
// text becomes tmax "%.0f". Returns true iff replaced.
bool ClampTdmax(CDesignInputs& in, double tmax);

}  // namespace kolvar
