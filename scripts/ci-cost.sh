#!/usr/bin/env bash
# What CI costs on a small machine: runs the whole of scripts/test.sh from a clean clone of this
# repository's HEAD, pinned to two cores with ZYK_JOBS=2, first with an empty ccache (cold), then
# from a second clean clone in another folder with the cache the first run filled (warm, as a CI
# run after an unchanged commit in a folder of its own). Every compilation of the warm run finds
# its object in the cache except those given a path of the clone or its build tree (the data and
# programs some tests read: they go only on the sources that use them). Prints each stage's wall
# and CPU time, the tests each stage ran and the total CPU time (user + system of every process
# the run started), with the load average before and after each run: on a shared machine the
# wall times follow the load, the CPU times much less.
#   scripts/ci-cost.sh [cold|warm|both]   (default both; warm alone starts from an empty cache
#                                         that a cold run fills first, unreported)
#   ZYK_COST_CPUS   the cores to pin to (default 0,1)
#   ZYK_COST_JOBS   the build's and the tests' parallel jobs (default 2)
#   ZYK_COST_DIR    the scratch folder (default a new one under /tmp); removed at the end
#                   unless ZYK_COST_KEEP=1
#   ZYK_COST_REUSE  with 1, a warm run starts from the cache an earlier run kept in ZYK_COST_DIR
#                   instead of filling one first
# The cache is a private one in the scratch folder: the user's own ccache is neither read nor
# filled. The committed HEAD is measured; uncommitted changes are not in the clone.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
MODE=${1:-both}
case "$MODE" in cold | warm | both) ;; *)
  echo "usage: $0 [cold|warm|both]" >&2
  exit 2
  ;;
esac
CPUS=${ZYK_COST_CPUS:-0,1}
JOBS=${ZYK_COST_JOBS:-2}
for tool in taskset /usr/bin/time git; do
  command -v "$tool" >/dev/null || { echo "ci-cost: $tool is missing" >&2; exit 1; }
done

SCRATCH=${ZYK_COST_DIR:-$(mktemp -d /tmp/zyk-ci-cost.XXXXXX)}
mkdir -p "$SCRATCH"
if [ "${ZYK_COST_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$SCRATCH"' EXIT
fi
export CCACHE_DIR="$SCRATCH/ccache"
REUSE=${ZYK_COST_REUSE:-0}
if [ "$REUSE" = 1 ] && { [ "$MODE" != warm ] || [ ! -d "$CCACHE_DIR" ]; }; then
  echo "ci-cost: ZYK_COST_REUSE=1 takes a warm run and the cache of an earlier run in ZYK_COST_DIR" >&2
  exit 2
fi
if [ "$REUSE" != 1 ]; then
  rm -rf "$CCACHE_DIR"
fi
mkdir -p "$CCACHE_DIR"
# Room for all four trees: with less, a warm run would find part of the cache evicted.
export CCACHE_MAXSIZE=${ZYK_COST_CCACHE_SIZE:-20G}
unset CCACHE_DISABLE CCACHE_RECACHE

# run <label>: one whole run of scripts/test.sh from a fresh clone; its log and times are kept in
# $SCRATCH/<label>.log and $SCRATCH/<label>.time.
run() {
  # Each run's clone in a folder of its own: what the cache holds must not depend on it.
  local label=$1 src="$SCRATCH/$1/clone"
  rm -rf "$src"
  mkdir -p "$SCRATCH/$1"
  git clone -q --no-local "$ROOT" "$src"
  echo "ci-cost: $label run of $(git -C "$src" log -1 --format='%h %s' | cut -c1-70) on cores $CPUS, $JOBS jobs, load $(cut -d' ' -f1-3 /proc/loadavg)"
  local status=0
  ccache -z >/dev/null 2>&1 || true
  (cd "$src" && ZYK_JOBS=$JOBS ZYK_FUZZ_JOBS=$JOBS /usr/bin/time -f '%e %U %S' -o "$SCRATCH/$label.time" \
    taskset -c "$CPUS" bash scripts/test.sh) >"$SCRATCH/$label.log" 2>&1 || status=$?
  # The build trees are large; the cache is what the next run keeps.
  rm -rf "$src"
  ccache -s >"$SCRATCH/$label.ccache" 2>&1 || true
  echo "ci-cost: $label run ended, load $(cut -d' ' -f1-3 /proc/loadavg)"
  report "$label" "$status"
  return "$status"
}

# report <label> <exit status>: the stage table of one run.
report() {
  local label=$1 status=$2 log="$SCRATCH/$1.log"
  local wall user sys
  read -r wall user sys < <(tail -n 1 "$SCRATCH/$label.time")
  echo "== $label run: $([ "$status" = 0 ] && echo passed || echo "FAILED (exit $status), log: $log")"
  # A stage's test count is ctest's summary line, or the fuzz builder's count of its programs.
  printf '%8s %8s  %-24s %s\n' wall CPU stage checked
  awk '
    /^== .* took [0-9]+s, CPU [0-9]+s$/ {
      name = $0; sub(/^== /, "", name); sub(/ took [0-9]+s, CPU [0-9]+s$/, "", name)
      secs = $(NF - 2); sub(/s,$/, "", secs)
      cpu = $(NF); sub(/s$/, "", cpu)
      printf "%8s %8s  %-24s %s\n", fmt(secs), fmt(cpu), name, count; count = ""; next }
    /tests passed, [0-9]+ tests failed out of [0-9]+/ { count = $NF " tests, " $4 " failed" }
    /^build-fuzz: built [0-9]+ fuzz projects/ { count = $3 " fuzz projects, " $6 " fuzz programs" }
    function fmt(s) { return sprintf("%d:%02d", s / 60, s % 60) }
  ' "$log"
  awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
    printf "%8s %8s  total (CPU %.0f s: user %.0f + system %.0f = %.1f core-minutes)\n",
      sprintf("%d:%02d", w / 60, w % 60), sprintf("%d:%02d", (u + s) / 60, (u + s) % 60), u + s, u, s, (u + s) / 60 }'
  # Every tree's compilations together: a warm run should miss none.
  grep -Ei '^\s*(hits|misses):' "$SCRATCH/$label.ccache" | sed 's/^ */          ccache /' || true
}

status=0
case "$MODE" in
  cold) run cold || status=$? ;;
  warm)
    if [ "$REUSE" != 1 ]; then
      run fill >/dev/null || status=$?
    fi
    run warm || status=$?
    ;;
  both)
    run cold || status=$?
    run warm || status=$?
    ;;
esac
exit "$status"
