#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time.
#   fuzz/run.sh [SECONDS [JOBS]]    default: 60 seconds a target, one job a core
# A finding is copied to tests/fuzz-regressions/TARGET/, where every test run replays
# it, and the script fails: the smallest input of each distinct crash, as the
# sanitizers name it, not every copy that the fork mode's workers leave. It fails too when a target does not build, does not start,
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

# signature PROGRAM INPUT: what tells one crash from another: the kind of finding,
# the sanitizer's summary and the three innermost functions of the crash's stack
# that are not the fuzzer's or the runtime's own (an abort is caught by libFuzzer's
# handler, which stands at the top of every such stack). The input is run again to
# see them; a finding that does not come back on a second run (a time-out, a
# shortage) is named by its kind alone.
signature() {
  local kind output summary frames
  kind=${2##*/}
  kind=${kind%%-*}
  output=$(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 timeout 60 "$1" "$2" 2>&1 || true)
  summary=$(grep -m 1 -E '^SUMMARY: ' <<<"$output" | sed -E 's/ [^ ]*:[0-9]+(:[0-9]+)?.*$//' || true)
  frames=$(awk '/^ *#[0-9]+ 0x[0-9a-f]+ in / {
      f = $4
      if (f ~ /^(__sanitizer|__asan|__ubsan|__interceptor|__lsan|fuzzer::|std::__|abort$|raise$|gsignal$|__GI_|__pthread_kill|pthread_kill$|__libc_|__restore_rt)/) next
      printf "%s%s", (n++ ? " < " : ""), f
      if (n == 3) exit
    }' <<<"$output")
  echo "$kind ${summary:-(not seen again on a second run)}${frames:+ in $frames}"
}

# keep_distinct PROGRAM FINDINGS DESTINATION: copies the smallest input of each
# distinct crash in FINDINGS to DESTINATION and prints each crash's name and count.
keep_distinct() {
  local file key size
  declare -A smallest=() sizes=() counts=()
  for file in "$2"/*; do
    key=$(signature "$1" "$file")
    size=$(stat -c %s "$file")
    counts[$key]=$((${counts[$key]:-0} + 1))
    if [ -z "${smallest[$key]:-}" ] || [ "$size" -lt "${sizes[$key]}" ]; then
      smallest[$key]=$file
      sizes[$key]=$size
    fi
  done
  mkdir -p "$3"
  for key in "${!smallest[@]}"; do
    cp "${smallest[$key]}" "$3/"
    echo "  ${counts[$key]} inputs, kept ${smallest[$key]##*/} (${sizes[$key]} bytes): $key"
  done
}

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
    tail -n 30 "$log"
    keep_distinct "$program" "$findings" "tests/fuzz-regressions/$target"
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
