#!/usr/bin/env bash
# Configures and builds every fuzz target project (each fuzz/*/ folder with a CMakeLists.txt)
# with clang and libFuzzer into build/fuzz/<name>, through ccache. It only builds: the corpora
# replay through the ordinary test programs. Stops with an error at the first project that does
# not configure or build, so a fuzz target that rots fails CI.
#   ZYK_FUZZ_JOBS  parallel jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# A fresh clone in another folder reuses the cache of an earlier build.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
export CCACHE_NOHASHDIR=true
JOBS=${ZYK_FUZZ_JOBS:-$(nproc)}

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "build-fuzz: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

built=0
for dir in fuzz/*/; do
  name=$(basename "$dir")
  [ -f "$dir/CMakeLists.txt" ] || continue
  echo "build-fuzz: $name"
  cmake -S "$dir" -B "build/fuzz/$name" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "${LAUNCHER[@]}"
  cmake --build "build/fuzz/$name" -j "$JOBS"
  built=$((built + 1))
done
[ "$built" -gt 0 ] || { echo "build-fuzz: no fuzz projects found" >&2; exit 1; }
echo "build-fuzz: built $built fuzz projects"
