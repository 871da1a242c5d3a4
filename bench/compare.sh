#!/usr/bin/env bash
# Whole-program comparisons with hyperfine against the tools a user would pick instead.
#   bench/compare.sh [BUILD_DIR]     default: build (configured as the normal build if missing)
# Prints one line per comparison: the median of each command and the ratio of batchkit's
# median to the fastest other one (below 1: batchkit is faster). Before timing, each
# comparison checks that the commands give the same result, line ends aside (batchkit
# writes CR LF, the standard tools LF), and says so in its last column. The timed runs
# send every output to /dev/null (batchkit's output file is named so), so that no
# command pays for the file system: overwriting an existing file costs the same for
# every tool and is no part of its own work.
# QUICK=1 takes fewer runs, for a trial of the script itself.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")

need() {  # need COMMAND PACKAGE: installs the Debian package when the command is missing
  command -v "$1" >/dev/null && return
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$2" >/dev/null
}
need hyperfine hyperfine
need bc bc
need python3 python3-minimal

programs=(ZEPT colcopy colmerge colmerge2 cellpick progname argcount arglist timer stopwatch)
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}" >/dev/null
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Pairs of table files of exactly 65516 bytes, the largest the tools take, in three
# row widths: a row count that grows is what colmerge's walk over file 2 pays for.
# Both files of a pair have the same number of rows, so that paste gives as many
# lines as colmerge; the last row's first field is padded to the exact size.
python3 - <<'PY'
import itertools
shapes = {
    "short": ("alpha{0:05},beta{0:05},gamma", "omega{0:05},delta{0:05},kappa"),
    "medium": ("id{0:06},name-{0:06}-abcdefgh,city-{0:06}-ijklmnop,qty-{0:06},note-{0:06}-qrstuvwxy",
               "no{0:06},item-{0:06}-hgfedcba,town-{0:06}-ponmlkji,sum-{0:06},text-{0:06}-yxwvutsrq"),
    "long": (",".join(["f{0}-%d-abcdefghijklmnopqrstuvwxyz" % k for k in range(8)]),
             ",".join(["g{0}-%d-zyxwvutsrqponmlkjihgfedcba" % k for k in range(8)])),
}
for name, rows in shapes.items():
    for side, row in zip("ab", rows):
        lines = []
        for i in itertools.count():
            line = row.format(i) + "\r\n"
            if sum(map(len, lines)) + len(line) > 65516:
                break
            lines.append(line)
        missing = 65516 - sum(map(len, lines))
        lines[-1] = "p" * missing + lines[-1]
        text = "".join(lines)
        assert len(text) == 65516
        open(f"{name}_{side}.csv", "w", newline="").write(text)
PY
printf '(17+5)*3-2^4/2\n' >expression.bc

if [ "${QUICK:-0}" = 1 ]; then runs=(--warmup 3 --min-runs 10); else runs=(--warmup 20 --min-runs 200); fi

