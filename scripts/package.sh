#!/usr/bin/env bash
# Builds the Debian package of KolvarQDV with CPack, for the prefix /usr and
# with Debian's own compiler and linker flags (dpkg-buildflags with every
# hardening feature: fortified functions, stack protector, PIE, relro and
# bindnow), into build/package/, and checks it with
# lintian. Prints lintian's findings; exits non-zero when lintian reports an
# error. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build=build/package
rm -f "$build"/kolvarqdv_*.deb

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOLVAR_BUILD_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" \
      -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/kolvarqdv_*.deb)"

echo "=== dpkg-deb --info $deb"
dpkg-deb --info "$deb"
echo "=== lintian"
# --fail-on error: warnings and notes are shown, only errors fail.
lintian --info --display-info --fail-on error "$deb"
echo "$deb"
