#!/usr/bin/env bash
# Builds the benchmarks in Release into build/bench and prints two tables.
# First what the user of the program sees on an X display (kolvar_xbench on
# an Xvfb of our own, held connected by a client for the whole bench): the
# real program `kolvarqdv` driven by real input (XTest), every action timed
# from its input to its last drawing into the frame buffer (DAMAGE) against
# a bare repaint of the whole window in the same round, alone and with the
# sketch, "Графики" and "Уточнённый расчёт" open; its cold start against a
# plain empty QDialog. Then the heavy paths on a generated catalogue at the
# format's limits (Google Benchmark, headless window), and what the user of
# the real Qt window waits for offscreen: every action from its input event
# to the window idle after its last repaint, against one bare repaint in
# the same round, the cold start against an empty window (offscreen, and on
# the same Xvfb), the peak memory, and the actions on a pathological
# catalogue.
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
cmake --build build/bench -j"$jobs" --target kolvar_bench kolvar_bench_qt kolvar_run_floor \
      kolvar_xbench kolvar_bench_empty kolvarqdv >/dev/null

work="$(mktemp -d)"
xpid=""
holdpid=""
cleanup() {
  if [ -n "$holdpid" ]; then kill "$holdpid" 2>/dev/null || true; fi
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/xdg"

# An X server of our own, private (no TCP, a cookie of its own), wide enough
# for the main window and its companions side by side; it tells its display
# number once it accepts connections. A client stays connected for the
# whole bench: an X server whose last client leaves resets itself, which
# would add its reset to every cold start.
cookie="$(mcookie)"
: >"$work/xauth"
xauth -q -f "$work/xauth" add :0 . "$cookie"
Xvfb -displayfd 7 -screen 0 4000x1400x24 -nolisten tcp -auth "$work/xauth" \
    7>"$work/display" 2>"$work/xvfb.err" &
xpid=$!
display=""
for _ in $(seq 50); do
  if [ -s "$work/display" ]; then display=":$(tr -d '[:space:]' <"$work/display")"; break; fi
  sleep 0.1
done
if [ -z "$display" ]; then
  cat "$work/xvfb.err" >&2
  echo "bench: Xvfb did not start" >&2
  exit 1
fi
xauth -q -f "$work/xauth" add "$display" . "$cookie"
export XAUTHORITY="$work/xauth"
DISPLAY="$display" build/bench/bench/kolvar_xbench --hold >"$work/hold.txt" &
holdpid=$!
for _ in $(seq 50); do
  if [ -s "$work/hold.txt" ]; then break; fi
  sleep 0.1
done
if [ ! -s "$work/hold.txt" ]; then echo "bench: no client could connect to Xvfb" >&2; exit 1; fi

# The calculation runs print numbers with a decimal point whatever the
# locale; run under the C locale so that the table's own figures do too.
export LC_ALL=C

# The measuring tool first times a known drawing of a test window of its
# own; then the program on screen (21 interleaved rounds, medians).
DISPLAY="$display" build/bench/bench/kolvar_xbench --self-test >"$work/xself.txt" || {
  cat "$work/xself.txt" >&2
  echo "bench: the on-screen measuring tool failed its own test" >&2
  exit 1
}
screen_status=0
DISPLAY="$display" build/bench/bench/kolvar_xbench "$PWD/build/bench/app/kolvarqdv" \
    "$PWD/build/bench/bench/kolvar_bench_empty" 21 >"$work/screen.txt" 2>"$work/screen.err" ||
    screen_status=$?
if [ "$screen_status" -ne 0 ] && [ "$screen_status" -ne 3 ]; then
  cat "$work/screen.txt"
  cat "$work/screen.err" >&2
  exit 1
fi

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

printf '%-48s %12s  %s\n' "on screen (Xvfb $display, kolvarqdv)" "time" "note"
printf '%-48s %12s  %s\n' "----" "----" "----"
cat "$work/xself.txt"
grep -v '^goal' "$work/screen.txt"
grep -v '^$' "$work/screen.err" >&2 || true
echo
grep '^catalogue:' "$work/calc.err" || true
printf '%-48s %12s  %s\n' "case (offscreen and headless)" "time" "note"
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
# The sweep's scaling, from the 20 000-point sweeps: the speed-up on N
# threads over one thread for each N timed; the most threads timed are the
# machine's cores, the command's default. Goals: on every N at least 0.75 x N
# (the worst ratio is the goal line), at the default at least 10 x on 15 cores
# (2/3 of the cores), and never slower with more threads (the worst ratio of
# a time to the time on the next fewer threads). One core: nothing to scale.
awk -F, 'NR > 1 && $1 ~ /^"BM_Sweep20000_Evaluate\/[0-9]+\/real_time_median"$/ {
  n = $1; sub(/^"BM_Sweep20000_Evaluate\//, "", n); sub(/\/.*/, "", n)
  t[n + 0] = $3; ns[++count] = n + 0
}
END {
  for (i = 2; i <= count; ++i) {
    for (j = i; j > 1 && ns[j - 1] > ns[j]; --j) { x = ns[j]; ns[j] = ns[j - 1]; ns[j - 1] = x }
  }
  if (count < 1 || ns[1] != 1) { print "bench: the sweep was not timed on 1 thread" > "/dev/stderr"; exit 1 }
  worst = 1e9; slower = 0
  if (count == 1) { worst = 1; slower = 1 }
  for (i = 2; i <= count; ++i) {
    n = ns[i]; s = t[1] / t[n]
    if (s / n < worst) worst = s / n
    if (t[n] / t[ns[i - 1]] > slower) slower = t[n] / t[ns[i - 1]]
    printf "%-48s %9.2f x   %.2f x %i threads (%.3f ms against %.3f ms on 1)\n", "Sweep20000 speed-up on " n " threads", s, s / n, n, t[n], t[1]
  }
  cores = ns[count]; sd = t[1] / t[cores]; limit = 10 * cores / 15
  printf "goal\tsweep-scaling\t%.3f\t0.75\t%s\n", worst, (worst >= 0.75 ? "ok" : "MISSED") > goals
  printf "goal\tsweep-default-threads\t%.3f\t%g\t%s\n", sd, limit, (sd >= limit ? "ok" : "MISSED") > goals
  printf "goal\tsweep-more-threads\t%.3f\t1\t%s\n", slower, (slower <= 1 ? "ok" : "MISSED") > goals
}' goals="$work/sweep-goals.txt" "$work/calc.csv" || exit 1
echo "(the sweep's speed-ups: sweep-scaling and sweep-default-threads must reach their limit, sweep-more-threads stay at or below it)"
grep -v '^goal' "$work/qt.txt"
grep -v '^$' "$work/qt.err" >&2 || true

# The peak memory (VmHWM, GNU time's %M) of a sweep of kolvarqdv-calc: 51 x 251
# points of the evaluate command on the default threads, the highest of 3 runs.
cmake --build build/bench -j"$jobs" --target kolvarqdv-calc >/dev/null
mkdir "$work/sweep"
cp data/*.txt "$work/sweep/"
cp tests/fixtures/design/default.sav "$work/sweep/mine.sav"
sweep_kib=0
for _ in 1 2 3; do
  (cd "$work/sweep" && /usr/bin/time -f %M -o peak.txt "$OLDPWD/build/bench/cli/kolvarqdv-calc" \
      sweep mine.sav --vary w11=10:60:1 --vary F=50:300:1 >rows.tsv) || {
    echo "bench: the sweep of kolvarqdv-calc failed" >&2
    exit 1
  }
  rows="$(wc -l <"$work/sweep/rows.tsv")"
  if [ "$rows" -ne 12802 ]; then
    echo "bench: the sweep of kolvarqdv-calc printed $rows lines, not a header and 12 801 rows" >&2
    exit 1
  fi
  kib="$(tail -n 1 "$work/sweep/peak.txt")"
  if [ "$kib" -gt "$sweep_kib" ]; then sweep_kib="$kib"; fi
done
sweep_goal="$(awk -v k="$sweep_kib" 'BEGIN { m = k / 1024; printf "goal\tsweep-memory\t%.3f\t8\t%s\n", m, m <= 8 ? "ok" : "MISSED" }')"
printf '%-48s %9.1f MiB  VmHWM, 12 801 points, highest of 3 runs (goal <= 8)\n' \
    "calc: peak memory of a sweep" "$(awk -v k="$sweep_kib" 'BEGIN { print k / 1024 }')"

grep '^goal' "$work/screen.txt"
if [ "$screen_status" -eq 3 ]; then qt_status=3; fi
grep '^goal' "$work/qt.txt"
cat "$work/sweep-goals.txt"
if grep -q 'MISSED$' "$work/sweep-goals.txt" && [ "$qt_status" -ne 3 ]; then qt_status=3; fi
echo "$sweep_goal"
if [[ "$sweep_goal" == *MISSED ]]; then qt_status=3; fi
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
# One optimisation run of the default design against its floor, the
# double-precision operations it executes at one per clock cycle: the run's
# time in cycles of the time-stamp counter (kolvar_run_floor --cycles: the
# median of 31 rounds of 2000 runs, the counter's rate measured against
# CLOCK_MONOTONIC_RAW) over its double-precision operations, counted
# instruction by instruction (callgrind's count of each executed instruction
# inside RunOptimisation, 10 runs, by objdump's mnemonic: scalar arithmetic,
# square roots, fused multiply-adds, compares and conversions, packed ones by
# their lanes; the mathematical library's own included). Lackey's F64 count
# is shown beside it: lackey files the scalar SSE arithmetic (addsd, mulsd,
# divsd ...) under V128, so its F64 count holds mostly the library's fused
# multiply-adds and the conversions. The run's time is also shown against a
# fixed floor of 4000 operations, the least the run was estimated to need, so
# that removing redundant operations cannot make the figure look worse.
# Skipped without valgrind.
floor_status=0
if command -v valgrind >/dev/null 2>&1; then
  floor_bin=build/bench/bench/kolvar_run_floor
  valgrind --tool=callgrind --dump-instr=yes --dump-line=no --compress-pos=no --compress-strings=no \
      --callgrind-out-file="$work/floor.cg" \
      "--toggle-collect=kolvar::RunOptimisation(*CRunModels const&, kolvar::CRunValues const&)" \
      "$floor_bin" 10 >/dev/null 2>"$work/floor.err" || { cat "$work/floor.err" >&2; exit 1; }
  floor_ir="$(awk '/^(summary|totals):/ { print $2; exit }' "$work/floor.cg")"
  # Executions per instruction: "object address count", the costs of calls
  # (the line after calls=) left out.
  awk '/^ob=/ { ob = substr($0, 4); next }
       /^calls=/ { call = 1; next }
       /^0x[0-9a-f]+ [0-9]+$/ { if (!call) n[ob " " $1] += $2 }
       { call = 0 }
       END { for (k in n) print k, n[k] }' "$work/floor.cg" >"$work/floor.instr"
  floor_dp="$(awk '{ print $1 }' "$work/floor.instr" | sort -u | while IFS= read -r ob; do
    [ -f "$ob" ] || continue
    objdump -d --no-show-raw-insn "$ob" | awk -v ob="$ob" '
      FNR == NR { if ($1 == ob) n[$2] = $3; next }
      /^ +[0-9a-f]+:/ {
        a = "0x" substr($1, 1, length($1) - 1); m = $2
        if (!(a in n)) next
        if (m ~ /^v?(add|sub|mul|div|sqrt|min|max)sd$/ || m ~ /^vfn?m(add|sub)[0-9]+sd$/ ||
            m ~ /^v?u?comisd$/ || m ~ /^v?cvtt?sd2si[lq]?$/ || m ~ /^v?cvtsi2sd[lq]?$/ ||
            m ~ /^v?cvt(sd2ss|ss2sd)$/ || m ~ /^v?roundsd$/) s += n[a]
        else if (m ~ /^v?(add|sub|mul|div|sqrt|min|max)pd$/ || m ~ /^vfn?m(add|sub)[0-9]+pd$/ ||
                 m ~ /^v?cvtt?(pd2dq|dq2pd)$/) s += ($0 ~ /%ymm/ ? 4 : 2) * n[a]
      }
      END { print s + 0 }' "$work/floor.instr" -
  done | awk '{ t += $1 } END { print t / 10 }')"
  f64() { valgrind --tool=lackey --detailed-counts=yes "$floor_bin" "$1" 2>&1 >/dev/null |
            awk '$2 == "F64" { gsub(/,/, "", $5); print $5 }'; }
  f64_1="$(f64 1)"; f64_101="$(f64 101)"
  "$floor_bin" --cycles >"$work/floor.tsc" 2>"$work/floor.err" || { cat "$work/floor.err" >&2; exit 1; }
  awk -v ir="$floor_ir" -v a="$f64_1" -v b="$f64_101" -v dp="$floor_dp" '
    { v[$1] = $2 }
    END {
    hz = v["tsc-hz"]; cyc = v["cycles-median"]
    if (ir == "" || a == "" || b == "" || b <= a || hz == "" || cyc == "" || !(dp > 0)) exit 1
    run = ir / 10; flops = (b - a) / 100; ratio = cyc / dp; ok = ratio <= 4
    printf "%-48s %12d  instructions, one run (callgrind)\n", "calc: optimisation run", run
    printf "%-48s %12.0f  TSC cycles, one run (%.0f ns, median of 31 x 2000; TSC %.1f MHz)\n", "calc: optimisation run", cyc, v["ns-median"], hz / 1e6
    printf "%-48s %12d  double-precision operations, one run, counted instruction by instruction (%.2f cycles each)\n", "calc: its floor", dp, cyc / dp
    printf "%-48s %12d  F64 operations, one run (lackey; %.2f cycles each)\n", "calc: lackey F64 count", flops, cyc / flops
    printf "%-48s %12.2f  x a fixed floor of 4000 operations at one per cycle\n", "calc: optimisation run", cyc / 4000
    printf "goal\trun-floor\t%.2f\t4\t%s\n", ratio, ok ? "ok" : "MISSED"
    exit ok ? 0 : 3 }' "$work/floor.tsc" || floor_status=$?
  if [ "$floor_status" -eq 1 ]; then echo "bench: no count of the run's floor" >&2; exit 1; fi
fi
if [ "$qt_status" -eq 3 ] || [ "$refined_status" -eq 3 ] || [ "$floor_status" -eq 3 ]; then
  echo "bench: a goal was missed" >&2
  exit 3
fi
