/*
 * Defines the constant tables behind the result numbering: the ids of the result controls, the two
 * winding-order entries and the tooltips with their starting texts. Nothing here changes at run
 * time.
 */
#include "presentation/ResultNumbers.h"

#include "text/RussianText.h"

namespace kolvar::layout {

// The numbering has gaps, such as 1061, 1068, 1090 and 1098 to 1107, so an id can't be computed
// from its position. Dropping an entry without lowering kResultCount would still compile and leave
// a 0 at the end.
const std::array<int, kResultCount> kResultIds = {
    1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055,
    1056, 1057, 1058, 1059, 1060, 1062, 1063, 1064, 1065, 1066, 1067, 1069, 1070, 1071, 1072,
    1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087,
    1088, 1089, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1108, 1111, 1112,
};

const std::array<const char*, 2> kWindingOrders = {
    RussianText(TextId::OrderPrimaryFirst),
    RussianText(TextId::OrderSecondaryFirst),
};

// Tool 1051 lies over results 1051 to 1056. The tips starting empty are those of turns fields
// 1050, 1053 and 1055.
const std::array<ResultTool, 14> kResultTools = {{
    {1049, 1049, 1049, true, RussianText(TextId::TipSkinDiameter)},
    {1051, 1051, 1056, false, RussianText(TextId::TipDutyCycleResult)},
    {1047, 1047, 1047, false, RussianText(TextId::TipLayers)},
    {1052, 1052, 1052, false, RussianText(TextId::TipLayers)},
    {1050, 1050, 1050, false, ""},
    {1053, 1053, 1053, false, ""},
    {1055, 1055, 1055, false, ""},
    {1088, 1088, 1088, false, RussianText(TextId::TipPrimaryCurrentDensity)},
    {1084, 1084, 1084, false, RussianText(TextId::TipCurrentDensityOut)},
    {1085, 1085, 1085, false, RussianText(TextId::TipCurrentDensityOut)},
    {1086, 1086, 1086, false, RussianText(TextId::TipCurrentDensityOut)},
    {1057, 1057, 1060, true, RussianText(TextId::TipMinSecondaryVoltage)},
    {1092, 1092, 1094, true, RussianText(TextId::TipRatedSecondaryVoltage)},
    {1062, 1062, 1112, true, RussianText(TextId::TipMaxSecondaryVoltage)},
}};

}  // namespace kolvar::layout
