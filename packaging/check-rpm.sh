#!/usr/bin/env bash
# Builds the RPM package, and the Debian package beside it, from a configured and
# built build directory and checks
# - its files, exactly: the build's programs (BUILD_DIR/programs.txt) in /usr/bin,
#   their pages and batchkit(5) compressed, the licence and CHANGELOG.md, with their
#   modes, owners and rpm's flags (the table in expected_files);
# - its metadata: the .deb's name, version, summary and description, the licence,
#   the maintainer as packager, a fixed build host, SOURCE_DATE_EPOCH as build time,
#   and rpm's name of the .deb's architecture;
# - what it requires: rpm's own features alone with static programs, the C library
#   with dynamically linked ones;
# - that its programs and pages are the very files of the .deb;
# - its changelog: one entry a release of CHANGELOG.md, the newest of the version,
#   each signed by the maintainer;
# - that rpmlint reports no error, no warning and no information but those listed
#   below (packaging/rpmlint.toml says which messages do not apply, and why);
# - as root: that it installs into an empty root, where every program runs (the
#   table in runs), and that rpm -e removes every file again.
# With --spec it then builds packaging/batchkit.spec with rpmbuild -ba from a release
# tarball of the files git tracks, as they stand, and checks the binary package the
# same way, but for the bytes of its programs, which that build makes anew, and the
# spec and the source package with rpmlint.
#   packaging/check-rpm.sh [--spec] BUILD_DIR
set -euo pipefail

spec=false
if [[ ${1:-} == --spec ]]; then
  spec=true
  shift
