// The main window's layout as data: the dialog template 102 (every control
// with its number, kind, text, place and size in dialog units, the menu bar
// and the Tab order), and the binding tables that drive the exchange between
// the controls and the records (ReadControls / WriteControls), the tooltips
// and the command-line dump. Nothing else in the program types a control's
// number, geometry or binding a second time.
#pragma once

#include <array>

#include "design/DesignInputs.h"
#include "ui/Window.h"

namespace kolvar::layout {

// Control numbers that the window's code addresses by name.
constexpr int kMainTemplateId = 102;
constexpr int kBtnAutoSelect = 1;   // "Автоматический выбор магнитопровода и его расчет"
constexpr int kBtnExit = 2;         // "Выход" (also Esc and the close box)
constexpr int kBtnSave = 3;         // "Сохранить"
constexpr int kBtnLoad = 4;         // "Загрузить"
constexpr int kBtnPrevSize = 5;     // "Предыдущий размер"
constexpr int kBtnNextSize = 6;     // "Следующий размер"
constexpr int kBtnStart = 7;        // "Старт оптимизации", the default button
constexpr int kListSeries = 1000;
constexpr int kListOrder = 1001;    // winding order, index = pri_sec
constexpr int kListCore = 1002;
constexpr int kEditF = 1005;
constexpr int kEditKi = 1006;
constexpr int kEditRds = 1007;
constexpr int kEditUnas = 1008;
constexpr int kEditKo = 1009;
constexpr int kEditTdmax = 1028;
constexpr int kRadioUnas = 1036;
constexpr int kRadioRds = 1037;
constexpr int kRadioDc = 1038;
constexpr int kRadioAc = 1039;
constexpr int kResultFill = 1059;   // "Коэффициент заполнения окна"
constexpr int kResultTemp = 1083;   // "Ожидаемая температура трансформатора"
constexpr int kResultSwing = 1071;  // "Размах индукции в магнитопроводе"
// The single results.
constexpr int kResultCore = 1041;   // the stack: count, core name and nominal sizes
constexpr int kResultStack = 1042;  // "Габариты пакета (Dxdxh)"
constexpr int kResultPgab = 1043;  // "Габаритная мощность трансформатора"
constexpr int kResultPout = 1044;  // "Потребляемая нагрузкой мощность"
constexpr int kResultImag = 1045;  // "Макс. ток намагничивания перв. обмотки"
constexpr int kResultI1max = 1046;  // "Амплитуда тока первичной обмотки"
constexpr int kResultL11 = 1048;  // "Индуктивность первичной обмотки"
constexpr int kResultOutline = 1081;  // "Габариты трансформатора (Dxh)"
constexpr int kResultL11Unit = 1082;  // the inductance's unit, мГн or мкГн
constexpr int kResultPtot = 1087;     // "Полная мощность потерь"
constexpr int kResultPfe = 1089;  // "Мощность потерь в магнитопроводе"
constexpr int kResultPcu = 1091;  // "Мощность потерь в обмотках"
constexpr int kResultDT = 1095;  // "Ожидаемое превышение температуры"
constexpr int kResultI1dc = 1096;  // "Номинальный ток потребления (DC)"
constexpr int kResultEta = 1097;   // "КПД преобразователя"
constexpr int kResultI1ac = 1108;  // "Максимальный ток потребления (AC)"
// The per-winding results: the primary and the outputs 1..3 (the wire also
// of the demagnetising winding, fifth), or the outputs 1..3.
constexpr int kResultTurns[4] = {1047, 1050, 1053, 1055};
constexpr int kResultWire[5] = {1049, 1051, 1054, 1056, 1052};
constexpr int kResultWires[4] = {1088, 1084, 1085, 1086};  // parallel wires
constexpr int kResultLength[4] = {1063, 1064, 1065, 1066};
constexpr int kResultResistance[4] = {1067, 1069, 1070, 1072};
constexpr int kResultLoss[4] = {1073, 1074, 1075, 1076};
constexpr int kResultUmin[3] = {1057, 1058, 1060};  // outputs at the minimum supply
constexpr int kResultUnom[3] = {1092, 1093, 1094};  // at the nominal supply
constexpr int kResultUmax[3] = {1062, 1111, 1112};  // at the maximum supply
// The wire-diameter spins of the primary and the outputs 1..3 (position =
// standard wire index).
constexpr int kSpinWire[4] = {1099, 1100, 1101, 1102};
// The spin of the primary's turns, and the parallel-wire spins of the
// primary and the outputs 1..3.
constexpr int kSpinTurns = 1098;
constexpr int kSpinWireCount[4] = {1103, 1104, 1105, 1106};
// "Отношение Rac/Rdc" of the primary and the outputs 1..3.
constexpr int kResultRacdc[4] = {1077, 1078, 1079, 1080};
constexpr int kStartupTimer = 1;
constexpr int kStartupTimerMs = 100;

// The main window's template (dialog 102, 682 × 399 dialog units).
const ui::DialogTemplate& MainTemplate();

// The definition of control `id` in `t`, or null when `t` has none.
const ui::ControlDef* FindControl(const ui::DialogTemplate& t, int id);

// An edit bound to a text field of CDesignInputs, named by its key in the
// saved-design format (FindTextField resolves it).
struct EditBinding {
  int id;
  const char* key;
};
constexpr int kEditBindingCount = 32;
extern const std::array<EditBinding, kEditBindingCount> kEditBindings;

// A radio group bound to an integer field: `button0` checked means 0,
// `button1` checked means 1.
struct RadioBinding {
  const char* key;
  int CDesignInputs::*field;
  int button0;
  int button1;
};
extern const std::array<RadioBinding, 3> kRadioBindings;

// The 57 result controls (1082, the inductance unit, included), ascending.
constexpr int kResultCount = 57;
extern const std::array<int, kResultCount> kResultIds;

// A spin with its edit and range, in the order the window attaches them.
struct SpinBinding {
  int spin;
  int edit;
  int lo, hi;
  bool writes;  // writes its position into the edit
};
extern const std::array<SpinBinding, 9> kSpinBindings;

// The tooltips registered over whole controls, in registration order.
struct ControlTool {
  int id;
  const char* text;
};
extern const std::array<ControlTool, 10> kControlTools;

// The tooltips over result fields, in registration order. The rectangle
// spans from result `first` to result `last`; a widened one reaches left to
// kWidenedToolLeft so that it also covers the row's label. `text` is the
// initial tip, which the calculation runs replace by tool number.
struct ResultTool {
  int tool;
  int first;
  int last;
  bool widened;
  const char* text;
};
constexpr int kWidenedToolLeft = 265;
extern const std::array<ResultTool, 14> kResultTools;

// The rectangle (dialog units) of a result tool, taken from the template.
ui::Rect ResultToolRect(const ResultTool& tool);

// The two entries of the winding-order list, index 0 and 1.
extern const std::array<const char*, 2> kWindingOrders;

}  // namespace kolvar::layout
