// The system-call sweep: each representative run of the real programs once under
// strace, which lists every system call they make, the C library's own included, then
// once for every call of every kind, from the first to the last, failing with each
// error number that call can give (strace -e inject=CALL:error=ERRNO:when=N). Each run
// must be absorbed or reported, never lost and never crashed (tests/sweep/sweep.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/elf.h"
#include "tests/support/run_program.h"
#include "tests/sweep/sweep.h"

namespace {
// What the sweep does with a system call: the errors it fails it with, or none with
// the reason it is not failed; and where the C library, not the program, decides what
// a failure does, what it does.
struct CallRow {
    std::vector<const char*> names;
    std::vector<const char*> errors;
    const char* library_decides = "";
    const char* not_failed = "";
    const char* not_failed_with_glibc = "";  // where glibc, unlike musl, gives a failure no reply
};

struct Job {
    const SweepScenario* scenario;
    const SweepOutcome* clean;
    std::string call;
    long occurrence;
    std::string error;
};
}  // namespace

static const std::vector<CallRow> CALLS = {
    {{"open", "openat"},
     {"ENOENT", "ENOTDIR", "EACCES", "EMFILE", "ENFILE", "ENOMEM", "ENOSPC", "EIO", "EINTR"}},
    {{"read", "readv"}, {"EIO", "EINTR"}},
    // A write that takes nothing, as a device may answer, has found no room; one that
    // would wait on a descriptor set not to wait says EAGAIN.
    {{"write", "writev"}, {"ENOSPC", "EDQUOT", "EFBIG", "EIO", "EINTR", "EPIPE", "EAGAIN", "retval=0"}},
    {{"close"}, {"EIO", "EINTR"}},
    {{"fstat", "fstat64", "newfstatat", "fstatat64", "statx", "stat", "stat64", "lstat"},
     {"ENOMEM", "EIO", "EACCES", "ENOENT"}},
    {{"fcntl", "fcntl64"}, {"EBADF", "EMFILE", "EINTR"}},
    {{"poll", "ppoll"}, {"ENOMEM", "EINTR"}},
    {{"ioctl"}, {"ENOTTY", "EIO", "EINTR"}},
    {{"pipe2", "dup2", "dup3"}, {"EMFILE", "ENFILE", "EINTR"}},
    {{"lseek", "_llseek"}, {"EINVAL", "ESPIPE"}},
    {{"mmap", "mmap2", "mremap"}, {"ENOMEM", "EAGAIN"}},
    {{"munmap", "madvise"}, {"ENOMEM"}, "the heap gives back memory it no longer needs, and goes on"},
    {{"mprotect"},
     {"ENOMEM"},
     "",
     "",
     "glibc's start-up protects its relocated data (RELRO) before main, and where it cannot it ends "
     "the program with 127 and its own line"},
    // The kernel never fails brk with an error number: a break it cannot move comes back
    // unchanged. strace's -1 is a break no kernel gives.
    {{"brk"},
     {"ENOMEM"},
     "musl's allocator takes the -1 for a break that did not move, and maps its memory instead",
     "",
     "glibc takes the -1 for the new break, as no kernel gives it, and its start-up crashes on it"},
    {{"rt_sigaction", "rt_sigprocmask"},
     {"EINVAL"},
     "the C library's signal() and sigaction() say SIG_ERR and -1: SIGPIPE and SIGXFSZ then stay at their "
     "default, which no run of the sweep meets, and the parser's probe takes the plain path"},
    {{"clock_nanosleep", "nanosleep"}, {"EINTR"}},
    {{"getrandom"}, {"EINTR", "EAGAIN"}, "glibc's start-up: its heap's random seed"},
    {{"prlimit64", "set_robust_list", "rseq", "readlink", "readlinkat", "uname"},
     {"EINVAL", "ENOSYS"},
     "glibc's start-up: it goes on without what the call would have told or set"},
    {{"prctl", "mkdir"},
     {"EINVAL", "EACCES", "ENOSPC"},
     "the coverage runtime's, as it writes the profile: a failure loses the profile of that run only"},
    {{"getpid", "gettid", "getppid"}, {}, "", "it cannot fail"},
    {{"execve"}, {}, "", "the program has not started: it is strace's own start of it"},
    {{"exit_group", "exit"}, {}, "", "the program's end, which does not come back"},
    {{"arch_prctl", "set_tid_address", "set_thread_area"},
     {},
     "",
     "the C library's start-up, before main: without its thread pointer it stops the process at once, "
     "by design, and the thread's id cannot fail"},
};

