/*
 * Builds the main window's dialog template in code and holds the tables that tie its control
 * numbers to design fields, radio values, spin ranges and tooltips. Builder turns rows of the form
 * into ControlDef entries, BuildMainTemplate calls it area by area, and MainTemplate keeps the one
 * result for the whole run. FindControl and ResultToolRect then read geometry back from that
 * template. The numbers typed in BuildMainTemplate must agree with those in the tables below,
 * since a number is the only link between them.
 */
#include "app/MainLayout.h"

#include <cassert>

#include "design/DesignInputs.h"
#include "text/RussianText.h"
#include "text/Text.h"

namespace kolvar::layout {
namespace {

// The label of a design field in the window, from the field table.
const char* Label(const char* key) { return FindDesignField(key)->Label(); }

using ui::ControlDef;
using ui::ControlKind;

// An edit is 12 high and a label 8, so a label set 2 units below the edit's top is centred on it:
// (12 - 8) / 2 = 2.
constexpr int kLabelH = 8;
constexpr int kEditH = 12;
constexpr int kRadioH = 10;
constexpr int kResultH = 8;

// Left area "Исходные данные": labels at x = 15, single edits at 174 and the
// three output columns at 144, 174, 204; labels end 3 units before the first
// edit of their row and stand 2 units below the edit's top.
constexpr int kInLabelX = 15;
// The three columns stand 30 apart, so a width of 28 leaves a gap of 2 between neighbouring edits.
constexpr int kInEditW = 28;
// Left area "Результаты расчета": labels at 265, units at 447.
constexpr int kResLabelX = 265;
constexpr int kResUnitX = 447;
constexpr int kResUnitW = 22;
// Output table: columns of results 35 wide.
constexpr int kOutCol[3] = {355, 390, 425};
// Equal to the step between columns, so the cells touch: 355 + 35 = 390. The last cell ends at
// 460, across the unit column at 447, which is why table rows have no unit.
constexpr int kOutW = 35;
// Right area "Результаты расчета": labels at 485, units at 652.
constexpr int kRightLabelX = 485;
constexpr int kRightUnitX = 652;
constexpr int kRightUnitW = 20;

// Appends controls to a vector it only borrows, so the order of calls is the order of the
// template's controls. Inside the class Label means the member that adds a control; in
// BuildMainTemplate the bare Label(key) is the free function that looks up a field's text.
class Builder {
 public:
  explicit Builder(std::vector<ControlDef>& c) : c_(c) {}

  void Group(const char* text, int x, int y, int w, int h) {
    Add(next_--, ControlKind::GroupBox, text, x, y, w, h, ui::kNone);
  }
  // An id of 0 means that nobody addresses the label, and it takes the next negative number. A
  // real id is passed where the label must be findable, as with 1068 and 1107.
  void Label(const char* text, int x, int y, int w, unsigned style = ui::kNone, int h = kLabelH,
             int id = 0) {
    Add(id != 0 ? id : next_--, ControlKind::Label, text, x, y, w, h, style);
  }
  void Edit(int id, int x, int y, int w, unsigned style = ui::kNone) {
    Add(id, ControlKind::Edit, "", x, y, w, kEditH, ui::kCenter | ui::kAutoHScroll | style);
  }
  // The first button of a pair carries kGroup and the second does not, so the first must be added
  // directly before its partner.
  void Radio(int id, const char* text, int x, int y, int w, bool first) {
    Add(id, ControlKind::Radio, text, x, y, w, kRadioH, first ? ui::kGroup : ui::kNone);
  }
  void Result(int id, int x, int y, int w, unsigned style = ui::kRight) {
    Add(id, ControlKind::Result, "", x, y, w, kResultH, style);
  }
  void List(int id, int x, int y, int w, int h) {
    Add(id, ControlKind::DropList, "", x, y, w, h, ui::kNone);
  }
  void Spin(int id, int buddy, int x, int y, bool writes) {
    Add(id, ControlKind::Spin, "", x, y, 11, kEditH, writes ? ui::kSpinWrites : ui::kNone);
    // Add has no parameter for the buddy, so it is set on the entry just appended; nothing may be
    // added between the two lines.
    c_.back().buddy = buddy;
  }
  void Button(int id, const char* text, int x, int y, int w, int h, unsigned style = ui::kNone) {
    Add(id, ControlKind::Button, text, x, y, w, h, style);
  }

