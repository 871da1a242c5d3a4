#!/usr/bin/env bash
# Start-up of the same programs from two builds, side by side, for a change to how the
# programs are compiled or linked (PIE, hardening, link-time optimisation, C library).
#   bench/startup.sh [--record] BIN_A BIN_B [ROUNDS [RUNS]]    default: 40 rounds of 50 runs
# BIN_A and BIN_B are folders of built programs (such as build/bin). The programs are
# stripped, as a package installs them, and each is copied four times: on a virtual
# machine two copies of one file can start 10% apart, depending on where the page
# cache holds them. Each round times every copy of both builds with hyperfine, A first
# in odd rounds and B first in even ones, so that a busy spell falls on both; the runs
# of all rounds and copies are pooled. Prints the header and the lines of
# bench/recording.sh: per program the median of each build and the ratio B/A, each
# with the spread of its rounds; --record keeps them in bench/results/startup.txt.
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
source "$top/bench/recording.sh"
record_start startup "$@"
set -- ${record_args[@]+"${record_args[@]}"}
if (($# < 2)) || [[ ! -d $1 || ! -d $2 ]]; then
  echo "usage: $0 [--record] BIN_A BIN_B [ROUNDS [RUNS]]" >&2
  exit 2
fi
a_dir=$(realpath "$1") b_dir=$(realpath "$2")
rounds=${3:-40}
runs=${4:-50}
copies=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
record_note "A: $1, B: $2"
record_note "rounds: $rounds, each program's $copies copies of each build 5 warm-up and $runs timed runs a round"
record_note "each time: the median of all runs, in brackets the lowest and highest median of a round; the ratio B/A: the median of the rounds' ratios of the medians, in brackets the lowest and highest"
record_note "columns: program | A | B | B/A"

# colcopy without arguments prints its usage text and ends with 2: the frame's shortest
# path; argcount prints one number and ends with 0.
programs=(colcopy argcount)
for program in "${programs[@]}"; do
  for side in a b; do
    dir=$a_dir
    [[ $side == b ]] && dir=$b_dir
    strip -o "$work/$program.$side" "$dir/$program"
    for ((copy = 1; copy <= copies; copy++)); do
      cp "$work/$program.$side" "$work/$program.$side.$copy"
    done
  done
done

for ((round = 1; round <= rounds; round++)); do
  first=a second=b
  ((round % 2)) || first=b second=a
  commands=()
  for program in "${programs[@]}"; do
    for ((copy = 1; copy <= copies; copy++)); do
      commands+=("$work/$program.$first.$copy" "$work/$program.$second.$copy")
    done
  done
  hyperfine -N -i --warmup 5 --runs "$runs" --export-json "$work/round$round.json" \
    "${commands[@]}" >/dev/null 2>&1
done

while read -r line; do
  record_figure "$line"
done < <(python3 - "$work" "$rounds" "${programs[@]}" <<'PY'
import json, statistics, sys
work, rounds, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times, medians = {}, {}  # every run of a build's program; its median in each round
for r in range(1, rounds + 1):
    round_times = {}
    for result in json.load(open(f"{work}/round{r}.json"))["results"]:
        build = result["command"].rsplit("/", 1)[1].rsplit(".", 1)[0]  # the copy's number goes
        round_times.setdefault(build, []).extend(result["times"])
    for build, values in round_times.items():
        times.setdefault(build, []).extend(values)
        medians.setdefault(build, []).append(statistics.median(values))

def ms(build):
    return (f"{statistics.median(times[build]) * 1e3:.3f} ms "
            f"({min(medians[build]) * 1e3:.3f}–{max(medians[build]) * 1e3:.3f})")

for program in programs:
    a, b = f"{program}.a", f"{program}.b"
    ratios = [y / x for x, y in zip(medians[a], medians[b])]
    print(f"| {program} | {ms(a)} | {ms(b)} | {statistics.median(ratios):.3f} "
          f"({min(ratios):.3f}–{max(ratios):.3f}) |")
PY
)
record_finish
