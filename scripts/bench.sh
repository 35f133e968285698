#!/usr/bin/env bash
# Builds the benchmarks in Release into build/bench and prints one table:
# the heavy paths on a generated catalogue at the format's limits (Google
# Benchmark, headless window), then what the user of the real Qt window
# waits for: every action from its input event to the window idle after its
# last repaint, against one bare repaint in the same round (offscreen), the
# cold start against an empty window (offscreen, and on Xvfb when it is
# installed), the peak memory, and the actions on a pathological catalogue.
# Ends with one line per goal, "goal<TAB>name<TAB>measured<TAB>limit<TAB>ok|MISSED",
# and exits 3 when a goal is missed (1 when a measurement failed).
# Extra arguments go to the Google Benchmark executable (for example
# --benchmark_filter=AutoSelect).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs="$(nproc)"
if [ "$jobs" -gt 4 ]; then jobs=4; fi  # a shared machine
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKOLVAR_BUILD_BENCH=ON -DKOLVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j"$jobs" --target kolvar_bench kolvar_bench_qt >/dev/null

work="$(mktemp -d)"
xpid=""
cleanup() {
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/xdg"

# An X server of our own for the cold starts; it tells its display number
# once it accepts connections.
display=""
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp 7>"$work/display" 2>"$work/xvfb.err" &
  xpid=$!
  for _ in $(seq 50); do
    if [ -s "$work/display" ]; then display=":$(tr -d '[:space:]' <"$work/display")"; break; fi
    sleep 0.1
  done
  if [ -z "$display" ]; then echo "bench: Xvfb did not start, cold starts offscreen only" >&2; fi
fi

# The calculation runs print numbers with a decimal point whatever the
# locale; run under the C locale so that the table's own figures do too.
export LC_ALL=C

build/bench/bench/kolvar_bench --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@" >"$work/calc.csv" 2>"$work/calc.err" || {
  cat "$work/calc.err" >&2
  exit 1
}
qt_status=0
XDG_RUNTIME_DIR="$work/xdg" QT_QPA_PLATFORM=offscreen KOLVAR_BENCH_DISPLAY="$display" \
    build/bench/bench/kolvar_bench_qt >"$work/qt.txt" 2>"$work/qt.err" || qt_status=$?
if [ "$qt_status" -ne 0 ] && [ "$qt_status" -ne 3 ]; then
  cat "$work/qt.txt"
  cat "$work/qt.err" >&2
  exit 1
fi

grep '^catalogue:' "$work/calc.err" || true
printf '%-48s %12s  %s\n' "case" "time" "note"
printf '%-48s %12s  %s\n' "----" "----" "----"
# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...,
# error_occurred,error_message; the median row of each case is shown.
awk -F, 'NR > 1 && $1 ~ /_median"$/ {
  name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/^BM_/, "", name)
  err = ($9 == "true") ? "  ERROR " $10 : ""
  printf "%-48s %9.3f %-2s  median of 5 repetitions, CPU %.3f %s%s\n", name, $3, $5, $4, $5, err
}' "$work/calc.csv"
awk -F, 'NR > 1 && $9 == "true" { bad = 1 } END { exit bad }' "$work/calc.csv" || {
  echo "bench: a benchmark reported an error" >&2
  exit 1
}
grep -v '^goal' "$work/qt.txt"
grep -v '^$' "$work/qt.err" >&2 || true
grep '^goal' "$work/qt.txt"
# The refined evaluation that the window "Уточнённый расчёт" adds to every
# run, against one bare optimisation run (both medians, same process).
refined_status=0
awk -F, '$1 ~ /^"BM_RefinedEvaluate_Default_median"$/ { r = $3 }
         $1 ~ /^"BM_RunOptimisation_Default_median"$/ { o = $3 }
         END { if (r == "" || o == "" || o <= 0) exit 1
               ratio = r / o; ok = ratio <= 1.0
               printf "goal\trefined\t%.3f\t1\t%s\n", ratio, ok ? "ok" : "MISSED"
               exit ok ? 0 : 3 }' "$work/calc.csv" || refined_status=$?
if [ "$refined_status" -eq 1 ] && [ "$#" -eq 0 ]; then
  echo "bench: no timing of the refined evaluation" >&2
  exit 1
fi
if [ "$qt_status" -eq 3 ] || [ "$refined_status" -eq 3 ]; then
  echo "bench: a goal was missed" >&2
  exit 3
fi
