#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, builds every fuzz target with clang, and
# builds and runs the threaded test programs with ThreadSanitizer. This is what CI runs.
# ZYK_JOBS sets the parallel build jobs (default: the processors this script may use),
# ZYK_TEST_JOBS the tests run at once (default: twice the build jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# Each stage's wall time and CPU time (user + system of the processes it waited for, the
# compilers, linkers and tests among them): on a machine with fewer cores the wall time grows
# towards the CPU time divided by the cores.
STAGE_TIMES=()
CPU_FILE=$(mktemp)
trap 'rm -f "$CPU_FILE"' EXIT
# cpu_seconds: sets CPU_SECONDS to the CPU time of this shell's finished children so far. The
# shell's own `times` reads it; in a command substitution it would read a fresh subshell's.
cpu_seconds() {
  local shell_times children_user children_system
  times >"$CPU_FILE"
  { read -r shell_times; read -r children_user children_system; } <"$CPU_FILE"
  CPU_SECONDS=$(awk -v u="$children_user" -v s="$children_system" 'function secs(t) {
    split(t, p, "m"); sub(/s$/, "", p[2]); return p[1] * 60 + p[2] }
    BEGIN { printf "%.0f", secs(u) + secs(s) }')
}
stage() { STAGE_NAME=$1; STAGE_START=$(date +%s); cpu_seconds; STAGE_CPU_START=$CPU_SECONDS; echo "== $1"; }
stage_end() {
  local took=$(($(date +%s) - STAGE_START))
  cpu_seconds
  local cpu=$((CPU_SECONDS - STAGE_CPU_START))
  STAGE_TIMES+=("$(printf '%6ss %7ss CPU  %s' "$took" "$cpu" "$STAGE_NAME")")
  echo "== $STAGE_NAME took ${took}s, CPU ${cpu}s"
}

stage "install dependencies"
bash scripts/install-deps.sh
stage_end

# A fresh clone in another folder reuses the cache of an earlier build.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
BUILD=${ZYK_BUILD_DIR:-build/ci}
TSAN_BUILD=${ZYK_TSAN_BUILD_DIR:-build/tsan}
JOBS=${ZYK_JOBS:-$(nproc)}
# Many tests spend much of their time waiting (for a window manager, a peer process, a device
# that runs in real time, the network): with one test a core, two cores were busy 36% of the
# Release tests' time (121 CPU-s in 167 s) and 72% of the sanitizer tests'. Twice the jobs fill
# the waits; ctest starts the longest tests first (ZYK_TEST_COSTS in cmake/ZykTargets.cmake).
TEST_JOBS=${ZYK_TEST_JOBS:-$((JOBS * 2))}

# -g1 (line tables, no variable locations): what a sanitizer report's stack needs, at a sixth
# less compile time than full debug information.
stage "configure"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZYK_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DZYK_BUILD_BENCH=OFF
stage_end

stage "build"
cmake --build "$BUILD" -j "$JOBS"
stage_end
ccache -s 2>/dev/null | grep -Ei 'hits|misses' || true

# The JACK driver's tests run against a JACK server of this run's own (the dummy back end needs
# no real-time rights), stopped by its process id when the script ends.
JACK_SERVER_NAME="zyk-test-$$"
jackd -n "$JACK_SERVER_NAME" -r -d dummy -r 48000 -p 512 >"$BUILD/jackd.log" 2>&1 &
JACKD_PID=$!
trap 'kill "$JACKD_PID" 2>/dev/null || true; rm -f "$CPU_FILE"' EXIT
export JACK_DEFAULT_SERVER="$JACK_SERVER_NAME"
export ZYK_REQUIRE_JACK=1
jack_wait -s "$JACK_SERVER_NAME" -w -t 10 >/dev/null || { cat "$BUILD/jackd.log"; exit 1; }

stage "test"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The drawing stack's process-wide caches (fontconfig, Pango, GLib, Cairo) are not leaks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
# The GTK tests run on their own Xvfb server; here a missing Xvfb fails them instead of
# skipping them.
export ZYK_REQUIRE_XVFB=1
if ! ctest --test-dir "$BUILD" --output-on-failure -j "$TEST_JOBS"; then
  # On a crowded machine LeakSanitizer's own tracer now and then faults at a program's end,
  # after every test of it passed ("LeakSanitizer has encountered a fatal error"): its leak
  # check then checked nothing. When that is all that failed, those programs run once more,
  # leak check included; any other failure fails the run as it stands.
  failed=$(cut -d: -f2 "$BUILD/Testing/Temporary/LastTestsFailed.log")
  for name in $failed; do
    awk -v name="$name" '
      /^[0-9]+\/[0-9]+ Testing: / { inside = ($NF == name) }
      inside && /LeakSanitizer has encountered a fatal error/ { found = 1 }
      END { exit !found }' "$BUILD/Testing/Temporary/LastTest.log" || exit 1
  done
  echo "LeakSanitizer's tracer failed in: $failed; running them once more"
  ctest --test-dir "$BUILD" --output-on-failure --rerun-failed
