#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing,
# and generates the ru_RU.UTF-8 locale the test suite also runs under.
set -euo pipefail

PKGS=(cmake ninja-build g++ pkg-config python3
      qt6-base-dev libxkbcommon-dev libxcb1-dev libfontconfig-dev qt6-translations-l10n
      libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
      qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
      fonts-dejavu-core fonts-dejavu-extra xauth xvfb xdotool libx11-dev libxtst-dev libxdamage-dev libxfixes-dev
      desktop-file-utils appstream librsvg2-bin
      dpkg-dev file lintian man-db binutils time
      qt6-svg-dev poppler-utils ngspice python3-jsonschema)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  echo "setup: generating the ru_RU.UTF-8 locale"
  $SUDO localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
