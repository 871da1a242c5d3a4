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
# On a machine that others use at the same time the load drifts while hyperfine runs
# one command after the other, so each hyperfine run takes its commands in rounds, all
# of them in every round, and the medians are of all the rounds' times together.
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

# The floor shown beside start-up and colcopy (bench/floor.cpp), where it builds: a
# program without a C library that writes one line, or reads a file and writes it.
floor=()
if [ "$(uname -m)" = x86_64 ] && c++ -O2 -static -nostdlib -fno-pie -no-pie -fno-stack-protector \
  -fcf-protection=none -fno-exceptions -o "$work/floor" bench/floor.cpp 2>/dev/null; then
  floor=(floor "$work/floor")
fi
# The floor shown beside colmerge2 (bench/floor_reread.c): for every row of file 1 the
# system calls that read file 2 again, open, fstat, read and close, and the compare
# with the bytes read before.
reread=()
if cc -O2 -static -o "$work/floor_reread" bench/floor_reread.c 2>/dev/null; then
  reread=("$work/floor_reread")
fi
cd "$work"

# Pairs of table files of exactly 65516 bytes, the largest the tools take, in three
# row widths. Both files of a pair have the same number of rows, so that paste gives
# as many lines as colmerge; the last row's first field is padded to the exact size.
# Then, for how the merge tools grow with the row count, files of three short row
# shapes (empty rows, rows of one character, rows a,b,c) with 100, 1000 and 5000 rows
# and with as many as fit in 65516 bytes, padded to that size.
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
letters = "abcdefghijklmnopqrstuvwxyz"
growth = {
    "empty": lambda i: "",
    "char": lambda i: letters[i % 26],
    "abc": lambda i: letters[i % 26] + "," + letters[(i + 7) % 26] + ",c",
}
for name, row in growth.items():
    largest = 65516 // (len(row(0)) + 2)
    for count in (100, 1000, 5000, largest):
        rows = [row(i) for i in range(count)]
        if count == largest:
            rows[-1] = "p" * (65516 - largest * (len(row(0)) + 2)) + rows[-1]
        text = "".join(r + "\r\n" for r in rows)
        assert count != largest or len(text) == 65516
        open(f"{name}_{count}.csv", "w", newline="").write(text)
