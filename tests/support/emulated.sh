#!/bin/sh
# Runs a test program under an emulator (wine) and tells a run that never started
# from a test that failed or passed. A GoogleTest program prints before it does
# anything else, so a run without any output did not start: the emulator could not
# start it (a wineserver that went away, a prefix still being made), whatever exit
# code that gave. Such a run fails with a line that says so; it never passes.
#   emulated.sh EMULATOR... PROGRAM [ARG...]
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$@" >"$out"
code=$?
if [ ! -s "$out" ]; then
  echo "did not start: no output at all, exit code $code, from: $*"
  exit 1
fi
cat "$out"
exit $code
