#!/usr/bin/env bash
# Builds the benchmarks in Release into build/bench and prints one table:
# the heavy paths on a generated catalogue at the format's limits (Google
# Benchmark, headless window), then the Qt window's actions against its bare
# repaint and its peak memory with and without calculations (offscreen).
# Extra arguments go to the Google Benchmark executable (for example
# --benchmark_filter=AutoSelect).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs="$(nproc)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DKOLVAR_BUILD_BENCH=ON -DKOLVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j"$jobs" --target kolvar_bench kolvar_bench_qt >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/xdg"

# The calculation runs print numbers with a decimal point whatever the
# locale; run under the C locale so that the table's own figures do too.
export LC_ALL=C

build/bench/bench/kolvar_bench --benchmark_format=csv --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true "$@" >"$work/calc.csv" 2>"$work/calc.err" || {
  cat "$work/calc.err" >&2
  exit 1
}
XDG_RUNTIME_DIR="$work/xdg" QT_QPA_PLATFORM=offscreen \
    build/bench/bench/kolvar_bench_qt >"$work/qt.txt" 2>"$work/qt.err" || {
  cat "$work/qt.err" >&2
  exit 1
}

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
cat "$work/qt.txt"
grep -v '^$' "$work/qt.err" >&2 || true
