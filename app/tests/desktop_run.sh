#!/usr/bin/env bash
# The program on a desktop as a user meets it, under Xvfb without a window manager, driven by
# xdriver: run-with-xvfb.sh runs this script. Arguments: the program, xdriver, a free discovery
# port. The user settings live in a fresh folder below $HOME.
#   1. With the R32 demo opened at start, the launcher and the panel are mapped; the panel is
#      titled by its entry and sizable; the panel, moved and closed, leaves the launcher; the
#      launcher, moved and closed, ends the program with exit 0.
#   2. A second run maps the launcher where it was left. A click on DEMO opens the menu, whose
#      R32 entry switches the rack demo on: Ctrl+T then opens its panel where it was left,
#      Ctrl+Y closes it, and FILE -> Quit ends the program with exit 0.
#   3. With the panel plug-in's model document damaged, opening the C32 demo at start shows an
#      alert beside the launcher that names the file and the line, and the program goes on.
set -uo pipefail
program=$1
driver=$2
port=$3
launcher="Consolo NX"
panel="Korvia R32 NX Demo"

fail() {
  echo "desktop_run: $*" >&2
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}

# Until the window reports the place it was moved to.
wait_position() {
  for _ in $(seq 1 100); do
    [ "$("$driver" position "$1")" = "$2" ] && return 0
    sleep 0.05
  done
  fail "$1 did not move to $2"
}

# Ends when the program ends; its exit code, or fails after the limit.
wait_exit() {
  for _ in $(seq 1 600); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

"$program" --loopback --discovery-port "$port" --demo "Korvia R32 NX" --open "Korvia R32 NX" &
pid=$!
"$driver" wait-mapped "$panel" || fail "the panel window is not mapped"
"$driver" wait-mapped "$launcher" || fail "the launcher is not mapped beside the panel"
hints=$("$driver" hints "$panel") || fail "the panel has no size hints"
read -r _ min _ max <<<"$hints"
[ "$min" != "$max" ] || fail "the panel window is not sizable ($hints)"
"$driver" move "$panel" 400 300
wait_position "$panel" 400,300
"$driver" close "$panel"
"$driver" wait-unmapped "$panel" || fail "the panel did not close"
"$driver" wait-mapped "$launcher" || fail "closing the panel took the launcher away"
"$driver" move "$launcher" 200 150
wait_position "$launcher" 200,150
"$driver" close "$launcher"
wait_exit
code=$?
[ $code -eq 0 ] || fail "closing the launcher ended the program with $code"
echo "desktop_run: run 1 held"

"$program" --loopback --discovery-port "$port" &
pid=$!
"$driver" wait-mapped "$launcher" || fail "the launcher is not mapped on the second run"
where=$("$driver" position "$launcher")
[ "$where" = "200,150" ] || fail "the launcher is at $where, not where it was left (200,150)"
# DEMO's box: the menu opens under it; its second entry is the R32 demo.
"$driver" click "$launcher" 247 16
"$driver" key "$launcher" Down Down Return || fail "the keys did not reach the menu"
"$driver" key "$launcher" ctrl+t
"$driver" wait-mapped "$panel" || fail "Ctrl+T did not open the R32 demo's panel"
where=$("$driver" position "$panel")
[ "$where" = "400,300" ] || fail "the panel is at $where, not where it was left (400,300)"
"$driver" key "$launcher" ctrl+y
"$driver" wait-unmapped "$panel" || fail "Ctrl+Y did not close the panel"
# FILE's box: its last entry is Quit.
"$driver" click "$launcher" 49 16
"$driver" key "$launcher" Up Return
wait_exit
code=$?
[ $code -eq 0 ] || fail "FILE -> Quit ended the program with $code"
echo "desktop_run: run 2 held"

# A copy of the program beside a panel plug-in whose model document is cut short.
layout=$(mktemp -d "$HOME/damaged.XXXXXX")
built=$(dirname "$program")
cp "$program" "$layout/consolo"
# Its windows come from the GTK front end beside it.
cp "$built/consolo-gtk.so" "$layout/"
ln -s "$built/resources" "$layout/resources"
cp -r "$built/consolo.theme" "$layout/"
mkdir "$layout/Plugins"
cp -r "$built/Plugins/korviapanel.so" "$built/Plugins/korviapanel.theme" \
  "$built/Plugins/korviapanel.resources" "$layout/Plugins/"
printf '<?xml version="1.0"?>\n<qx:ComponentModel>\n  <qx:Templates>\n' \
  >"$layout/Plugins/korviapanel.resources/quillondefs.xml"
chmod -R go-w "$layout/Plugins"
"$layout/consolo" --loopback --discovery-port "$port" --demo "Korvia C32NX" --open "Korvia C32NX" \
  2>"$layout/stderr" &
pid=$!
# The alert carries the program's title, as the launcher does.
"$driver" wait-count "$launcher" 2 || fail "no alert beside the launcher ($(cat "$layout/stderr"))"
# One alert, not one more at every retry of the open step while the first is shown.
sleep 1
"$driver" wait-count "$launcher" 2 || fail "more than one alert"
kill -0 "$pid" 2>/dev/null || fail "the program ended at the damaged model"
grep -q "quillondefs.xml line 4" "$layout/stderr" || fail "the file and the line are not named: $(cat "$layout/stderr")"
kill "$pid"
wait "$pid" 2>/dev/null
rm -rf "$layout"
echo "desktop_run: run 3 held"
