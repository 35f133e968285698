// kolvarqdv-calc: computes a saved transformer design from the command line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CalcReport.h"
#include "Language.h"
#include "MasCommand.h"
#include "SpiceCommand.h"
#include "SweepCommand.h"
#include "workfolder/WorkingFolder.h"
#ifdef KOLVAR_HAVE_REPORT
#include "DrawLaunch.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The language first: every text below, the errors too, follows it.
  std::string languageError;
  if (!kolvar::cli::TakeLanguage(args, std::getenv("KOLVARQDV_LANG"), languageError)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", languageError.c_str());
    return 2;
  }
  if (!args.empty() && args[0] == "--version") {
    std::fputs(kolvar::cli::VersionText().c_str(), stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "sweep") return kolvar::cli::SweepMain(args);
  if (!args.empty() && args[0] == "spice") return kolvar::cli::SpiceMain({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "mas") return kolvar::cli::MasMain({args.begin() + 1, args.end()});
#ifdef KOLVAR_HAVE_REPORT
  // The commands that draw run in the drawing program, the only one with Qt.
  if (!args.empty() && (args[0] == "report" || args[0] == "plot"))
    return kolvar::cli::RunDrawProgram(argc, argv);
#endif
  kolvar::cli::CalcOptions options;
  bool help = false;
  std::string error;
  if (!kolvar::cli::ParseArguments(args, options, help, error)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n\n%s", error.c_str(), kolvar::cli::UsageText().c_str());
    return 2;
  }
  if (help) {
    std::fputs(kolvar::cli::UsageText().c_str(), stdout);
    return 0;
  }
  // A folder named by --dir is entered by the run itself; without one the
  // calculator looks for its catalogue as the program does.
  options.givenFile = options.file;
  std::string folderError;
  if (options.dir.empty() && !kolvar::EnterCalcFolder(kolvar::ProcessEnv(),
                                                      kolvar::CurrentExecutable(), options.file,
                                                      folderError)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", folderError.c_str());
    return 2;
  }
  std::string out, err;
  int code = kolvar::cli::RunCalc(options, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
