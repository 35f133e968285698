// kolvarqdv-calc-draw: the drawing commands of kolvarqdv-calc, report and
// plot, the only ones that need Qt. kolvarqdv-calc runs it in its own place
// (cli/DrawLaunch.h) with its own arguments and its own path as argv[0]: the
// catalogue is then found from the calculator's folder, and Qt names the
// application after the calculator, as when the commands ran in it.
#include <cstdio>
#include <cstring>
#include <string>

#include "PlotCommand.h"
#include "ReportCommand.h"
#include "app/WorkingFolder.h"

int main(int argc, char** argv) {
  const std::string calc =
      argc > 0 && argv[0][0] == '/' ? std::string(argv[0]) : kolvar::CurrentExecutable();
  if (argc > 1 && std::strcmp(argv[1], "report") == 0)
    return kolvar::cli::ReportMain(argc, argv, calc);
  if (argc > 1 && std::strcmp(argv[1], "plot") == 0) return kolvar::cli::PlotMain(argc, argv, calc);
  std::fputs("kolvarqdv-calc-draw: эта программа рисует для kolvarqdv-calc; "
             "она запускается командами kolvarqdv-calc report и kolvarqdv-calc plot.\n",
             stderr);
  return 2;
}
