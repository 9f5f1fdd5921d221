#!/usr/bin/env bash
# The program under a window manager as a user meets it on a 1920x1080 screen: run-with-xvfb.sh
# runs this script (ZYK_XVFB_SCREEN gives the screen), which starts openbox and drives the
# program with xdotool, reading what the window manager lists with wmctrl. Arguments: the
# program, a free discovery port. The user settings live in a fresh folder below $HOME.
#   1. Started with the C32 demo opened and its room analysis (on the loopback driver, as
#      scripts/run.sh --room-analysis does), the "Room Analysis" window is listed, lies inside
#      the work area as the panel does, and is still listed 60 s later.
#   2. FILE -> "About Consolo NX..." opens the about box, which is listed and closes again,
#      without a GTK complaint on the error output.
#   3. DEMO -> the R32 entry, then Ctrl+T: the R32 panel opens inside the work area.
#   4. Closing the launcher ends the program with exit 0.
# Without openbox, wmctrl or xdotool the test is skipped (77), or fails where CI or
# ZYK_REQUIRE_XVFB asks that nothing be skipped; scripts/install-deps.sh installs them.
set -uo pipefail
program=$1
port=$2
launcher="Consolo NX"

session=windowmanager
# shellcheck source=openbox_session.sh
source "$(dirname "$0")/openbox_session.sh"

# The window of that exact title as wmctrl lists it: "x y width height"; empty when none.
geometry() {
  wmctrl -lG | awk -v title="$1" '{
    name = $8; for (i = 9; i <= NF; i++) name = name " " $i
    if (name == title) { print $3, $4, $5, $6; exit }
  }'
}

wait_listed() {
  for _ in $(seq 1 900); do
    [ -n "$(geometry "$1")" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
    sleep 0.1
  done
  fail "\"$1\" is not listed by the window manager"
}

wait_unlisted() {
  for _ in $(seq 1 300); do
    [ -z "$(geometry "$1")" ] && return 0
    sleep 0.1
  done
  fail "\"$1\" is still listed"
}

# The work area of the desktop, as the window manager publishes it ("WA: x,y wxh" in wmctrl -d):
# "x y width height".
work_area() {
  wmctrl -d | awk '$2 == "*" { for (i = 3; i < NF; i++) if ($i == "WA:") {
    split($(i + 1), at, ","); split($(i + 2), size, "x"); print at[1], at[2], size[1], size[2] } }'
}
for _ in $(seq 1 100); do
  [ -n "$(work_area)" ] && break
  sleep 0.1
done
read -r area_x area_y area_w area_h <<<"$(work_area)"
[ -n "${area_h:-}" ] || fail "the window manager publishes no work area"

inside_work_area() {
  local where
  where=$(geometry "$1")
  read -r x y w h <<<"$where"
  [ -n "${h:-}" ] || fail "\"$1\" is not listed"
  if [ "$x" -lt "$area_x" ] || [ "$y" -lt "$area_y" ] || [ $((x + w)) -gt $((area_x + area_w)) ] ||
    [ $((y + h)) -gt $((area_y + area_h)) ]; then
    fail "\"$1\" at $x,$y ${w}x$h is not inside the work area $area_x,$area_y ${area_w}x$area_h"
  fi
}

# A key or a click for the launcher: the window is activated first.
launcher_window() {
  xdotool search --onlyvisible --name "^$launcher\$" | head -n 1
}

# The loopback driver of scripts/run.sh --room-analysis: its microphone hears the noise.
mkdir -p "$XDG_CONFIG_HOME/Vantorin"
printf '%s\n' '[Choice]' 'AudioDriver = "Vantorin Loopback"' '[Vantorin Loopback]' 'Inputs = 45' \
  'Outputs = 2' 'Input44Output = 0' >"$XDG_CONFIG_HOME/Vantorin/asiodrivers.conf"

"$program" --loopback --discovery-port "$port" --demo "Korvia C32NX" --open "Korvia C32NX" \
  --room-analysis 2>"$errors" &
pid=$!
wait_listed "Room Analysis"
wait_listed "Korvia C32NX Demo"
wait_listed "$launcher"
inside_work_area "Room Analysis"
inside_work_area "Korvia C32NX Demo"
inside_work_area "$launcher"
sleep 60
[ -n "$(geometry "Room Analysis")" ] || fail "the Room Analysis window went within 60 s"
echo "windowmanager_run: the room analysis stayed for 60 s inside the work area"

# FILE's box at the launcher's left; its last entries are About and Quit.
window=$(launcher_window)
[ -n "$window" ] || fail "no launcher window to click"
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 40 16 click 1
sleep 0.5
xdotool key Up Up Return
wait_listed "About Consolo NX"
inside_work_area "About Consolo NX"
wmctrl -F -c "About Consolo NX"
wait_unlisted "About Consolo NX"
grep -q "Gtk-CRITICAL" "$errors" && fail "GTK complained while the about box was shown"
echo "windowmanager_run: the about box opened and closed"

# DEMO's box: its second entry is the R32 demo; Ctrl+T opens every listed device.
window=$(launcher_window)
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 247 16 click 1
sleep 0.5
xdotool key Down Down Return
# The demo is listed once discovered: Ctrl+T again each second until its panel is there.
for _ in $(seq 1 90); do
  xdotool windowactivate --sync "$window" key ctrl+t
  [ -n "$(geometry "Korvia R32 NX Demo")" ] && break
  sleep 1
done
wait_listed "Korvia R32 NX Demo"
inside_work_area "Korvia R32 NX Demo"
echo "windowmanager_run: the R32 panel opened inside the work area"

wmctrl -F -c "$launcher"
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its launcher was closed"
wait "$pid"
code=$?
pid=""
[ $code -eq 0 ] || fail "closing the launcher ended the program with $code"
echo "windowmanager_run: held"
