// What the two fault sweeps share: the representative runs of every program, a run in
// a directory of its own, the verdict on a run with a fault against the clean run, a
// pool that runs them side by side, and the figures each sweep prints.
//
// A verdict is one of four. Absorbed: the exit code and the answer of the clean run
// (the answer is standard output for cellpick, ZEPT, progname, argcount and arglist,
// the output file for the other table tools; timer and stopwatch show a display and
// answer nothing). Reported: exit code 2 and the message in the system's wording.
// Lost: anything else, an answer that differs with an exit code that says all went
// well above all. Crashed: a signal, a hang, or an exit code no program gives.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct SweepGiven {
    std::string name;
    std::string bytes;
};

enum class SweepAnswer { ON_STDOUT, IN_FILE, DISPLAY };

struct SweepScenario {
    std::string program;
    std::string what;
    std::vector<std::string> args;
    std::vector<SweepGiven> given;  // made in the run's directory first; "out" is an old output
    int exit_code;  // of the clean run
    std::optional<std::string> out;  // its standard output, LF line ends; none: as the real program's
    std::optional<std::string> output;  // the file "out" afterwards; none: no such file
    std::string argv0 = {};  // entry 0 as the program receives it; empty: its path
    bool sampled = false;  // its calls are many: beyond the first few, some are swept
    std::optional<std::string> input = {};  // fed to standard input through a pipe
    bool input_closed = false;  // the program starts with standard input closed
    bool posix_only = false;  // it names /dev/stdin or /dev/stdout, which Windows lacks
    std::optional<SweepAnswer> answer = {};  // where its answer is, if not where the program's is
};

// The runs of every program: with and without "+", a table of several 2048-byte
// pieces, an output that replaces an existing file, colmerge2's file 2 read many
// times, ZEPT with a report, the usage texts.
// On Windows, those that are not for POSIX only.
const std::vector<SweepScenario>& sweep_scenarios();
SweepAnswer sweep_answer_of(const SweepScenario& scenario);

struct SweepOutcome {
    int exit_code = -1;
    std::string out;  // as a script reads it (on Windows each CR LF as LF)
    std::string err;
    std::optional<std::string> output;  // the file "out"
    std::set<std::string> strays;  // files that neither were given nor are the output
    std::string detail;  // what the run left for the sweep (the counts, a trace), read by it
};

// Runs command with args in a fresh directory made as the scenario says; before the
// run, prepare(dir) may add the sweep's own files (whose names begin with ".seam"),
// and after it, collect(dir) reads them into the outcome's detail.
SweepOutcome sweep_run(const SweepScenario& scenario, const std::string& command,
                       const std::vector<std::string>& args,
                       const std::function<void(const std::string& dir)>& prepare = {},
                       const std::function<std::string(const std::string& dir)>& collect = {});

enum class SweepVerdict { ABSORBED, REPORTED, LOST, CRASHED };

struct SweepFault {
    bool on_standard_output;  // the fault may have fallen on standard output or error
    bool reader_gone;  // and it was a reader that has gone, which is told by the exit code alone
    std::string reason;  // the wording the report must give; empty: any of the system's
};

// The verdict on got, a run with fault, against clean; why, when it is neither absorbed
// nor reported, in *why.
SweepVerdict sweep_verdict(const SweepScenario& scenario, const SweepOutcome& clean, const SweepOutcome& got,
                           const SweepFault& fault, std::string* why);

// The message texts the system gives for an error number, as the file errors name them.
std::string sweep_reason_of(int number);

// The occurrences of a call made calls times that the sweep fails: all of them, or for
// a sampled run the first few, the last two and an even spread between.
std::vector<long> sweep_occurrences(long calls, bool sampled);

// Runs job(0) to job(count - 1) on a few threads at once; 0 threads: as many as a share
// of the machine's processors.
void sweep_in_parallel(size_t count, const std::function<void(size_t)>& job, unsigned threads = 0);

struct SweepTally {
    long absorbed = 0, reported = 0, lost = 0, crashed = 0;
    std::vector<std::string> findings;  // each lost or crashed run, said in a line
    void add(SweepVerdict verdict, const std::string& what);
    long injected() const { return absorbed + reported + lost + crashed; }
};

// "LABEL: N injected: N absorbed, N reported, N lost, N crashed"
std::string sweep_summary(const std::string& label, const SweepTally& tally);

// Compares the summary with its line in the committed figures (tests/sweep/figures.txt),
// which TESTING.md and HACKING.md quote; with BATCHKIT_SWEEP_FIGURES=update in the
// environment it writes the line there and in the documents' quotes instead. Returns
// what is wrong, or empty.
std::string sweep_check_figures(const std::string& label, const std::string& summary);
