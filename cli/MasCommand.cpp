#include "MasCommand.h"

#include "SpiceCommand.h"

namespace kolvar::cli {

namespace {

constexpr const char* kUsage =
    "Использование: kolvarqdv-calc mas ФАЙЛ.sav [--out ФАЙЛ.json] [--dir ПАПКА]\n"
    "\n"
    "Рассчитывает проект как evaluate и записывает трансформатор документом MAS\n"
    "(открытое описание магнитных компонентов, JSON в UTF-8): магнитопровод, обмотки\n"
    "со слоями, рабочие точки при минимальном, номинальном и максимальном питании,\n"
    "потери и температура. Без --out документ выводится на стандартный вывод.\n";

}  // namespace

int MasMain(const std::vector<std::string>& args) {
  return RunExport(args, {{"--out", {}}}, kUsage, /*diskText=*/false,
                   [](const exchange::CExportDesign& design, int, std::string& text) {
                     text = exchange::MasDocument(design);
                     return Status::OK();
                   });
}

}  // namespace kolvar::cli