fi
if (($# != 1)) || [[ ! -f $1/CPackConfig.cmake ]]; then
  echo "usage: $0 [--spec] BUILD_DIR (a configured and built batchkit build directory)" >&2
  exit 2
fi
for tool in rpmbuild rpmlint rpm2cpio cpio iconv; do
  command -v "$tool" >/dev/null || {
    echo "$0: $tool is missing (Debian: apt-get install rpm rpmlint cpio)" >&2
    exit 2
  }
done
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
if [[ ! -s $build/programs.txt ]]; then
  echo "$build/programs.txt is missing or empty: configure the build again" >&2
  exit 2
fi
mapfile -t programs <"$build/programs.txt"
out=$build/rpm-check
rm -rf "$out"
mkdir -p "$out"

status=0
root=  # the empty root that check_install installs into, while it is there
trap '[[ -z $root ]] || rm -rf "$root"' EXIT
fail() {
  echo "$*" >&2
  status=1
}
# cpack_value NAME: a one-line setting of the build's CPackConfig.cmake.
cpack_value() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$build/CPackConfig.cmake"; }

cpack --config "$build/CPackConfig.cmake" -G 'DEB;RPM' -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  echo "cpack failed" >&2
  exit 1
}
debs=("$out"/*.deb)
rpms=("$out"/*.rpm)
if ((${#debs[@]} != 1 || ${#rpms[@]} != 1)) || [[ ! -f ${debs[0]} || ! -f ${rpms[0]} ]]; then
  echo "cpack made no single .deb and .rpm in $out" >&2
  exit 1
fi
deb=${debs[0]}
rpm=${rpms[0]}

version=$(cpack_value CPACK_PACKAGE_VERSION)
maintainer=$(sed -n 's/^BATCHKIT_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
dynamic=false
file -L "$build/bin/${programs[0]}" | grep -q 'dynamically linked' && dynamic=true
# The .deb's summary and description, as the RPM package must have them: the summary
# with a capital, the description without Debian's leading space and " ." lines.
deb_description=$(dpkg-deb --field "$deb" Description)
summary=$(head -n 1 <<<"$deb_description")
summary=${summary^}
description=$(tail -n +2 <<<"$deb_description" | sed 's/^ //; s/^\.$//')
# rpm's names of Debian's architectures.
declare -A rpm_arch=([amd64]=x86_64 [arm64]=aarch64 [armhf]=armv7hl [i386]=i686 [s390x]=s390x
  [riscv64]=riscv64)
deb_arch=$(dpkg-deb --field "$deb" Architecture)
arch=${rpm_arch[$deb_arch]:-}
[[ -n $arch ]] || fail "no RPM architecture known for Debian's $deb_arch"
# A cross build's programs run under the emulator that runs its tests.
runner=()
qemu=$(sed -n 's/^BATCHKIT_QEMU_PROGRAM:FILEPATH=//p' "$build/CMakeCache.txt")
if [[ -n $qemu && $qemu != *NOTFOUND ]]; then
  triplet=$(basename "$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")" .cmake)
  runner=(env "QEMU_LD_PREFIX=/usr/$triplet" "$qemu")
fi

# The files of the package, one a line: mode, rpm's flags (d a document, l the
# licence, - neither), owner and path.
expected_files() {
  local program
  for program in "${programs[@]}"; do
    echo "-rwxr-xr-x - root:root /usr/bin/$program"
    echo "-rw-r--r-- d root:root /usr/share/man/man1/$program.1.gz"
  done
  cat <<'EOF'
-rw-r--r-- d root:root /usr/share/man/man5/batchkit.5.gz
drwxr-xr-x - root:root /usr/share/doc/batchkit
-rw-r--r-- d root:root /usr/share/doc/batchkit/CHANGELOG.md
drwxr-xr-x - root:root /usr/share/licenses/batchkit
-rw-r--r-- l root:root /usr/share/licenses/batchkit/LICENSE
EOF
}

# Each program as run from the installed root: its arguments, its exit code, what it
# prints and the table it writes to out.csv, if any. Its output is compared in UTF-8
# (a file gets code page 866) as a pattern of bash, with printf's escapes; ROOT stands
# for the root. in.csv is the table below. timer and stopwatch show only their end:
# the steps before it depend on the machine's speed.
runs=(
  'ZEPT|2+3|1|2+3 = 5\n|'
  'argcount|a b|0|Чиcло параметров: 3\n|'
  'arglist|a b|0|ROOT/usr/bin/arglist\na\nb\n|'
  'progname||0|Имя программы: ROOT/usr/bin/progname\n|'
  'cellpick|in.csv|0|f\n|'
  'colcopy|in.csv out.csv|0||a,b\r\nc,d\r\ne,f\r\n'
  'colmerge|in.csv in.csv out.csv|0||b,a\r\nd,c\r\nf,e\r\n'
  'colmerge2|in.csv in.csv out.csv|0||b,a\r\nd,c\r\nf,e\r\n'
  'timer||0|\rTimer        .....*\rTimer        ooooo\n|'
  'stopwatch||0|Секундомер: 1*5\b \b\n|'
)
table='a,b,x\r\nc,d,y\r\ne,f,z\r\n'

# The information messages rpmlint may give, each with the reason it may stay:
# none so far.
allowed_infos=()

# check_files RPM [SKIP]: its files are the table's, but those whose path matches the
# regular expression SKIP.
check_files() {
  local listed
  listed=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILEFLAGS:fflags} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$1" |
    awk -v skip="${2:-^$}" '$NF !~ skip { if (NF == 3) $2 = "- " $2; print }' | sort)
  diff -u <(expected_files | sort) <(echo "$listed") >"$out/files.diff" ||
    fail "$(basename "$1"): its files are not the expected ones (-) but (+):"$'\n'"$(tail -n +3 "$out/files.diff")"
}

# check_metadata RPM SIGNER TAG=VALUE...: the tags of RPM, against the build's and the
# .deb's, those given and those every package has; its changelog signed by SIGNER.
check_metadata() {
  local package=$1 signer=$2 pair tag value
  shift 2
  for pair in "NAME=batchkit" "VERSION=$version" "RELEASE=1" "ARCH=$arch" "LICENSE=MIT" \
    "SUMMARY=$summary" "DESCRIPTION=$description" "URL=(none)" "$@"; do
    tag=${pair%%=*}
    value=$(rpm -qp --qf "%{$tag}" "$package")
    [[ $value == "${pair#*=}" ]] || fail "$(basename "$package"): $tag is '$value', not '${pair#*=}'"
  done
  # Computed by rpm: a dynamically linked program requires the C library; static
  # programs need nothing but what rpm itself asks of the installing rpm.
  local requires
  requires=$(rpm -qp --requires "$package" | grep -v '^rpmlib(' || true)
  if $dynamic; then
    [[ $requires == *libc.so.6* ]] || fail "$(basename "$package"): requires '$requires', not the C library"
  else
    [[ -z $requires ]] || fail "$(basename "$package"): static programs, yet it requires '$requires'"
  fi
  # One entry a release, the newest for this version.
  local releases entries
  releases=$(grep -cE '^## [^ ]+ \(' "$source/CHANGELOG.md")
  entries=$(rpm -qp --qf '[%{CHANGELOGNAME}\n]' "$package")
  (($(wc -l <<<"$entries") == releases)) ||
    fail "$(basename "$package"): $(wc -l <<<"$entries") changelog entries for $releases releases"
  [[ $(head -n 1 <<<"$entries") == "$signer - $version-1" ]] ||
    fail "$(basename "$package"): the newest changelog entry is '$(head -n 1 <<<"$entries")'"
  ! grep -qvF "$signer - " <<<"$entries" ||
    fail "$(basename "$package"): changelog entries not signed by $signer"
}

# rpmlint's settings and filters; where the C library has no static-PIE start file
# (Debian 12's glibc on armhf, s390x and riscv64), the static programs are plain
# static, of a fixed address, which the .deb's lintian override says as well.
lint_options=(-c "$source/packaging/rpmlint.toml")
if [[ $(cpack_value CPACK_BATCHKIT_STATIC) == TRUE && $(cpack_value CPACK_BATCHKIT_STATIC_PIE) == OFF ]]; then
  echo 'addFilter(" W: position-independent-executable-suggested /usr/bin/")' >"$out/plain-static.rpmlintrc"
  lint_options+=(-r "$out/plain-static.rpmlintrc")
fi

# check_lint FILE...: rpmlint gives no error and no warning, and only the allowed
# information messages.
check_lint() {
  local report
  report=$(rpmlint "${lint_options[@]}" "$@" 2>&1 || true)
  grep -q ' checked;' <<<"$report" || fail "rpmlint did not run: $report"
  local problems
  problems=$(grep -E ': [EW]: ' <<<"$report" || true)
  [[ -z $problems ]] || fail "rpmlint reports errors or warnings:"$'\n'"$problems"
  local info tag
  while IFS= read -r info; do
    tag=$(sed -E 's/.*: I: ([^ ]+).*/\1/' <<<"$info")
    [[ " ${allowed_infos[*]} " == *" $tag "* ]] || fail "rpmlint gives an information not allowed: $info"
  done < <(grep -E ': I: ' <<<"$report" || true)
}

# rpm_root ROOT ARGUMENTS...: rpm on the root ROOT, its database where an RPM system
# keeps it; without the notes of Debian's rpm that suggest alien.
rpm_root() {
  local root=$1
  shift
  rpm --root "$root" --dbpath /var/lib/rpm "$@" 2> >(grep -v -e 'should not be used directly' \
    -e 'assuming you know what you are doing' >&2)
}

# check_install RPM: installs RPM into an empty root, runs every program there and
# removes it again. Sets installed to what it did.
check_install() {
  local package=$1 name
  name=$(basename "$package")
  if ((EUID != 0)); then
    installed="not installed (not root)"
    echo "$name: not root, so not installed into an empty root" >&2
    return
  fi
  installed="installed, run and removed"
  # A short path: progname shows the first 44 characters of its own.
  root=$(mktemp -d)
  local options=(--nodeps)
  ((${#runner[@]} == 0)) || options+=(--ignorearch)
  rpm_root "$root" "${options[@]}" -i "$package" || {
    fail "$name: rpm -i into an empty root failed"
    rm -rf "$root"
    root=
    return
  }
  rpm_root "$root" -V --nodeps batchkit || fail "$name: rpm -V finds the installed files changed"

  local run program arguments code printed written ran=()
  for run in "${runs[@]}"; do
    IFS='|' read -r program arguments code printed written <<<"$run"
    [[ " ${programs[*]} " == *" $program "* ]] || fail "the table runs $program, which the build does not define"
    ran+=("$program")
    local dir=$out/run/$program
    mkdir -p "$dir"
    printf '%b' "$table" >"$dir/in.csv"
    # At most 30 seconds and 64 KiB of output each, all at once.
    # shellcheck disable=SC2086 # the arguments are words
    (set +e; cd "$dir" && ulimit -f 128 && timeout 30 "${runner[@]}" "$root/usr/bin/$program" $arguments \
      >stdout 2>stderr; echo $? >code) &
  done
  wait
  for program in "${programs[@]}"; do
    [[ " ${ran[*]} " == *" $program "* ]] || fail "no run of $program in the table of runs"
  done
  for run in "${runs[@]}"; do
    IFS='|' read -r program arguments code printed written <<<"$run"
    local dir=$out/run/$program pattern actual
    [[ $(cat "$dir/code") == "$code" ]] || fail "$name: $program $arguments ended with $(cat "$dir/code"), not $code"
    printf -v pattern '%b' "${printed//ROOT/$root}"
    actual=$(iconv -f CP866 -t UTF-8 "$dir/stdout"; echo .)
    # shellcheck disable=SC2053 # a pattern
    [[ ${actual%.} == $pattern ]] || fail "$name: $program $arguments printed '$(cat -A "$dir/stdout")'"
    if [[ -n $written ]]; then
      cmp -s "$dir/out.csv" <(printf '%b' "$written") || fail "$name: $program $arguments wrote another out.csv"
    fi
  done

  rpm_root "$root" -e batchkit || fail "$name: rpm -e failed"
  local left
  left=$(cd "$root" && find . -mindepth 1 ! -type d ! -path './var/lib/rpm/*'
    find ./usr/share/doc/batchkit ./usr/share/licenses/batchkit 2>/dev/null || true)
  [[ -z $left ]] || fail "$name: rpm -e left $left"
  rm -rf "$root" "$out/run"
  root=
}

check_files "$rpm"
check_metadata "$rpm" "$maintainer" "PACKAGER=$maintainer" "VENDOR=$(cpack_value CPACK_PACKAGE_VENDOR)" \
  "BUILDHOST=reproducible" "BUILDTIME=$(cpack_value CPACK_BATCHKIT_SOURCE_DATE_EPOCH)"
[[ $(basename "$rpm") == "batchkit-$version-1.$arch.rpm" ]] || fail "the package is named $(basename "$rpm")"
# The programs and pages of the two packages are the same files; the licence and the
# changelog the sources'.
mkdir -p "$out/deb" "$out/rpm"
dpkg-deb --extract "$deb" "$out/deb"
(cd "$out/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet)
for program in "${programs[@]}" batchkit.5; do
  files=(usr/share/man/man5/batchkit.5.gz)
  [[ $program == batchkit.5 ]] || files=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
  for file in "${files[@]}"; do
    cmp -s "$out/deb/$file" "$out/rpm/$file" || fail "$(basename "$rpm"): /$file is not the .deb's"
  done
done
cmp -s "$out/rpm/usr/share/licenses/batchkit/LICENSE" "$source/LICENSE" || fail "$(basename "$rpm"): another LICENSE"
cmp -s "$out/rpm/usr/share/doc/batchkit/CHANGELOG.md" "$source/CHANGELOG.md" ||
  fail "$(basename "$rpm"): another CHANGELOG.md"
check_lint "$rpm"
check_install "$rpm"
checked="$(basename "$rpm"): ${#programs[@]} programs, the .deb's; requires nothing but rpm's own"
$dynamic && checked="$(basename "$rpm"): ${#programs[@]} programs, the .deb's; requires the C library"
((status == 0)) && echo "$checked; rpmlint clean; $installed"

$spec || exit "$status"

# The spec file, built from a release tarball by Debian's rpmbuild, made to do what
# rpmbuild does on Fedora, RHEL and openSUSE:
work=$out/spec
mkdir -p "$work/SOURCES"
git -C "$source" ls-files -z | (cd "$source" && tar --null -T - --transform "s,^,batchkit-$version/," \
  -czf "$work/SOURCES/batchkit-$version.tar.gz")
macros=(
  # the documents in /usr/share/doc/NAME, not NAME-VERSION;
  --define '_docdir_fmt %%{NAME}'
  # the pages compressed by brp-compress, whose read -d needs bash, their /bin/sh;
  --define '__brp_compress bash %{_rpmconfigdir}/brp-compress %{?_prefix}'
  # the programs stripped whole, as find-debuginfo does when it takes their debug
  # information apart (Debian's rpm keeps their symbols);
  --define '__brp_strip find %{buildroot}%{_bindir} -type f -exec %{__strip} {} +'
  # a packager, which a build system names.
  --define "packager $maintainer"
)
# Debian's rpm database knows no BuildRequires.
rpmbuild -ba --nodeps --define "_topdir $work" "${macros[@]}" "$source/packaging/batchkit.spec" \
  >"$work/rpmbuild.log" 2>&1 || {
  tail -n 40 "$work/rpmbuild.log" >&2
  echo "rpmbuild -ba packaging/batchkit.spec failed" >&2
  exit 1
}
built=("$work/RPMS/$arch/batchkit-$version-1.$arch.rpm" "$work/SRPMS/batchkit-$version-1.src.rpm")
for package in "${built[@]}"; do
  [[ -f $package ]] || {
    echo "rpmbuild made no $package" >&2
    exit 1
  }
done
# Links from the programs' build IDs, which rpm on an RPM system adds to every package
# of programs, are the system's own.
check_files "${built[0]}" '^/usr/lib/[.]build-id(/|$)'
check_metadata "${built[0]}" "$(cpack_value CPACK_BATCHKIT_AUTHORS)" "PACKAGER=$maintainer"
check_lint "$source/packaging/batchkit.spec" "${built[@]}"
check_install "${built[0]}"
((status == 0)) && echo "packaging/batchkit.spec: $(basename "${built[0]}") and $(basename "${built[1]}")" \
  "from a release tarball, rpmlint clean; $installed"
exit "$status"
