// kolvarqdv-calc: the command-line calculator. It runs the main window's own
// design session (presentation/DesignSession.h) over a plain record of what
// a window would show, so it computes exactly what the window shows, and
// prints the results as a readable report, as JSON or as the machine dump
// (one TAB-separated record a line).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/Status.h"
#include "presentation/DesignSession.h"
#include "text/Text.h"

namespace kolvar::cli {

enum class Command { Evaluate, Design, Autoselect };
// A figure as a JSON number: a whole number (the turns, a core's size) as
// an integer, any other the shortest text that reads back exactly.
std::string JsonNumber(double x);

// An option of a command that takes a value (a file or a folder), with the
// refusal when the value is missing.
struct CValueOption {
  const char* name;
  std::string* value;
  TextId missing = TextId::CliNeedsFileName;
};

// Reads a command's words after its name as the design file and `options`,
// in order. Returns false with `error` at the first value missing, option
// unknown or second file; with `help` given, "--help" or "-h" sets it and
// ends the reading (true). A missing design file is the caller's to refuse.
bool ParseFileAndOptions(const std::vector<std::string>& args,
                         const std::vector<CValueOption>& options, std::string& file,
                         std::string& error, bool* help = nullptr);

enum class OutputFormat { Text, Json, Tsv };

struct CalcOptions {
  Command command = Command::Evaluate;
  OutputFormat format = OutputFormat::Text;
  std::string file;
  // `file` as the user named it, for the messages and the report's header
  // (the run may read it by another name once it has entered the working
  // folder); empty: `file`.
  std::string givenFile;
  // The program's folder, in which the calculator runs; empty for the
  // current folder.
  std::string dir;
};

// Parses the command line (without the program name). Returns false with a
// message in `error` for a usage error; sets `help` for --help.
bool ParseArguments(const std::vector<std::string>& args, CalcOptions& options, bool& help,
                    std::string& error);

// The usage text of --help.
std::string UsageText();

// The text of --version: the program's name and version, one line.
std::string VersionText();

// The message of a design that `LoadDesign(file)` refused with `loaded`,
// naming it `given` (as the user named it; empty: `file`).
std::string DesignRefusal(const Status& loaded, const std::string& file, const std::string& given);

// The machine dump of the session's state after a flow, as the window shows
// it (`shown`): message, status (when `withStatus`), core, list, input,
// result, tip, spin and warn records.
std::string FormatTsv(const CDesignSession& session, const CShownState& shown, bool withStatus);

// What a command sees of the session once its flow has run: the session
// and what a window would show of it, the messages in the order shown.
using FlowDone =
    std::function<void(const CDesignSession& session, const CShownState& shown, bool withStatus)>;

// Starts the design session as the main window starts (without its state
// file) in `options.dir` (none: the current folder), loads `options.file`
// as the Load command does and runs `options.command`'s flow, then calls
// `done`. Returns 0 when the flow ran, 2 when it could not
// (the reason in `err`; the messages of a failed start-up in `out`).
int RunFlow(const CalcOptions& options, const FlowDone& done, std::string& out, std::string& err);

// Runs the calculator in `options.dir` (it changes the process's current
// folder to it; none given: the current folder); writes the report to `out`
// and diagnostics to `err`. Returns the exit code: 0 when the command's
// flow ran, 2 for a folder that cannot be entered, a missing or unreadable design file, a core not found by
// `design`, or an initialisation that ended the program.
int RunCalc(const CalcOptions& options, std::string& out, std::string& err);

}  // namespace kolvar::cli
