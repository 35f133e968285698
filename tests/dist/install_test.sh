#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks the installed
# program as a user gets it: the files, the desktop entry and the AppStream
# metadata (validated offline), the manual pages, and two starts of the
# installed program under the offscreen platform with an empty home folder:
# the first seeds the working folder and shows results, the second leaves a
# changed file alone and brings back a removed one; a working folder that
# cannot be made is explained to the user. The installed
# kolvarqdv-calc, started in an empty folder, finds the catalogue too.
#
#   install_test.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build="$1"
src="$2"
id="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  exit 1
}

# ---- the files ----------------------------------------------------------------
# The shipped catalogue: the list, each series it names (and its temperature data), the help file.
series=()
while IFS= read -r line; do
  line="${line%$'\r'}"
  [[ "$line" =~ ^series[0-9]+=(.+)$ ]] && series+=("${BASH_REMATCH[1]}")
done <"$src/data/Cores series.txt"
[ ${#series[@]} -gt 0 ] || fail "no series read from data/Cores series.txt"
shipped=("Cores series.txt" ReadMe.txt ReadMe.en.txt)
for s in "${series[@]}"; do
  shipped+=("$s.txt")
  [ -f "$src/data/$s.temp.txt" ] && shipped+=("$s.temp.txt")  # the series' temperature data
done
for f in "${shipped[@]}"; do
  cmp -s "$src/data/$f" "$prefix/share/kolvarqdv/$f" || fail "share/kolvarqdv/$f is not data/$f"
done
for f in bin/kolvarqdv bin/kolvarqdv-calc libexec/kolvarqdv/kolvarqdv-calc-draw; do
  [ -x "$prefix/$f" ] || fail "$f is not an installed executable"
done
for f in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg" share/doc/kolvarqdv/copyright; do
  [ -s "$prefix/$f" ] || fail "$f is missing"
done
for px in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${px}x${px}/apps/$id.png"
  file -b "$png" | grep -q "^PNG image data, $px x $px," || fail "$png: $(file -b "$png")"
done
for gz in share/man/man1/kolvarqdv.1.gz share/man/man1/kolvarqdv-calc.1.gz \
          share/doc/kolvarqdv/changelog.gz; do
  gzip -t "$prefix/$gz" 2>/dev/null || fail "$gz is not a gzip file"
done
for page in kolvarqdv kolvarqdv-calc; do
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$out" ] || fail "man page $page: $out"
  LC_ALL=C.UTF-8 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" ||
    fail "man page $page does not render"
done
# The windows that draw with Qt Charts, SVG and printing are modules of
# their own, loaded on first use: the program itself needs none of those.
for f in libexec/kolvarqdv/kolvarqdv-sketch.so libexec/kolvarqdv/kolvarqdv-plots.so; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
late='libQt6(Charts|PrintSupport|Svg|OpenGL)'
if needed="$(readelf -d "$prefix/bin/kolvarqdv" | grep NEEDED)"; then
  ! grep -qE "$late" <<<"$needed" || fail "bin/kolvarqdv links $(grep -oE "$late" <<<"$needed" | tr '\n' ' ')"
else
  fail "readelf cannot read bin/kolvarqdv"
fi
# The installed tree holds nothing else.
expected=$((3 + ${#shipped[@]} + 3 + 8 + 2 + 2 + 2))
count=$(find "$prefix" -type f | wc -l)
[ "$count" -eq "$expected" ] || { fail "$count files installed, $expected expected"; find "$prefix" -type f >&2; }

# ---- desktop entry and AppStream metadata ---------------------------------------
desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "appstreamcli validate"; }
grep -q "^Icon=$id$" "$prefix/share/applications/$id.desktop" || fail "desktop entry names another icon"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$prefix/share/metainfo/$id.metainfo.xml" || fail "metainfo names another desktop entry"

# ---- the installed program, twice, with an empty home folder ----------------------
# The sanitizer builds' settings pass into the clean environment.
keep=()
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [ -n "${!v:-}" ] && keep+=("$v=${!v}")
done
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
traced=()  # the dynamic loader's trace of the libraries loaded, for one start
start() {  # the program's printed results, in a clean environment; $1: a KOLVARQDV_HOME
  local own=("${traced[@]}")
  [ $# -gt 0 ] && own+=("KOLVARQDV_HOME=$1")
  (cd / && env -i "${keep[@]}" "${own[@]}" PATH=/usr/bin:/bin HOME="$home" LC_ALL="${LC_ALL:-C}" \
      XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen KOLVARQDV_TEST_EXIT_AFTER_START=1 \
      timeout 60 "$prefix/bin/kolvarqdv" 2>"$work/stderr")
}
results_shown() {  # $1: the printed results
  grep -q $'^1041\t1 шт\\. QDVN-16A-TH' <<<"$1" || return 1
  for id in 1071 1047 1097; do
    grep -qE "^$id"$'\t'"[0-9]" <<<"$1" || return 1
  done
  ! grep -q '^message' <<<"$1"
}
folder="$home/.local/share/KolvarQDV"
out="$(start)" || fail "first start ended with $?: $(cat "$work/stderr")"
results_shown "$out" || fail "first start showed no results: $out"
for f in "${shipped[@]}"; do
  cmp -s "$src/data/$f" "$folder/$f" || fail "the first start did not seed $f"
done
[ -s "$folder/KolvarQDV.ini" ] || fail "the first start wrote no state file"
# Until its first results, the program loads none of the drawing libraries.
traced=(LD_DEBUG=files "LD_DEBUG_OUTPUT=$work/loaded")
out="$(start)" || fail "the traced start ended with $?: $(cat "$work/stderr")"
traced=()
loaded="$(cat "$work"/loaded.* 2>/dev/null | grep -oE 'file=[^ ]+' | sort -u)"
grep -q 'libQt6Widgets' <<<"$loaded" || fail "the traced start shows no loaded libraries: $loaded"
! grep -qE "$late" <<<"$loaded" || fail "the program's start loads $(grep -E "$late" <<<"$loaded" | tr '\n' ' ')"

printf 'my own help\r\n' >"$folder/ReadMe.txt"
rm "$folder/${series[0]}.txt"
out="$(start)" || fail "second start ended with $?: $(cat "$work/stderr")"
results_shown "$out" || fail "second start showed no results: $out"
[ "$(cat "$folder/ReadMe.txt")" = $'my own help\r' ] || fail "the second start replaced a changed file"
cmp -s "$src/data/${series[0]}.txt" "$folder/${series[0]}.txt" || fail "a removed file did not come back"
leftover=$(find "$folder" -name '.*' | wc -l)
[ "$leftover" -eq 0 ] || fail "temporary files left in the working folder"

# A working folder that cannot be made: the user is told why, the program ends.
status=0
out="$(start /dev/null/KolvarQDV)" || status=$?
[ "$status" -eq 1 ] || fail "a start without a working folder ended with $status"
grep -qF $'message\tВнимание!\tНе удается создать рабочую папку программы /dev/null/KolvarQDV: часть пути не является папкой.' <<<"$out" ||
  fail "a start without a working folder said: $out"

# ---- the installed calculator in an empty folder, for a new user ------------------------
mkdir "$work/designs" "$work/home2"
cp "$folder/KolvarQDV.ini" "$work/designs/mine.sav"
calc="$(cd "$work/designs" && env -i "${keep[@]}" PATH=/usr/bin:/bin HOME="$work/home2" \
        "$prefix/bin/kolvarqdv-calc" evaluate mine.sav --format tsv)" || fail "kolvarqdv-calc failed"
grep -q $'^core\t.*\tQDVN-16A-TH$' <<<"$calc" || fail "kolvarqdv-calc: $calc"
[ -f "$work/home2/.local/share/KolvarQDV/Cores series.txt" ] || fail "kolvarqdv-calc did not seed"

[ "$fails" -eq 0 ] || exit 1
echo "installed tree, desktop files and two starts: ok"
