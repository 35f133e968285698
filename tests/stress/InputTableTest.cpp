// Every numeric input of the main window with every kind of bad text, pasted
// into the field as a user would, through both runs: button 1 (automatic
// choice of the core) and button 7 (optimisation run). Each run either
// completes with finite figures everywhere or refuses with a message that
// names the field by its label in the window.
#include <string>
#include <vector>

#include "StressSupport.h"

namespace kolvar::stress {
namespace {

struct InputField {
  const char* key;
  const char* label;  // the field's label in the window
  // A refusal that names another field and explains the bad one through it
  // (null: none): the switch's drop is compared with the supply, and an
  // output's voltage is summed with its diode drop.
  const char* relatedRefusal = nullptr;
};

const char* const kSwitchDrop = "больше падения на транзисторах";
const char* const kOutputSum = "сумма с номинальным напряжением выхода";

const InputField kInputFields[] = {
    {"F", "Частота преобразования, кГц"},
    {"ki", "Коэффициент заполнения импульса, не менее"},
    {"Rds", "Сопротивление канала Rds(on), Ом", kSwitchDrop},
    {"Unas", "Напряжение насыщения Uнас., В", kSwitchDrop},
    {"ko", "Коэффициент заполнения окна"},
    {"j", "Плотность тока, А/мм2"},
    {"Umin", "Питание (мин., ном., макс.), В"},
    {"Unom", "Питание (мин., ном., макс.), В"},
    {"Umax", "Питание (мин., ном., макс.), В"},
    {"U2_1", "Номинальное напряжение, В", kOutputSum},
    {"U2_2", "Номинальное напряжение, В", kOutputSum},
    {"U2_3", "Номинальное напряжение, В", kOutputSum},
    {"I2_1", "Номинальный ток, А"},
    {"I2_2", "Номинальный ток, А"},
    {"I2_3", "Номинальный ток, А"},
    {"Ud1", "Падение на диодах, В"},
    {"Ud2", "Падение на диодах, В"},
    {"Ud3", "Падение на диодах, В"},
    {"stek", "Количество магнитопроводов  в пакете"},
    {"tamax", "Макс. температура окружающей среды"},
    {"tdmax", "Ожидаемая макс. температура, не более"},
    {"Racdc0", "Отношение сопротивлений Rac/Rdc, не более"},
    {"w11", "Число витков в первичной обмотке"},
    {"d11", "Диаметр провода обмоток, мм"},
    {"d21", "Диаметр провода обмоток, мм"},
    {"d22", "Диаметр провода обмоток, мм"},
    {"d23", "Диаметр провода обмоток, мм"},
    {"d31", "Диаметр провода обмотки размагничивания, мм"},
    {"n11", "Число проводов в обмотках"},
    {"n21", "Число проводов в обмотках"},
    {"n22", "Число проводов в обмотках"},
    {"n23", "Число проводов в обмотках"},
};

const char* const kBadTexts[] = {"", "0", "-5", "1e308", "inf", "nan", "abc", "1,2,3"};

// The reports of a run that went through its physics: a winding that does
// not fit, no fitting core, the switch drop, the core loss, a wire diameter
// replaced by a standard one. A run may end with one of them on a bad input
// (a 1e308 mm wire becomes 1.5 mm and no longer fits).
const char* const kRunReports[] = {
    "Не удалось намотать",
    "Не удалось подобрать типоразмер магнитопровода",
    "Падение на транзисторах слишком велико",
    "Не удалось рассчитать потери в магнитопроводе",
    "заменен на ближайший стандартный диаметр",
};

int EditOf(const std::string& key) {
  for (const auto& b : layout::kEditBindings)
    if (key == b.key) return b.id;
  return 0;
}

using InputTable = StressTest;

TEST_F(InputTable, EveryFieldEveryBadTextBothRuns) {
  for (const InputField& field : kInputFields) {
    const int id = EditOf(field.key);
    ASSERT_NE(id, 0) << field.key;
    for (const char* text : kBadTexts) {
      for (int button : {layout::kBtnAutoSelect, layout::kBtnStart}) {
        SCOPED_TRACE(std::string(field.key) + " = \"" + text + "\", button " +
                     std::to_string(button));
        Start();
        factory_.ClearMessages();
        // Uнас. is typed with its switch model chosen (the edit is disabled
        // under Rds(on)).
        if (std::string(field.key) == "Unas") win_->Click(layout::kRadioUnas);
        win_->Paste(id, text);
        win_->Click(button);
        SCOPED_TRACE("messages: " + AllMessages());

        ExpectSane(id);
        bool namesField = false;
        std::vector<std::string> unexplained;
        for (const ui::ShownMessage& m : factory_.Messages()) {
          if (m.text.find(field.label) != std::string::npos ||
              (field.relatedRefusal && m.text.find(field.relatedRefusal) != std::string::npos)) {
            namesField = true;
            continue;
          }
          bool report = false;
          for (const char* r : kRunReports) report = report || m.text.find(r) != std::string::npos;
          if (!report) unexplained.push_back(m.text);
        }
        EXPECT_TRUE(namesField || unexplained.empty())
            << "a message that neither names the field nor reports the run:\n"
            << Join(unexplained);
        if (ShowsNonFinite(win_->GetText(id))) {
          // The field still holds a text that is not a number: the run must
          // have refused it by name rather than computed on it.
          EXPECT_TRUE(namesField) << "computed on " << win_->GetText(id) << "\n" << AllMessages();
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolvar::stress
