#!/usr/bin/env bash
# Configures and builds every fuzz target project (each fuzz/*/ folder with a CMakeLists.txt) with
# clang and libFuzzer, through ccache, in one tree (fuzz/CMakeLists.txt): build/fuzz/<name> holds
# each project's programs, and the libraries they share are built once. It only builds: the
# corpora replay through the ordinary test programs. Stops with an error when a project does not
# configure or build, so a fuzz target that rots fails CI.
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

projects=0
for dir in fuzz/*/; do
  [ -f "$dir/CMakeLists.txt" ] && projects=$((projects + 1))
done
[ "$projects" -gt 0 ] || { echo "build-fuzz: no fuzz projects found" >&2; exit 1; }
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${LAUNCHER[@]}"
cmake --build build/fuzz -j "$JOBS"
# The programs that link the fuzzer's main: every fuzz target of every project.
programs=$(ninja -C build/fuzz -t targets all | grep -cE '_fuzz: CXX_EXECUTABLE_LINKER' || true)
echo "build-fuzz: built $projects fuzz projects, $programs fuzz programs"
