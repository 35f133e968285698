// kolvarqdv-calc plot FILE.sav --chart material|turns|frequency|cores
// [--svg F] [--png F] [--csv F]: evaluates the saved design as `evaluate`
// does and writes the charts of that tab of the plots window ("Графики"),
// one under another, as the window draws them at its first size, without a
// display (Qt's offscreen platform unless another is set).
#pragma once

#include <string>
#include <vector>

namespace kolvar::cli {

struct PlotOptions {
  std::string file, chart, svg, png, csv;
  std::string dir;  // --dir: the program's folder, where FILE is looked for too
};

// Parses the arguments after "plot". Returns false with a message in
// `error` for a usage error: no design, a chart that is not one of the four,
// no output, an option without its value, the same file for two outputs.
bool ParsePlotArguments(const std::vector<std::string>& args, PlotOptions& options, std::string& error);

// The whole command: `argv` as main got it, with argv[1] == "plot"; `calcExe`
// is the path of kolvarqdv-calc, from which its shipped catalogue is found (as
// for the other commands). Returns the exit code: 0 when the files were
// written, 2 for a usage error, an unreadable design, a catalogue that stops
// the program or a file that cannot be written (the reason on stderr).
int PlotMain(int argc, char** argv, const std::string& calcExe);

}  // namespace kolvar::cli
