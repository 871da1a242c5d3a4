#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time.
#   fuzz/run.sh [SECONDS [JOBS]]    default: 60 seconds a target, one job a core
# A finding is copied to tests/fuzz-regressions/TARGET/, where every test run replays
# it, and the script fails.
set -euo pipefail
seconds=${1:-60}
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."

CXX=clang++ cmake -S . -B build-fuzz -DBATCHKIT_FUZZ=ON -DBATCHKIT_SANITIZE=ON -DBATCHKIT_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_table fuzz_roundtrip fuzz_expr >/dev/null

status=0
for target in table roundtrip expr; do
  work=build-fuzz/corpus-$target
  findings=build-fuzz/findings-$target
  mkdir -p "$work" "$findings"
  options=(-max_total_time="$seconds" -fork="$jobs" -artifact_prefix="$findings/" -max_len=4096)
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  [ "$target" = table ] && options+=(-max_len=65600)
  log=build-fuzz/$target.log
  build-fuzz/fuzz/fuzz_$target "${options[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || true
  runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz_$target: ${runs:-0} executions in ${seconds}s, $found findings"
  if [ "$found" -gt 0 ]; then
    mkdir -p "tests/fuzz-regressions/$target"
    cp "$findings"/* "tests/fuzz-regressions/$target/"
    tail -n 30 "$log"
    status=1
  fi
done
exit $status
