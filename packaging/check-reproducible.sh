#!/usr/bin/env bash
# Builds a package twice from the same sources, as unlike as two packagers' builds
# are, and checks that both are the same bytes: each in a folder of its own, the
# second a day later (faketime), under umask 022 and 077, in the time zones UTC-12
# and UTC+14 and under other locales. When they differ it shows how: with diffoscope
# where it is installed, else with a listing of both archives.
#   packaging/check-reproducible.sh deb|windows|windows-x86 WORK_DIR
# deb: the Debian package, made with the README's command. windows, windows-x86: the
# Windows release archive of the 64-bit or the 32-bit programs, cross-built with
# MinGW-w64 (its programs only, without the tests).
# The sources are the files git tracks, as they stand in the working tree.
set -euo pipefail

if (($# != 2)) || [[ $1 != deb && $1 != windows && $1 != windows-x86 ]]; then
  echo "usage: $0 deb|windows|windows-x86 WORK_DIR" >&2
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
  if [[ $kind == deb ]]; then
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

if [[ $kind == deb ]]; then
  pattern='*.deb'
else
  pattern='*.zip'
fi
packages=()
for dir in "$work/first" "$work/second/one/level/deeper"; do
  found=("$dir"/src/build/$pattern)
  if ((${#found[@]} != 1)) || [[ ! -f ${found[0]} ]]; then
    echo "$0: no single package $pattern in $dir/src/build" >&2
    exit 1
  fi
  packages+=("${found[0]}")
done

if cmp -s "${packages[0]}" "${packages[1]}"; then
  echo "$(basename "${packages[0]}"): two builds, the same $(stat -c %s "${packages[0]}") bytes" \
    "(sha256 $(sha256sum "${packages[0]}" | cut -c1-16)...)"
  exit 0
fi

echo "$0: the two builds of $(basename "${packages[0]}") differ:" >&2
if command -v diffoscope >/dev/null; then
  diffoscope --text - --max-report-size 200000 "${packages[@]}" >&2 || true
else
  for package in "${packages[@]}"; do
    echo "== $package" >&2
    cmake -E tar tvf "$package" >&2
    if [[ $kind == deb ]]; then
      dpkg-deb --contents "$package" >&2
      mkdir -p "$package.content"
      dpkg-deb --extract "$package" "$package.content"
      (cd "$package.content" && find . -type f -exec sha256sum {} + | sort -k2) >&2
    fi
  done
fi
exit 1
