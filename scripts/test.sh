#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test. This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

stage() { STAGE_NAME=$1; STAGE_START=$(date +%s); echo "== $1"; }
stage_end() { echo "== $STAGE_NAME took $(( $(date +%s) - STAGE_START ))s"; }

stage "install dependencies"
bash scripts/install-deps.sh
stage_end

# A fresh clone in another folder reuses the cache of an earlier build.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
BUILD=${ZYK_BUILD_DIR:-build/ci}
JOBS=$(nproc)

stage "configure"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZYK_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DZYK_BUILD_BENCH=OFF
stage_end

stage "build"
cmake --build "$BUILD" -j "$JOBS"
stage_end
ccache -s 2>/dev/null | grep -Ei 'hits|misses' || true

stage "test"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
stage_end
