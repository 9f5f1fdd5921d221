#!/usr/bin/env bash
# Runs the program on its embedded offline C32 demo mixer: installs what is missing
# (scripts/install-deps.sh), builds the Release tree build/run once (later runs reuse it and
# build only what changed), and starts the program with the options that switch the C32 demo
# on (the "DEMO" menu's entry "Korvia C32NX"; it serves as "Korvia C32NX Demo") and open its entry, with discovery kept on this
# computer. Further arguments go to the program (`build/run/consolo --help` lists them).
#
# With a display the launcher and the panel open as windows and the program runs until you
# quit it. Without one (or with --headless) it waits until the panel is synchronised, writes
# launcher.png and panel.png into a folder it prints, prints both paths and exits 0; a step
# that fails (no demo, no panel within 60 s, a PNG that cannot be written) is named and the
# exit is non-zero. --snapshot-and-exit does the same from the real windows.
#
# --room-analysis also opens the panel's room analysis on the loopback audio driver, whose
# microphone input (input 44 of a C32: its 32 line channels and 12 fixed inputs) plays back the
# measurement server's noise (output 0): the program presses the panel's ROOM ANALYSIS button,
# plays the noise on the wizard's level page and analyses, so the wizard's window shows the
# microphone's spectrum and the loop's transfer function. The driver is chosen and configured in
# a settings folder of its own in the build tree ($BUILD/room-analysis-config, as
# XDG_CONFIG_HOME), so your own settings stay as they are. Headless, roomanalysis.png is written
# beside the other two. Without --room-analysis the program uses your choice in
# ~/.config/Vantorin/asiodrivers.conf, else JACK when a JACK server runs (README: "The room
# analysis on a sound card").
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${ZYK_RUN_BUILD_DIR:-build/run}
JOBS=${ZYK_JOBS:-$(nproc)}

bash scripts/install-deps.sh >&2

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
if [ ! -f "$BUILD/build.ninja" ]; then
  echo "run: configuring the Release tree $BUILD" >&2
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZYK_BUILD_TESTS=OFF \
    -DZYK_BUILD_BENCH=OFF >&2
fi
echo "run: building the program in $BUILD" >&2
cmake --build "$BUILD" -j "$JOBS" --target consolo korviapanel Ovado >&2

for argument in "$@"; do
  if [ "$argument" = "--room-analysis" ]; then
    config="$(cd "$BUILD" && pwd)/room-analysis-config"
    mkdir -p "$config/Vantorin"
    printf '%s\n' '# The loopback driver of scripts/run.sh --room-analysis: the noise comes back on the microphone.' \
      '[Choice]' 'AudioDriver = "Vantorin Loopback"' \
      '[Vantorin Loopback]' 'Inputs = 45' 'Outputs = 2' 'Input44Output = 0' >"$config/Vantorin/asiodrivers.conf"
    export XDG_CONFIG_HOME="$config"
    echo "run: the room analysis on the loopback driver ($config/Vantorin/asiodrivers.conf)" >&2
  fi
done

exec "$(cd "$BUILD" && pwd)/consolo" --loopback --demo "Korvia C32NX" --open "Korvia C32NX" "$@"
