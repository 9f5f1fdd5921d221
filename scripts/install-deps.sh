#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Idempotent and non-interactive: apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  # A faster linker that packs relocations in glibc's form (cmake/ZykTargets.cmake uses it).
  lld-16
  # The fuzz targets: clang with libFuzzer and the sanitizer runtimes, which clang only
  # recommends (and recommended packages are skipped here).
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev locales
  libexpat1-dev rapidjson-dev zlib1g-dev libzip-dev
  # The text library's regular expressions: a matcher that never backtracks.
  libre2-dev
  # The preset meta-information store.
  libsqlite3-dev
  libfftw3-dev libboost-dev juce-modules-source
  # Drawing: Cairo with Pango text; the tests render with the DejaVu fonts only. Snapshots are
  # written through libpng, at a compression level of our choosing.
  libcairo2-dev libpango1.0-dev libpng-dev fonts-dejavu-core
  # The GTK back end (with Xlib, for a window's state where no window manager keeps it), and the
  # X server its tests run on (XFixes: the tests read back the cursor the server shows).
  libgtk-3-dev libx11-dev libxfixes-dev xvfb xauth
  # The desktop's file types and their icons in the GTK back end: the shared MIME database and
  # an icon theme.
  shared-mime-info adwaita-icon-theme
  # The freedesktop trash and the volume monitor through GIO.
  libglib2.0-dev
  # The desktop test's driver clicks and types through the XTEST extension.
  libxtst-dev
  # The test under a window manager: openbox, driven by xdotool and read back with wmctrl.
  openbox wmctrl xdotool
  # The Unicode character database that scripts/gen-texttables.py reads (its python3 comes
  # with clang-format).
  unicode-data
  # The zip tool check of the preset packages (python3's zipfile).
  python3
  # The scripts that draw the themes' pictures (scripts/draw-*.py).
  python3-cairo
  # The real FireWire bus (the kernel's firewire-core device files through libraw1394).
  libraw1394-dev
  # The JACK driver, and the JACK server its tests run against (with the dummy back end).
  libjack-jackd2-dev jackd2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