# compare LABEL CHECK NAME COMMAND [NAME COMMAND]...: the first command is batchkit's.
# CHECK tells whether the results agree; its text goes on the line as it is.
compare() {
  local label=$1 check=$2
  shift 2
  local args=()
  while [ $# -gt 0 ]; do
    args+=(-n "$1" "$2")
    shift 2
  done
  if ! hyperfine -N "${runs[@]}" --export-json run.json "${args[@]}" >/dev/null 2>hyperfine.log; then
    cat hyperfine.log >&2
    exit 1
  fi
  python3 - "$label" "$check" <<'PY'
import json, sys
results = json.load(open("run.json"))["results"]
ours, others = results[0], results[1:]
best = min(r["median"] for r in others)
times = " | ".join(f"{r['command']} {r['median'] * 1e3:.3f} ms" for r in results)
print(f"{sys.argv[1]:<26} {times} | ratio {ours['median'] / best:.2f} | {sys.argv[2]}")
PY
}

# same FILE FILE: whether two outputs are equal once CR LF is read as LF.
same() {
  if cmp -s <(tr -d '\r' <"$1") <(tr -d '\r' <"$2"); then echo "same output"; else echo "OUTPUT DIFFERS"; fi
}

for shape in short medium long; do
  a=${shape}_a.csv b=${shape}_b.csv
  rows=$(grep -c $'\r$' "$a")
  "$bin/colcopy" "$a" colcopy.csv
  cut -d, -f1,2 "$a" >cut.csv
  awk -F, -v OFS=, '{print $1, $2}' "$a" | tr -d '\r' >awk.csv
  check="$(same colcopy.csv cut.csv) (cut), $(same colcopy.csv awk.csv) (awk)"
  compare "colcopy $shape ($rows rows)" "$check" \
    colcopy "$bin/colcopy $a /dev/null" cut "cut -d, -f1,2 $a" awk "awk -F, -v OFS=, {print\$1,\$2} $a"

  pipeline="paste -d, <(cut -d, -f2 $a) <(cut -d, -f1 $b)"
  "$bin/colmerge" "$a" "$b" colmerge.csv
  bash -c "$pipeline" >paste.csv
  compare "colmerge $shape ($rows rows)" "$(same colmerge.csv paste.csv)" \
    colmerge "$bin/colmerge $a $b /dev/null" paste+cut "bash -c '$pipeline'"
done

# colmerge2 reads and parses file 2 again for every row of file 1: not a tool to pick
# for speed, shown for its cost against the same pipeline.
a=long_a.csv b=long_b.csv
"$bin/colmerge2" "$a" "$b" colmerge2.csv
bash -c "paste -d, <(cut -d, -f2 $a) <(cut -d, -f1 $b)" >paste.csv
runs_saved=("${runs[@]}")
runs=(--warmup 3 --min-runs 20)
compare "colmerge2 long ($(grep -c $'\r$' "$a") rows)" "$(same colmerge2.csv paste.csv)" \
  colmerge2 "$bin/colmerge2 $a $b /dev/null" paste+cut "bash -c 'paste -d, <(cut -d, -f2 $a) <(cut -d, -f1 $b)'"
runs=("${runs_saved[@]}")

"$bin/cellpick" short_a.csv >cellpick.txt
awk -F, 'NR == 3 {print $2; exit}' short_a.csv >awk.txt
compare "cellpick short" "$(same cellpick.txt awk.txt)" \
  cellpick "$bin/cellpick short_a.csv" awk "awk -F, NR==3{print\$2;exit} short_a.csv"

# ZEPT prints "expression = value"; expr and bc print the value alone. expr has no '^'.
zept=$("$bin/ZEPT" '(17+5)*3-2^4/2' || true)
if [ "${zept##* = }" = "$(expr \( 17 + 5 \) \* 3 - 16 / 2)" ] && [ "${zept##* = }" = "$(bc -q expression.bc </dev/null)" ]; then
  check="same value"
else
  check="VALUES DIFFER"
fi
runs_saved=("${runs[@]}")
runs+=(-i)  # ZEPT ends with exit code 1 when the value is above 0
compare "ZEPT (17+5)*3-2^4/2" "$check" \
  ZEPT "$bin/ZEPT (17+5)*3-2^4/2" expr "expr ( 17 + 5 ) * 3 - 16 / 2" bc "bc -q expression.bc"
runs=("${runs_saved[@]}")

# Start-up: each program without parameters, which shows its usage text and ends with
# exit code 2 (the information tools print their one line and end with 0). timer and
# stopwatch take their five seconds whatever the command line holds: not timed here.
for program in ZEPT colcopy colmerge colmerge2 cellpick progname argcount arglist; do
  runs_saved=("${runs[@]}")
  runs+=(-i)
  compare "start-up $program" "-" "$program" "$bin/$program" true /bin/true
  runs=("${runs_saved[@]}")
done
