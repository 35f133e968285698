// The drawing commands of kolvarqdv-calc, report and plot, run in a program
// of their own, kolvarqdv-calc-draw, the one part of the calculator that
// links Qt: the calculator replaces itself with it (exec), so that its other
// commands load no Qt library at all, while a drawing command keeps the
// process, the arguments, the standard streams and the exit code it had.
#pragma once

#include <string>
#include <vector>

namespace kolvar::cli {

// The drawing program's file name.
inline constexpr const char* kDrawProgram = "kolvarqdv-calc-draw";

// Where the drawing program of the calculator `calcExe` is looked for, in
// this order: beside the calculator (the build tree, a copied pair), then in
// the installed tree's libexec/kolvarqdv, found from the calculator's bin
// folder. Empty for an empty `calcExe`.
std::vector<std::string> DrawProgramPlaces(const std::string& calcExe);

// Runs the drawing program in place of this process with `argv` as main
// got it, argv[0] replaced by the calculator's own path (the drawing
// program finds the catalogue from it, as the calculator does). Returns
// only when the program cannot be run: then the reason is on stderr and
// the result is 2, the code of a calculator that could not start.
int RunDrawProgram(int argc, char** argv);

}  // namespace kolvar::cli
