/*
 * Parses the sweep command, loads one design and streams one formatted row per grid point to the
 * output. SweepMain turns the words into SweepOptions and settles the current folder; RunSweep
 * then does the rest on the streams it is given. The folder has to be entered before the design is
 * loaded, since a relative file name is resolved against it. Inside RunSweep, the core is settled
 * before the first byte of output, so a refused design leaves the output empty. After that the
 * jobs share the grid, the base inputs and the row writer as constants, while each job owns its
 * runner.
 */
#include "cli/SweepCommand.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "workfolder/WorkingFolder.h"
#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "cli/CalcReport.h"
#include "design/DesignFile.h"
#include "explorer/OrderedPool.h"
#include "presentation/DesignSession.h"
#include "text/Text.h"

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
  // Two results are needed: false means the option was named without its value, while true with
  // `found` unset means the word is something else and the caller goes on to the next name.
  found = false;
  if (a == name) {
    if (i + 1 >= args.size()) {
      error = TextF(TextId::CliNeedsValue, {name});
      return false;
    }
    // Advancing the caller's index makes its loop skip the value. The next word is taken whatever
    // it looks like, so "--dir --run" names a folder "--run".
    value = args[++i];
    found = true;
  } else if (a.rfind(name + "=", 0) == 0) {
    // For "--run=design" the name has 5 characters, so the value starts at 6. "--run=" counts as
    // found with an empty value.
    value = a.substr(name.size() + 1);
    found = true;
  }
  return true;
}

}  // namespace

// Tries each option in turn on every word; what none of them claims is either an unknown option or
// the design file. The record is filled as the words are read, so after a failure it may be half
// set and should not be used. A repeated option overwrites the earlier value, except --vary, which
// adds an axis.
bool ParseSweepArguments(const std::vector<std::string>& args, SweepOptions& options, bool& help,
                         std::string& error) {
  help = false;
  bool haveFile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Returns before the checks after the loop, so --help works without a file or an axis. An
      // error in an earlier word still comes first.
      help = true;
      return true;
    }
    std::string value;
    bool found = false;
    if (!OptionValue(args, i, "--vary", value, found, error)) return false;
    if (found) {
      CSweepAxis axis;
      if (!ParseAxis(value, axis, error)) return false;
      // Axes keep the order they were typed in. The list is judged as a whole only after the loop,
      // by CheckAxes.
      options.axes.push_back(axis);
      continue;
    }
    if (!OptionValue(args, i, "--run", value, found, error)) return false;
    if (found) {
      if (value == "evaluate") options.run = RunKind::Evaluate;
      else if (value == "design") options.run = RunKind::Design;
      else if (value == "autoselect") options.run = RunKind::Autoselect;
      else {
        error = TextF(TextId::CliSweepCommandUnknown, {value});
        return false;
      }
      continue;
    }
    if (!OptionValue(args, i, "--threads", value, found, error)) return false;
    if (found) {
      const int n = CAtoi(value);
      // The digit test refuses texts such as "8x" or "-1", which a plain integer conversion could
      // read in part; the range test then refuses "0" and "257".
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || n < 1 ||
          n > kMaxThreads) {
        error = TextF(TextId::CliSweepThreads, {Format("%i", kMaxThreads)});
        return false;
      }
      // Since 0 cannot be typed, a count of 0 in the options can only mean that --threads was not
      // given, and RunSweep then takes the default count.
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
        error = TextF(TextId::CliSweepModelUnknown, {value});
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
        error = TextF(TextId::CliSweepFormatUnknown, {value});
        return false;
      }
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      error = TextF(TextId::CliOptionUnknown, {a});
      return false;
    }
    // A flag rather than a test for an empty name, because an empty word also reaches this point
    // and counts as the file.
    if (haveFile) {
      error = TextF(TextId::CliArgumentExtra, {a});
      return false;
    }
    options.file = a;
    haveFile = true;
  }
  if (!haveFile) {
    error = Text(TextId::CliNeedsDesignFile);
    return false;
  }
  // Done after the loop so that the check sees the complete list, including the empty one when no
  // --vary was given.
  if (std::string why = CheckAxes(options.axes); !why.empty()) {
    error = why;
    return false;
  }
  return true;
}

std::string SweepUsageText() {
  return Text(TextId::CliSweepUsage);
}

