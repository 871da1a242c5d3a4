#!/usr/bin/env bash
# Whole-program comparisons with hyperfine against the tools a user would pick instead,
# and against the floors of bench/floor.cpp, the least that a program's work costs.
#   bench/compare.sh [--record] [--only REGEX] [--against OTHER_BUILD] [BUILD_DIR]
# BUILD_DIR defaults to build (configured as the normal build if missing). Prints the
# header and the lines of bench/recording.sh, one line a comparison, as a row of a
# Markdown table: the median of each command (in brackets the lowest and highest of
# its rounds' medians), the ratio of batchkit's median to the fastest other tool's and
# to its floor's (the median of the rounds' ratios, in brackets the lowest and the
# highest; below 1: batchkit is faster), and whether the commands gave the same result, line ends aside
# (batchkit writes CR LF, the standard tools LF). --record keeps the text in
# bench/results/compare.txt; --only takes the comparisons whose label matches REGEX;
# --against times each batchkit command beside the same command of OTHER_BUILD, named
# NAME@other, and adds the ratio of this build's median to that one's.
# The timed runs send every output to /dev/null (batchkit's output file is named so),
# so that no command pays for the file system, except where a name says "file": colcopy
# and its floor also write a file, which every run overwrites.
# On a machine that others use at the same time the load drifts while hyperfine runs
# one command after the other, so each hyperfine run takes its commands in rounds, all
# of them in every round, every other round in the reverse order.
# QUICK=1 takes fewer runs, for a trial of the script itself; ROUNDS and RUNS other
# numbers of rounds and of runs in each (below).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/recording.sh
record_start compare "$@"
set -- ${record_args[@]+"${record_args[@]}"}
only=.
against=
while [ $# -gt 0 ]; do
  case $1 in
  --only) only=$2; shift 2 ;;
  --against) against=$(realpath -m "$2"); shift 2 ;;
  *) break ;;
  esac
done
build=$(realpath -m "${1:-build}")

need() {  # need COMMAND PACKAGE: installs the Debian package when the command is missing
  command -v "$1" >/dev/null && return
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$2" >/dev/null
}
need hyperfine hyperfine
need bc bc
need python3 python3-minimal

programs=(ZEPT colcopy colmerge colmerge2 cellpick progname argcount arglist timer stopwatch)
for dir in "$build" ${against:+"$against"}; do
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target "${programs[@]}" >/dev/null
done
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The floors (bench/floor.cpp), where they build: a program without a C library that
# writes one line (start-up), reads a file and writes colcopy's bytes in its pieces
# (colcopy), or reads file 2 again for every row of file 1 (colmerge2).
floor=
if [ "$(uname -m)" = x86_64 ] && c++ -O2 -march=native -static -nostdlib -fno-pie -no-pie -fno-stack-protector \
  -fcf-protection=none -fno-exceptions -o "$work/floor" bench/floor.cpp 2>/dev/null; then
  floor=$work/floor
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
# round (200 runs of each command in all, or 20 for the slowest). ROUNDS and RUNS
# set them for all but the slowest: more rounds of fewer runs pair the commands more
# closely, for a difference of a few percent.
rounds=${ROUNDS:-10}
runs=(--warmup 2 --runs "${RUNS:-20}")
if [ "${QUICK:-0}" = 1 ]; then
  rounds=2
  runs=(--warmup 1 --runs 5)
fi
record_note "rounds: $rounds, each command ${runs[1]} warm-up and ${runs[3]} timed runs a round; the merges of 5000 rows and more 5 rounds of 1 and 4"
record_note "each time: the median of all runs, in brackets the lowest and highest median of a round; each ratio: the median of the rounds' ratios of the medians, in brackets the lowest and highest"
record_note "columns: comparison | batchkit | other tools | floors | ratio to the fastest other tool | ratio to the floor | outputs"
[ -n "$against" ] && record_note "NAME@other: the same command of $(basename "$against")"

