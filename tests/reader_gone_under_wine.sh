#!/usr/bin/env bash
# A Windows program under wine whose standard output is a Linux pipe, and the pipe's
# reader goes after the first byte while far more is to come: wine reports the write
# as ERROR_PIPE_NOT_CONNECTED, which is a reader that has gone as ERROR_NO_DATA is on
# Windows. The answer is lost without a word on standard error, and the exit code is 2.
#   tests/reader_gone_under_wine.sh WINE ZEPT.EXE
set -uo pipefail
wine=$1
zept=$2
export WINEDEBUG=-all  # nothing of wine's own on standard error
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
expressions=()
for ((i = 0; i < 4000; i++)); do
  expressions+=(1000+1)
done
first=$(timeout 120 "$wine" "$zept" "${expressions[@]}" 2>"$errors" | head -c 6)
code=${PIPESTATUS[0]}
status=0
[[ $first == 1000+1 ]] || { echo "the reader got '$first', not the first expression"; status=1; }
[[ $code == 2 ]] || { echo "ZEPT ended with $code, not 2"; status=1; }
[[ ! -s $errors ]] || { echo "standard error got:"; cat "$errors"; status=1; }
((status == 0)) && echo "exit code 2, nothing on standard error"
exit "$status"
