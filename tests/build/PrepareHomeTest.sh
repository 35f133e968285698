#!/usr/bin/env bash
# ./run's preparation of the working folder: the shipped files are copied in
# only where missing, the folder's path is printed, and --announce tells the
# user where the folder is and how to run kolvarqdv-calc there.
set -euo pipefail
script="$1"
home="$(mktemp -d)/my home"
trap 'rm -rf "$(dirname "$home")"' EXIT
mkdir -p "$home"
printf 'changed' >"$home/ReadMe.txt"
out="$(KOLVARQDV_HOME="$home" "$script" --announce 2>"$home/../err")"
err="$(cat "$home/../err")"
fail() { echo "FAIL: $*"; echo "stdout: $out"; echo "stderr: $err"; exit 1; }
[ "$out" = "$home" ] || fail "stdout is not the folder"
[[ "$err" == *"рабочая папка программы $home"* ]] || fail "the folder is not announced"
[[ "$err" == *"kolvarqdv-calc --dir \"$home\""* ]] || fail "the calculator's --dir is not shown"
[ "$(cat "$home/ReadMe.txt")" = "changed" ] || fail "a changed file was replaced"
[ -f "$home/Cores series.txt" ] || fail "the series list was not copied"
quiet="$(KOLVARQDV_HOME="$home" "$script" 2>&1)"
[ "$quiet" = "$home" ] || fail "without --announce only the folder is printed"
echo "ok"
