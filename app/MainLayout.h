// The main window's layout as data: the dialog template 102 (every control
// with its number, kind, text, place and size in dialog units, the menu bar
// and the Tab order), and the binding tables that drive the exchange between
// the controls and the records (ReadControls / WriteControls), the tooltips
// and the command-line dump. Nothing else in the program types a control's
// number, geometry or binding a second time.
#pragma once

#include <array>

#include "design/DesignInputs.h"
#include "presentation/ResultNumbers.h"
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


// The rectangle (dialog units) of a result tool, taken from the template.
ui::Rect ResultToolRect(const ResultTool& tool);

}  // namespace kolvar::layout
