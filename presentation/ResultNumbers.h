// The numbers of the shown results: the window's result controls, its
// three lists and its wire-diameter spins, and the tooltips over the result
// fields, by the numbers the main window's template gives them. The window
// binds its controls by them, and kolvarqdv-calc's machine output names every
// result, list, spin and tip by the same number, so that the output reads as
// the window does.
#pragma once

#include <array>

namespace kolvar::layout {

// The three lists: the core series, the winding order (index = pri_sec),
// the cores of the series.
constexpr int kListSeries = 1000;
constexpr int kListOrder = 1001;    // winding order, index = pri_sec
constexpr int kListCore = 1002;
// The two entries of the winding-order list, index 0 and 1.
extern const std::array<const char*, 2> kWindingOrders;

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

// The 57 result controls (1082, the inductance unit, included), ascending.
constexpr int kResultCount = 57;
extern const std::array<int, kResultCount> kResultIds;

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

}  // namespace kolvar::layout