int RunSweep(const SweepOptions& options, std::FILE* out, std::FILE* err, bool progress) {
  // The design is loaded once, as kolvarqdv-calc loads it, by the main
  // window's own design session.
  CDesignSession dlg;
  // Built on `dlg`, so it is declared after it and destroyed before it. It gathers the messages a
  // window would show, for tellMessages to print.
  CSessionRecord shown(dlg);
  auto tellMessages = [&] {
    for (const CShownMessage& m : shown.Messages())
      std::fprintf(err, "kolvarqdv-calc: [%s] %s\n", m.caption.c_str(), m.text.c_str());
  };
  if (dlg.Start(shown, /*stateFile=*/nullptr) == EStart::Ended) {
    tellMessages();
    std::fprintf(err, "kolvarqdv-calc: %s\n", Text(TextId::MsgCalcNoStart));
    return 2;
  }
  const Status loaded = dlg.LoadDesign(options.file, shown);
  if (!loaded.ok()) {
    std::fprintf(err, "kolvarqdv-calc: %s\n",
                 DesignRefusal(loaded, options.file, options.givenFile).c_str());
    return 2;
  }
  tellMessages();

  // The core each command runs on; the varied keys never change it.
  int core = -1;
  // Autoselect enters neither branch below and so passes -1 on to the runner.
  const CListState& cores = dlg.List(layout::kListCore);
  if (options.run == RunKind::Evaluate) {
    // As the loaded design's core is selected: by prefix; else the core
    // still selected when the design's series could not be loaded; else,
    // with a warning, the first core of the series.
    core = cores.FindPrefix(dlg.inputs.core);
    // `lastCore` is the index of the last core, not a count, hence the inclusive comparison.
    if (core < 0 && dlg.selectedCore >= 0 && dlg.selectedCore <= dlg.series.lastCore) {
      core = dlg.selectedCore;
    } else if (core < 0 && dlg.series.lastCore >= 0 && !cores.entries.empty()) {
      std::fprintf(err, "kolvarqdv-calc: [%s] %s\n", Text(TextId::MsgCaptionWarning),
                   msg::CoreNotInSeries(dlg.inputs.core, dlg.inputs.series).c_str());
      core = 0;
    }
  } else if (options.run == RunKind::Design) {
    // An exact match, unlike the prefix search of evaluate, and with no fallback: without the
    // named core the command ends here. The test of `core` in the loop condition stops at the
    // first match.
    for (size_t i = 0; i < cores.entries.size() && core < 0; ++i) {
      if (cores.entries[i] == dlg.inputs.core) core = static_cast<int>(i);
    }
    if (core < 0) {
      std::fprintf(err, "kolvarqdv-calc: %s\n",
                   msg::CalcCoreNotInSeries(dlg.inputs.core, dlg.inputs.series).c_str());
      return 2;
    }
  }

  // A copy for the inputs but a reference for the series, so `dlg` must stay alive until the last
  // job has ended.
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
  // The result is not tested here: a failed write sets the stream's error flag, which the ferror
  // at the end picks up.
  std::fwrite(text.data(), 1, text.size(), out);

  auto lastShown = std::chrono::steady_clock::now();
  auto showProgress = [&](size_t done, bool force) {
    if (!progress) return;
    const auto now = std::chrono::steady_clock::now();
    // `lastShown` starts at the current time, so a sweep shorter than the period shows only the
    // forced final count.
    if (!force && now - lastShown < kProgressPeriod) return;
    lastShown = now;
    std::fputs(TextF(TextId::CliSweepProgress, {Format("%zu", done), Format("%zu", grid.Size())}).c_str(), err);
    std::fflush(err);
  };

  // Each worker formats its rows too: the calling thread only writes them.
  const std::function<std::function<std::string(size_t)>()> makeJob = [&] {
    // std::function requires a copyable callable, so the runner is held by a shared pointer. Each
    // call of makeJob creates a new one, which keeps a runner's state out of the other jobs.
    auto runner = std::make_shared<CDesignRunner>(series);
    runner->SetRefined(refined);
    // The grid, inputs and writer are captured by reference to locals of RunSweep, so no job may
    // outlive the RunOrdered call.
    return std::function<std::string(size_t)>([runner, &grid, &base, &writer, run, core](size_t i) {
      const std::vector<double> values = grid.ValuesAt(i);
      return writer.Row(i, values, runner->Run(grid.DesignAt(base, values), run, core));
    });
  };
  // A failed write (a full disk, a closed pipe) stops the sweep.
  std::atomic<bool> writeFailed{false};
  const std::function<void(size_t, std::string&&)> deliver = [&](size_t i, std::string&& line) {
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) writeFailed = true;
    // Looks at the clock only for rows 0, 64, 128 and so on, reporting 1, 65, 129 rows done.
    if ((i & 63) == 0) showProgress(i + 1, false);
  };
  RunOrdered<std::string>(grid.Size(), threads, makeJob, deliver, &writeFailed);
  // After a failed write neither the final count nor the trailer is attempted.
  if (!writeFailed) {
    showProgress(grid.Size(), true);
    text = writer.End(grid.Size());
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) writeFailed = true;
  }
  // Ends the progress line on failure too, so that the message below starts on a line of its own.
  if (progress) std::fputs("\n", err);
  // Buffered rows may reach the disk only at this flush, so a full disk can show up here although
  // every fwrite succeeded.
  if (std::fflush(out) != 0 || std::ferror(out) || writeFailed) {
    std::fputs(Text(TextId::CliSweepWriteFailed), err);
    return 2;
  }
  return 0;
}

int SweepMain(const std::vector<std::string>& args) {
  // `args` must hold at least the command's name; main checks this before calling.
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
  // Copied before EnterCalcFolder is handed `options.file`, so that refusals name the file as it
  // was typed.
  options.givenFile = options.file;
  if (options.dir.empty() &&
      !EnterCalcFolder(ProcessEnv(), CurrentExecutable(), options.file, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", error.c_str());
    return 2;
  }
  // The progress line is meant for a terminal; with stderr redirected to a file it is left out.
  return RunSweep(options, stdout, stderr, ::isatty(STDERR_FILENO) != 0);
}

}  // namespace kolvar::cli
