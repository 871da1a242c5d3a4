# shellcheck shell=bash disable=SC2154  # its variables are check-msi.sh's
# Sourced by check-msi.sh for its wine check, with $scratch/stage, the installers
# $scratch/$version.msi and $scratch/$next.msi of $arch and $product_name, and its
# helpers row and fail. Every step runs in a new wine process, as a user's next
# command would. The 64-bit installer is checked in a 64-bit prefix; the 32-bit one in
# a 32-bit prefix, as on a 32-bit Windows, and then in a 64-bit one, where it goes to
# the 32-bit Program Files. The registry is read in the view of the installer's
# architecture, where Windows Installer registers it (reg may be a 32-bit program).

export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset WINEPATH  # the programs are to be found through the PATH the installer sets
view=/reg:64
[[ $arch == x86 ]] && view=/reg:32
log=$scratch/wine.log
# The prefix's wineserver and services end before the scratch folder goes.
# (Each round ends its own; the trap's are for a round that stopped half-way.)
trap '{ wineserver -k && wineserver -w; } >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/work"
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# Wine's output goes to the log, never to a pipe of ours: a service it starts would
# hold the pipe open.
in_wine() {
  wine "$@" </dev/null >"$scratch/out" 2>>"$log"
}
# system_path: the system PATH of the registry, as a new process gets it.
system_path() {
  in_wine reg query "$environment" /v PATH "$view"
  tr -d '\r' <"$scratch/out" | sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p'
}
# check_registered VERSION: the list of programs shows VERSION with its publisher, who
# to ask, what it is, where it is and where its README is.
check_registered() {
  local code
  code=$(row "$scratch/$1.msi" Property ProductCode | cut -f2)
  if ! in_wine reg query "$uninstall\\$code" "$view"; then
    fail "$round: $1 is not in the list of programs"
    return
  fi
  local folder="$windows_folder\\"
  local -A want=([DisplayName]=$product_name [DisplayVersion]=$1 [Publisher]='batchkit authors'
    [Contact]='batchkit authors' [Comments]='Small command-line programs for batch scripts'
    [InstallLocation]=$folder [HelpLink]="${folder}README-Windows.txt" [Readme]="${folder}README-Windows.txt")
  for name in "${!want[@]}"; do
    local got
    got=$(tr -d '\r' <"$scratch/out" | sed -n "s/^ *$name *REG_[A-Z_]*SZ *//Ip")  # names in any case
    [[ $got == "${want[$name]}" ]] || fail "$round: $1: the list of programs shows $name '$got', not '${want[$name]}'"
  done
}
check_unregistered() {
  local code
  code=$(row "$scratch/$1.msi" Property ProductCode | cut -f2)
  in_wine reg query "$uninstall\\$code" "$view" && fail "$round: $1 is still in the list of programs"
  return 0
}
# use_by_name: a new cmd runs the programs by bare name from a batch file, which
# tests their exit codes with errorlevel, and README-Windows.txt's ABOVE10.BAT.
use_by_name() {
  (cd "$scratch/work" && in_wine cmd /c use.cmd) || fail "$round: use.cmd ended with $? after $1"
  tr -d '\r' <"$scratch/out" >"$scratch/out.txt"
  [[ $(<"$scratch/out.txt") == 'more than 10' ]] ||
    fail "$round: after $1 the batch files printed: $(<"$scratch/out.txt")"
  cmp -s "$scratch/work/copy.csv" <(printf 'id,part\r\n1,bolt\r\n2,nut\r\n') ||
    fail "$round: after $1 colcopy copied the table wrong"
  rm -f "$scratch/work/copy.csv"
}

# The batch file ABOVE10.BAT of README-Windows.txt: the indented block whose first
# lines are "@echo off" and "rem ABOVE10.BAT: ...".
tr -d '\r' <"$here/../README-Windows.txt" | awk '
  previous == "    @echo off" && /^    rem ABOVE10\.BAT:/ { block = 1; printf "@echo off\r\n" }
  block && !/^    / { exit }
  block { sub(/^    /, ""); printf "%s\r\n", $0 }
  { previous = $0 }' >"$scratch/work/above10.bat"
[[ -s $scratch/work/above10.bat ]] || fail "README-Windows.txt has no batch file ABOVE10.BAT"
printf 'id,part,qty\r\n1,bolt,40\r\n2,nut,75\r\n' >"$scratch/work/parts.csv"
printf '%s\r\n' '@echo off' \
  'colcopy parts.csv copy.csv' \
  'if errorlevel 1 exit /b 11' \
  'colcopy missing.csv none.csv >nul' \
  'if not errorlevel 2 exit /b 12' \
  'if exist none.csv exit /b 13' \
  'call above10.bat 12' 'exit /b 0' >"$scratch/work/use.cmd"
# After removal the name must find nothing: cmd's code for an unknown command.
printf '%s\r\n' '@echo off' 'colcopy >nul 2>nul' 'if errorlevel 9009 exit /b 0' 'exit /b 1' \
  >"$scratch/work/gone.cmd"

# in_prefix WINEARCH PROGRAM_FILES: installs, upgrades and removes in a new prefix of
# WINEARCH, where the installer's Program Files folder is named PROGRAM_FILES.
in_prefix() {
  export WINEARCH=$1 WINEPREFIX=$scratch/prefix-$1
  local round="$1 prefix" windows_folder="C:\\$2\\batchkit" installed="$WINEPREFIX/drive_c/$2/batchkit"
  mkdir -p "$WINEPREFIX"
  wineboot --init </dev/null >>"$log" 2>&1 || fail "$round: wineboot --init failed"
  local path_before path_installed
  path_before=$(system_path)
  [[ -n $path_before ]] || fail "$round: no system PATH in the new prefix"
  path_installed="$windows_folder\\bin\\;$path_before"

  in_wine msiexec /i "$scratch/$version.msi" /qn || fail "$round: msiexec /i $version.msi /qn ended with $?"
  diff -r "$scratch/stage" "$installed" >&2 || fail "$round: $version: the installed files are not the build's"
  [[ $(system_path) == "$path_installed" ]] || fail "$round: $version: PATH is '$(system_path)'"
  check_registered "$version"
  use_by_name "installing $version"

  in_wine msiexec /i "$scratch/$next.msi" /qn || fail "$round: msiexec /i $next.msi /qn ended with $?"
  diff -r "$scratch/stage" "$installed" >&2 || fail "$round: $next: the installed files are not the build's"
  [[ $(system_path) == "$path_installed" ]] || fail "$round: $next over $version: PATH is '$(system_path)'"
  check_unregistered "$version"
  check_registered "$next"
  use_by_name "installing $next over $version"

  in_wine msiexec /x "$scratch/$next.msi" /qn || fail "$round: msiexec /x $next.msi /qn ended with $?"
  [[ ! -e $installed ]] || fail "$round: the removal left $installed"
  [[ $(system_path) == "$path_before" ]] || fail "$round: the removal left PATH '$(system_path)'"
  check_unregistered "$next"
  (cd "$scratch/work" && in_wine cmd /c gone.cmd) || fail "$round: after the removal colcopy is still found"

  { wineserver -k && wineserver -w; } >/dev/null 2>&1 || true
}

if [[ $arch == x86 ]]; then
  in_prefix win32 'Program Files'
  in_prefix win64 'Program Files (x86)'
else
  in_prefix win64 'Program Files'
fi

if ((status != 0)); then
  echo "wine's messages:" >&2
  cat "$log" >&2
fi
