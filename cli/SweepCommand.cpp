#include "cli/SweepCommand.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "app/KolvarDlg.h"
#include "app/MainLayout.h"
#include "app/WorkingFolder.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "cli/CalcReport.h"
#include "design/DesignFile.h"
#include "explorer/OrderedPool.h"
#include "ui/Headless.h"

namespace kolvar::cli {
namespace {

using namespace explorer;

// The largest thread count accepted.
constexpr int kMaxThreads = 256;
// The progress line is redrawn at most this often.
constexpr auto kProgressPeriod = std::chrono::milliseconds(200);

// The value of an option given as "--name VALUE" or "--name=VALUE".
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value, bool& found, std::string& error) {
  const std::string& a = args[i];
  found = false;
  if (a == name) {
    if (i + 1 >= args.size()) {
      error = "после " + name + " нужно значение";
      return false;
    }
    value = args[++i];
    found = true;
  } else if (a.rfind(name + "=", 0) == 0) {
    value = a.substr(name.size() + 1);
    found = true;
  }
  return true;
}

}  // namespace

bool ParseSweepArguments(const std::vector<std::string>& args, SweepOptions& options, bool& help,
                         std::string& error) {
  help = false;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    std::string value;
    bool found = false;
    if (!OptionValue(args, i, "--vary", value, found, error)) return false;
    if (found) {
      CSweepAxis axis;
      if (!ParseAxis(value, axis, error)) return false;
      options.axes.push_back(axis);
      continue;
    }
    if (!OptionValue(args, i, "--run", value, found, error)) return false;
    if (found) {
      if (value == "evaluate") options.run = RunKind::Evaluate;
      else if (value == "design") options.run = RunKind::Design;
      else if (value == "autoselect") options.run = RunKind::Autoselect;
      else {
        error = "неизвестная команда \"" + value + "\": допустимы evaluate, design, autoselect";
        return false;
      }
      continue;
    }
    if (!OptionValue(args, i, "--threads", value, found, error)) return false;
    if (found) {
      const int n = CAtoi(value);
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || n < 1 ||
          n > kMaxThreads) {
        error = Format("число потоков должно быть от 1 до %i", kMaxThreads);
        return false;
      }
      options.threads = n;
      continue;
    }
    if (!OptionValue(args, i, "--dir", value, found, error)) return false;
    if (found) {
      options.dir = value;
      continue;
    }
    if (!OptionValue(args, i, "--model", value, found, error)) return false;
    if (found) {
      if (value == "specified") options.refined = false;
      else if (value == "refined") options.refined = true;
      else {
        error = "неизвестная модель: " + value + " (specified или refined)";
        return false;
      }
      continue;
    }
    if (!OptionValue(args, i, "--format", value, found, error)) return false;
    if (found) {
      if (value == "tsv") options.format = RowFormat::Tsv;
      else if (value == "csv") options.format = RowFormat::Csv;
      else if (value == "json") options.format = RowFormat::Json;
      else {
        error = "неизвестный формат \"" + value + "\": допустимы tsv, csv, json";
        return false;
      }
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      error = "неизвестный параметр \"" + a + "\"";
      return false;
    }
    if (haveFile) {
      error = "лишний аргумент \"" + a + "\"";
      return false;
    }
    options.file = a;
    haveFile = true;
  }
  if (!haveFile) {
    error = "нужен файл проекта (.sav)";
    return false;
  }
  if (std::string why = CheckAxes(options.axes); !why.empty()) {
    error = why;
    return false;
  }
  return true;
}

std::string SweepUsageText() {
  return "Использование: kolvarqdv-calc sweep ФАЙЛ.sav --vary КЛЮЧ=ОТ:ДО:ШАГ [--vary КЛЮЧ2=ОТ:ДО:ШАГ]\n"
         "                             [--run evaluate|design|autoselect] [--threads N]\n"
         "                             [--format tsv|csv|json] [--dir ПАПКА]\n"
         "                             [--model specified|refined]\n"
         "\n"
         "Расчет сохраненного проекта по сетке значений одного или двух числовых ключей\n"
         "проекта (w11, F, stek, d11, U2_1, ...): в каждой точке выполняется команда --run\n"
         "(по умолчанию evaluate) над проектом с этими значениями, как kolvarqdv-calc КОМАНДА.\n"
         "Числа пишутся с десятичной точкой; первый ключ меняется медленнее второго.\n"
         "У целых ключей (rds, setevoe, stab, pri_sec, stek, n11, n21, n22, n23) ОТ и ШАГ -\n"
         "целые числа, а значения - в пределах от -2147483648 до 2147483647.\n"
         "\n"
         "Вывод: строка заголовка и по строке на точку сетки в порядке сетки при любом числе\n"
         "потоков: значения ключей, status (код результата), dB (Т), Pfe, Pcu, Ptot (Вт),\n"
         "dT, Tt (град.), eta (доля), kfill, core, w1 (витки первичной обмотки), message.\n"
         "Невычисленная величина - пустое поле (null в JSON).\n"
         "\n"
         "  --threads N  число потоков (по умолчанию - число ядер)\n"
         "  --dir ПАПКА  папка программы, как у других команд (ФАЙЛ.sav ищется в ней же)\n"
         "  --model refined  еще столбцы уточненной модели: Tt_refined, Ptot_refined,\n"
         "               Pcu_refined, Pfe_refined, Bstart_refined (Т), marks_refined\n"
         "\n"
         "Коды завершения: 0 - все точки рассчитаны и выведены, 2 - ошибка в аргументах,\n"
         "файл проекта не читается, магнитопровод не найден, программа не смогла запуститься\n"
         "или вывод не удалось записать.\n";
}

