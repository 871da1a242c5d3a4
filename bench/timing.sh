#!/usr/bin/env bash
# What a run of timer and of stopwatch costs: the bytes it writes, the processor time
# it takes (user and system, from wait4) and its run time, with standard output going
# into a file, into a pipe and to a terminal (a pseudo-terminal whose line discipline
# adds nothing, so that the bytes counted are the bytes written), on the terminal once
# in the C locale and once in C.UTF-8, where the Russian label goes out in UTF-8.
#   bench/timing.sh [--record] [BUILD_DIR] [RUNS]     defaults: build, 3
# Prints the header and the lines of bench/recording.sh, each line a row of a Markdown
# table, each figure the range over RUNS runs; --record keeps them in
# bench/results/timing.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/recording.sh
record_start timing "$@"
set -- ${record_args[@]+"${record_args[@]}"}
build=$(realpath -m "${1:-build}")
runs=${2:-3}
record_note "runs: $runs of each program into each output, each started at a random point of a second"
record_note "each figure: the lowest and the highest of the runs"
record_note "columns: program | output | bytes written | CPU seconds | run time, s"

command -v python3 >/dev/null || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-minimal >/dev/null
}
# A directory that holds only bin/timer and bin/stopwatch (older copies, say) is taken
# as it is; a build directory is brought up to date first.
if [ -f "$build/CMakeCache.txt" ] || [ ! -e "$build" ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
  cmake --build "$build" -j 6 --target timer stopwatch >/dev/null
fi

# The programs are started with posix_spawn, so that the processor time counted from
# wait4 is the program's own and not that of a forked copy of the script.
while read -r line; do
  record_figure "$line"
done < <(python3 - "$build/bin" "$runs" <<'PY'
import os, random, sys, tempfile, termios, time

bin_dir, runs = sys.argv[1], int(sys.argv[2])

def run(path, out_fd, locale="C"):
    """Runs path with out_fd as its standard output: (CPU seconds, run time)."""
    time.sleep(random.random())  # a start anywhere in a second, as a person's would be
    started = time.monotonic()
    env = dict(os.environ, LC_ALL=locale)
    pid = os.posix_spawn(path, [path], env, file_actions=[(os.POSIX_SPAWN_DUP2, out_fd, 1)])
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_utime + usage.ru_stime, time.monotonic() - started

def drain(fd):
    count = 0
    while True:
        try:
            chunk = os.read(fd, 1 << 16)
        except OSError:  # EIO: the terminal's other side closed with the program's end
            break
        if not chunk:
            break
        count += len(chunk)
    return count

def into_file(path):
    with tempfile.TemporaryFile() as out:
        cpu, wall = run(path, out.fileno())
        return os.fstat(out.fileno()).st_size, cpu, wall

def through(path, read_end, write_end, locale="C"):
    """Runs path writing into write_end while a thread counts what read_end gets."""
    import threading
    counted = []
    reader = threading.Thread(target=lambda: counted.append(drain(read_end)))
    reader.start()
    cpu, wall = run(path, write_end, locale)
    os.close(write_end)
    reader.join()
    os.close(read_end)
    return counted[0], cpu, wall

def into_pipe(path):
    read_end, write_end = os.pipe()
    return through(path, read_end, write_end)

def to_terminal(path, locale):
    master, slave = os.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST  # no CR added before LF
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    return through(path, master, slave, locale)

def span(values, form):
    low, high = form.format(min(values)), form.format(max(values))
    return low if low == high else low + "–" + high

for program in ("timer", "stopwatch"):
    path = os.path.join(bin_dir, program)
    for sink, how in (("into a file", into_file), ("into a pipe", into_pipe),
                      ("on a terminal, C locale", lambda path: to_terminal(path, "C")),
                      ("on a terminal, C.UTF-8", lambda path: to_terminal(path, "C.UTF-8"))):
        results = [how(path) for _ in range(runs)]
        sizes, cpus, walls = zip(*results)
        print(f"| `{program}` | {sink} | {span(sizes, '{:,}')} | {span(cpus, '{:.3f}')} | {span(walls, '{:.2f}')} |",
              flush=True)
PY
)
record_finish
