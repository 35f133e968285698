// kolvarqdv-calc spice FILE.sav [--out FILE.lib] [--testbench FILE.cir]:
// evaluates the saved design as `evaluate` does and writes its SPICE
// subcircuit to FILE.lib (to stdout without --out) and, when asked, a
// complete ngspice testbench of the forward converter to FILE.cir. Files go
// through the program's safe write (Windows-1251, CR LF); stdout gets UTF-8.
// Exit code 0, or 2 for a usage error, an unreadable design, a catalogue
// that stops the program, a design the run did not compute, or a file that
// cannot be written (the reason in Russian, naming the file as given).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "exchange/DesignExport.h"

namespace kolvar::cli {

// One file an export command writes: its option and the name as given.
struct ExportFile {
  const char* option;
  std::string given;
};

// The part of the spice and mas commands they share: parses `args` (after
// the command's name) for FILE.sav, --dir and the options in `files`; runs
// the design as `evaluate` does; calls `make` with the design for each file
// asked (index into `files`, or -1 for stdout when `toStdout` is set and
// the first file is not given); writes what it returns. `make` returns
// false with a message for a design it cannot export.
using ExportMaker = std::function<Status(const exchange::CExportDesign& design, int file,
                                         std::string& text)>;
int RunExport(const std::vector<std::string>& args, std::vector<ExportFile> files,
              const char* usage, bool diskText, const ExportMaker& make);

// The whole command: the arguments after "spice".
int SpiceMain(const std::vector<std::string>& args);

}  // namespace kolvar::cli
