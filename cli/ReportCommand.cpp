#include "ReportCommand.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "CalcReport.h"
#include "workfolder/WorkingFolder.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "sketch/SheetPainter.h"
#include "sketch/SheetState.h"
#include "sketch/WindingSheet.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

namespace kolvar::cli {

namespace {


// One output of the command: its option, the file as the user gave it, and
// the same file named from the starting folder (the flow may enter another).
enum class Kind { Pdf, Svg, Png };
struct Output {
  Kind kind;
  const char* option;
  std::string given;
  std::string path;
};

// The bytes of one output, made whole in memory; false when Qt cannot make them.
bool Render(Kind kind, const sketch::CWindingSheet& sheet, QByteArray& bytes) {
  switch (kind) {
    case Kind::Pdf: return sketch::SheetPdfBytes(sheet, bytes);
    case Kind::Svg: return sketch::SketchImageBytes(sheet.sketch, sketch::ImageFormat::Svg, bytes);
    case Kind::Png: return sketch::SketchImageBytes(sheet.sketch, sketch::ImageFormat::Png, bytes);
  }
  return false;
}

const char* NotMade(Kind kind) {
  switch (kind) {
    case Kind::Pdf: return Text(TextId::CliReportNoPdf);
    case Kind::Svg: return Text(TextId::CliReportNoSvg);
    case Kind::Png: return Text(TextId::CliReportNoPng);
  }
  return "";
}

}  // namespace

bool ParseReportArguments(const std::vector<std::string>& args, ReportOptions& options,
                          std::string& error) {
  if (!ParseFileAndOptions(args,
                           {{"--pdf", &options.pdf},
                            {"--svg", &options.svg},
                            {"--png", &options.png},
                            {"--dir", &options.dir}},
                           options.file, error))
    return false;
  if (options.file.empty() ||
      (options.pdf.empty() && options.svg.empty() && options.png.empty())) {
    error = Text(TextId::MsgReportNeeds);
    return false;
  }
  return true;
}

int ReportMain(int argc, char** argv, const std::string& calcExe) {
  std::vector<std::string> args(argv + 2, argv + argc);
  ReportOptions options;
  std::string error;
  if (!ParseReportArguments(args, options, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n\n%s", error.c_str(), Text(TextId::CliReportUsage));
    return 2;
  }
  // Two outputs into one file would leave only the last: refused before
  // anything is run or written.
  const struct {
    Kind kind;
    const char* option;
    const std::string& given;
  } asked[] = {{Kind::Pdf, "--pdf", options.pdf},
               {Kind::Svg, "--svg", options.svg},
               {Kind::Png, "--png", options.png}};
  std::vector<Output> outputs;
  for (const auto& a : asked) {
    if (a.given.empty()) continue;
    for (const Output& earlier : outputs) {
      if (SameFileWritten(earlier.given, a.given)) {
        std::fprintf(stderr, "kolvarqdv-calc: %s\n",
                     msg::ReportSameFile(earlier.option, a.option, a.given).c_str());
        return 2;
      }
    }
    // The design is found, and the catalogue taken, as `evaluate` does; the
    // files written keep naming what they named here.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(a.given, ec).string();
    outputs.push_back({a.kind, a.option, a.given, ec ? a.given : path});
  }
  // A folder named by --dir is entered by the flow itself, as for the other
  // commands; without one the catalogue is looked for as the program does.
  if (options.dir.empty() &&
      !EnterCalcFolder(ProcessEnv(), calcExe, options.file, error)) {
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
      [&](const CDesignSession& dlg, const CShownState& shown, bool) {
        const std::vector<CShownMessage>& messages = shown.messages;
        for (const auto& m : messages) out += "[" + m.caption + "] " + m.text + "\n";
        sheet = sketch::BuildSheet(
            dlg.inputs, dlg.results, LimitChecks(dlg.LastRun(), LimitsOf(dlg.inputs.v, dlg.series)),
            sketch::SketchFromOutcome(dlg.LastRun(), dlg.inputs, dlg.results),
            QFileInfo(QString::fromStdString(options.file)).completeBaseName().toStdString(),
            sketch::TodayText(), sketch::LoadSheetState(sketch::kSheetStateFile),
            sketch::CoreOrderOf(sketch::SelectedCore(dlg.series, dlg.selectedCore),
                                sketch::CoreCommentsInFolder(dlg.inputs.series, dlg.inputs.core)));
        sketch::AddRefinedChecks(sheet, dlg.inputs,
                                 sketch::RefinedOfRun(dlg.LastRun(), dlg.inputs, dlg.series,
                                                      dlg.selectedCore));
        ran = true;
      },
      out, err);
  if (code == 0 && ran) {
    // Every output is made whole in memory first, then written by the safe
    // write, which keeps the old file on any failure; the format is the
    // option's, whatever the file's name says.
    for (const Output& o : outputs) {
      QByteArray bytes;
      const Status written =
          Render(o.kind, sheet, bytes)
              ? WriteFileAtomic(o.path,
                                std::string(bytes.constData(), static_cast<size_t>(bytes.size())))
              : Status::WriteFailed(o.path, NotMade(o.kind));
      if (!written.ok()) {
        err += "kolvarqdv-calc: " + msg::WriteFailed(o.given, written.message()) + "\n";
        code = 2;
        break;
      }
      out += TextF(TextId::CliFileWritten, {o.given}) + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}

}  // namespace kolvar::cli
