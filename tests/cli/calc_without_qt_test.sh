#!/usr/bin/env bash
# kolvarqdv-calc without Qt: the calculator's executable needs no Qt library
# (the DT_NEEDED entries of its ELF file), its calculating commands run with
# none loaded (the dynamic loader's own record, LD_DEBUG=libs), and the
# drawing commands, which run in the drawing program, still work through it:
# from the build tree, and from an installed tree started in an empty folder
# with an empty home, where the drawing program lives in libexec/kolvarqdv
# and the catalogue is seeded from the calculator's shipped folder. Without
# the drawing program the calculator says where it looked and ends with 2.
#
#   calc_without_qt_test.sh CALC_EXE DRAW_EXE BUILD_DIR SOURCE_DIR
set -euo pipefail
calc="$(realpath "$1")"
draw="$(realpath "$2")"
build="$(realpath "$3")"
src="$(realpath "$4")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

# ---- what the executables need -------------------------------------------------
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
calc_needs="$(needed "$calc")"
grep -q '^libc\.so' <<<"$calc_needs" || fail "readelf read no libc among $calc's needs: $calc_needs"
if grep -qi 'qt' <<<"$calc_needs"; then fail "kolvarqdv-calc needs Qt: $(grep -i qt <<<"$calc_needs" | tr '\n' ' ')"; fi
grep -q '^libQt6Gui\.so' <<<"$(needed "$draw")" || fail "the drawing program needs no libQt6Gui"

# ---- what the commands load ------------------------------------------------------
mkdir "$work/folder"
cp "$src"/data/*.txt "$work/folder/"
cp "$src/tests/fixtures/design/default.sav" "$work/folder/mine.sav"
# The libraries the dynamic loader looked for or initialised for a command
# run in the folder (every image, the drawing program's too), one a line;
# the command's exit code in $work/code, its standard output in $work/out.
loaded() {
  local code=0
  (cd "$work/folder" && LD_DEBUG=libs "$calc" "$@" >"$work/out" 2>"$work/debug") || code=$?
  echo "$code" >"$work/code"
  sed -n 's/.*calling init: //p; s/.*find library=\([^ ]*\).*/\1/p' "$work/debug"
}
for run in "evaluate mine.sav" "design mine.sav --format json" "autoselect mine.sav --format tsv" \
           "sweep mine.sav --vary w11=10:20:5 --vary F=50:70:10 --run design" "spice mine.sav" "mas mine.sav" "--version" "--help"; do
  # shellcheck disable=SC2086  # the words of the command line
  libs="$(loaded $run)"
  [ "$(cat "$work/code")" -eq 0 ] || fail "kolvarqdv-calc $run ended with $(cat "$work/code")"
  [ -s "$work/out" ] || fail "kolvarqdv-calc $run printed nothing"
  grep -q 'libstdc++' <<<"$libs" || fail "kolvarqdv-calc $run: the loader's record shows no libstdc++"
  if grep -qi 'libqt' <<<"$libs"; then fail "kolvarqdv-calc $run loads $(grep -i libqt <<<"$libs" | tr '\n' ' ')"; fi
done
# The drawing commands load Qt, in the drawing program.
libs="$(loaded report mine.sav --pdf sheet.pdf)"
[ "$(cat "$work/code")" -eq 0 ] || fail "report ended with $(cat "$work/code"): $(grep -v '^ *[0-9]*:' "$work/debug")"
grep -q 'libQt6Gui' <<<"$libs" || fail "report loaded no libQt6Gui"
[ "$(head -c 5 "$work/folder/sheet.pdf" 2>/dev/null)" = "%PDF-" ] || fail "report wrote no PDF"

# ---- the installed calculator, in an empty folder for a new user --------------------
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
keep=()
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!v:-}" ] && keep+=("$v=${!v}")
done
mkdir "$work/designs" "$work/home"
cp "$src/tests/fixtures/design/default.sav" "$work/designs/mine.sav"
installed() {  # the installed calculator in a clean environment; its exit code in $work/code
  local code=0
  (cd "$work/designs" && env -i "${keep[@]}" PATH=/usr/bin:/bin HOME="$work/home" LC_ALL="${LC_ALL:-C}" \
      timeout 60 "$prefix/bin/kolvarqdv-calc" "$@" >"$work/out" 2>"$work/err") || code=$?
  echo "$code" >"$work/code"
}
installed report mine.sav --png sketch.png
[ "$(cat "$work/code")" -eq 0 ] || fail "installed report ended with $(cat "$work/code"): $(cat "$work/err")"
grep -qx 'Записан файл sketch.png' "$work/out" || fail "installed report said: $(cat "$work/out")"
file -b "$work/designs/sketch.png" 2>/dev/null | grep -q '^PNG image data' || fail "installed report wrote no PNG"
[ -f "$work/home/.local/share/KolvarQDV/Cores series.txt" ] || fail "installed report did not seed the catalogue"
installed plot mine.sav --chart turns --csv turns.csv
[ "$(cat "$work/code")" -eq 0 ] || fail "installed plot ended with $(cat "$work/code"): $(cat "$work/err")"
[ -s "$work/designs/turns.csv" ] || fail "installed plot wrote no CSV"

# Without the drawing program: the places looked in, code 2, nothing written.
rm "$prefix/libexec/kolvarqdv/kolvarqdv-calc-draw"
installed report mine.sav --pdf lost.pdf
[ "$(cat "$work/code")" -eq 2 ] || fail "report without the drawing program ended with $(cat "$work/code")"
want="kolvarqdv-calc: не найдена программа kolvarqdv-calc-draw, которая рисует отчеты и графики (команды report и plot): искалась как $prefix/bin/kolvarqdv-calc-draw, $prefix/libexec/kolvarqdv/kolvarqdv-calc-draw."
[ "$(cat "$work/err")" = "$want" ] || fail "report without the drawing program said: $(cat "$work/err")"
[ ! -e "$work/designs/lost.pdf" ] || fail "report without the drawing program wrote a file"
installed evaluate mine.sav --format tsv
[ "$(cat "$work/code")" -eq 0 ] || fail "evaluate needs the drawing program: $(cat "$work/err")"

[ "$fails" -eq 0 ] || exit 1
echo "kolvarqdv-calc without Qt, its drawing commands through kolvarqdv-calc-draw: ok"
