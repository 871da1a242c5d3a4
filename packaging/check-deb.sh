#!/usr/bin/env bash
# Builds the Debian package from a configured and built build directory and checks
# that it holds the build's programs (BUILD_DIR/programs.txt, which CMake writes) in
# usr/bin, their manual pages and batchkit(5) compressed, the copyright file and a
# changelog of the package's version; that its control fields name the package, its
# maintainer and computed dependencies; that the programs are PIE with full RELRO (or
# plain static with RELRO where the C library has no static-PIE start file); and that
# lintian reports no error and no warning.
#   packaging/check-deb.sh BUILD_DIR
set -euo pipefail

if (($# != 1)) || [[ ! -f $1/CPackConfig.cmake ]]; then
  echo "usage: $0 BUILD_DIR (a configured and built batchkit build directory)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
if [[ ! -s $build/programs.txt ]]; then
  echo "$build/programs.txt is missing or empty: configure the build again" >&2
  exit 2
fi
mapfile -t programs <"$build/programs.txt"
out=$build/deb-check
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 || {
  cat "$out.log" >&2
  echo "cpack failed" >&2
  exit 1
}

debs=("$out"/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  echo "cpack made no single .deb in $out" >&2
  exit 1
fi
deb=${debs[0]}
contents=$(dpkg-deb --contents "$deb")

status=0
fail() {
  echo "$(basename "$deb"): $*" >&2
  status=1
}

for program in "${programs[@]}"; do
  # A line of dpkg-deb --contents: mode owner size date time path.
  grep -Eq "^-rwxr-xr-x .* \./usr/bin/$program\$" <<<"$contents" ||
    fail "no executable usr/bin/$program"
  grep -Eq " \./usr/share/man/man1/$program\.1\.gz\$" <<<"$contents" ||
    fail "no page usr/share/man/man1/$program.1.gz"
done
for file in man/man5/batchkit.5.gz doc/batchkit/copyright doc/batchkit/changelog.Debian.gz; do
  grep -Eq " \./usr/share/$file\$" <<<"$contents" || fail "no usr/share/$file"
done

extra=$(grep -E ' \./usr/bin/.' <<<"$contents" | grep -Ev " \./usr/bin/($(
  IFS='|'
  echo "${programs[*]}"
))\$" || true)
[[ -z $extra ]] || fail "unexpected files in usr/bin: $extra"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == batchkit ]] || fail "Package is '$(field Package)'"
maintainer=$(sed -n 's/^BATCHKIT_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[[ $(field Maintainer) == "$maintainer" ]] ||
  fail "Maintainer is '$(field Maintainer)', BATCHKIT_MAINTAINER '$maintainer'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ -n $(field Version) ]] || fail "no Version"
[[ -n $(field Description) ]] || fail "no Description"
# Computed by dpkg-shlibdeps: a dynamically linked program needs the C library; the
# statically linked programs of the default build need nothing.
if file -L "$build/bin/colcopy" | grep -q 'dynamically linked'; then
  [[ $(field Depends) == *libc6* ]] || fail "Depends is '$(field Depends)', not computed"
else
  [[ -z $(field Depends) ]] || fail "static programs, yet Depends is '$(field Depends)'"
fi


unpacked=$out/unpacked
dpkg-deb --extract "$deb" "$unpacked"
gzip -dc "$unpacked/usr/share/doc/batchkit/changelog.Debian.gz" >"$out/changelog"
changelog_version=$(dpkg-parsechangelog -l "$out/changelog" -S Version)
[[ $changelog_version == "$(field Version)" ]] ||
  fail "the changelog's latest version is '$changelog_version', the package's '$(field Version)'"

# Position-independent, with full RELRO: an ELF file of the DYN type with a GNU_RELRO
# segment and immediate binding. Where the C library has no static-PIE start file
# (configure said so), a static program is plain static: of the EXEC type, with its
# RELRO segment and no dynamic section to bind.
plain_static=false
grep -q '^BATCHKIT_LINKS_STATIC_PIE:INTERNAL=$' "$build/CMakeCache.txt" && plain_static=true
kind="PIE, full RELRO"
for program in "${programs[@]}"; do
  elf=$build/bin/$program
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
  if $plain_static && readelf -hW "$elf" | grep -Eq 'Type: +EXEC' && ! readelf -lW "$elf" | grep -q INTERP; then
    kind="plain static, RELRO"
    continue
  fi
  readelf -hW "$elf" | grep -Eq 'Type: +DYN' || fail "$program is no PIE"
  readelf -dW "$elf" | grep -Eq 'FLAGS_1.*\bNOW\b' || fail "$program does not bind at start (no BIND_NOW)"
done

# lintian: informational and pedantic tags may stay; errors and warnings may not.
if ! lintian --fail-on error,warning "$deb" >"$out.lintian" 2>&1; then
  grep -v '^running with root privileges' "$out.lintian" >&2
  fail "lintian reports errors or warnings"
fi

if ((status == 0)); then
  echo "$(basename "$deb"): ${#programs[@]} programs ($kind), $((${#programs[@]} + 1)) pages," \
    "depends on '$(field Depends)', lintian clean"
fi
exit "$status"
