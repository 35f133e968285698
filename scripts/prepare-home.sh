#!/usr/bin/env bash
# Prepares the program's working folder: copies the shipped catalogue and
# help files into it only where they are missing, so that a file the user
# changed, the state file and the saved designs survive every rebuild.
# Prints the folder's path.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)/data"
home="${KOLVARQDV_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/KolvarQDV}"
mkdir -p "$home"
for f in "$src"/*.txt; do
  name="$(basename "$f")"
  [ "$name" = "README.md" ] && continue
  [ -e "$home/$name" ] || cp "$f" "$home/$name"
done
echo "$home"
