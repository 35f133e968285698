#include "explorer/SweepGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "catalogue/Messages.h"
#include "catalogue/TextRules.h"
#include "text/Text.h"

namespace kolvar::explorer {
namespace {

// Keys whose text is read as an integer (or that are integers).
constexpr std::string_view kIntegerKeys[] = {"rds", "setevoe", "stab", "pri_sec", "stek",
                                             "n11", "n21",     "n22",  "n23"};

bool IsIntegerKey(std::string_view key) {
  for (std::string_view k : kIntegerKeys) {
    if (k == key) return true;
  }
  return false;
}

const CDesignField* FindField(std::string_view key) {
  for (const CDesignField& f : kDesignFields) {
    if (key == f.key) return &f;
  }
  return nullptr;
}

// True for a number as the C locale writes it: an optional sign, digits
// with at most one decimal point (one digit at least), then optionally an
// exponent (e or E, an optional sign, one digit at least). atof would read
// a prefix of anything else ("1.2.3" as 1.2, "5e" as 5, "-" as 0).
bool WellFormedNumber(std::string_view t) {
  const auto digit = [&](size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  for (; digit(i); ++i) ++digits;
  if (i < t.size() && t[i] == '.') {
    for (++i; digit(i); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == t.size();
}

// Reads a number of the range text as CAtof reads it; false for a text
// that is no well-formed number (a comma, a letter, an empty text) or a
// value that is not finite.
bool ReadNumber(std::string_view text, double& value) {
  if (!WellFormedNumber(text)) return false;
  value = CAtof(text);
  return std::isfinite(value);
}

// The values an integer key can take: those of its int field.
constexpr double kLowestInteger = -2147483648.0;
constexpr double kHighestInteger = 2147483647.0;

// Decimals up to which a value is rounded to its decimal number.
constexpr int kMaxRoundedDecimals = 15;
constexpr double kPowersOfTen[kMaxRoundedDecimals + 1] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,
                                                          1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                          1e12, 1e13, 1e14, 1e15};
// Integers below 2^53 are exact in a double.
constexpr double kExactIntegers = 9007199254740992.0;

// Digits after the point of a number text; −1 with an exponent.
int Decimals(std::string_view text) {
  if (text.find_first_of("eE") != std::string_view::npos) return -1;
  const size_t point = text.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace

double CSweepAxis::Value(size_t i) const {
  const double raw = from + static_cast<double>(i) * step;
  if (decimals < 0 || decimals > kMaxRoundedDecimals) return raw;
  // k / 10^d with both exact in a double is the double nearest to the
  // decimal number, the same that reading its text gives.
  const double scale = kPowersOfTen[decimals];
  const double k = std::round(raw * scale);
  if (!(std::fabs(k) < kExactIntegers)) return raw;
  return k / scale;
}

bool IsNumericKey(std::string_view key) {
  return FindField(key) != nullptr && key != "series" && key != "core";
}

bool ParseAxis(std::string_view text, CSweepAxis& axis, std::string& error) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    error = TextF(TextId::SweepExpectedRange, {text});
    return false;
  }
  const std::string_view key = text.substr(0, eq);
  if (!IsNumericKey(key)) {
    error = TextF(TextId::SweepNotNumericKey, {key});
    return false;
  }
  const std::string_view range = text.substr(eq + 1);
  const size_t c1 = range.find(':');
  const size_t c2 = c1 == std::string_view::npos ? c1 : range.find(':', c1 + 1);
  if (c2 == std::string_view::npos || range.find(':', c2 + 1) != std::string_view::npos) {
    error = TextF(TextId::SweepRangeForm, {key});
    return false;
  }
  const std::string_view parts[3] = {range.substr(0, c1), range.substr(c1 + 1, c2 - c1 - 1),
                                     range.substr(c2 + 1)};
  double numbers[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    if (!ReadNumber(parts[k], numbers[k])) {
      error = msg::SweepNotANumber(std::string(key), std::string(parts[k]));
      return false;
    }
  }
  const double from = numbers[0], to = numbers[1], step = numbers[2];
  if (!(step > 0)) {
    error = TextF(TextId::SweepStepAboveZero, {key});
    return false;
  }
  if (to < from) {
    error = TextF(TextId::SweepToBelowFrom, {key});
    return false;
  }
  // An integer key takes whole values only: a fractional FROM or STEP
  // would be rounded into repeated or skipped values.
  const bool integer = IsIntegerKey(key);
  if (integer && from != std::trunc(from)) {
    error = msg::SweepFractionalFrom(std::string(key));
    return false;
  }
  if (integer && step != std::trunc(step)) {
    error = msg::SweepFractionalStep(std::string(key));
    return false;
  }
  const double steps = std::floor((to - from) / step + kStepSlack);
  if (!(steps < static_cast<double>(kMaxGridPoints))) {
    error = TextF(TextId::SweepTooManyValues, {key, Format("%zu", kMaxGridPoints)});
    return false;
  }
  // Whole values below 2^53 are exact, so the last one is exactly what runs.
  if (integer && !(from >= kLowestInteger && from + steps * step <= kHighestInteger)) {
    error = msg::SweepOutOfRange(std::string(key), Format("%.0f", kLowestInteger),
                                 Format("%.0f", kHighestInteger));
    return false;
  }
  axis.key = std::string(key);
  axis.from = from;
  axis.to = to;
  axis.step = step;
  axis.count = static_cast<size_t>(steps) + 1;
  const int df = Decimals(range.substr(0, c1)), ds = Decimals(range.substr(c2 + 1));
  axis.decimals = df < 0 || ds < 0 ? -1 : std::max(df, ds);
  return true;
}

std::string CheckAxes(const std::vector<CSweepAxis>& axes) {
  if (axes.empty()) return Text(TextId::SweepNoVary);
  if (axes.size() > 2) return Text(TextId::SweepTooManyVary);
  if (axes.size() == 2 && axes[0].key == axes[1].key)
    return TextF(TextId::SweepVaryTwice, {axes[0].key});
  size_t points = 1;
  for (const CSweepAxis& a : axes) {
    if (a.count == 0 || a.count > kMaxGridPoints / points)
      return TextF(TextId::SweepTooManyPoints, {Format("%zu", kMaxGridPoints)});
    points *= a.count;
  }
  return "";
}

CSweepGrid::CSweepGrid(std::vector<CSweepAxis> axes) : axes_(std::move(axes)) {
  size_ = 1;
  for (const CSweepAxis& a : axes_) size_ *= a.count;
}

std::vector<double> CSweepGrid::ValuesAt(size_t index) const {
  std::vector<double> values(axes_.size());
  // Row-major: the last axis varies fastest.
  for (size_t k = axes_.size(); k-- > 0;) {
    values[k] = axes_[k].Value(index % axes_[k].count);
    index /= axes_[k].count;
  }
  return values;
}

CDesignInputs CSweepGrid::DesignAt(const CDesignInputs& base, size_t index) const {
  return DesignAt(base, ValuesAt(index));
}

CDesignInputs CSweepGrid::DesignAt(const CDesignInputs& base, const std::vector<double>& values) const {
  CDesignInputs in = base;
  for (size_t k = 0; k < axes_.size() && k < values.size(); ++k) SetNumericKey(in, axes_[k].key, values[k]);
  return in;
}

std::string ValueText(std::string_view key, double value) {
  if (IsIntegerKey(key)) {
    const double r = std::round(value);
    if (!(r > -2147483648.0 && r < 2147483647.0)) return Format("%.0f", r);
    return Format("%i", static_cast<int>(r));
  }
  if (value == 0) return "0";  // no "-0"
  // The shortest text without an exponent that reads back as the same
  // number (std::to_chars never looks at the locale).
  char buf[400];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return Format("%.17g", value);
  return std::string(buf, r.ptr);
}

void SetNumericKey(CDesignInputs& in, std::string_view key, double value) {
  const CDesignField* f = FindField(key);
  if (f == nullptr) return;
  const std::string text = ValueText(key, value);
  if (f->text) {
    in.*(f->text) = text;
  } else {
    in.*(f->integer) = CAtoi(text);
  }
}

}  // namespace kolvar::explorer
