#!/usr/bin/env bash
# A Windows program under wine whose standard output is a Linux pipe whose reader has
# already gone: wine reports the write as ERROR_PIPE_NOT_CONNECTED, which is a reader
# that has gone as ERROR_NO_DATA is on Windows. The answer is lost without a word on
# standard error, and the exit code is 2. The reader is gone before the program starts,
# so that no pipe buffer can take the whole answer first.
#   tests/reader_gone_under_wine.sh WINE ZEPT.EXE
set -uo pipefail
wine=$1
zept=$2
export WINEDEBUG=-all  # nothing of wine's own on standard error
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
timeout 120 python3 -c '
import os, sys
read_end, write_end = os.pipe()
os.close(read_end)
os.dup2(write_end, 1)
os.execvp(sys.argv[1], sys.argv[1:])' "$wine" "$zept" 1000+1 2+2 2>"$errors"
code=$?
status=0
[[ $code == 2 ]] || { echo "ZEPT ended with $code, not 2"; status=1; }
[[ ! -s $errors ]] || { echo "standard error got:"; cat "$errors"; status=1; }
((status == 0)) && echo "exit code 2, nothing on standard error"
exit "$status"
