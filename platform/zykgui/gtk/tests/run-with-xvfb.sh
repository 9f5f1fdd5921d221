#!/usr/bin/env bash
# Runs a test program on a private Xvfb server: Xvfb picks a free display itself and writes
# its number to descriptor 3 once it accepts connections, so parallel tests never race for a
# display number and nothing waits on a timer. The server ends with the program.
# The screen is 1280x800 unless ZYK_XVFB_SCREEN gives another ("1920x1080x24"). The server
# keeps running when its last client leaves (-noreset): a reset then would refuse the next
# client that connects during it, as a window manager does while a script polls for it.
# Without Xvfb the program is skipped (exit code 77) on a developer's machine, but fails when CI
# or ZYK_REQUIRE_XVFB is set (scripts/test.sh sets it): CI must never pass by skipping.
set -uo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
  if [ -n "${CI:-}" ] || [ -n "${ZYK_REQUIRE_XVFB:-}" ]; then
    echo "run-with-xvfb: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  echo "run-with-xvfb: Xvfb is not installed: skipping $1"
  exit 77
fi

work=$(mktemp -d)
fifo="$work/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${ZYK_XVFB_SCREEN:-1280x800x24}" -nolisten tcp -noreset 3>"$fifo" 2>"$work/xvfb.log" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The read ends at the number, or at end of file when the server died before it.
display=""
read -r display <"$fifo"
if [ -z "$display" ]; then
  echo "run-with-xvfb: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

unset WAYLAND_DISPLAY
export DISPLAY=":$display"
"$@"
