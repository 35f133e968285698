// kolvarqdv-calc-draw: the drawing commands of kolvarqdv-calc, report and
// plot, the only ones that need Qt. kolvarqdv-calc runs it in its own place
// (cli/DrawLaunch.h) with its own arguments and its own path as argv[0]: the
// catalogue is then found from the calculator's folder, and Qt names the
// application after the calculator, as when the commands ran in it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Language.h"

#include "PlotCommand.h"
#include "ReportCommand.h"
#include "workfolder/WorkingFolder.h"
#include "text/Text.h"

int main(int argc, char** argv) {
  const std::string calc =
      argc > 0 && argv[0][0] == '/' ? std::string(argv[0]) : kolvar::CurrentExecutable();
  // The calculator passes its own arguments, --lang among them, and its
  // environment: the language is taken as it took it.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string languageError;
  if (!kolvar::cli::TakeLanguage(args, std::getenv("KOLVARQDV_LANG"), languageError)) {
    std::fprintf(stderr, "kolvarqdv-calc: %s\n", languageError.c_str());
    return 2;
  }
  std::vector<char*> rest{argc > 0 ? argv[0] : nullptr};
  for (std::string& a : args) rest.push_back(a.data());
  const int count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  if (count > 1 && std::strcmp(rest[1], "report") == 0)
    return kolvar::cli::ReportMain(count, rest.data(), calc);
  if (count > 1 && std::strcmp(rest[1], "plot") == 0)
    return kolvar::cli::PlotMain(count, rest.data(), calc);
  std::fputs(kolvar::Text(kolvar::TextId::CliDrawAlone), stderr);
  return 2;
}
