#!/usr/bin/env bash
# A scene kept and brought back through the C32 panel's preset browser by a real pointer, under a
# window manager on a 1920x1080 screen: run-with-xvfb.sh runs this script, which starts openbox
# and drives the program with xdotool, reading the window list with wmctrl. Arguments: the
# program, a free discovery port. The user's documents and the demo's preset memory lie in a
# fresh folder below $HOME.
#   1. PRESETS in the panel's header opens the "Presets" window.
#   2. ADD and OK on the name offered: "Korvia C32NX Demo.scene" lies in the scene folder on
#      the disk.
#   3. That scene dragged with the pointer from "On The Disk" onto slot S01 of "Device Memory":
#      the demo's slot 01 holds "01.Korvia C32NX Demo.scene" and no longer its empty file.
#   4. S01 clicked and LOAD: the program is still running and GTK did not complain.
# Places inside the windows come from the forms of the panel's theme (kvmixerview.xml,
# kvbrowser.xml). Without openbox, wmctrl or xdotool the test is skipped (77), or fails where CI
# or ZYK_REQUIRE_XVFB asks that nothing be skipped; scripts/install-deps.sh installs them.
set -uo pipefail
program=$1
port=$2
panel="Korvia C32NX Demo"

session=presetdrag
# shellcheck source=openbox_session.sh
source "$(dirname "$0")/openbox_session.sh"

# The id of the window of that exact title; empty when none.
window_of() {
  wmctrl -l | awk -v title="$1" '{
    name = $4; for (i = 5; i <= NF; i++) name = name " " $i
    if (name == title) { print $1; exit }
  }'
}

wait_listed() {
  for _ in $(seq 1 900); do
    [ -n "$(window_of "$1")" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "\"$1\" is not listed by the window manager"
}

wait_file() {
  for _ in $(seq 1 300); do
    compgen -G "$1" >/dev/null && return 0
    sleep 0.1
  done
  echo "--- the documents and the temporary folder:" >&2
  find "$work/Documents" "$work/tmp" -maxdepth 6 -name "*.scene" >&2
  fail "$2"
}

# A click at x y inside the window of that title, the window raised first.
click_in() {
  local window
  window=$(window_of "$1")
  [ -n "$window" ] || fail "no window \"$1\" to click"
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" "$2" "$3" click 1
  sleep 0.5
}

mkdir -p "$work/Documents" "$work/tmp"
# The panel's controls answer once it is synchronised with the demo: the program says when by
# printing the paths of its pictures of the windows (--snapshot-and-exit), and goes on
# (--keep-running).
XDG_DOCUMENTS_DIR="$work/Documents" TMPDIR="$work/tmp" \
  "$program" --loopback --discovery-port "$port" --demo "Korvia C32NX" --open "Korvia C32NX" \
  --snapshot-and-exit --keep-running --snapshot-dir "$work/shots" >"$work/stdout" 2>"$errors" &
pid=$!
wait_listed "$panel"
for _ in $(seq 1 900); do
  grep -q "/panel.png$" "$work/stdout" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for the panel's synchronisation"
  sleep 0.1
done
grep -q "/panel.png$" "$work/stdout" || fail "the panel was not synchronised: $(cat "$work/stdout")"

click_in "$panel" 281 53 # PRESETS
wait_listed "Presets"
sleep 1
echo "presetdrag_run: PRESETS opened the preset browser"

click_in "Presets" 54 311 # ADD
wait_listed "Store Preset"
sleep 1
# The name the dialog offers, the panel's: typing into the dialog's text box through xdotool
# is not taken reliably under Xvfb, and the name matters only to the headless tests.
name="Korvia C32NX Demo"
click_in "Store Preset" 282 102 # OK
scene="$work/Documents/Vantorin/Korvia NX/Library/Presets/Scene/$name.scene"
wait_file "$scene" "ADD stored no \"$name.scene\" on the disk"
echo "presetdrag_run: ADD stored \"$name\" on the disk"

# The pointer carries the first row of "On The Disk" onto S01 of "Device Memory".
browser=$(window_of "Presets")
xdotool windowactivate --sync "$browser"
xdotool mousemove --window "$browser" 40 85 mousedown 1
for step in "42 95" "50 120" "60 180" "80 250" "100 320" "120 350" "130 359"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$browser" $step
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
slots="$work/tmp/kvdemo-presets-*/presets/scene"
wait_file "$slots/01.$name.scene" "the drop on S01 left no \"01.$name.scene\" in the demo's memory"
compgen -G "$slots/01.\\* Empty Location \\*.scene" >/dev/null &&
  fail "slot 01 still holds its empty file beside \"01.$name.scene\""
echo "presetdrag_run: \"$name\" dragged onto S01 went into slot 01"

click_in "Presets" 130 359 # S01
click_in "Presets" 198 585 # LOAD
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended after LOAD"
grep -q "Gtk-CRITICAL" "$errors" && fail "GTK complained"
echo "presetdrag_run: held"
