/*
 * Finds the drawing program from the calculator's own path and replaces the current process with
 * it. The candidate places are tried in order and the first executable one decides: if it fails to
 * start, later places are not tried.
 */
#include "cli/DrawLaunch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "workfolder/WorkingFolder.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

// The relative path from the installed bin folder to the drawing program's
// folder (libexec/kolvarqdv); cli/CMakeLists.txt sets it from the install
// folders.
#ifndef KOLVAR_DRAW_FROM_BIN
#define KOLVAR_DRAW_FROM_BIN "../libexec/kolvarqdv"
#endif

namespace kolvar::cli {

std::vector<std::string> DrawProgramPlaces(const std::string& calcExe) {
  if (calcExe.empty()) return {};
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(calcExe).parent_path();
  // For /opt/bin/calc the second place is /opt/libexec/kolvarqdv, with ".." resolved in the text
  // alone.
  return {(bin / kDrawProgram).string(),
          (bin / KOLVAR_DRAW_FROM_BIN / kDrawProgram).lexically_normal().string()};
}

int RunDrawProgram(int argc, char** argv) {
  std::string calc = CurrentExecutable();
  // A bare name without a slash says nothing about the folder, so it is not used.
  if (calc.empty() && argc > 0 && std::strchr(argv[0], '/') != nullptr) calc = argv[0];
  const std::vector<std::string> places = DrawProgramPlaces(calc);
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  args[0] = calc.data();
  for (const std::string& place : places) {
    if (::access(place.c_str(), X_OK) != 0) continue;
    ::execv(place.c_str(), args.data());
    // Reached only when execv failed. The error number is saved before the formatting calls can
    // change it.
    const int why = errno;
    std::fputs(TextF(TextId::CliDrawNoStart, {place, Format("%d", why), std::strerror(why)}).c_str(),
               stderr);
    return 2;
  }
  std::string where;
  for (const std::string& place : places) where += (where.empty() ? "" : ", ") + place;
  const std::string looked = where.empty() ? std::string() : TextF(TextId::CliDrawLookedFor, {where});
  std::fputs(TextF(TextId::CliDrawNotFound, {kDrawProgram, looked}).c_str(), stderr);
  return 2;
}

}  // namespace kolvar::cli
