// Fuzz target of the series database reader: any bytes, read as the window
// reads the file (cut at the first zero byte, decoded from Windows-1251),
// then the limits and the order of the table that it must always keep.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/CoreSeries.h"
#include "catalogue/FileIO.h"
#include "catalogue/TextRules.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kolvar::fuzz::Violation;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  kolvar::CutAtNul(bytes);
  const std::string text = kolvar::Cp1251ToUtf8(bytes);
  // The window keeps one series and loads over it: so does this target,
  // from a series already loaded with the fixed catalogue.
  static auto series = std::make_unique<kolvar::CCoreSeries>();
  kolvar::ParseSeriesDatabase(kolvar::fuzz::FixedSeriesText(), *series);
  std::vector<std::string> warnings;
  const kolvar::Status r = kolvar::ParseSeriesDatabase(text, *series, &warnings);
  const kolvar::CCoreSeries& s = *series;

  using Kind = kolvar::Status::Kind;
  if (r.kind() != Kind::kOk && r.kind() != Kind::kIncomplete && r.kind() != Kind::kUnterminated)
    Violation("status kind");
  if (r.IsUnterminated() == r.key().empty()) Violation("failed key");
  if (s.lastCore < -1 || s.lastCore >= kolvar::kMaxCores) Violation("lastCore out of range");
  if (s.nB < 0 || s.nB > kolvar::kMaxGrid || s.nF < 0 || s.nF > kolvar::kMaxGrid) Violation("grid size");
  // Outside row 0 / column 0 up to nB / nF every entry of the loss table is 0.
  for (int v = 0; v < 20; ++v) {
    for (int k = 0; k < 20; ++k) {
      const bool inside = (v == 0 && k >= 1 && k <= s.nB) || (k == 0 && v >= 1 && v <= s.nF) ||
                          (v >= 1 && v <= s.nF && k >= 1 && k <= s.nB);
      if (!inside && s.lossTable[v][k] != 0) Violation("loss table entry outside the grid");
    }
  }
  // Ascending by area product whenever the products can be compared.
  bool comparable = true;
  for (int i = 0; i <= s.lastCore; ++i) {
    const kolvar::CCoreRecord& c = s.cores[static_cast<size_t>(i)];
    if (std::isnan(c.Ae * c.Wa)) comparable = false;
    if (c.name.find("QDV") != 0 && !c.name.empty()) Violation("core name not beginning with QDV", c.name);
  }
  if (comparable) {
    for (int i = 0; i < s.lastCore; ++i) {
      const kolvar::CCoreRecord& a = s.cores[static_cast<size_t>(i)];
      const kolvar::CCoreRecord& b = s.cores[static_cast<size_t>(i + 1)];
      if (a.Ae * a.Wa > b.Ae * b.Wa) Violation("cores not ordered by area product", b.name);
    }
  }
  for (const std::string& w : warnings)
    if (w.empty()) Violation("empty warning");
  return 0;
}