# compare LABEL CHECK NAME COMMAND [NAME COMMAND]...: one line. The first $ours
# commands are batchkit's, the rest other tools', but for those named floor or
# floor>file, the floors; CHECK tells whether the results agree, its text goes on the
# line as it is. Each of batchkit's commands gets the ratio to the fastest other tool,
# and, where its name is in $floored (all when empty), the ratio to the floor of its
# own suffix (">file" or none). Only a label that matches $only is timed.
ours=1
floored=
compare() {
  local label=$1 check=$2
  shift 2
  grep -Eq -- "$only" <<<"$label" || return 0
  local names=() commands=() k
  for ((k = 1; k <= $#; k += 2)); do
    names+=("${!k}")
    local next=$((k + 1))
    commands+=("${!next}")
  done
  if [ -n "$against" ]; then  # each of ours, then its twin from the other build
    local twin_names=() twin_commands=()
    for ((k = 0; k < ${#names[@]}; k++)); do
      twin_names+=("${names[k]}")
      twin_commands+=("${commands[k]}")
      if ((k < ours)); then
        twin_names+=("${names[k]}@other")
        twin_commands+=("${commands[k]//$bin\//$against/bin/}")
      fi
    done
    names=("${twin_names[@]}")
    commands=("${twin_commands[@]}")
  fi
  # Every other round takes the commands in the reverse order, so that none is always
  # the first or the one after another.
  local args=() round
  for ((round = 0; round < rounds; round++)); do
    for ((k = 0; k < ${#names[@]}; k++)); do
      local at=$k
      ((round % 2 == 0)) || at=$((${#names[@]} - 1 - k))
      args+=(-n "${names[at]}" "${commands[at]}")
    done
  done
  if ! hyperfine -N "${runs[@]}" --export-json run.json "${args[@]}" >/dev/null 2>hyperfine.log; then
    cat hyperfine.log >&2
    exit 1
  fi
  record_figure "$(python3 - "$label" "$check" "$ours" "$floored" "${#names[@]}" <<'PY'
import json, statistics, sys
label, check, ours, floored, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4].split(), int(sys.argv[5])
results = json.load(open("run.json"))["results"]
names = [r["command"] for r in results[:count]]  # as the first round takes them
# The times of each command, and its median in each round.
times = {name: [] for name in names}
rounds = {name: [] for name in names}
for r in results:
    times[r["command"]].extend(r["times"])
    rounds[r["command"]].append(statistics.median(r["times"]))
median = {name: statistics.median(times[name]) for name in names}
ours_names = [n for n in names if not n.endswith("@other")][:ours]
floors = [n for n in names if n.split(">")[0] == "floor"]
others = [n for n in names if n not in ours_names and n not in floors and not n.endswith("@other")]

def ms(name):
    low, high = min(rounds[name]), max(rounds[name])
    return f"{name} {median[name] * 1e3:.3f} ms ({low * 1e3:.3f}–{high * 1e3:.3f})"

def ratio(name, to):
    each = [a / b for a, b in zip(rounds[name], rounds[to])]
    return f"{statistics.median(each):.2f} ({min(each):.2f}–{max(each):.2f})"

def suffix(name):
    return name[len(name.split(">")[0]):]

best = min((n for n in others), key=lambda n: median[n], default=None)
cells = [label, "; ".join(ms(n) for n in ours_names),
         "; ".join(ms(n) for n in others) or "–", "; ".join(ms(n) for n in floors) or "–"]
plain = [n for n in ours_names if suffix(n) == ""]
cells.append("; ".join(f"{n} {ratio(n, best)}" if len(plain) > 1 else ratio(n, best) for n in plain)
             if best else "–")
to_floor = [(n, f) for n in ours_names if not floored or n in floored
            for f in floors if suffix(f) == suffix(n)]
cells.append("; ".join(f"{n} {ratio(n, f)}" for n, f in to_floor) or "–")
if any(n.endswith("@other") for n in names):
    cells.append("to other: " + "; ".join(f"{n} {ratio(n, n + '@other')}" for n in ours_names))
cells.append(check)
print("| " + " | ".join(cells) + " |")
PY
)"
}

# same FILE FILE: whether two outputs are equal once CR LF is read as LF.
same() {
  if cmp -s <(tr -d '\r' <"$1") <(tr -d '\r' <"$2"); then echo "same output"; else echo "OUTPUT DIFFERS"; fi
}

# colcopy against cut and awk, and its floor: the file read in one call and as many
# bytes as colcopy writes, in its pieces of 2048 bytes; both into /dev/null and into a
# file. Its output is checked against the format's reading; cut passes a row without a
# comma whole and splits quoted fields, so it differs on the empty, quoted and padded
# rows.
declare -A shape_names=([short]="short fields" [typical]="a typical table" [quoted]="quoted fields"
  [empty]="empty rows" [long]="long fields")
for shape in short typical quoted empty long; do
  file=copy_$shape.csv
  rows=$(awk 'END {print NR}' "$file")
  "$bin/colcopy" "$file" colcopy.csv
  size=$(stat -c %s colcopy.csv)
  check=$(same colcopy.csv copy_$shape.expected)
  floors=()
  if [ -n "$floor" ]; then
    "$floor" copy "$file" floor.csv "$size"
    [ "$(stat -c %s floor.csv)" = "$size" ] || check+=", FLOOR WRITES OTHER SIZES"
    floors=(floor "$floor copy $file /dev/null $size" "floor>file" "$floor copy $file floor.csv $size")
  fi
  ours=2
  compare "colcopy, ${shape_names[$shape]}, $rows rows" "$check, $size bytes written" \
    colcopy "$bin/colcopy $file /dev/null" "colcopy>file" "$bin/colcopy $file colcopy.csv" \
    cut "cut -d, -f1,2 $file" awk "awk -F, -v OFS=, {print\$1,\$2} $file" ${floors[@]+"${floors[@]}"}
  ours=1
done

declare -A width_names=([short]="three short fields" [medium]="five fields" [long]="eight long fields")
for shape in short medium long; do
  a=${shape}_a.csv b=${shape}_b.csv
  rows=$(grep -c $'\r$' "$a")
  pipeline="paste -d, <(cut -d, -f2 $a) <(cut -d, -f1 $b)"
  "$bin/colmerge" "$a" "$b" colmerge.csv
  bash -c "$pipeline" >paste.csv
  compare "colmerge, ${width_names[$shape]}, $rows rows" "$(same colmerge.csv paste.csv)" \
    colmerge "$bin/colmerge $a $b /dev/null" paste+cut "bash -c '$pipeline'"
done

# The merge tools as the row count grows, file 1 = file 2, both side by side with the
# pipeline and the floor of colmerge2 in one hyperfine run. colmerge2 still opens and
# reads file 2 for every row of file 1. The results are checked against awk, which
# splits a line without a comma as colmerge does; cut passes such a line whole, so
# paste+cut differs for the rows of one character.
declare -A growth_names=([empty]="empty rows" [char]="rows of one character" [abc]="rows a,b,c")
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
    floored=colmerge2
    size=$(stat -c %s "$file")
    compare "merge, ${growth_names[$shape]}, $rows rows ($size bytes)" "$check" \
      colmerge "$bin/colmerge $file $file /dev/null" colmerge2 "$bin/colmerge2 $file $file /dev/null" \
      paste+cut "bash -c '$pipeline'" ${floor:+floor "$floor reread $file $file"}
    ours=1
    floored=
    runs=("${runs_saved[@]}")
    rounds=$rounds_saved
  done
done

"$bin/cellpick" short_a.csv >cellpick.txt
awk -F, 'NR == 3 {print $2; exit}' short_a.csv >awk.txt
compare "cellpick, row 3 of three short fields" "$(same cellpick.txt awk.txt)" \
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
  compare "start-up, $program" "-" "$program" "$bin/$program" true /bin/true ${floor:+floor "$floor"}
  runs=("${runs_saved[@]}")
done

record_finish
