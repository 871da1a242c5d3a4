#!/bin/sh
# Runs a test program under an emulator (wine, qemu-user) and tells a run that never
# started from a test that failed or passed. A GoogleTest program prints before it does
# anything else, so a run without any output did not start: the emulator could not
# start it (a wineserver that went away, a prefix still being made), whatever exit
# code that gave. Such a run fails with a line that says so; it never passes.
#
# No file that the test or a program it starts writes grows beyond LIMIT bytes: under
# wine the Windows programs are Linux processes, which inherit the limit, where Windows
# has none of its own. A write beyond it fails as on a full disk; SIGXFSZ is ignored,
# as wine would otherwise report such a write as done.
#   emulated.sh LIMIT EMULATOR... PROGRAM [ARG...]
limit=$1
shift
trap '' XFSZ
ulimit -S -f $(((limit + 511) / 512)) || exit 1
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
