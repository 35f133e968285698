/*
 * Ties each key of the saved-design format to its member of CDesignInputs, and turns the record's
 * texts into numbers. The lookups and the labels rest on one table, the conversions on smaller
 * tables that pair a text member with a number member, so a field is handled by its row and not by
 * code of its own. The texts are the master form, and both conversions and clamps may rewrite
 * them. A clamp puts its limit into the text only; the number in `v` follows at the next
 * conversion that reads that field.
 */
#include "DesignInputs.h"

#include "catalogue/TextRules.h"
#include "text/RussianText.h"

namespace kolvar {

namespace {

using In = CDesignInputs;

// The initialisers are positional and must follow the member order of CDesignField. Exactly one of
// the two member pointers is set, and readers of the table test `text` to tell which. Without a
// report label of its own, the row repeats the window's label.
constexpr CDesignField TextField(const char* key, std::string In::*member, TextId label,
                                 const char* qualifier = "") {
  return CDesignField{key, member, nullptr, RussianText(label), qualifier, label, label, false};
}
// Chosen by the fifth argument, so a row that has a report label but no qualifier must still pass
// "".
constexpr CDesignField TextField(const char* key, std::string In::*member, TextId label,
                                 const char* qualifier, TextId report) {
  return CDesignField{key, member, nullptr, RussianText(label), qualifier, label, report, true};
}
constexpr CDesignField IntegerField(const char* key, int In::*member, TextId label) {
  return CDesignField{key, nullptr, member, RussianText(label), "", label, label, false};
}
constexpr CDesignField IntegerField(const char* key, int In::*member, TextId label, TextId report) {
  return CDesignField{key, nullptr, member, RussianText(label), "", label, report, true};
}

constexpr TextId kSupply = TextId::FieldSupply;
constexpr TextId kOutputVoltage = TextId::FieldOutputVoltage;
constexpr TextId kOutputCurrent = TextId::FieldOutputCurrent;
constexpr TextId kDiodeDrop = TextId::FieldDiodeDrop;
constexpr TextId kWire = TextId::FieldWireDiameter;
constexpr TextId kWires = TextId::FieldStrands;
// These stay Russian whatever the current language; Qualifier() finds the translation by comparing
// the text.
constexpr const char* kOut1 = RussianText(TextId::QualOutput1);
constexpr const char* kOut2 = RussianText(TextId::QualOutput2);
constexpr const char* kOut3 = RussianText(TextId::QualOutput3);
constexpr const char* kPrimary = RussianText(TextId::QualPrimary);

// The real fields converted by both runs, each with the value it feeds.
struct RealField {
  std::string In::*text;
  double CDesignValues::*value;
};

// The rows hold pointers to members, so one constant table serves any record. The wire diameters
// d11 to d23, the turns and the strand counts are left out on purpose of the automatic run, which
// does not convert them; d31 is converted by both runs.
constexpr RealField kCommonReals[] = {
    {&In::F, &CDesignValues::F},         {&In::ki, &CDesignValues::ki},
    {&In::Rds, &CDesignValues::Rds},     {&In::Unas, &CDesignValues::Unas},
    {&In::ko, &CDesignValues::ko},       {&In::j, &CDesignValues::j},
    {&In::Ud1, &CDesignValues::Ud1},     {&In::Ud2, &CDesignValues::Ud2},
    {&In::Ud3, &CDesignValues::Ud3},     {&In::Umin, &CDesignValues::Umin},
    {&In::Unom, &CDesignValues::Unom},   {&In::Umax, &CDesignValues::Umax},
    {&In::U2_1, &CDesignValues::U2_1},   {&In::U2_2, &CDesignValues::U2_2},
    {&In::U2_3, &CDesignValues::U2_3},   {&In::I2_1, &CDesignValues::I2_1},
    {&In::I2_2, &CDesignValues::I2_2},   {&In::I2_3, &CDesignValues::I2_3},
    {&In::d31, &CDesignValues::d31},     {&In::tamax, &CDesignValues::tamax},
    {&In::tdmax, &CDesignValues::tdmax}, {&In::Racdc0, &CDesignValues::Racdc0},
};

// The wire diameters that only the optimisation run takes from the window.
constexpr RealField kWireReals[] = {
    {&In::d11, &CDesignValues::d11},
    {&In::d21, &CDesignValues::d21},
    {&In::d22, &CDesignValues::d22},
    {&In::d23, &CDesignValues::d23},
};

// Like RealField, but for numbers read as integers.
struct CountField {
  std::string In::*text;
  int CDesignValues::*value;
};

constexpr CountField kWireCounts[] = {
    {&In::n11, &CDesignValues::n11},
    {&In::n21, &CDesignValues::n21},
    {&In::n22, &CDesignValues::n22},
    {&In::n23, &CDesignValues::n23},
};

// The part shared by both conversions: the real fields by the comma rule,
// then the two normalisations (Rac/Rdc at least 1, an empty stack count
// taken as one core) and the stack count.
void ConvertCommon(CDesignInputs& in) {
  // CommaAtof works on the text itself, so the record changes too: "0,35" in `ko` becomes "0.35"
  // and the value 0.35.
  for (const RealField& f : kCommonReals) in.v.*f.value = CommaAtof(in.*f.text);
  // The one-character texts are assigned as a count and a character: GCC 12
  // at -O3 reports a string literal assigned here as an overlapping copy
  // (-Wrestrict), though it is none.
  if (in.v.Racdc0 < 1) {
    // Tests the converted value, so it has to follow the loop. Number and text are set together to
    // keep them in step: "0,9" gives 1 and "1".
    in.v.Racdc0 = 1;
    in.Racdc0.assign(1, '1');
  }
  // Must precede the reading below, or an empty text, such as a file without this key leaves,
  // would give 0 cores. Only the empty text is replaced; a typed "0" stays.
  if (in.stek.empty()) in.stek.assign(1, '1');
  in.v.stek = CAtoi(in.stek);
}

}  // namespace

// The row order is the line order of a written file. A row beyond kDesignFieldCount does not
// compile, but a missing one leaves a zeroed entry with a null key, which the lookups would then
// compare, so change the count along with the rows. "Rds" and "rds" are different fields, a text
// and an integer, so keys must be compared with case.
const CDesignField kDesignFields[kDesignFieldCount] = {
    TextField("series", &In::series, TextId::FieldSeries),
    TextField("core", &In::core, TextId::FieldCore),
    TextField("F", &In::F, TextId::FieldFrequency),
    TextField("ki", &In::ki, TextId::FieldDutyCycle),
    TextField("Rds", &In::Rds, TextId::FieldRdsOn),
    TextField("Unas", &In::Unas, TextId::FieldUsat),
    IntegerField("rds", &In::rds, TextId::FieldSwitchModel, TextId::ReportSwitchModel),
    TextField("ko", &In::ko, TextId::FieldWindowFill),
    TextField("j", &In::j, TextId::FieldCurrentDensity),
    TextField("Umin", &In::Umin, kSupply, RussianText(TextId::QualMin),
              TextId::ReportSupplyMin),
    TextField("Unom", &In::Unom, kSupply, RussianText(TextId::QualRated),
              TextId::ReportSupplyRated),
    TextField("Umax", &In::Umax, kSupply, RussianText(TextId::QualMax),
              TextId::ReportSupplyMax),
    IntegerField("setevoe", &In::setevoe, TextId::FieldSupplyKind,
                 TextId::ReportSupplyKind),
    IntegerField("stab", &In::stab, TextId::FieldStabilisation,
                 TextId::ReportStabilisation),
    TextField("U2_1", &In::U2_1, kOutputVoltage, kOut1, TextId::ReportOutput1Voltage),
    TextField("U2_2", &In::U2_2, kOutputVoltage, kOut2, TextId::ReportOutput2Voltage),
    TextField("U2_3", &In::U2_3, kOutputVoltage, kOut3, TextId::ReportOutput3Voltage),
    TextField("I2_1", &In::I2_1, kOutputCurrent, kOut1, TextId::ReportOutput1Current),
    TextField("I2_2", &In::I2_2, kOutputCurrent, kOut2, TextId::ReportOutput2Current),
    TextField("I2_3", &In::I2_3, kOutputCurrent, kOut3, TextId::ReportOutput3Current),
    TextField("Ud1", &In::Ud1, kDiodeDrop, kOut1, TextId::ReportOutput1DiodeDrop),
    TextField("Ud2", &In::Ud2, kDiodeDrop, kOut2, TextId::ReportOutput2DiodeDrop),
    TextField("Ud3", &In::Ud3, kDiodeDrop, kOut3, TextId::ReportOutput3DiodeDrop),
    IntegerField("pri_sec", &In::pri_sec, TextId::FieldWindingOrder,
                 TextId::ReportWindingOrder),
    TextField("stek", &In::stek, TextId::FieldStack, "", TextId::ReportStack),
    TextField("tamax", &In::tamax, TextId::FieldAmbient, "", TextId::ReportAmbient),
    TextField("tdmax", &In::tdmax, TextId::FieldMaxTemperature, "",
              TextId::ReportMaxTemperature),
    TextField("Racdc0", &In::Racdc0, TextId::FieldRacRdcLimit),
    TextField("w11", &In::w11, TextId::FieldPrimaryTurns),
    TextField("d11", &In::d11, kWire, kPrimary, TextId::ReportPrimaryWire),
    TextField("d21", &In::d21, kWire, kOut1, TextId::ReportOutput1Wire),
    TextField("d22", &In::d22, kWire, kOut2, TextId::ReportOutput2Wire),
    TextField("d23", &In::d23, kWire, kOut3, TextId::ReportOutput3Wire),
    TextField("d31", &In::d31, TextId::FieldResetWire),
    TextField("n11", &In::n11, kWires, kPrimary, TextId::ReportPrimaryStrands),
    TextField("n21", &In::n21, kWires, kOut1, TextId::ReportOutput1Strands),
    TextField("n22", &In::n22, kWires, kOut2, TextId::ReportOutput2Strands),
    TextField("n23", &In::n23, kWires, kOut3, TextId::ReportOutput3Strands),
};

// Looked up at each call, so it follows a change of language, while the `label` member stays
// Russian.
const char* CDesignField::Label() const { return kolvar::Text(labelText); }

const char* CDesignField::ReportLabel() const {
  return kolvar::Text(hasReportText ? reportText : labelText);
}

const char* CDesignField::Qualifier() const {
  // Compares by content and returns the same qualifier in the current language. An empty qualifier
  // falls through unchanged, and so would one missing from this list: a new qualifier in the table
  // has to be added here or it stays Russian.
  for (TextId id : {TextId::QualOutput1, TextId::QualOutput2, TextId::QualOutput3,
                    TextId::QualPrimary, TextId::QualMin, TextId::QualRated, TextId::QualMax}) {
    if (std::string_view(qualifier) == RussianText(id)) return kolvar::Text(id);
  }
  return qualifier;
}

const CDesignField* FindDesignField(std::string_view key) {
  for (const CDesignField& f : kDesignFields) {
    // The pointer leads into the constant table, so it stays valid and the caller owns nothing.
    if (key == f.key) return &f;
  }
  return nullptr;
}

std::string* FindTextField(CDesignInputs& in, std::string_view key) {
  for (const CDesignField& f : kDesignFields) {
    // A match ends the search even for an integer field: "Rds" gives its text, "rds" gives null.
    // The pointer leads into `in` and lives as long as that record.
    if (key == f.key) return f.text ? &(in.*f.text) : nullptr;
  }
  return nullptr;
}

// Leaves d11, d21, d22, d23, w11 and the strand counts in `v` as they were, so after this run they
// may be older than their texts.
void ConvertForAutomatic(CDesignInputs& in) { ConvertCommon(in); }

void ConvertForOptimisation(CDesignInputs& in) {
  ConvertCommon(in);
  for (const RealField& f : kWireReals) in.v.*f.value = CommaAtof(in.*f.text);
  // The turns edit takes digits only, so its text is read without the comma step.
  in.v.w11 = CAtof(in.w11);
  // Integer reading needs no comma step, so these texts keep what was typed.
  for (const CountField& f : kWireCounts) in.v.*f.value = CAtoi(in.*f.text);
}

bool ClampF(CDesignInputs& in, double lastFrequency) {
  // Rewrites the commas in the text even when the limit is not exceeded.
  in.v.F = CommaAtof(in.F);
  if (!(in.v.F > lastFrequency)) return false;
  // With "250" and a last frequency of 200 the text becomes "200" while `v.F` remains 250 until
  // the next conversion.
  in.F = Format("%.0f", lastFrequency);
  return true;
}

namespace {

// The duty-cycle and window-fill rule: the value of a copy of the text with
// its commas replaced; the text itself changes only when it is replaced.
bool ClampFraction(std::string& text, double limit, const char* limitText) {
  // The copy takes the comma replacement, so an accepted "0,35" keeps its comma in the record.
  std::string copy = text;
  // A value equal to the limit passes: for a limit of 0.5, "0,5" stays as typed and "0,6" becomes
  // "0.5".
  if (!(CommaAtof(copy) > limit)) return false;
  text = limitText;
  return true;
}

}  // namespace

// The number and its text are passed separately and must be changed together. Unlike ClampF, this
// leaves `v` alone.
bool ClampKi(CDesignInputs& in) { return ClampFraction(in.ki, 0.5, "0.5"); }

bool ClampKo(CDesignInputs& in) { return ClampFraction(in.ko, 0.4, "0.4"); }

bool ClampTdmax(CDesignInputs& in, double tmax) {
  // Only the leading integer counts, so with a `tmax` of 120 the text "120,5" reads as 120 and
  // passes. Both temperatures stay whole numbers in `v` until a conversion reads them as reals
  // again; `tamax` is read here but not limited.
  in.v.tdmax = CAtoi(in.tdmax);
  in.v.tamax = CAtoi(in.tamax);
  if (!(in.v.tdmax > tmax)) return false;
  in.tdmax = Format("%.0f", tmax);
  return true;
}

}  // namespace kolvar
