# What every bench script prints, sourced by each: first a header of lines that begin
# with "# " (the command as run, the commit of the sources measured and whether the
# tree was clean, the date in UTC, the machine's load at the start and at the end, the
# rounds and runs), then one line per figure, each with the spread of its rounds.
# With --record the same text is also kept in bench/results/NAME.txt, NAME after the
# script, where the documents quote whole lines of it. Figures show on standard error
# while the script runs; the whole text goes to standard output at the end, once the
# load at the end is known.
#
#   record_start NAME "$@"      before anything is measured; takes --record out of
#                               the arguments, which are then in record_args
#   record_note TEXT            a header line of the script's own (rounds and runs)
#   record_figure LINE          one figure line
#   record_finish               the header and the figures, and the record with --record

record_name=
record_root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")
record_command=
record_sources=
record_date=
record_load_start=
record_keep=0
record_notes=()
record_lines=()
record_args=()

record_load() {
  local one five fifteen rest
  read -r one five fifteen rest </proc/loadavg
  echo "$one $five $fifteen"
}

record_start() {
  record_name=$1
  shift
  record_command="bench/$record_name.sh $*"
  record_args=()
  local arg
  for arg in "$@"; do
    if [ "$arg" = --record ]; then record_keep=1; else record_args+=("$arg"); fi
  done
  local commit state
  commit=$(git -C "$record_root" rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")
  # The runs kept in bench/results are no sources: a run right after a recorded one
  # measures the same tree.
  if [ -n "$(git -C "$record_root" status --porcelain --untracked-files=no -- . ':!bench/results' 2>/dev/null)" ]; then
    state="with uncommitted changes"
  else
    state="clean"
  fi
  record_sources="$commit, $state"
  record_date=$(date -u '+%Y-%m-%d %H:%M UTC')
  record_load_start=$(record_load)
}

record_note() {
  record_notes+=("$1")
}

record_figure() {
  record_lines+=("$1")
  echo "$1" >&2
}

record_finish() {
  local text
  text=$(
    echo "# $record_command"
    echo "# sources: $record_sources"
    echo "# date: $record_date"
    echo "# load average (1, 5, 15 minutes): $record_load_start at the start, $(record_load) at the end"
    local note line
    for note in "${record_notes[@]}"; do echo "# $note"; done
    for line in "${record_lines[@]}"; do echo "$line"; done
  )
  echo "$text"
  if [ "$record_keep" = 1 ]; then
    mkdir -p "$record_root/bench/results"
    echo "$text" >"$record_root/bench/results/$record_name.txt"
  fi
}
