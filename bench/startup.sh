#!/usr/bin/env bash
# Start-up of the same programs from two builds, side by side, for a change to how the
# programs are compiled or linked (PIE, hardening, link-time optimisation, C library).
#   bench/startup.sh BIN_A BIN_B [ROUNDS [RUNS]]    default: 40 rounds of 50 runs
# BIN_A and BIN_B are folders of built programs (such as build/bin). The programs are
# stripped, as a package installs them, and each is copied four times: on a virtual
# machine two copies of one file can start 10% apart, depending on where the page
# cache holds them. Each round times every copy of both builds with hyperfine, A first
# in odd rounds and B first in even ones, so that a busy spell falls on both; the runs
# of all rounds and copies are pooled. Prints per program the median and mean of each
# build and the ratio B/A of the medians.
set -euo pipefail
if (($# < 2)) || [[ ! -d $1 || ! -d $2 ]]; then
  echo "usage: $0 BIN_A BIN_B [ROUNDS [RUNS]]" >&2
  exit 2
fi
rounds=${3:-40}
runs=${4:-50}
copies=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# colcopy without arguments prints its usage text and ends with 2: the frame's shortest
# path; argcount prints one number and ends with 0.
programs=(colcopy argcount)
for program in "${programs[@]}"; do
  for side in a b; do
    dir=$1
    [[ $side == b ]] && dir=$2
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

python3 - "$work" "$rounds" "${programs[@]}" <<'PY'
import json, statistics, sys
work, rounds, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{work}/round{r}.json"))["results"]:
        build = result["command"].rsplit(".", 1)[0]  # the copy's number goes
        times.setdefault(build, []).extend(result["times"])
print(f"{'program':10} {'A median':>10} {'A mean':>10} {'B median':>10} {'B mean':>10} {'B/A':>6}")
for program in programs:
    a, b = times[f"{work}/{program}.a"], times[f"{work}/{program}.b"]
    ma, mb = statistics.median(a), statistics.median(b)
    print(f"{program:10} {ma*1e3:8.3f}ms {statistics.mean(a)*1e3:8.3f}ms "
          f"{mb*1e3:8.3f}ms {statistics.mean(b)*1e3:8.3f}ms {mb/ma:6.3f}")
print(f"{len(a)} runs of each, in {rounds} rounds")
PY