static const bool WITH_GLIBC = std::string(BATCHKIT_PROGRAMS_LIBC) == "glibc";

static const CallRow* row_of(const std::string& call)
{
    for (const CallRow& row : CALLS)
        if (std::find(row.names.begin(), row.names.end(), call) != row.names.end())
            return &row;
    return nullptr;
}

static std::string strace_path()
{
    for (const char* path : {"/usr/bin/strace", "/bin/strace"})
        if (file_exists(path))
            return path;
    return "";
}

// The system calls of a trace, in order.
static std::vector<std::string> calls_of(const std::string& trace)
{
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        size_t start = line.find_first_not_of(' ', line.find(' '));  // past the process's number
        size_t paren = line.find('(');
        if (start == std::string::npos || paren == std::string::npos || paren < start)
            continue;  // a signal, the end
        calls.push_back(line.substr(start, paren - start));
    }
    return calls;
}

static SweepOutcome run_traced(const SweepScenario& scenario, const std::string& inject,
                               const std::string& call)
{
    std::vector<std::string> args = {"-f", "-qq", "-o", ".seam-trace"};
    // The calls not traced run without a stop where the kernel can filter them.
    if (!inject.empty())
        args.insert(args.end(), {"--seccomp-bpf", "-e", "trace=" + call, "-e", "inject=" + inject});
    args.push_back(program_path(scenario.program));
    args.insert(args.end(), scenario.args.begin(), scenario.args.end());
    return sweep_run(scenario, strace_path(), args, {},
                     [](const std::string& dir) { return read_file(dir + "/.seam-trace"); });
}

static std::string label()
{
    return std::string("system-call sweep, static ") + BATCHKIT_PROGRAMS_LIBC;
}

