#!/usr/bin/env bash
# Prepares the program's working folder: copies the shipped catalogue and
# help files into it only where they are missing, so that a file the user
# changed, the state file and the saved designs survive every rebuild.
# Prints the folder's path; with --announce it also tells the user on
# standard error where the folder is and how to run the command-line
# calculator there.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)/data"
home="${KOLVARQDV_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/KolvarQDV}"
mkdir -p "$home"
for f in "$src"/*.txt; do
  name="$(basename "$f")"
  [ "$name" = "README.md" ] && continue
  [ -e "$home/$name" ] || cp "$f" "$home/$name"
done
if [ "${1:-}" = "--announce" ]; then
  echo "KolvarQDV: рабочая папка программы $home" >&2
  echo "KolvarQDV: расчет из командной строки: kolvarqdv-calc --dir \"$home\" evaluate ПРОЕКТ.sav" >&2
fi
echo "$home"
