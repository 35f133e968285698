// kolvarqdv-calc report FILE.sav --pdf OUT.pdf [--svg OUT.svg] [--png OUT.png]:
// evaluates the saved design as `evaluate` does and writes the winding
// sheet (one A4 page, PDF) and, when asked, the drawing alone as SVG and
// PNG, without a display (Qt's offscreen platform unless another is set).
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

// The whole command: `argv` as main got it, with argv[1] == "report".
// Returns the exit code: 0 when the files were written, 2 for a usage
// error, an unreadable design, a catalogue that stops the program or a
// file that cannot be written (the reason on stderr).
int ReportMain(int argc, char** argv);

}  // namespace kolvar::cli