  // A row of the left input area: label and one edit at 174.
  void InputRow(const char* text, int y, int id, unsigned style = ui::kNone) {
    // The width is 174 - 15 - 3 = 156, so the label ends at 171, short of the edit.
    Label(text, kInLabelX, y + 2, 174 - kInLabelX - 3);
    Edit(id, 174, y, kInEditW, style);
  }
  // A row of the left input area with the three output columns.
  void InputRow3(const char* text, int y, int a, int b, int c) {
    Label(text, kInLabelX, y + 2, 144 - kInLabelX - 3);
    Edit(a, 144, y, kInEditW);
    Edit(b, 174, y, kInEditW);
    Edit(c, 204, y, kInEditW);
  }
  // A row of the left result area: label, result ending at 445, unit.
  void ResultRow(const char* text, int y, int id, int x, int w, const char* unit) {
    // The caller picks x and w so that x + w = 445, for example 420 + 25; the label then gets 420
    // - 265 - 3 = 152.
    Label(text, kResLabelX, y, x - kResLabelX - 3);
    Result(id, x, y, w);
    // A null unit leaves the unit column free, either for good or for a control that the caller
    // adds itself.
    if (unit != nullptr) Label(unit, kResUnitX, y, kResUnitW);
  }
  // A row of the output table: label and three centred results.
  void OutputRow(const char* text, int y, int a, int b, int c, int labelId = 0) {
    Label(text, kResLabelX, y, kOutCol[0] - kResLabelX - 3, ui::kNone, kLabelH, labelId);
    Result(a, kOutCol[0], y, kOutW, ui::kCenter);
    Result(b, kOutCol[1], y, kOutW, ui::kCenter);
    Result(c, kOutCol[2], y, kOutW, ui::kCenter);
  }
  // A row of the right result area: label, result ending at 650, unit.
  void RightRow(const char* text, int y, int id, int x, int w, const char* unit) {
    Label(text, kRightLabelX, y, x - kRightLabelX - 3);
    // Rows with a unit keep x + w = 650, for example 580 + 70. The core row has no unit and runs
    // on to 525 + 135 = 660.
    Result(id, x, y, w);
    if (unit != nullptr) Label(unit, kRightUnitX, y, kRightUnitW);
  }

 private:
  void Add(int id, ControlKind kind, const char* text, int x, int y, int w, int h, unsigned style) {
    c_.push_back(ControlDef{id, kind, text, x, y, w, h, style});
  }

