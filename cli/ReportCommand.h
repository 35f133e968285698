// kolvarqdv-calc report FILE.sav [--pdf OUT.pdf] [--svg OUT.svg] [--png OUT.png]:
// evaluates the saved design as `evaluate` does and writes what is asked, at
// least one of: the winding sheet (two A4 pages, PDF), the drawing alone as
// SVG, the drawing alone as PNG, without a display (Qt's offscreen platform
// unless another is set). The format is the option's, not the file name's;
// two outputs into one file are refused; every file goes through the
// program's safe write (WriteFileAtomic), so that a failed write keeps the
// old file and ends the command with 2, its reason in Russian naming the
// file as it was given.
#pragma once

#include <string>
#include <vector>

namespace kolvar::cli {

struct ReportOptions {
  std::string file, pdf, svg, png;
  std::string dir;  // --dir: the program's folder, where FILE is looked for too
};

// Parses the arguments after "report". Returns false with a message in
// `error` for a usage error.
bool ParseReportArguments(const std::vector<std::string>& args, ReportOptions& options,
                          std::string& error);

// The whole command: `argv` as main got it, with argv[1] == "report"; `calcExe`
// is the path of kolvarqdv-calc, from which its shipped catalogue is found (as
// for the other commands). Returns the exit code: 0 when the files were
// written, 2 for a usage error, two outputs into one file, an unreadable
// design, a catalogue that stops the program or a file that cannot be written
// (the reason on stderr; the outputs before it are written, those after it are
// not).
int ReportMain(int argc, char** argv, const std::string& calcExe);

}  // namespace kolvar::cli
