#!/usr/bin/env bash
# Checks the Windows installer that packaging/windows_msi.cmake makes, from a built
# Windows build directory (a MinGW-w64 toolchain's, 64-bit or 32-bit):
#   packaging/check-msi.sh tables BUILD_DIR   installers of this version and the next,
#       made from an install of the build: their tables (name, version, publisher,
#       fixed upgrade code and a product code of each version's own, per-machine, the
#       architecture and its Program Files, the oldest Windows, the PATH entry, what
#       the list of programs shows, each program's version) and their files, which
#       must be the install's, byte for byte
#   packaging/check-msi.sh same BUILD_DIR     with SOURCE_DATE_EPOCH set, two installs
#       made at different times give the same installer, byte for byte
#   packaging/check-msi.sh wine BUILD_DIR     under wine, in a prefix of its own (a
#       32-bit one for the 32-bit installer, with WINEARCH=win32): a silent
#       installation, the programs by bare name from a new cmd (a table copied, exit
#       codes through errorlevel, README-Windows.txt's ABOVE10.BAT), the next version
#       over it, and a removal that leaves no program, folder or PATH entry behind
#   packaging/check-msi.sh package BUILD_DIR  the .msi and .zip that the package target
#       made: the installer's tables, and the same files in both
# Ends with 77, for skipped, when a tool it needs is missing, and says which.
set -euo pipefail
export LC_ALL=C  # the tools' output as read below, untranslated

if (($# != 2)) || [[ ! -f $2/CPackConfig.cmake ]]; then
  echo "usage: $0 tables|same|wine|package BUILD_DIR (a built Windows build directory)" >&2
  exit 2
fi
mode=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(sed -n 's/^set(CPACK_BATCHKIT_WINDOWS_ARCH "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# What the installer of each architecture must have. Its upgrade code is fixed for
# good: an installer with another code would not upgrade the ones before it.
case $arch in
x86_64)
  upgrade_code='{FA1AE3D8-D612-4356-87AF-67297F17BB91}'
  product_name=batchkit
  template='x64;1033'
  program_files=ProgramFiles64Folder
  launch_condition='Installed OR VersionNT64 >= 601'
  ;;
x86)
  upgrade_code='{234EBD62-8592-4A6C-A660-51677B63B4AB}'
  product_name='batchkit (32-bit)'
  template='Intel;1033'
  program_files=ProgramFilesFolder
  launch_condition='Installed OR VersionNT >= 601'
  ;;
*)
  echo "$2 is no Windows build of a known architecture ('$arch')" >&2
  exit 2
  ;;
esac
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
scratch=$build/msi-check-$mode
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

need() {
  for tool; do
    command -v "$tool" >/dev/null || {
      echo "skipped: no $tool (Debian packages wixl, msitools, faketime, wine)"
      exit 77
    }
  done
}

status=0
fail() {
  echo "$*" >&2
  status=1
}

# make_msi VERSION: the installer of VERSION, made from the stage, as $scratch/VERSION.msi.
make_msi() {
  cmake -DSTAGE="$scratch/stage" -DVERSION="$1" -DOUTPUT="$scratch/$1.msi" -DARCH="$arch" \
    -P "$here/windows_msi.cmake"
}
# stage: an install of the build, as $scratch/stage.
stage() {
  cmake --install "$build" --prefix "$scratch/stage" --strip >/dev/null
}

# row MSI TABLE KEY: the row of TABLE whose first column is KEY, its columns by tabs.
row() {
  msiinfo export "$1" "$2" | tr -d '\r' | awk -F'\t' -v key="$3" 'NR > 3 && $1 == key'
}

