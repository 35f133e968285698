#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs each for a bounded
# time from its seed corpus in fuzz/corpus/<target>/. New inputs go to
# build/fuzz/corpus/<target>/, a crash, hang or leak to
# build/fuzz/artifacts/<target>/ (the seed corpus is never written).
#
#   scripts/fuzz.sh [seconds per target, default 20] [processes per target, default 1]
#
# Prints one line per target with its executions, and exits non-zero when
# any target found a fault. Inputs that once showed a fault stay in the
# seed corpora; replay one with
#   build/fuzz/fuzz/fuzz_runs fuzz/corpus/runs/<file>
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
secs="${1:-20}"
procs="${2:-1}"
targets=(keyvalue series_database design runs series_runs)
declare -A maxlen=([keyvalue]=4096 [series_database]=16384 [design]=10000 [runs]=1024 [series_runs]=16384)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DKOLVAR_BUILD_FUZZ=ON -DKOLVAR_BUILD_GUI=OFF -DKOLVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Numbers must read and print the same under any locale.
export LC_ALL="${LC_ALL:-C}"

status=0
printf '%-18s %12s  %s\n' "target" "executions" "result"
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  artifacts="build/fuzz/artifacts/$t"
  logs="build/fuzz/logs/$t"
  mkdir -p "$corpus" "$artifacts" "$logs"
  rm -f "$logs"/*.log
  pids=()
  for ((p = 1; p <= procs; p++)); do
    build/fuzz/fuzz/fuzz_"$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
        -max_len="${maxlen[$t]}" -seed="$p" -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$t" >"$logs/$p.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  runs=$(cat "$logs"/*.log | awk -F: '/^stat::number_of_executed_units:/ { n += $NF } END { print n + 0 }')
  if [ "$failed" -eq 0 ]; then
    result="ok ($procs process(es), ${secs}s)"
  else
    status=1
    found=$(grep -h -m1 -E '^==[0-9]+==ERROR|runtime error|property violated|ALARM|timeout' "$logs"/*.log | head -1 || true)
    result="FAULT: ${found:-see $logs}; reproducer in $artifacts/"
  fi
  printf '%-18s %12s  %s\n' "$t" "$runs" "$result"
done
exit $status
