#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every program with interleaved repetitions and prints
# one table: for each work measured as "<work>/ours" beside "<work>/peer" in the same program,
# the ratio of our time to the peer's (min, median and max over the repetitions, each ratio
# taken within one repetition so both sides saw the same machine).
#
#   scripts/bench.sh [repetitions] [benchmark filter]     (defaults: 10, every benchmark)
#
# The raw JSON of each program stays in build/release/bench-results/.
set -euo pipefail

cd "$(dirname "$0")/.."
repetitions="${1:-10}"
filter="${2:-.}"
build=build/release
results="$build/bench-results"

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZYK_BUILD_BENCH=ON -DZYK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${BENCH_JOBS:-4}" >/dev/null

rm -rf "$results"
mkdir -p "$results"
mapfile -t programs < <(find "$build/bench" -type f -executable -name '*_bench' | sort)
for program in "${programs[@]}"; do
    name="$(basename "$program")"
    echo "running $name ..." >&2
    "$program" --benchmark_filter="$filter" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$results/$name.json" --benchmark_out_format=json >/dev/null 2>"$results/$name.log" ||
        echo "$name failed; see $results/$name.log" >&2
done

python3 - "$results" <<'PY'
import json, pathlib, statistics, sys

scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
rows = []
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    times = {}  # (work, side) -> {repetition: ns}
    try:
        runs = json.loads(path.read_text()).get("benchmarks", [])
    except ValueError:
        continue  # no benchmark of the program matched the filter
    for run in runs:
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        work, _, side = run["run_name"].rpartition("/")
        if side not in ("ours", "peer"):
            continue
        ns = run["real_time"] * scale[run["time_unit"]]
        times.setdefault((work, side), {})[run.get("repetition_index", 0)] = ns
    for (work, side), ours in times.items():
        peer = times.get((work, "peer"))
        if side != "ours" or not peer:
            continue
        ratios = [ours[i] / peer[i] for i in ours if i in peer and peer[i] > 0]
        if ratios:
            rows.append((path.stem, work, statistics.median(ours.values()),
                         statistics.median(peer.values()), min(ratios),
                         statistics.median(ratios), max(ratios)))

def show(ns):
    for unit, factor in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= factor:
            return f"{ns / factor:.3g} {unit}"
    return f"{ns:.3g} ns"

print("| program | work | ours (median) | peer (median) | ratio min | median | max |")
print("|---|---|---|---|---|---|---|")
for program, work, ours, peer, low, mid, high in rows:
    print(f"| {program} | {work} | {show(ours)} | {show(peer)} | {low:.2f} | {mid:.2f} | {high:.2f} |")
PY