# colcopy's five shapes, each row repeated while it fits and the rest filled with x, a
# last row without line end: short fields, a typical table, quoted fields holding
# commas, empty rows (CR LF alone) and long fields.
copy_shapes = {
    "short": "1,22,3,44,5,66,7,88",
    "typical": shapes["medium"][0].format(42),
    "quoted": '"a,b","c d","e,f,g"',
    "empty": "",
    "long": "a" * 500 + "," + "b" * 700,
}
for name, row in copy_shapes.items():
    row += "\r\n"
    text = row * (65516 // len(row))
    text += "x" * (65516 - len(text))
    open(f"copy_{name}.csv", "w", newline="").write(text)
PY
# The first two fields of each row by the format's rules, as colcopy writes them: for
# the quoted shape, which neither cut nor awk reads, and to check the others by.
python3 - <<'PY'
import csv, glob
for name in glob.glob("copy_*.csv"):
    text = open(name, newline="").read()
    rows = csv.reader(text.removesuffix("\r\n").split("\r\n"))
    lines = [",".join((row + ["", ""])[:2]) for row in rows]
    open(name[:-4] + ".expected", "w").write("".join(line + "\n" for line in lines))
PY
printf '(17+5)*3-2^4/2\n' >expression.bc

# rounds: how many times each command is taken in turn; runs: its options for each
# round (200 runs of each command in all, or 20 for the slowest).
rounds=10
if [ "${QUICK:-0}" = 1 ]; then
  rounds=2
  runs=(--warmup 1 --runs 5)
else
  runs=(--warmup 2 --runs 20)
fi

# compare LABEL CHECK NAME COMMAND [NAME COMMAND]...: the first command is batchkit's,
# or the first $ours commands. CHECK tells whether the results agree; its text goes on
# the line as it is. A command named floor is timed beside the others and shown, but
# is no other tool: the ratio is to the fastest of those, and a second ratio is to the
# floor.
ours=1
compare() {
  local label=$1 check=$2
  shift 2
  local args=() round
  for ((round = 0; round < rounds; round++)); do
    local pairs=("$@")
    while [ ${#pairs[@]} -gt 0 ]; do
      args+=(-n "${pairs[0]}" "${pairs[1]}")
      pairs=("${pairs[@]:2}")
    done
  done
  if ! hyperfine -N "${runs[@]}" --export-json run.json "${args[@]}" >/dev/null 2>hyperfine.log; then
    cat hyperfine.log >&2
    exit 1
  fi
  python3 - "$label" "$check" "$ours" <<'PY'
import json, statistics, sys
# Every round's times of a command together, in the order the commands came.
merged = {}
for r in json.load(open("run.json"))["results"]:
    merged.setdefault(r["command"], []).extend(r["times"])
results = [{"command": name, "median": statistics.median(times)} for name, times in merged.items()]
count = int(sys.argv[3])
tools = [r for r in results if r["command"] != "floor"]
floors = [r for r in results if r["command"] == "floor"]
ours, others = tools[:count], tools[count:]
best = min(r["median"] for r in others)
times = " | ".join(f"{r['command']} {r['median'] * 1e3:.3f} ms" for r in results)
ratios = ", ".join(f"{r['median'] / best:.2f}" for r in ours)
if floors:
    ratios += " | to floor " + ", ".join(f"{r['median'] / floors[0]['median']:.2f}" for r in ours)
print(f"{sys.argv[1]:<26} {times} | ratio {ratios} | {sys.argv[2]}")
PY
}

# same FILE FILE: whether two outputs are equal once CR LF is read as LF.
same() {
  if cmp -s <(tr -d '\r' <"$1") <(tr -d '\r' <"$2"); then echo "same output"; else echo "OUTPUT DIFFERS"; fi
}

# colcopy against cut and awk, with the floor: the same file read and written whole.
# Its output is checked against the format's reading; cut passes a row without a comma
# whole and splits quoted fields, so it differs on the empty, quoted and padded rows.
for shape in short typical quoted empty long; do
  file=copy_$shape.csv
  rows=$(awk 'END {print NR}' "$file")
  "$bin/colcopy" "$file" colcopy.csv
  compare "colcopy $shape ($rows rows)" "$(same colcopy.csv copy_$shape.expected)" \
    colcopy "$bin/colcopy $file /dev/null" cut "cut -d, -f1,2 $file" awk "awk -F, -v OFS=, {print\$1,\$2} $file" \
    ${floor[0]:+floor "${floor[1]} $file /dev/null"}
done

for shape in short medium long; do
  a=${shape}_a.csv b=${shape}_b.csv
  rows=$(grep -c $'\r$' "$a")
  pipeline="paste -d, <(cut -d, -f2 $a) <(cut -d, -f1 $b)"
  "$bin/colmerge" "$a" "$b" colmerge.csv
  bash -c "$pipeline" >paste.csv
  compare "colmerge $shape ($rows rows)" "$(same colmerge.csv paste.csv)" \
    colmerge "$bin/colmerge $a $b /dev/null" paste+cut "bash -c '$pipeline'"
done

# The merge tools as the row count grows, file 1 = file 2, both side by side with the
# pipeline and the floor of colmerge2 in one hyperfine run. colmerge2 still opens and
# reads file 2 for every row of file 1. The results are checked against awk, which
# splits a line without a comma as colmerge does; cut passes such a line whole, so
# paste+cut differs for the rows of one character.
for shape in empty char abc; do
  for file in $(ls ${shape}_*.csv | sort -t_ -k2 -n); do
    rows=$(grep -c $'\r$' "$file")
    pipeline="paste -d, <(cut -d, -f2 $file) <(cut -d, -f1 $file)"
    "$bin/colmerge" "$file" "$file" colmerge.csv
    "$bin/colmerge2" "$file" "$file" colmerge2.csv
    bash -c "$pipeline" >paste.csv
    tr -d '\r' <"$file" | awk -F, '{print $2 "," $1}' >awk.csv
    if cmp -s colmerge.csv colmerge2.csv; then both="colmerge2 the same bytes"; else both="COLMERGE2 DIFFERS"; fi
    check="$(same colmerge.csv awk.csv) (awk), $both, paste+cut $(same colmerge.csv paste.csv | tr A-Z a-z)"
    runs_saved=("${runs[@]}")
    rounds_saved=$rounds
    if [ "$rows" -ge 5000 ]; then
      rounds=5
      runs=(--warmup 1 --runs 4)
    fi
    [ "${QUICK:-0}" = 1 ] && rounds=1 && runs=(--warmup 1 --runs 3)
    ours=2
    compare "merge $shape ($rows rows)" "$check" \
      colmerge "$bin/colmerge $file $file /dev/null" colmerge2 "$bin/colmerge2 $file $file /dev/null" \
      paste+cut "bash -c '$pipeline'" ${reread[0]:+floor "${reread[0]} $file $file"}
    ours=1
    runs=("${runs_saved[@]}")
    rounds=$rounds_saved
  done
done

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
  compare "start-up $program" "-" "$program" "$bin/$program" true /bin/true ${floor[0]:+"${floor[@]}"}
  runs=("${runs_saved[@]}")
done
