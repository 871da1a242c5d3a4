#!/usr/bin/env bash
# Whole-program comparisons with hyperfine against the tools a user would pick instead.
#   bench/compare.sh [BUILD_DIR]     default: build (configured in Release if missing)
# Prints one line per comparison: the median of each command and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if ! command -v hyperfine >/dev/null; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq hyperfine
fi
command -v bc >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq bc; }
[ -d "$build" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two table files of exactly 65516 bytes, the largest the tools take.
python3 - "$work" <<'PY'
import sys
for name, row in (("a.csv", "alpha{0},beta{0},gamma\r\n"), ("b.csv", "x{0},y{0}\r\n")):
    text, i = "", 0
    while True:
        line = row.format(i)
        if len(text) + len(line) > 65516:
            break
        text, i = text + line, i + 1
    text += "z" * (65516 - len(text))
    open(f"{sys.argv[1]}/{name}", "w", newline="").write(text)
PY

# compare LABEL COMMAND...: the first command is batchkit's, the others the standard tools.
compare() {
  local label=$1
  shift
  hyperfine -N -i --warmup 20 --min-runs 200 --export-json "$work/run.json" "$@" >/dev/null 2>&1 ||
    hyperfine -i --warmup 20 --min-runs 200 --export-json "$work/run.json" "$@" >/dev/null
  python3 - "$label" "$work/run.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[2]))["results"]
ours = results[0]["median"]
others = ", ".join(f"{r['command'].split()[0].split('/')[-1]} {r['median']*1e3:.3f} ms" for r in results[1:])
best = min(r["median"] for r in results[1:])
print(f"{sys.argv[1]:<22} batchkit {ours*1e3:.3f} ms | {others} | ratio {ours/best:.2f}")
PY
}

cd "$work"
compare "colcopy 65516 B" "$OLDPWD/$bin/colcopy a.csv out1.csv" "cut -d, -f1,2 a.csv" "awk -F, -v OFS=, '{print \$1,\$2}' a.csv"
compare "colmerge 65516 B" "$OLDPWD/$bin/colmerge a.csv b.csv out2.csv" \
  "bash -c 'paste -d, <(cut -d, -f2 a.csv) <(cut -d, -f1 b.csv)'"
compare "ZEPT expression" "$OLDPWD/$bin/ZEPT (17+5)*3-2^4/2" "expr ( 17 + 5 ) * 3 - 16 / 2" \
  "bash -c 'echo \"(17+5)*3-2^4/2\" | bc'"
for program in ZEPT colcopy colmerge colmerge2 cellpick progname argcount arglist; do
  compare "start-up $program" "$OLDPWD/$bin/$program" /bin/true
done
