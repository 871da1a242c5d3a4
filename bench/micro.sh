#!/usr/bin/env bash
# The micro-benchmarks of a build (Google Benchmark, bench/table_bench.cpp and
# bench/expr_bench.cpp): the parser on each path, the cursor, the writer, colcopy's
# step and the evaluator, each alone in a loop.
#   bench/micro.sh [--record] [BUILD_DIR] [REPETITIONS]     defaults: build, 5
# Prints the header and the lines of bench/recording.sh, one line a benchmark as a row
# of a Markdown table: its time an iteration and its rate, each the median of the
# repetitions with the lowest and highest in brackets; --record keeps them in
# bench/results/micro.txt. The build needs Google Benchmark (libbenchmark-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/recording.sh
record_start micro "$@"
set -- ${record_args[@]+"${record_args[@]}"}
build=$(realpath -m "${1:-build}")
repetitions=${2:-5}

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
if ! cmake --build "$build" -j 6 --target batchkit_bench >/dev/null 2>&1; then
  echo "bench/micro.sh: no batchkit_bench in $build (Google Benchmark missing?)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/batchkit_bench" --benchmark_repetitions="$repetitions" --benchmark_format=json \
  --benchmark_out="$work/run.json" >/dev/null 2>&1
record_note "repetitions: $repetitions of each benchmark, each of as many iterations as Google Benchmark takes"
record_note "each figure: the median of the repetitions, in brackets the lowest and highest"
record_note "columns: benchmark | what it times | time an iteration | rate"

while read -r line; do
  record_figure "$line"
done < <(python3 - "$work/run.json" <<'PY'
import json, statistics, sys
runs = {}  # every repetition of a benchmark, in the order they came
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration" and "error_occurred" not in b:
        runs.setdefault(b["run_name"], []).append(b)

def spread(values, scales, unit):
    """The median and in brackets the lowest and highest, in the largest scale that
    the median reaches."""
    middle = statistics.median(values)
    scale, prefix = next(((k, p) for k, p in scales if middle >= k), scales[-1])
    number = lambda v: f"{v / scale:.2f}"
    return f"{number(middle)} {prefix}{unit} ({number(min(values))}–{number(max(values))})"

TIMES = ((1e6, "m"), (1e3, "µ"), (1, "n"))
RATES = ((1e9, "G"), (1e6, "M"), (1e3, "k"), (1, ""))

for name, reps in runs.items():
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[reps[0]["time_unit"]]
    cells = [name, reps[0].get("label", "") or "–", spread([r["real_time"] * scale for r in reps], TIMES, "s")]
    if "bytes_per_second" in reps[0]:
        cells.append(spread([r["bytes_per_second"] for r in reps], RATES, "B/s"))
    elif "items_per_second" in reps[0]:
        cells.append(spread([r["items_per_second"] for r in reps], RATES, " a second"))
    else:
        cells.append("–")
    print("| " + " | ".join(cells) + " |")
PY
)
record_finish
