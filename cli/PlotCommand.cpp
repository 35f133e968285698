#include "PlotCommand.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QtCharts/QChartView>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "CalcReport.h"
#include "workfolder/WorkingFolder.h"
#include "catalogue/FileIO.h"
#include "plots/PlotsWindow.h"
#include "text/Text.h"
#include "ui/QtWindow.h"

namespace kolvar::cli {

namespace {


const char* const kCharts[] = {"material", "turns", "frequency", "cores"};

// The tab of each chart name, in the window's order.
int TabOf(const std::string& chart) {
  for (int i = 0; i < 4; ++i) {
    if (chart == kCharts[i]) return i;
  }
  return -1;
}

// The what-if points of a design are computed in well under a minute on
// one core; past this the command gives up rather than hang a script.
constexpr qint64 kPointsTimeoutMs = 600000;

}  // namespace

bool ParsePlotArguments(const std::vector<std::string>& args, PlotOptions& options, std::string& error) {
  if (!ParseFileAndOptions(args,
                           {{"--chart", &options.chart, TextId::CliPlotNeedsChartName},
                            {"--svg", &options.svg},
                            {"--png", &options.png},
                            {"--csv", &options.csv},
                            {"--dir", &options.dir}},
                           options.file, error))
    return false;
  if (options.file.empty()) {
    error = Text(TextId::CliNeedsDesignFile);
    return false;
  }
  if (options.chart.empty()) {
    error = Text(TextId::CliPlotNeedsChart);
    return false;
  }
  if (TabOf(options.chart) < 0) {
    error = TextF(TextId::CliPlotChartUnknown, {options.chart});
    return false;
  }
  if (options.svg.empty() && options.png.empty() && options.csv.empty()) {
    error = Text(TextId::CliPlotNeedsOutput);
    return false;
  }
  // Two outputs to one file (by name, through links or hard links): the
  // second would silently replace the first.
  const std::string* outs[] = {&options.svg, &options.png, &options.csv};
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      if (!outs[i]->empty() && !outs[j]->empty() && SameFileWritten(*outs[i], *outs[j])) {
        error = TextF(TextId::CliPlotSameFile, {*outs[j]});
        return false;
      }
    }
  }
  return true;
}

int PlotMain(int argc, char** argv, const std::string& calcExe) {
  std::vector<std::string> args(argv + 2, argv + argc);
  PlotOptions options;
  std::string error;
  if (!ParsePlotArguments(args, options, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n\n%s", error.c_str(), Text(TextId::CliPlotUsage));
    return 2;
  }
  // The files are named relative to the folder the command started in, and
  // named in the messages as given.
  const PlotOptions given = options;
  for (std::string* path : {&options.svg, &options.png, &options.csv}) {
    std::error_code ec;
    if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
  }
  if (options.dir.empty() &&
      !EnterCalcFolder(ProcessEnv(), calcExe, options.file, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", error.c_str());
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::PrepareRuntimeDir();
  QApplication app(argc, argv);
  ui::ConfigureApplication(app);

  CalcOptions calc;
  calc.command = Command::Evaluate;
  calc.file = options.file;
  calc.dir = options.dir;
  std::string out, err;
  auto window = std::make_unique<plots::CPlotsWindow>();
  bool ran = false;
  int code = RunFlow(
      calc,
      [&](const CDesignSession& dlg, const CShownState& shown, bool) {
        const std::vector<CShownMessage>& messages = shown.messages;
        for (const auto& m : messages) out += "[" + m.caption + "] " + m.text + "\n";
        const CDesignSnapshot snap{dlg.inputs, dlg.series, dlg.selectedCore, dlg.results, dlg.lastStatus,
                                   dlg.LastRun()};
        window->SetDesign(plots::PlotDesign(snap));
        ran = true;
      },
      out, err);
  if (code == 0 && ran) {
    // The window at its first size, never on a screen, on the tab asked
    // for; the material charts need no what-if points.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->findChild<QTabWidget*>()->setCurrentIndex(TabOf(options.chart));
    window->show();
    QElapsedTimer clock;
    clock.start();
    while (options.chart != "material" && window->Busy() && clock.elapsed() < kPointsTimeoutMs)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (options.chart != "material" && window->Busy()) {
      err += Text(TextId::CliPlotTimeout);
      code = 2;
    }
    // The charts lay themselves out on the events of their last redraw.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const std::vector<QChartView*> views = window->Charts(options.chart);
    const struct {
      const std::string& path;
      const std::string& name;  // as given on the command line
      plots::ChartFormat format;
    } files[] = {{options.svg, given.svg, plots::ChartFormat::Svg},
                 {options.png, given.png, plots::ChartFormat::Png},
                 {options.csv, given.csv, plots::ChartFormat::Csv}};
    for (const auto& f : files) {
      if (code != 0) break;
      if (f.path.empty()) continue;
      QString why;
      if (!plots::WriteCharts(views, f.format, QString::fromStdString(f.path), why,
                              QString::fromStdString(f.name))) {
        err += "kolvarqdv-calc: " + why.toStdString() + "\n";
        code = 2;
        break;
      }
      out += TextF(TextId::CliFileWritten, {f.name}) + "\n";
    }
  }
  window.reset();  // the points still to come are cancelled
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}

}  // namespace kolvar::cli
