#!/bin/sh
# Runs a Windows program under wine with a console of its own, as a program started
# from cmd.exe has one: wine makes a console for a program whose standard input is a
# terminal, so the program gets a fresh pseudo-terminal (script) as its input while
# its output and errors go where this script's go. What the console shows is read
# back by the program itself (ReadConsoleOutput), not from the terminal.
#   wine_console.sh WINE PROGRAM [ARG...]
quoted=
for arg in "$@"; do
  quoted="$quoted '$(printf '%s' "$arg" | sed "s/'/'\\\\''/g")'"
done
exec 3>&1 4>&2
exec script -qefc "exec$quoted >&3 2>&4" /dev/null </dev/null >/dev/null 2>&1
