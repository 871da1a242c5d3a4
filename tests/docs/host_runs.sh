#!/bin/sh
# Runs a command of the document tests in a cross build, where the examples start the
# programs from a shell of the host: the host's kernel runs the target's programs only
# where it can itself (i386 programs on amd64) or has qemu-user registered with
# binfmt_misc. Elsewhere the test skips (77) with the reason; the native build runs
# the same examples.
#   host_runs.sh PROGRAM COMMAND...    PROGRAM: one of the built programs
program=$1
shift
bash -c '"$0" </dev/null >/dev/null 2>&1' "$program"
if [ $? -eq 126 ]; then
  echo "this host cannot start the target's programs (no qemu-user in binfmt_misc): the examples run in the native build"
  exit 77
fi
exec "$@"
