# Sourced by the desktop tests that drive the program under a window manager
# (windowmanager_run.sh, presetdrag_run.sh): with `session` set to the test's name, it checks for
# openbox, wmctrl and xdotool (skipped with 77 without them, or failed where CI or
# ZYK_REQUIRE_XVFB asks that nothing be skipped; scripts/install-deps.sh installs them), makes the
# test's folder `work` below $HOME with the program's error output in `errors`, defines `fail`,
# which shows the windows and that output, ends the program (`pid`) and openbox when the test
# ends, and starts openbox.

for tool in openbox wmctrl xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ -n "${CI:-}" ] || [ -n "${ZYK_REQUIRE_XVFB:-}" ]; then
      echo "${session}_run: $tool is not installed (scripts/install-deps.sh installs it)" >&2
      exit 1
    fi
    echo "${session}_run: $tool is not installed: skipping"
    exit 77
  fi
done

work=$(mktemp -d "$HOME/$session.XXXXXX")
errors="$work/stderr"
wm=""
pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

fail() {
  echo "${session}_run: $*" >&2
  echo "--- windows:" >&2
  wmctrl -lG >&2
  echo "--- the program's error output:" >&2
  cat "$errors" >&2
  exit 1
}

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"
