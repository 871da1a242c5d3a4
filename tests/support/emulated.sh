#!/bin/sh
# Runs a test program under an emulator (wine, qemu-user) and tells a run that never
# started, or never ended, from a test that failed or passed. A GoogleTest program
# prints before it does anything else, so a run without any output did not start: the
# emulator could not start it (a wineserver that went away, a prefix still being
# made), whatever exit code that gave. A run that ends with exit code 0 but without
# GoogleTest's summary was cut short: under wine a process that the kernel kills (the
# out-of-memory killer, say) ends with exit code 0. Either fails with a line that says
# so; it never passes.
#
# No file that the test or a program it starts writes grows beyond LIMIT bytes: under
# wine the Windows programs are Linux processes, which inherit the limit, where Windows
# has none of its own. A write beyond it fails as on a full disk; SIGXFSZ is ignored,
# as wine would otherwise end the process and report exit code 0.
#   emulated.sh LIMIT EMULATOR... PROGRAM [ARG...]
limit=$1
shift
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
# The limit is the test's alone: the file of its output is written by cat, outside it.
code=$(
  exec 3>&1
  {
    trap '' XFSZ
    ulimit -S -f $(((limit + 511) / 512)) || exit 1
    "$@" 3>&-
    echo $? >&3
  } | cat >"$out"
)
if [ ! -s "$out" ]; then
  echo "did not start: no output at all, exit code $code, from: $*"
  exit 1
fi
cat "$out"
if [ "$code" = 0 ] && ! grep -q '^\[  PASSED  \]' "$out"; then
  case " $* " in
  *" --gtest_list_tests "*) ;;
  *)
    echo "did not end: exit code 0 without GoogleTest's summary, from: $*"
    exit 1
    ;;
  esac
fi
exit $code
