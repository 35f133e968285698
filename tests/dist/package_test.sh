#!/usr/bin/env bash
# Packs the build tree into a Debian package with CPack and checks it: lintian
# reports neither an error nor a warning, the dependencies come from
# dpkg-shlibdeps, the package holds the compressed changelog and manual
# pages and the copyright file. scripts/package.sh makes the release package
# the same way from a Release build with Debian's hardening flags.
#
#   package_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*" >&2; fails=$((fails + 1)); }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb="$(ls "$work"/kolvarqdv_*.deb)"

status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"

depends="$(dpkg-deb -f "$deb" Depends)"
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-dejavu-extra; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "section: $(dpkg-deb -f "$deb" Section)"
contents="$(dpkg-deb -c "$deb")"
for f in ./usr/share/doc/kolvarqdv/changelog.gz ./usr/share/doc/kolvarqdv/copyright \
         ./usr/share/man/man1/kolvarqdv.1.gz ./usr/share/man/man1/kolvarqdv-calc.1.gz \
         ./usr/bin/kolvarqdv ./usr/bin/kolvarqdv-calc; do
  grep -qF " $f" <<<"$contents" || fail "the package lacks $f"
done

[ "$fails" -eq 0 ] || exit 1
echo "package $(basename "$deb"): lintian clean"
