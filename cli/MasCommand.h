// kolvarqdv-calc mas FILE.sav [--out FILE.json]: evaluates the saved design as
// `evaluate` does and writes it as a MAS document (JSON, UTF-8) to FILE.json
// through the program's safe write, or to stdout. Exit codes as for `spice`.
#pragma once

#include <string>
#include <vector>

namespace kolvar::cli {

// The whole command: the arguments after "mas".
int MasMain(const std::vector<std::string>& args);

}  // namespace kolvar::cli
