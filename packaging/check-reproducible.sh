#!/usr/bin/env bash
# Builds a package twice from the same sources, as unlike as two packagers' builds
# are, and checks that both are the same bytes: each in a folder of its own, the
# second a day later (faketime), under umask 022 and 077, in the time zones UTC-12
# and UTC+14 and under other locales. When they differ it shows how: with diffoscope
# where it is installed, else with a listing of both archives.
#   packaging/check-reproducible.sh linux|windows|windows-x86 WORK_DIR
# linux: the Debian and the RPM package, made with the README's command. windows,
# windows-x86: the Windows release archive of the 64-bit or the 32-bit programs,
# cross-built with MinGW-w64 (its programs only, without the tests).
# The sources are the files git tracks, as they stand in the working tree.
set -euo pipefail

if (($# != 2)) || [[ $1 != linux && $1 != windows && $1 != windows-x86 ]]; then
  echo "usage: $0 linux|windows|windows-x86 WORK_DIR" >&2
  exit 2
fi
kind=$1
work=$(mkdir -p "$2" && cd "$2" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
command -v faketime >/dev/null || {
  echo "$0: faketime is missing (Debian: apt-get install faketime)" >&2
  exit 2
}

# build DIR SETTINGS...: copies the sources to DIR/src and builds the package there,
# run through env with SETTINGS (environment entries, then a command prefix).
build() {
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir/src"
  git -C "$source" ls-files -z | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$dir/src"
  local steps
  local toolchain=cmake/mingw-w64-x86_64.cmake
  [[ $kind == windows-x86 ]] && toolchain=cmake/mingw-w64-i686.cmake
  if [[ $kind == linux ]]; then
    steps='cmake -S . -B build && cmake --build build --target package'
  else
    steps="cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=$toolchain -DBATCHKIT_TESTS=OFF &&
      cmake --build build && cmake --build build --target package"
  fi
  (cd "$dir/src" && env CMAKE_BUILD_PARALLEL_LEVEL="${JOBS:-$(nproc)}" "$@" sh -c "$steps" >"$dir/build.log" 2>&1) || {
    tail -n 30 "$dir/build.log" >&2
    echo "$0: the build in $dir failed" >&2
    return 1
  }
}

# compare FIRST SECOND: the two builds of a package are the same bytes, or how not.
compare() {
  if cmp -s "$1" "$2"; then
    echo "$(basename "$1"): two builds, the same $(stat -c %s "$1") bytes" \
      "(sha256 $(sha256sum "$1" | cut -c1-16)...)"
    return 0
  fi
  echo "$0: the two builds of $(basename "$1") differ:" >&2
  if command -v diffoscope >/dev/null; then
    diffoscope --text - --max-report-size 200000 "$1" "$2" >&2 || true
    return 1
  fi
  local package
  for package in "$1" "$2"; do
    echo "== $package" >&2
    case $package in
    *.deb)
      cmake -E tar tvf "$package" >&2
      dpkg-deb --contents "$package" >&2
      mkdir -p "$package.content"
      dpkg-deb --extract "$package" "$package.content"
      (cd "$package.content" && find . -type f -exec sha256sum {} + | sort -k2) >&2
      ;;
    *.rpm) rpm -qp --dump "$package" >&2 ;;
    *) cmake -E tar tvf "$package" >&2 ;;
    esac
  done
  return 1
}

rm -rf "$work/first" "$work/second"
build "$work/first" TZ=Etc/GMT+12 LC_ALL=C sh -c 'umask 022 && exec "$@"' sh &
first=$!
build "$work/second/one/level/deeper" TZ=Etc/GMT-14 LC_ALL=C.UTF-8 \
  sh -c 'umask 077 && exec "$@"' sh faketime -f +1d &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
((status == 0)) || exit 1

if [[ $kind == linux ]]; then
  patterns=('*.deb' '*.rpm')
else
  patterns=('*.zip')
fi
status=0
for pattern in "${patterns[@]}"; do
  packages=()
  for dir in "$work/first/src/build" "$work/second/one/level/deeper/src/build"; do
    # shellcheck disable=SC2206 # the pattern is a glob
    found=("$dir"/$pattern)
    if ((${#found[@]} != 1)) || [[ ! -f ${found[0]} ]]; then
      echo "$0: no single package $pattern in $dir" >&2
      exit 1
    fi
    packages+=("${found[0]}")
  done
  compare "${packages[@]}" || status=1
done
exit "$status"
