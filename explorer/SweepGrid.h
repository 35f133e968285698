// The grid of a design sweep: one or two numeric keys of the saved design,
// each stepped from FROM to TO by STEP, and the designs at its points.
//
// A point's value is FROM + i·STEP for the i-th step (never a running sum),
// so every point is reproducible from its index alone. The number of steps
// is counted once, in integers, and the whole grid is capped: no loop over a
// grid depends on floating-point arithmetic to end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "design/DesignInputs.h"

namespace kolvar::explorer {

// The largest number of points a grid may have (all axes together).
constexpr size_t kMaxGridPoints = 1000000;

// The fraction of a step by which TO may fall short of the last value that
// still counts, so that 0.1:0.3:0.1 has three values despite rounding.
constexpr double kStepSlack = 1e-9;

// One varied key: KEY=FROM:TO:STEP.
struct CSweepAxis {
  std::string key;
  double from = 0, to = 0, step = 0;
  size_t count = 0;  // number of values, at least 1
  // Decimals written in FROM and STEP (the more of the two); −1 when one of
  // them has an exponent.
  int decimals = -1;

  // The i-th value (i < count): from + i·step, rounded to `decimals` so that
  // 0.1:0.3:0.1 gives 0.3 and not the sum's 0.30000000000000004.
  double Value(size_t i) const;
};

// Returns true iff `key` names a numeric field of the saved design that a
// sweep may vary: every key but `series` and `core`.
bool IsNumericKey(std::string_view key);

// Parses "KEY=FROM:TO:STEP" (well-formed numbers with a decimal point, read
// in the C locale). STEP must be positive and TO not below FROM; FROM = TO
// gives one value. An integer key (see ValueText) needs a whole FROM and
// STEP, and every value within the range of int. Returns false with a
// Russian message naming the key in `error` on a bad text, a malformed
// number, an unknown or non-numeric key, a fractional or out-of-range value
// of an integer key, or more than kMaxGridPoints values.
bool ParseAxis(std::string_view text, CSweepAxis& axis, std::string& error);

// The grid of up to two axes, enumerated in row-major order: the first axis
// varies slowest.
class CSweepGrid {
 public:
  // REQUIRES: 1 or 2 axes with distinct keys, product of counts ≤ kMaxGridPoints
  // (CheckAxes says so).
  explicit CSweepGrid(std::vector<CSweepAxis> axes);

  const std::vector<CSweepAxis>& Axes() const { return axes_; }
  size_t Size() const { return size_; }

  // The value of every axis at point `index` (< Size()), in axis order.
  std::vector<double> ValuesAt(size_t index) const;

  // `base` with the varied keys set to the values of point `index`, or to
  // `values` (those of ValuesAt).
  CDesignInputs DesignAt(const CDesignInputs& base, size_t index) const;
  CDesignInputs DesignAt(const CDesignInputs& base, const std::vector<double>& values) const;

 private:
  std::vector<CSweepAxis> axes_;
  size_t size_ = 0;
};

// Returns an empty text when `axes` can form a grid (one or two axes,
// distinct keys, at most kMaxGridPoints points), else the Russian reason.
std::string CheckAxes(const std::vector<CSweepAxis>& axes);

// The text a numeric key gets for `value`: integer fields (the radio
// choices, the winding order, stek and the parallel-wire counts) the value
// rounded to the nearest integer "%i"; real fields the shortest text
// without an exponent that reads back as the same double. Texts always
// carry a decimal point.
std::string ValueText(std::string_view key, double value);

// Sets the numeric key `key` of `in` to `value` (as ValueText gives it).
// REQUIRES: IsNumericKey(key).
void SetNumericKey(CDesignInputs& in, std::string_view key, double value);

}  // namespace kolvar::explorer
