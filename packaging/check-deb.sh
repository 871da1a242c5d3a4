#!/usr/bin/env bash
# Builds the Debian package from a configured and built build directory and checks
# that it holds the ten programs in usr/bin and the eleven manual pages, and that its
# control fields name the package, its maintainer and computed dependencies.
#   packaging/check-deb.sh BUILD_DIR
set -euo pipefail

if (($# != 1)) || [[ ! -f $1/CPackConfig.cmake ]]; then
  echo "usage: $0 BUILD_DIR (a configured and built batchkit build directory)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=$build/deb-check
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || {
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

programs=(timer stopwatch colmerge colmerge2 colcopy cellpick ZEPT progname argcount arglist)
for program in "${programs[@]}"; do
  # A line of dpkg-deb --contents: mode owner size date time path.
  grep -Eq "^-rwxr-xr-x .* \./usr/bin/$program\$" <<<"$contents" ||
    fail "no executable usr/bin/$program"
  grep -Eq " \./usr/share/man/man1/$program\.1(\.gz)?\$" <<<"$contents" ||
    fail "no page usr/share/man/man1/$program.1"
done
grep -Eq " \./usr/share/man/man7/batchkit\.7(\.gz)?\$" <<<"$contents" ||
  fail "no page usr/share/man/man7/batchkit.7"

extra=$(grep -E ' \./usr/bin/.' <<<"$contents" | grep -Ev " \./usr/bin/($(
  IFS='|'
  echo "${programs[*]}"
))\$" || true)
[[ -z $extra ]] || fail "unexpected files in usr/bin: $extra"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == batchkit ]] || fail "Package is '$(field Package)'"
[[ $(field Maintainer) == *batchkit* ]] || fail "Maintainer is '$(field Maintainer)'"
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

if ((status == 0)); then
  echo "$(basename "$deb"): ten programs, eleven pages, depends on '$(field Depends)'"
fi
exit "$status"