# check_tables MSI VERSION
check_tables() {
  local msi=$1 expected=$2 name
  name=$(basename "$msi")
  local -A want=([ProductName]=$product_name [ProductVersion]=$expected [Manufacturer]='batchkit authors'
    [UpgradeCode]=$upgrade_code [ALLUSERS]=1 [ARPNOMODIFY]=1 [ARPCONTACT]='batchkit authors'
    [ARPCOMMENTS]='Small command-line programs for batch scripts')
  for property in "${!want[@]}"; do
    local got
    got=$(row "$msi" Property "$property" | cut -f2)
    [[ $got == "${want[$property]}" ]] || fail "$name: $property is '$got', expected '${want[$property]}'"
  done
  msiinfo suminfo "$msi" | grep -qxF "Template: $template" || fail "$name: not a package of $template"
  msiinfo export "$msi" LaunchCondition | tr -d '\r' | cut -f1 | grep -qxF "$launch_condition" ||
    fail "$name: no launch condition '$launch_condition'"
  # What the list of programs shows: where it is installed, and its README as help.
  # Set once the folders are known (CostFinalize, 1000), before they are registered.
  local -A paths=([ARPINSTALLLOCATION]='[INSTALLDIR]' [ARPHELPLINK]='[INSTALLDIR]README-Windows.txt'
    [ARPREADME]='[INSTALLDIR]README-Windows.txt')
  for property in "${!paths[@]}"; do
    local action sequence
    action=$(msiinfo export "$msi" CustomAction | tr -d '\r' |
      awk -F'\t' -v p="$property" -v v="${paths[$property]}" 'NR > 3 && $2 == 51 && $3 == p && $4 == v { print $1 }')
    sequence=$(row "$msi" InstallExecuteSequence "$action" | cut -f3)
    [[ -n $action ]] && ((sequence > 1000 && sequence < 1500)) ||
      fail "$name: no action sets $property to ${paths[$property]} after CostFinalize"
  done
  # Each program carries the build's version (cmake/windows_resources.cmake), whatever
  # the installer's; the documents carry none.
  msiinfo export "$msi" File | tr -d '\r' | awk -F'\t' 'NR > 3 { print $3 "\t" $5 "\t" $6 }' >"$scratch/files"
  local program_count
  program_count=$(grep -c '\.exe'$'\t' "$scratch/files")
  ((program_count == $(wc -l <"$build/programs.txt"))) || fail "$name: $program_count programs in its File table"
  while IFS=$'\t' read -r file file_version language; do
    if [[ $file == *.exe ]]; then
      [[ $file_version == "$version.0" && $language == 1033 ]] ||
        fail "$name: $file has the version '$file_version' and the language '$language'"
    else
      [[ -z $file_version ]] || fail "$name: $file has the version '$file_version'"
    fi
  done <"$scratch/files"
  # The major upgrade: every earlier version of the upgrade code is found and removed.
  row "$msi" Upgrade "$upgrade_code" | grep -q $'\tWIX_UPGRADE_DETECTED$' ||
    fail "$name: no Upgrade row finds the earlier versions"
  # INSTALLDIR is Program Files\batchkit, BINDIR its bin, and PATH gets BINDIR.
  [[ $(row "$msi" Directory INSTALLDIR) == "INSTALLDIR"$'\t'"$program_files"$'\tbatchkit' ]] ||
    fail "$name: INSTALLDIR is not $program_files\\batchkit"
  [[ $(row "$msi" Directory BINDIR) == $'BINDIR\tINSTALLDIR\tbin' ]] || fail "$name: BINDIR is not its bin"
  [[ $(row "$msi" Environment PATH) == $'PATH\t=-*PATH\t[BINDIR];[~]\tPathEntry' ]] ||
    fail "$name: no Environment row that puts BINDIR first in the system PATH and takes it out on removal"
  for action in RemoveExistingProducts RemoveEnvironmentStrings WriteEnvironmentStrings; do
    [[ -n $(row "$msi" InstallExecuteSequence $action) ]] || fail "$name: $action is not sequenced"
  done
}

# check_files MSI TREE: the files the installer puts in Program Files\batchkit are TREE's.
# (msiextract names the 32-bit Program Files folder, and not the 64-bit one.)
check_files() {
  local extract folder
  extract=$(mktemp -d "$scratch/extract.XXXX")
  msiextract -C "$extract" "$1" >/dev/null
  folder=$(find "$extract" -type d -name batchkit -print -quit)
  diff -r "$2" "${folder:-$extract/batchkit}" >&2 || fail "$(basename "$1"): its files differ from $2"
}

case $mode in
tables)
  need wixl msibuild msiinfo msiextract
  stage
  make_msi "$version"
  make_msi "$next"
  for v in "$version" "$next"; do
    check_tables "$scratch/$v.msi" "$v"
    check_files "$scratch/$v.msi" "$scratch/stage"
  done
  [[ $(row "$scratch/$version.msi" Property ProductCode) != $(row "$scratch/$next.msi" Property ProductCode) ]] ||
    fail "$version and $next have the same product code"
  ;;
same)
  need wixl msibuild msiinfo faketime
  export SOURCE_DATE_EPOCH=1766391120
  stage
  make_msi "$version"
  mv "$scratch/$version.msi" "$scratch/first.msi"
  rm -rf "$scratch/stage"
  sleep 1  # another second, and newer files, for the second
  stage
  find "$scratch/stage" -type f -exec touch {} +
  make_msi "$version"
  cmp "$scratch/first.msi" "$scratch/$version.msi" || fail "two builds of the same tree differ"
  ;;
wine)
  need wixl msibuild msiinfo wine wineboot wineserver
  stage
  make_msi "$version"
  make_msi "$next"
  # shellcheck source=packaging/check-msi-wine.sh
  source "$here/check-msi-wine.sh"
  ;;
package)
  need msiinfo msiextract
  msi=$build/batchkit-$version-windows-$arch.msi
  zip=$build/batchkit-$version-windows-$arch.zip
  for file in "$msi" "$zip"; do
    [[ -f $file ]] || {
      echo "no $file: run the package target first" >&2
      exit 1
    }
  done
  check_tables "$msi" "$version"
  mkdir "$scratch/zip"
  (cd "$scratch/zip" && cmake -E tar xf "$zip")
  check_files "$msi" "$scratch/zip/batchkit-$version-windows-$arch"
  ;;
*)
  echo "no such check: $mode" >&2
  exit 2
  ;;
esac

if ((status == 0)); then
  echo "$mode: passed ($version, $arch)"
fi
exit "$status"