fi
stage_end

# The Release tree of every target, as users and the run command build it (-O3, no
# sanitizer): a link error or a behaviour that only an optimised build shows fails here. It
# shares the run command's compile flags, so ccache serves both. scripts/bench.sh builds the
# same tree without tests, so the options are given whole here.
RELEASE_BUILD=${ZYK_RELEASE_BUILD_DIR:-build/release}

stage "Release build"
cmake -S . -B "$RELEASE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZYK_SANITIZE=OFF -DZYK_BUILD_BENCH=OFF -DZYK_BUILD_TESTS=ON
cmake --build "$RELEASE_BUILD" -j "$JOBS"
stage_end

stage "Release tests"
# Each GoogleTest program runs its tests twice in one process, so a test that leaves
# process-wide state behind fails here.
GTEST_REPEAT=2 ctest --test-dir "$RELEASE_BUILD" --output-on-failure -j "$TEST_JOBS"
stage_end

# Building only: the corpora replay through the ordinary tests above.
stage "build fuzz targets"
bash scripts/build-fuzz.sh
stage_end

# The programs whose threads meet: the main loop, the socket I/O thread, the measurement
# engine's threads and its port processors' rings, the framework's asynchronous operations,
# the FireWire driver's notification threads, the network monitor's packet queue and the browser's search thread. ThreadSanitizer cannot share a
# process with AddressSanitizer, so they build again in a folder of their own, limited to the
# folders they need. The GTK back end stays out (GLib is not instrumented; the main loop's own
# tests cover the cross-thread wake-up).
TSAN_FOLDERS="platform/zyktext;platform/zyksystem;platform/zykgui;platform/qxnet"
TSAN_FOLDERS+=";framework/core/portable;framework/core;framework/components/dsp;framework/components"
TSAN_FOLDERS+=";framework/module;componenttree;sonalyx;platform/firewire;hwaccess/korviadevice"
TSAN_FOLDERS+=";hwaccess/korviadevice/kit;hwaccess/korviadevice/family;Plugins/Ovado/audio"
TSAN_FOLDERS+=";Plugins/qxnetmonitor;platform/asio;Plugins/Ovado/asio;dspkit;app"
TSAN_FOLDERS+=";framework/browser"
TSAN_PROGRAMS=(zyksystem_tests qxnet_tests components_tests sonalyx_tests core_tests firewire_tests
  korviadevice_kit_tests korviadevice_family_tests korviadevice_plugin_tests korviadevice_mailbox_tests
  audio_tests qxnetmonitor_tests asio_tests ovado_asio_tests app_audio_tests app_audioengine_tests
  search_tests presetworker_tests)

stage "ThreadSanitizer build"
cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZYK_SANITIZE=OFF -DZYK_TSAN=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DZYK_BUILD_BENCH=OFF \
  -DZYK_ONLY="$TSAN_FOLDERS"
cmake --build "$TSAN_BUILD" -j "$JOBS" --target "${TSAN_PROGRAMS[@]}"
stage_end

stage "ThreadSanitizer tests"
# Any report ends the program with exit code 66, which fails its test and the run.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}
# Kernels with high address-space randomisation give mappings that ThreadSanitizer refuses at
# start ("unexpected memory mapping"); the programs then run with randomisation off.
RUN=()
probe_log="$TSAN_BUILD/tsan-probe.log"
if ! "$TSAN_BUILD/platform/zyksystem/tests/zyksystem_tests" --gtest_list_tests >/dev/null 2>"$probe_log"; then
  if grep -q "unexpected memory mapping" "$probe_log"; then
    RUN=(setarch "$(uname -m)" -R)
    echo "ThreadSanitizer refuses this kernel's address-space layout; running under ${RUN[*]}"
    "${RUN[@]}" true
  else
    cat "$probe_log"
    exit 1
  fi
fi
# The framework core's tests run whole: their asynchronous operations are what matters here,
# and the rest adds well under a second.
"${RUN[@]}" ctest --test-dir "$TSAN_BUILD" --output-on-failure --no-tests=error -j "$TEST_JOBS" \
  -R "^($(IFS='|'; echo "${TSAN_PROGRAMS[*]}"))\$"
stage_end

echo "== stage times ($JOBS build jobs, $TEST_JOBS test jobs)"
printf '%s\n' "${STAGE_TIMES[@]}"
