// The listing of the saved designs in a folder, as the two saved-design
// list dialogs of the main window show it (app/FileDialogs.h).
#pragma once

#include <string>
#include <vector>

namespace kolvar {

// Returns the names (without folder, sorted bytewise) of the saved designs
// in folder `dir`: the regular files whose name ends in ".sav", letter case
// ignored, as the pattern "*.sav" matches them, except hidden files (the
// name begins with '.') and read-only files (no write permission bit at
// all). Folders are never listed. An unreadable folder gives an empty list.
std::vector<std::string> ListSavedDesigns(const std::string& dir);

}  // namespace kolvar
