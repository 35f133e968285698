// kolvarqdv-calc sweep: one command of the calculator run over a grid of
// values of one or two numeric keys of a saved design, one row per point.
//
//   kolvarqdv-calc sweep FILE.sav --vary KEY=FROM:TO:STEP [--vary KEY2=…]
//       [--run evaluate|design|autoselect] [--threads N] [--format tsv|csv|json]
//       [--dir FOLDER]
//
// Each row is what the command gives for the design edited to that point's
// values; the rows come in grid order (the first key varies slowest)
// whatever the thread count, and are written as they are computed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "explorer/DesignRuns.h"
#include "explorer/SweepGrid.h"
#include "explorer/SweepRows.h"

namespace kolvar::cli {

struct SweepOptions {
  std::string file;
  // `file` as the user named it, for the messages; empty: `file`.
  std::string givenFile;
  std::vector<explorer::CSweepAxis> axes;
  explorer::RunKind run = explorer::RunKind::Evaluate;
  int threads = 0;  // 0: the number of cores
  explorer::RowFormat format = explorer::RowFormat::Tsv;
  bool refined = false;  // --model refined: the refined columns too
  // The program's folder; empty for the current folder or the working one.
  std::string dir;
};

// Parses the arguments after "sweep". Returns false with a Russian message
// in `error` for a usage error; sets `help` for --help.
bool ParseSweepArguments(const std::vector<std::string>& args, SweepOptions& options, bool& help,
                         std::string& error);

// The usage text of "sweep --help".
std::string SweepUsageText();

// Runs the sweep in the current folder, writing the rows to `out` as they
// come and diagnostics (and, when `progress`, a progress line) to `err`.
// Returns the exit code: 0 when every row was written, 2 for a missing or
// unreadable design, a core not found by `design`, an initialisation that
// ended the program, or rows that could not be written (the sweep stops at
// the first failed write).
int RunSweep(const SweepOptions& options, std::FILE* out, std::FILE* err, bool progress);

// The whole command: arguments after the program name, starting with
// "sweep". Returns the exit code.
int SweepMain(const std::vector<std::string>& args);

}  // namespace kolvar::cli