int RunSweep(const SweepOptions& options, std::FILE* out, std::FILE* err, bool progress) {
  // The design is loaded once, as kolvarqdv-calc loads it, by the main
  // window's own logic over the headless window.
  ui::HeadlessFactory factory;
  CKolvarDlg dlg(factory, /*readStateFile=*/false, /*startTimer=*/false);
  std::unique_ptr<ui::HeadlessWindow> w = factory.Open(CKolvarDlg::Template(), dlg);
  auto tellMessages = [&] {
    for (const ui::ShownMessage& m : factory.Messages())
      std::fprintf(err, "kolvarqdv-calc: [%s] %s\n", m.caption.c_str(), m.text.c_str());
  };
  if (w->Ended()) {
    tellMessages();
    std::fprintf(err, "kolvarqdv-calc: %s\n", msg::kCalcNoStart);
    return 2;
  }
  const Status loaded = dlg.LoadDesign(options.file);
  if (!loaded.ok()) {
    std::fprintf(err, "kolvarqdv-calc: %s\n",
                 DesignRefusal(loaded, options.file, options.givenFile).c_str());
    return 2;
  }
  tellMessages();

  // The core each command runs on; the varied keys never change it.
  int core = -1;
  if (options.run == RunKind::Evaluate) {
    // As the loaded design's core is selected: by prefix; else the core
    // still selected when the design's series could not be loaded; else,
    // with a warning, the first core of the series.
    core = w->ListFindPrefix(layout::kListCore, dlg.inputs.core);
    if (core < 0 && dlg.selectedCore >= 0 && dlg.selectedCore <= dlg.series.lastCore) {
      core = dlg.selectedCore;
    } else if (core < 0 && dlg.series.lastCore >= 0 && w->ListCount(layout::kListCore) > 0) {
      std::fprintf(err, "kolvarqdv-calc: [%s] %s\n", msg::kCaptionWarning,
                   msg::CoreNotInSeries(dlg.inputs.core, dlg.inputs.series).c_str());
      core = 0;
    }
  } else if (options.run == RunKind::Design) {
    for (int i = 0; i < w->ListCount(layout::kListCore) && core < 0; ++i) {
      if (w->ListText(layout::kListCore, i) == dlg.inputs.core) core = i;
    }
    if (core < 0) {
      std::fprintf(err, "kolvarqdv-calc: %s\n",
                   msg::CalcCoreNotInSeries(dlg.inputs.core, dlg.inputs.series).c_str());
      return 2;
    }
  }

  const CDesignInputs base = dlg.inputs;
  const CCoreSeries& series = dlg.series;
  const CSweepGrid grid(options.axes);
  std::vector<std::string> keys;
  for (const CSweepAxis& a : grid.Axes()) keys.push_back(a.key);
  const CRowWriter writer(options.format, keys, options.refined);
  const bool refined = options.refined;
  const int threads = options.threads > 0 ? options.threads : DefaultThreadCount();
  const RunKind run = options.run;

  std::string text = writer.Begin();
  std::fwrite(text.data(), 1, text.size(), out);

  auto lastShown = std::chrono::steady_clock::now();
  auto showProgress = [&](size_t done, bool force) {
    if (!progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastShown < kProgressPeriod) return;
    lastShown = now;
    std::fprintf(err, "\rточек рассчитано: %zu из %zu", done, grid.Size());
    std::fflush(err);
  };

  // Each worker formats its rows too: the calling thread only writes them.
  const std::function<std::function<std::string(size_t)>()> makeJob = [&] {
    auto runner = std::make_shared<CDesignRunner>(series);
    runner->SetRefined(refined);
    return std::function<std::string(size_t)>([runner, &grid, &base, &writer, run, core](size_t i) {
      const std::vector<double> values = grid.ValuesAt(i);
      return writer.Row(i, values, runner->Run(grid.DesignAt(base, values), run, core));
    });
  };
  // A failed write (a full disk, a closed pipe) stops the sweep.
  std::atomic<bool> writeFailed{false};
  const std::function<void(size_t, std::string&&)> deliver = [&](size_t i, std::string&& line) {
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) writeFailed = true;
    if ((i & 63) == 0) showProgress(i + 1, false);
  };
  RunOrdered<std::string>(grid.Size(), threads, makeJob, deliver, &writeFailed);
  if (!writeFailed) {
    showProgress(grid.Size(), true);
    text = writer.End(grid.Size());
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) writeFailed = true;
  }
  if (progress) std::fputs("\n", err);
  if (std::fflush(out) != 0 || std::ferror(out) || writeFailed) {
    std::fputs("kolvarqdv-calc: не удалось записать результаты\n", err);
    return 2;
  }
  return 0;
}

int SweepMain(const std::vector<std::string>& args) {
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  SweepOptions options;
  bool help = false;
  std::string error;
  if (!ParseSweepArguments(rest, options, help, error)) {
    std::fprintf(stderr, "kolvarqdv-calc sweep: %s\n\n%s", error.c_str(), SweepUsageText().c_str());
    return 2;
  }
  if (help) {
    std::fputs(SweepUsageText().c_str(), stdout);
    return 0;
  }
  // The program's folder, as for the other commands: the one --dir names
  // (FILE.sav is looked for there too), else the catalogue's folder.
  if (!options.dir.empty()) {
    if (::chdir(options.dir.c_str()) != 0) {
      std::fprintf(stderr, "kolvarqdv-calc: %s\n", msg::CalcNoFolder(options.dir).c_str());
      return 2;
    }
  }
  options.givenFile = options.file;
  if (options.dir.empty() &&
      !EnterCalcFolder(ProcessEnv(), CurrentExecutable(), options.file, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", error.c_str());
    return 2;
  }
  return RunSweep(options, stdout, stderr, ::isatty(STDERR_FILENO) != 0);
}

}  // namespace kolvar::cli
