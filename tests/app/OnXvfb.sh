#!/usr/bin/env bash
# Runs a command on a virtual X server of its own: Xvfb picks a free display
# number and tells it once it accepts connections (so parallel tests never
# race for a number). Exits 77 (the test is skipped) only when the server
# cannot be started; otherwise with the command's exit code. The server is
# stopped when the command ends.
#
#   OnXvfb.sh COMMAND [ARGS...]
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "OnXvfb: Xvfb is not installed (scripts/setup.sh installs it)" >&2
  exit 77
fi
work="$(mktemp -d)"
Xvfb -displayfd 7 -screen 0 1280x800x24 -nolisten tcp 7>"$work/display" 2>"$work/xvfb.err" &
xpid=$!
cleanup() {
  kill "$xpid" 2>/dev/null
  wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
display=""
for _ in $(seq 100); do  # at most 10 s
  if [ -s "$work/display" ]; then display=":$(tr -d '[:space:]' <"$work/display")"; break; fi
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "OnXvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.err" >&2
  exit 77
fi
DISPLAY="$display" "$@"
