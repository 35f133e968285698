// Round tick values for the chart axes, as an engineer reads a graph: a
// linear axis runs from one multiple of its step to another, the step 1, 2
// or 5 times a power of ten; a logarithmic axis spans whole decades.
#pragma once

namespace kolvar::plots {

// The ticks of a linear axis: `lo` and `hi` are multiples of `step`,
// `intervals` steps apart; `decimals` digits after the point print every
// tick exactly.
struct CLinearTicks {
  double lo = 0, hi = 1, step = 0.2;
  int intervals = 5;
  int decimals = 1;
};

// The ticks of a linear axis over the values [lo, hi] with at most
// `maxIntervals` steps (at least 2): the smallest 1-2-5 step that covers the
// values in that many steps. A single value gets a span around it; a span
// that is not finite gets [0, 1].
CLinearTicks LinearTicks(double lo, double hi, int maxIntervals = 6);

// The ticks of a linear axis that keeps the span [lo, hi] as it is: the
// smallest 1-2-5 step with at most `maxTicks` (at least 2) of its multiples
// in the span; `lo` and `hi` of the result are the first and the last of
// them, `intervals` the steps between. A span that is not finite, or a
// single value, gets the ticks LinearTicks gives.
CLinearTicks InnerTicks(double lo, double hi, int maxTicks = 6);

// The decades of a logarithmic axis over the positive values [lo, hi]: from
// the power of ten at or below `lo` to the one at or above `hi`, at least
// one decade. Values that are not finite or not positive give 1..10.
struct CDecades {
  double lo = 1, hi = 10;
  int decades = 1;
};
CDecades LogDecades(double lo, double hi);

}  // namespace kolvar::plots
