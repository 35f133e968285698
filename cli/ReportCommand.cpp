#include "ReportCommand.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "CalcReport.h"
#include "app/WorkingFolder.h"
#include "sketch/SheetPainter.h"
#include "ui/QtWindow.h"
#include "sketch/WindingSheet.h"

namespace kolvar::cli {

namespace {

constexpr const char* kUsage =
    "Использование: kolvarqdv-calc report ФАЙЛ.sav --pdf ПАСПОРТ.pdf [--svg ЭСКИЗ.svg] "
    "[--png ЭСКИЗ.png] [--dir ПАПКА]\n"
    "\n"
    "Рассчитывает проект как evaluate и записывает паспорт намотки (лист A4, PDF)\n"
    "и, если заданы, эскиз намотки в SVG и PNG.\n";

}  // namespace

bool ParseReportArguments(const std::vector<std::string>& args, ReportOptions& options,
                          std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = nullptr;
    if (a == "--pdf") target = &options.pdf;
    if (a == "--svg") target = &options.svg;
    if (a == "--png") target = &options.png;
    if (a == "--dir") target = &options.dir;
    if (target != nullptr) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "после " + a + " нужно имя файла";
        return false;
      }
      *target = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      error = "неизвестный параметр \"" + a + "\"";
      return false;
    } else if (options.file.empty()) {
      options.file = a;
    } else {
      error = "лишний аргумент \"" + a + "\"";
      return false;
    }
  }
  if (options.file.empty() || options.pdf.empty()) {
    error = "нужны файл проекта (.sav) и --pdf ФАЙЛ";
    return false;
  }
  return true;
}

int ReportMain(int argc, char** argv) {
  std::vector<std::string> args(argv + 2, argv + argc);
  ReportOptions options;
  std::string error;
  if (!ParseReportArguments(args, options, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n\n%s", error.c_str(), kUsage);
    return 2;
  }
  // The design is found, and the catalogue taken, as `evaluate` does; the
  // files written keep naming what they named here.
  const ReportOptions given = options;
  for (std::string* path : {&options.pdf, &options.svg, &options.png}) {
    std::error_code ec;
    if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
  }
  // A folder named by --dir is entered by the flow itself, as for the other
  // commands; without one the catalogue is looked for as the program does.
  if (options.dir.empty() &&
      !EnterCalcFolder(ProcessEnv(), CurrentExecutable(), options.file, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", error.c_str());
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::PrepareRuntimeDir();
  QGuiApplication app(argc, argv);

  CalcOptions calc;
  calc.command = Command::Evaluate;
  calc.file = options.file;
  calc.dir = options.dir;
  std::string out, err;
  sketch::CWindingSheet sheet;
  bool ran = false;
  int code = RunFlow(
      calc,
      [&](const CKolvarDlg& dlg, const ui::HeadlessWindow&,
          const std::vector<ui::ShownMessage>& messages, bool) {
        for (const auto& m : messages) out += "[" + m.caption + "] " + m.text + "\n";
        sheet = sketch::BuildSheet(
            dlg.inputs, dlg.results, LimitChecks(dlg.LastRun(), LimitsOf(dlg.inputs.v, dlg.series)),
            sketch::SketchFromOutcome(dlg.LastRun(), dlg.inputs, dlg.results),
            QFileInfo(QString::fromStdString(options.file)).completeBaseName().toStdString(),
            sketch::TodayText());
        ran = true;
      },
      out, err);
  if (code == 0 && ran) {
    QString why;
    const struct {
      const std::string& path;
      const std::string& name;  // as given on the command line
      bool pdf;
    } files[] = {{options.pdf, given.pdf, true},
                 {options.svg, given.svg, false},
                 {options.png, given.png, false}};
    for (const auto& f : files) {
      if (f.path.empty()) continue;
      const QString path = QString::fromStdString(f.path);
      const bool ok = f.pdf ? sketch::WriteSheetPdf(path, sheet, why)
                            : sketch::WriteSketchImage(path, sheet.sketch, why);
      if (!ok) {
        err += "kolvarqdv-calc: " + why.toStdString() + "\n";
        code = 2;
        break;
      }
      out += "Записан файл " + f.name + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}

}  // namespace kolvar::cli
