#!/bin/sh
# Checks the build date of the usage texts against date(1), which reads the calendar
# on its own.
#   build_date_check.sh text CMAKE BUILD_DATE_CMAKE
#     the day text made from a table of moments: leap days, days below 10, the ends of
#     years and of 32-bit time, each as date -u says
#   build_date_check.sh compilers SOURCE_DIR GENERATED_DIR EPOCH
#     the usage texts' date as every compiler this machine has sees it, with a
#     SOURCE_DATE_EPOCH of another day in its environment: the build's day, EPOCH's
status=0
case $1 in
text)
  for epoch in 0 951782400 951868799 978307199 1798200000 1798848000 1798934399 2147483648 4102444799; do
    made=$("$2" -DEPOCH="$epoch" -P "$3" 2>&1)
    expected=$(LC_ALL=C date -u -d "@$epoch" '+%b %e %Y')
    if [ "$made" = "$expected" ]; then
      echo "$epoch: $made"
    else
      echo "$epoch: made \"$made\", date -u says \"$expected\""
      status=1
    fi
  done
  ;;
compilers)
  expected=$(LC_ALL=C date -u -d "@$4" '+%b %e %Y')
  source=$(mktemp) || exit 1
  trap 'rm -f "$source"' EXIT
  printf '#include "console/notice.h"\nBATCHKIT_NOTICE_DATE\n' >"$source"
  found=0
  for compiler in g++ clang++ x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix aarch64-linux-gnu-g++ \
    arm-linux-gnueabihf-g++ i686-linux-gnu-g++ s390x-linux-gnu-g++ riscv64-linux-gnu-g++; do
    command -v "$compiler" >/dev/null || continue
    found=$((found + 1))
    # The last string of the notice is the date.
    seen=$(SOURCE_DATE_EPOCH=951782400 "$compiler" -std=c++20 -E -P -x c++ -I "$2" -I "$3" "$source" 2>&1 |
      sed -n 's/.*"\([^"]*\)" *$/\1/p')
    if [ "$seen" = "$expected" ]; then
      echo "$compiler: $seen"
    else
      echo "$compiler: \"$seen\", the build's day is \"$expected\""
      status=1
    fi
  done
  if [ "$found" -eq 0 ]; then
    echo "no compiler found on PATH"
    exit 77
  fi
  ;;
*)
  echo "usage: $0 text CMAKE FILE | compilers SOURCE_DIR GENERATED_DIR EPOCH"
  exit 2
  ;;
esac
exit $status