TEST(SyscallSweep, EverySystemCallOfEveryProgramFailsInTurnAndNothingIsLost)
{
    if (!qemu_program().empty())
        GTEST_SKIP() << "under qemu-user strace would see the emulator's calls, not the program's";
    if (SWEEP_SANITIZE)
        GTEST_SKIP()
            << "the sanitizers' runtime makes calls of its own and stops the program where they fail";
    if (!BATCHKIT_PROGRAMS_STATIC)
        GTEST_SKIP() << "the programs are linked dynamically: the sweep is of the programs' own calls, not "
                        "of the dynamic loader's";
    if (strace_path().empty())
        GTEST_SKIP() << "strace is not installed";

    const std::vector<SweepScenario>& scenarios = sweep_scenarios();
    std::vector<SweepOutcome> clean(scenarios.size());
    std::vector<SweepOutcome> plain(scenarios.size());
    sweep_in_parallel(scenarios.size(), [&](size_t i) {
        clean[i] = run_traced(scenarios[i], "", "");
        SweepScenario by_path = scenarios[i];  // entry 0 as strace gives it, the program's path
        by_path.argv0.clear();
        if (sweep_answer_of(scenarios[i]) != SweepAnswer::DISPLAY)
            plain[i] = sweep_run(by_path, program_path(scenarios[i].program), scenarios[i].args);
    });
    std::vector<Job> jobs;
    std::vector<Job> slow;  // timer and stopwatch take their five seconds
    for (size_t i = 0; i < scenarios.size(); i++) {
        const SweepScenario& s = scenarios[i];
        SCOPED_TRACE(s.program + ", " + s.what);
        ASSERT_EQ(clean[i].exit_code, s.exit_code);
        if (sweep_answer_of(s) != SweepAnswer::DISPLAY) {
            EXPECT_EQ(clean[i].out, plain[i].out) << "under strace the program prints otherwise";
            EXPECT_EQ(clean[i].output, plain[i].output) << "under strace the program writes otherwise";
        }
        std::map<std::string, long> counted;
        for (const std::string& call : calls_of(clean[i].detail))
            counted[call]++;
        EXPECT_FALSE(counted.empty()) << "strace listed no call";
        std::string calls;
        for (const auto& [call, count] : counted) {
            calls += " " + call + " " + std::to_string(count);
            const CallRow* row = row_of(call);
            if (row == nullptr) {
                ADD_FAILURE() << "the system call " << call
                              << " is not in the sweep's table: add the errors it can give";
                continue;
            }
            std::vector<long> occurrences = sweep_occurrences(count, s.sampled);
            bool failed = !row->errors.empty() && !(WITH_GLIBC && *row->not_failed_with_glibc != '\0');
            if (!failed)
                calls += " (not failed)";
            else if (occurrences.size() < static_cast<size_t>(count))
                calls += " (" + std::to_string(occurrences.size()) + " of them swept)";
            for (long n : failed ? occurrences : std::vector<long>{})
                for (const char* error : row->errors)
                    (sweep_answer_of(s) == SweepAnswer::DISPLAY ? slow : jobs)
                        .push_back({&s, &clean[i], call, n, error});
        }
        std::cout << s.program << ", " << s.what << ":" << calls << "\n";
    }
    // The slow runs mostly sleep: they run all at once, beside the others.
    size_t slow_count = slow.size();
    jobs.insert(jobs.begin(), slow.begin(), slow.end());

    std::vector<SweepVerdict> verdicts(jobs.size());
    std::vector<std::string> why(jobs.size());
    auto judge = [&](size_t i) {
        const Job& job = jobs[i];
        std::string tamper = job.error.rfind("retval=", 0) == 0 ? job.error : "error=" + job.error;
        std::string inject = job.call + ":" + tamper + ":when=" + std::to_string(job.occurrence);
        SweepOutcome got = run_traced(*job.scenario, inject, job.call);
        if (got.detail.find("(INJECTED)") == std::string::npos) {
            verdicts[i] = SweepVerdict::LOST;
            why[i] = "the fault was not reached: the run went otherwise than the clean one before it";
            return;
        }
        bool on_stdout = job.call == "write" || job.call == "writev";
        SweepFault fault{on_stdout, on_stdout && job.error == "EPIPE", ""};
        verdicts[i] = sweep_verdict(*job.scenario, *job.clean, got, fault, &why[i]);
        if (!why[i].empty())
            why[i] += "; standard output " + testing::PrintToString(got.out) + ", error " +
                      testing::PrintToString(got.err);
    };
    std::thread sleepers([&] {
        sweep_in_parallel(slow_count, judge, static_cast<unsigned>(std::min<size_t>(slow_count + 1, 48)));
    });
    sweep_in_parallel(jobs.size() - slow_count, [&](size_t i) { judge(slow_count + i); });
    sleepers.join();
    SweepTally tally;
    for (size_t i = 0; i < jobs.size(); i++) {
        const Job& job = jobs[i];
        tally.add(verdicts[i], job.scenario->program + " (" + job.scenario->what + "), " + job.call +
                                   " call " + std::to_string(job.occurrence) + " fails with " + job.error +
                                   ": " + why[i]);
    }
    std::string summary = sweep_summary(label(), tally);
    std::cout << summary << "\n";
    for (const std::string& finding : tally.findings)
        ADD_FAILURE() << finding;
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.crashed, 0);
    if (!SWEEP_COVERAGE) {
        std::string wrong = sweep_check_figures(label(), summary);
        EXPECT_EQ(wrong, "");
    }
}