  std::vector<ControlDef>& c_;
  // Counting down from -1 keeps these numbers apart from the positive ones and from 0, which Label
  // reads as "no id".
  int next_ = -1;  // numbers of the controls never addressed: -1, -2, …
};

// Texts are fetched while the template is built, and MainTemplate builds it once, so the language
// has to be settled before the first call to MainTemplate.
ui::DialogTemplate BuildMainTemplate() {
  ui::DialogTemplate t;
  t.id = kMainTemplateId;
  t.caption = Text(TextId::MainCaption);
  t.width = 682;
  t.height = 399;
  t.minimizeBox = true;
  t.menu = {
      {ui::kCmdHelp, Text(TextId::MenuHelp)}, {0, ""}, {ui::kCmdAbout, Text(TextId::MenuAbout)}};

  Builder b(t.controls);

  // Areas.
  b.Group(Text(TextId::GroupInputs), 7, 3, 245, 324);
  b.Group(Text(TextId::GroupResults), 257, 3, 215, 324);
  b.Group(Text(TextId::GroupResults), 477, 33, 198, 115);
  b.Group(Text(TextId::GroupOptimisation), 477, 188, 198, 139);
  b.Group(Text(TextId::GroupAutomatic), 7, 332, 530, 60);

  // Area "Исходные данные".
  b.InputRow(Label("F"), 16, 1005);
  b.InputRow(Label("ki"), 32, 1006);
  b.InputRow(Label("Rds"), 48, 1007);
  b.InputRow(Label("Unas"), 64, 1008);
  // Each radio stands on the row of the edit it belongs to, just right of where that edit ends
  // (174 + 28 = 202). 1036 is added first, although it is the lower one, because it opens the
  // group and stands for the value 0.
  b.Radio(1036, Text(TextId::RadioUsat), 205, 64, 45, true);
  b.Radio(1037, "Rds(on)", 205, 48, 45, false);
  b.InputRow(Label("ko"), 80, 1009);
  b.InputRow(Label("j"), 96, 1010);
  b.InputRow(Label("tamax"), 112, 1011);
  b.InputRow(Label("stek"), 128, 1012, ui::kDigits);
  // One label serves three fields: 1013, 1090 and 1014 are bound to Umin, Unom and Umax, so the
  // numbers do not run in column order.
  b.InputRow3(Label("Umin"), 144, 1013, 1090, 1014);
  b.Radio(1038, "DC", 150, 160, 25, true);
  b.Radio(1039, "AC", 200, 160, 25, false);
  b.Label(Text(TextId::LabelConverterOutputs), 52, 192, 160, ui::kCenter, 10);
  b.Label(Label("stab"), kInLabelX, 208, 140 - kInLabelX - 3);
  // "No" is added first and opens the group although it stands to the right of "Yes"; in
  // kRadioBindings it is likewise the button for 0.
  b.Radio(1110, Text(TextId::RadioNo), 195, 208, 30, true);
  b.Radio(1109, Text(TextId::RadioYes), 140, 208, 30, false);
  b.Label(Text(TextId::LabelOutputs), kInLabelX, 222, 144 - kInLabelX - 3);
  b.Label("1.", 154, 222, 8, ui::kRight);
  b.Label("2.", 184, 222, 8, ui::kRight);
  b.Label("3.", 214, 222, 8, ui::kRight);
  b.InputRow3(Label("U2_1"), 232, 1018, 1019, 1020);
  b.InputRow3(Label("I2_1"), 248, 1021, 1022, 1023);
  b.InputRow3(Label("Ud1"), 264, 1015, 1016, 1017);
  // This edit stands alone in the third column, so the label may run up to it: 204 - 15 - 3 = 186.
  b.Label(Label("d31"), kInLabelX, 298, 204 - kInLabelX - 3);
  b.Edit(1040, 204, 296, kInEditW);

  // Area "Результаты расчета" (left).
  b.ResultRow(Text(TextId::ResFluxSwing), 15, 1071, 420, 25, Text(TextId::UnitTesla));
  b.ResultRow(Text(TextId::ResOverallPower), 25, 1043, 410, 35, Text(TextId::UnitWatt));
  b.ResultRow(Text(TextId::ResLoadPower), 35, 1044, 410, 35, Text(TextId::UnitWatt));
  b.ResultRow(Text(TextId::ResPrimaryInductance), 50, 1048, 410, 35, nullptr);
  // The unit of this row is a result control with its own number and an empty text in the
  // template, not a fixed label, hence the null unit above.
  b.Result(1082, kResUnitX, 50, 17, ui::kLeft);
  b.ResultRow(Text(TextId::ResMagnetisingCurrent), 60, 1045, 415, 30, Text(TextId::UnitAmpere));
  b.ResultRow(Text(TextId::ResPrimaryPeakCurrent), 70, 1046, 415, 30, Text(TextId::UnitAmpere));
  b.ResultRow(Text(TextId::ResInputCurrentDc), 80, 1096, 415, 30, Text(TextId::UnitAmpere));
  b.ResultRow(Text(TextId::ResInputCurrentAc), 90, 1108, 415, 30, Text(TextId::UnitAmpere));
  // The label wraps over two lines of 8 units, which ResultRow cannot do, so label and result are
  // placed one by one.
  b.Label(Text(TextId::ResPrimaryResetTurns), kResLabelX, 105, 115, ui::kWrap, 16);
  b.Result(1047, 425, 105, 20);
  b.ResultRow(Text(TextId::ResResetWireDiameter), 125, 1052, 420, 25, Text(TextId::UnitMm));
  b.ResultRow(Text(TextId::ResPrimaryWireDiameter), 140, 1049, 420, 25, Text(TextId::UnitMm));
  b.ResultRow(Text(TextId::ResPrimaryStrands), 150, 1088, 425, 20, nullptr);
  b.ResultRow(Text(TextId::ResPrimaryLength), 160, 1063, 415, 30, Text(TextId::UnitMetre));
  b.ResultRow(Text(TextId::ResPrimaryResistance), 170, 1067, 410, 35, nullptr);
  // Added by hand rather than through ResultRow, because this unit label needs a number of its
  // own, 1068.
  b.Label(Text(TextId::UnitMilliohm), kResUnitX, 170, kResUnitW, ui::kNone, kLabelH, 1068);
  b.ResultRow(Text(TextId::ResPrimaryRacRdc), 180, 1077, 415, 30, nullptr);
  b.ResultRow(Text(TextId::ResPrimaryLoss), 190, 1073, 420, 25, Text(TextId::UnitWatt));

  // Output table.
  b.Label(Text(TextId::LabelConverterOutputs), 285, 205, 160, ui::kCenter);
  b.Label(Text(TextId::LabelOutputs), kResLabelX, 215, kOutCol[0] - kResLabelX - 3);
  b.Label("1.", 368, 215, 8, ui::kRight);
  b.Label("2.", 403, 215, 8, ui::kRight);
  b.Label("3.", 438, 215, 8, ui::kRight);
  b.OutputRow(Text(TextId::OutTurns), 225, 1050, 1053, 1055);
  b.OutputRow(Text(TextId::OutWireDiameter), 235, 1051, 1054, 1056);
  b.OutputRow(Text(TextId::OutStrands), 245, 1084, 1085, 1086);
  b.OutputRow(Text(TextId::OutMinVoltage), 255, 1057, 1058, 1060);
  b.OutputRow(Text(TextId::OutRatedVoltage), 265, 1092, 1093, 1094);
  b.OutputRow(Text(TextId::OutMaxVoltage), 275, 1062, 1111, 1112);
  b.OutputRow(Text(TextId::OutWireLength), 285, 1064, 1065, 1066);
  b.OutputRow(Text(TextId::OutResistance), 295, 1069, 1070, 1072, 1107);
  b.OutputRow(Text(TextId::OutRacRdc), 305, 1078, 1079, 1080);
  b.OutputRow(Text(TextId::OutLoss), 315, 1074, 1075, 1076);

  // Series list above the right area, winding order between the right areas.
  b.Label(Text(TextId::LabelCoreSeries), 490, 16, 86, ui::kCenter);
  b.List(kListSeries, 580, 14, 75, 12);
  b.Label(Text(TextId::LabelWindingOrder), 520, 158, 106, ui::kCenter);
  b.List(kListOrder, 495, 168, 160, 12);

  // Area "Результаты расчета" (right).
  b.RightRow(Text(TextId::ResCore), 45, 1041, 525, 135, nullptr);
  b.RightRow(Text(TextId::ResStackSize), 55, 1042, 580, 70, Text(TextId::UnitMm));
  b.RightRow(Text(TextId::ResTransformerSize), 65, 1081, 605, 45, Text(TextId::UnitMm));
  b.RightRow(Text(TextId::ResWindowFill), 75, 1059, 625, 25, nullptr);
  b.RightRow(Text(TextId::ResCopperLoss), 85, 1091, 625, 25, Text(TextId::UnitWatt));
  b.RightRow(Text(TextId::ResCoreLoss), 95, 1089, 625, 25, Text(TextId::UnitWatt));
  b.RightRow(Text(TextId::ResTotalLoss), 105, 1087, 625, 25, Text(TextId::UnitWatt));
  b.RightRow(Text(TextId::ResEfficiency), 115, 1097, 625, 25, "%");
  b.RightRow(Text(TextId::ResTemperatureRise), 125, 1095, 630, 20, Text(TextId::UnitDegree));
  b.RightRow(Text(TextId::ResTemperature), 135, 1083, 630, 20, Text(TextId::UnitDegree));

  // Area "Оптимизация".
  b.Label(Label("w11"), 490, 201, 620 - 490 - 3);
  b.Edit(1030, 620, 200, 25, ui::kDigits);
  // The spin starts at the edit's right edge, 620 + 25 = 645.
  b.Spin(1098, 1030, 645, 200, true);
  b.Label(Text(TextId::LabelPrimaryWinding), 492, 224, 29, ui::kCenter | ui::kWrap, 16);
  b.Label("1.", 550, 228, 8);
  b.Label("2.", 590, 228, 8);
  b.Label("3.", 630, 227, 8);
  b.Label(Label("d11"), 525, 238, 110, ui::kCenter);
  // The primary winding comes first, then the three outputs. The tightest step is 40, and an edit
  // with its spin takes 25 + 11 = 36, so neighbours do not overlap.
  const int optX[4] = {490, 540, 580, 620};
  // Edit and spin numbers run in step: i = 2 gives edit 1026 at 580 and spin 1101 at 605. The
  // diameter spins do not write into their edits, as kSpinBindings says too.
  for (int i = 0; i < 4; ++i) {
    b.Edit(1024 + i, optX[i], 248, 25);
    b.Spin(1099 + i, 1024 + i, optX[i] + 25, 248, false);
  }
  b.Label(Label("n11"), 530, 270, 100, ui::kCenter);
  // The same columns for the turns, with edits 1031 to 1034 and spins 1103 to 1106; these spins do
  // write their position.
  for (int i = 0; i < 4; ++i) {
    b.Edit(1031 + i, optX[i], 280, 25, ui::kDigits);
    b.Spin(1103 + i, 1031 + i, optX[i] + 25, 280, true);
  }
  b.Button(kBtnStart, Text(TextId::ButtonStartOptimisation), 535, 304, 80, 16, ui::kDefault);

  // Area "Автоматические расчеты".
  b.Label(Label("tdmax"), 20, 345, 180 - 20 - 3);
  b.Edit(1028, 180, 344, 25);
  b.Label(Text(TextId::UnitDegree), 207, 345, 25);
  b.Label(Label("Racdc0"), 20, 371, 180 - 20 - 3);
  b.Edit(1029, 180, 370, 25);
  b.Label(Text(TextId::LabelCoreChoice), 240, 345, 83, ui::kCenter);
  b.List(kListCore, 330, 344, 80, 14);
  b.Button(kBtnAutoSelect, Text(TextId::ButtonAutoSelect), 430, 348, 90, 32, ui::kWrap);
  b.Button(kBtnPrevSize, Text(TextId::ButtonPrevSize), 240, 368, 80, 16);
  b.Button(kBtnNextSize, Text(TextId::ButtonNextSize), 330, 368, 80, 16);

  // Bottom right, outside the areas.
  b.Button(kBtnSave, Text(TextId::SaveButton), 557, 340, 50, 16);
  b.Button(kBtnLoad, Text(TextId::ButtonLoad), 615, 340, 50, 16);
  b.Button(kBtnExit, Text(TextId::ButtonExit), 585, 368, 50, 16);

  // Lists the seven buttons, three lists and 32 edits by number; radios and spins are left out. A
  // new edit needs a place here as well as a row in kEditBindings.
  t.tabOrder = {7,    1,    2,    3,    4,    1002, 1009, 1010, 1005, 1006, 1007, 1008, 1013, 1090,
                1014, 1018, 1019, 1020, 1021, 1022, 1023, 1015, 1016, 1017, 1030, 1024, 1025, 1026,
                1027, 1000, 1011, 1012, 1028, 5,    6,    1031, 1032, 1033, 1034, 1001, 1029, 1040};
  return t;
}

}  // namespace

const ui::DialogTemplate& MainTemplate() {
  // Built on the first call and never changed afterwards, so references to it and pointers from
  // FindControl hold until the program ends.
  static const ui::DialogTemplate t = BuildMainTemplate();
  return t;
}

// A linear search that returns the first match, so numbers must be unique within a template. The
// pointer leads into t.controls and is valid only while that vector is left alone.
const ui::ControlDef* FindControl(const ui::DialogTemplate& t, int id) {
  for (const auto& c : t.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The array's size is fixed, so a row removed without lowering kEditBindingCount would still
// compile and leave an entry with number 0 and a null key at the end.
const std::array<EditBinding, kEditBindingCount> kEditBindings = {{
    {1005, "F"},     {1006, "ki"},    {1007, "Rds"},   {1008, "Unas"},  {1009, "ko"},
    {1010, "j"},     {1011, "tamax"}, {1012, "stek"},  {1013, "Umin"},  {1090, "Unom"},
    {1014, "Umax"},  {1018, "U2_1"},  {1019, "U2_2"},  {1020, "U2_3"},  {1021, "I2_1"},
    {1022, "I2_2"},  {1023, "I2_3"},  {1015, "Ud1"},   {1016, "Ud2"},   {1017, "Ud3"},
    {1040, "d31"},   {1030, "w11"},   {1024, "d11"},   {1025, "d21"},   {1026, "d22"},
    {1027, "d23"},   {1031, "n11"},   {1032, "n21"},   {1033, "n22"},   {1034, "n23"},
    {1028, "tdmax"}, {1029, "Racdc0"},
}};

// The button for 0 comes first: rds = 0 checks 1036 and rds = 1 checks 1037, while stab = 1 checks
// 1109, the lower number of its pair.
const std::array<RadioBinding, 3> kRadioBindings = {{
    {"rds", &CDesignInputs::rds, 1036, 1037},
    {"setevoe", &CDesignInputs::setevoe, 1038, 1039},
    {"stab", &CDesignInputs::stab, 1110, 1109},
}};


// The last column must match the flag given to Builder::Spin for the same number. The diameter
// spins run from 0 to 48 without writing, the turns spins from 1 to 1000 with writing.
const std::array<SpinBinding, 9> kSpinBindings = {{
    {1099, 1024, 0, 48, false},
    {1100, 1025, 0, 48, false},
    {1101, 1026, 0, 48, false},
    {1102, 1027, 0, 48, false},
    {1098, 1030, 1, 1000, true},
    {1103, 1031, 1, 1000, true},
    {1104, 1032, 1, 1000, true},
    {1105, 1033, 1, 1000, true},
    {1106, 1034, 1, 1000, true},
}};

// The table is filled with the Russian texts whatever language is in use, because it is a constant
// set up apart from the language choice.
const std::array<ControlTool, 10> kControlTools = {{
    {1005, RussianText(TextId::TipFrequency)},
    {1006, RussianText(TextId::TipDutyCycle)},
    {1009, RussianText(TextId::TipWindowFill)},
    {1010, RussianText(TextId::TipCurrentDensity)},
    {1015, RussianText(TextId::TipDiodeDrop)},
    {1040, RussianText(TextId::TipResetWire)},
    {kBtnAutoSelect, RussianText(TextId::TipAutoSelect)},
    {kBtnStart, RussianText(TextId::TipStartOptimisation)},
    {kBtnSave, RussianText(TextId::TipSave)},
    {kBtnLoad, RussianText(TextId::TipLoad)},
}};


// Spans from the first control's left edge to the last one's right edge, with top and height taken
// from the first, so both must stand on one row. For 1050 to 1055, not widened, it gives left 355,
// top 225, right 460 and bottom 233.
ui::Rect ResultToolRect(const ResultTool& tool) {
  const ui::DialogTemplate& t = MainTemplate();
  const ui::ControlDef* first = FindControl(t, tool.first);
  const ui::ControlDef* last = FindControl(t, tool.last);
  // Both numbers must exist in the main template, since both pointers are followed below.
  assert(first != nullptr && last != nullptr);
  ui::Rect r;
  r.left = tool.widened ? kWidenedToolLeft : first->x;
  r.top = first->y;
  r.right = last->x + last->w;
  r.bottom = first->y + first->h;
  return r;
}

}  // namespace kolvar::layout
