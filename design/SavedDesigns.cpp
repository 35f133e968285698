/*
 * Lists a folder in one pass: each entry is filtered by name, then by file status, and the
 * surviving names are sorted because directory iteration has no defined order.
 */
#include "SavedDesigns.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kolvar {

namespace fs = std::filesystem;

namespace {

bool EndsWithSavExtension(const std::string& name) {
  static constexpr char kExt[] = ".sav";
  constexpr size_t n = sizeof kExt - 1;
  // Without this, name.size() - n would wrap for names under four characters, since size_t is
  // unsigned.
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> ListSavedDesigns(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return names;
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  for (const fs::directory_entry& e : it) {
    std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.' || !EndsWithSavExtension(name)) continue;
    std::error_code sec;
    // Follows symbolic links, so a link to a regular file is listed under the link's name and a
    // dangling one is skipped.
    fs::file_status st = e.status(sec);
    if (sec || !fs::is_regular_file(st)) continue;
    // One write bit of any class suffices: mode 0444 is skipped, 0464 kept, whoever the current
    // user is.
    if ((st.permissions() & kWrite) == fs::perms::none) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kolvar
