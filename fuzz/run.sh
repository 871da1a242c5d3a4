#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time.
#   fuzz/run.sh [SECONDS [JOBS]]    default: 60 seconds a target, one job a core
# A finding is copied to tests/fuzz-regressions/TARGET/, where every test run replays
# it, and the script fails. It fails too when a target does not build, does not start,
# ends otherwise than libFuzzer ends a clean run, or reports no executions: a run that
# fuzzed nothing proves nothing.
set -euo pipefail
seconds=${1:-60}
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."
targets=(table roundtrip expr)

build_log=build-fuzz/build.log
mkdir -p build-fuzz
if ! { CXX=clang++ cmake -S . -B build-fuzz -DBATCHKIT_FUZZ=ON -DBATCHKIT_SANITIZE=ON -DBATCHKIT_TESTS=OFF &&
  cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"; } >"$build_log" 2>&1; then
  tail -n 40 "$build_log"
  echo "fuzz: the targets did not build (all of it in $build_log)"
  exit 1
fi

status=0
for target in "${targets[@]}"; do
  program=build-fuzz/fuzz/fuzz_$target
  work=build-fuzz/corpus-$target
  findings=build-fuzz/findings-$target
  rm -rf "$findings"
  mkdir -p "$work" "$findings"
  options=(-max_total_time="$seconds" -fork="$jobs" -artifact_prefix="$findings/" -max_len=4096)
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  [ "$target" = table ] && options+=(-max_len=65600)
  log=build-fuzz/$target.log
  if [ ! -x "$program" ]; then
    echo "fuzz_$target: no program $program"
    status=1
    continue
  fi
  code=0
  "$program" "${options[@]}" "$work" "fuzz/corpus/$target" >"$log" 2>&1 || code=$?
  # libFuzzer's own lines give the count: "#N ..." as it goes, and in fork mode
  # "INFO: fuzzed for N seconds, ..." or the "stat::number_of_executed_units" line.
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  units=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -n 1 || true)
  runs=${units:-${runs:-0}}
  found=$(find "$findings" -type f | wc -l)
  echo "fuzz_$target: $runs executions in ${seconds}s, $found findings, exit code $code"
  if [ "$found" -gt 0 ]; then
    mkdir -p "tests/fuzz-regressions/$target"
    cp "$findings"/* "tests/fuzz-regressions/$target/"
    tail -n 30 "$log"
    status=1
  elif [ "$code" -ne 0 ]; then
    tail -n 30 "$log"
    echo "fuzz_$target: ended with exit code $code and no finding: it did not run as it should"
    status=1
  elif [ "$runs" -eq 0 ]; then
    tail -n 30 "$log"
    echo "fuzz_$target: no executions reported: it fuzzed nothing"
    status=1
  fi
done
exit $status
