#!/usr/bin/env bash
# Checks that Windows programs import nothing that Windows 7 SP1 lacks: every
# call that each .exe imports by name must be in packaging/windows7-imports.txt. A
# delay-loaded import, or one by ordinal, fails too: neither is checked by name here.
#   packaging/check-windows-imports.sh OBJDUMP EXE...    (OBJDUMP: MinGW-w64's objdump)
set -euo pipefail
export LC_ALL=C  # the tools' output as read below, untranslated

if (($# < 2)); then
  echo "usage: $0 OBJDUMP EXE..." >&2
  exit 2
fi
objdump=$1
shift
list=$(dirname "$0")/windows7-imports.txt
known=$(grep -v '^#' "$list" | grep .)

status=0
count=0
for exe in "$@"; do
  name=$(basename "$exe")
  headers=$("$objdump" -p "$exe") || {
    echo "$name: $objdump cannot read it" >&2
    status=1
    continue
  }
  # The data directory's entry 13 is the delay import table: address and size 0.
  if ! grep -Eq '^Entry d 0+ 0+ Delay Import Directory' <<<"$headers"; then
    echo "$name: has delay-loaded imports, which this check does not read" >&2
    status=1
  fi
  # In the import tables, each DLL's block: "DLL Name: X", a heading, then one line
  # per call (address, hint, name) up to an empty line. An import by ordinal has no
  # name: objdump shows "<none>" there, which no entry matches.
  imports=$(awk '/^\tDLL Name: / { dll = tolower($3); next }
    /^$/ { dll = "" }
    dll != "" && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print dll, $3 }' <<<"$headers")
  if [[ -z $imports ]]; then
    echo "$name: no imports found; has objdump's output changed?" >&2
    status=1
    continue
  fi
  unknown=$(sort -u <<<"$imports" | grep -vxFf <(printf '%s\n' "$known") || true)
  if [[ -n $unknown ]]; then
    while read -r dll call; do
      echo "$name: imports $call from $dll, which is not in $(basename "$list")" >&2
    done <<<"$unknown"
    status=1
  fi
  count=$((count + 1))
done
if ((status == 0)); then
  echo "$count programs, every import in Windows 7"
fi
exit "$status"
