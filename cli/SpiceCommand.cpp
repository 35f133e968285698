/*
 * Turns a saved design into text files for other programs. RunExport carries the whole flow, and a
 * command gives it only its options, usage text and a maker. Arguments are checked and output
 * paths made absolute before the working folder can change; the texts are then made in memory
 * inside the flow's callback and written only after the flow has succeeded. The first output is
 * the main one and goes to stdout when it has no file name, which is why messages and notes go to
 * stderr.
 */
#include "SpiceCommand.h"

#include <cstdio>
#include <filesystem>

#include "CalcReport.h"
#include "workfolder/WorkingFolder.h"
#include "catalogue/FileIO.h"
#include "catalogue/Messages.h"
#include "text/Text.h"

namespace kolvar::cli {

int RunExport(const std::vector<std::string>& args, std::vector<ExportFile> files,
              const char* usage, bool diskText, const ExportMaker& make) {
  std::string file, dir, error;
  bool help = false;
  std::vector<CValueOption> options{{"--dir", &dir, TextId::CliNeedsFolderName}};
  // The parser gets pointers into `files`, so the vector must not grow or be reassigned while
  // `options` is in use.
  for (ExportFile& f : files) options.push_back({f.option, &f.given});
  // Help is answered before the check for a design file, so it works without one and ends with 0.
  if (ParseFileAndOptions(args, options, file, error, &help) && help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (error.empty() && file.empty()) error = Text(TextId::CliNeedsDesignFile);
  for (size_t i = 0; error.empty() && i < files.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (!files[i].given.empty() && !files[j].given.empty() &&
          SameFileWritten(files[i].given, files[j].given))
        error = msg::ReportSameFile(files[j].option, files[i].option, files[i].given);
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n\n%s", error.c_str(), usage);
    return 2;
  }
  // The files are named from the starting folder; the flow may enter another.
  std::vector<std::string> paths;
  for (const ExportFile& f : files) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(f.given, ec).string();
    // An output that was not asked for keeps its empty name, and one that cannot be made absolute
    // is used as given.
    paths.push_back(f.given.empty() || ec ? f.given : path);
  }
  if (dir.empty() && !EnterCalcFolder(ProcessEnv(), CurrentExecutable(), file, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", error.c_str());
    return 2;
  }

  CalcOptions calc;
  calc.command = Command::Evaluate;
  calc.file = file;
  calc.dir = dir;
  std::string out, err;
  std::vector<std::string> texts(files.size());
  bool made = false;
  int code = RunFlow(
      calc,
      [&](const CDesignSession& dlg, const CShownState& shown, bool) {
        const std::vector<CShownMessage>& messages = shown.messages;
        // The messages the window would show go to stderr: stdout may be
        // the export itself.
        for (const auto& m : messages) err += "[" + m.caption + "] " + m.text + "\n";
        const exchange::CExportDesign design{dlg.inputs, dlg.series, dlg.selectedCore,
                                             dlg.LastRun(),
                                             std::filesystem::path(file).stem().string()};
        Status why = exchange::CheckExportable(design);
        for (size_t i = 0; why.ok() && i < files.size(); ++i) {
          // The first text is made even without a file name, since it then goes to stdout; the
          // others only when asked for. The first failure ends the loop.
          if (i == 0 || !files[i].given.empty()) why = make(design, static_cast<int>(i), texts[i]);
        }
        if (!why.ok()) {
          err += "kolvarqdv-calc: " + file + ": " + why.message() + "\n";
          return;
        }
        made = true;
      },
      out, err);
  // The callback returns nothing, so a failed export shows only as `made` left false; without this
  // line the command would end with 0 and write empty texts.
  if (code == 0 && !made) code = 2;
  if (code == 0) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].given.empty()) {
        // Stdout gets the text as the maker left it; DiskText is applied only to files.
        if (i == 0) out += texts[i];
        continue;
      }
      const Status written = WriteFileAtomic(paths[i], diskText ? exchange::DiskText(texts[i])
                                                                  : texts[i]);
      if (!written.ok()) {
        err += "kolvarqdv-calc: " + msg::WriteFailed(files[i].given, written.message()) + "\n";
        code = 2;
        // Files written before the failure stay, and those after it are not tried.
        break;
      }
      err += TextF(TextId::CliFileWritten, {files[i].given}) + "\n";
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}

int SpiceMain(const std::vector<std::string>& args) {
  // The place in this list is the number the maker receives: 0 is the model, 1 the testbench,
  // which is made only when its option is given.
  return RunExport(args, {{"--out", {}}, {"--testbench", {}}}, Text(TextId::CliSpiceUsage), /*diskText=*/true,
                   [](const exchange::CExportDesign& design, int file, std::string& text) {
                     if (file == 0) {
                       text = exchange::SpiceModel(design);
                       return Status::OK();
                     }
                     return exchange::SpiceTestbench(design, text);
                   });
}

}  // namespace kolvar::cli
