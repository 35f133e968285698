// The limit tests' own TDK N87 series, frozen as it was when their designs
// were chosen (ring R16 × 9.6 × 6.3, dB 0.28 T, tmax 130 °C): the tests of
// the limit marks keep their figures when the shipped catalogue is revised.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace kolvar::testing {

// The frozen series file (Windows-1251, CR LF, as the shipped ones).
inline std::string FrozenN87Path() {
  return std::string(KOLVAR_FIXTURE_DIR) + "/limits/TDK N87 rings.txt";
}

// Writes the frozen series over the copy of the shipped one in `folder`.
inline bool UseFrozenN87(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::copy_file(FrozenN87Path(), folder / "TDK N87 rings.txt",
                             std::filesystem::copy_options::overwrite_existing, ec);
  return !ec;
}

}  // namespace kolvar::testing
