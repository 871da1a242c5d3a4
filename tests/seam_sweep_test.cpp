// The seam sweep: each representative run of every program once clean, which gives
// its bytes and the count of each platform call, then once for every call of every
// kind, from the first to the last, failing with each error number that kind of call
// can give (tests/fakes/seam_faults.h). Each run must be absorbed or reported, never
// lost and never crashed (tests/sweep/sweep.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include "tests/support/run_program.h"
#include "tests/sweep/sweep.h"

namespace {
// One entry of the platform as a clean run called it.
struct Counted {
    std::string entry;
    long calls;
    // Error numbers to inject into this entry, one run each per swept call; when empty, the entry
    // is printed with its count but gets no faulted run.
    std::vector<int> errors;
};

// One faulted run to make. The pointers lead into the scenario list and the vector of clean
// outcomes, so neither may be resized or moved while jobs are in use.
struct Job {
    const SweepScenario* scenario;
    const SweepOutcome* clean;
    std::string entry;
    long call;
    int error;
};
}  // namespace

static std::string swept_path(const std::string& program)
{
    return std::string(SWEPT_DIR) + "/" + program + "_swept";
}

// Parses a report of one line per entry: name, number of calls, then error numbers until the words
// run out. "plat_write 3 28 5" gives 3 calls and the errors 28 and 5; an empty report gives an
// empty list.
static std::vector<Counted> counts_of(const std::string& report)
{
    std::vector<Counted> counted;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Counted c;
        words >> c.entry >> c.calls;
        for (int error; words >> error;)
            c.errors.push_back(error);
        counted.push_back(c);
    }
    // Sorted by name, so the printed counts and the order of the jobs do not hang on the order of
    // the report's lines.
    std::sort(counted.begin(), counted.end(),
              [](const Counted& a, const Counted& b) { return a.entry < b.entry; });
    return counted;
}

// An empty fault makes a clean run. Otherwise the first callback leaves the fault in the run's
// directory for the swept program, and the second turns what the run left there into the outcome's
// detail.
static SweepOutcome run_swept(const SweepScenario& scenario, const std::string& fault)
{
    return sweep_run(
        scenario, swept_path(scenario.program), scenario.args,
        [&](const std::string& dir) {
            if (!fault.empty())
                write_file(dir + "/.seam-fault", fault + "\n");
        },
        [&](const std::string& dir) {
            // A clean run's detail is the report that counts_of parses; a faulted run's is "hit",
            // or empty when the fault was never reached.
            if (fault.empty())
                return read_file(dir + "/.seam-counts");
            return std::string(file_exists(dir + "/.seam-hit") ? "hit" : "");
        });
}

// On Linux an exhausted quota and the file-size limit count as a full disk too. fault_of asks this
// only for writes and the standard streams.
static bool no_room(int error)
{
#ifdef _WIN32
    return error == ERROR_DISK_FULL;
#else
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
#endif
}

static bool reader_gone(int error)
{
#ifdef _WIN32
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
#else
    return error == EPIPE;
#endif
}

// What a failure of this entry with this error must be reported as.
static SweepFault fault_of(const std::string& entry, int error)
{
    bool on_stdout = entry == "plat_stdout_send" || entry == "plat_stderr_send";
    SweepFault fault{on_stdout, on_stdout && reader_gone(error), sweep_reason_of(error)};
    // Searching at position 0 alone makes this a prefix test. A heap entry is reported as out of
    // memory whatever its error number.
    if (entry.rfind("plat_heap_", 0) == 0)
        fault.reason = "Out of memory";
    else if ((entry == "plat_write" || on_stdout) && no_room(error))
        fault.reason = "Disk full";
    return fault;
}

static std::string label()
{
#ifdef _WIN32
    return "seam sweep, Windows";
#else
    return "seam sweep, Linux";
#endif
}

TEST(SeamSweep, EveryCallOfEveryProgramFailsInTurnAndNothingIsLost)
{
    const std::vector<SweepScenario>& scenarios = sweep_scenarios();
    // The names are separated by blanks. A program without a scenario fails here instead of
    // silently staying out of the sweep.
    std::istringstream programs(SWEEP_PROGRAMS);
    for (std::string program; programs >> program;) {
        bool swept = std::any_of(scenarios.begin(), scenarios.end(),
                                 [&](const SweepScenario& s) { return s.program == program; });
        EXPECT_TRUE(swept) << program << " has no run in the sweep (tests/sweep/sweep.cpp)";
    }

    // The clean runs, each against what it must give.
    std::vector<SweepOutcome> clean(scenarios.size());
    // Both vectors have their full size before the parallel runs, and each run writes only its own
    // index, so no lock is needed.
    std::vector<SweepOutcome> real(scenarios.size());
    sweep_in_parallel(scenarios.size(), [&](size_t i) {
        clean[i] = run_swept(scenarios[i], "");
        // A DISPLAY scenario leaves its real outcome empty, so the comparison below has to skip it
        // by the same test.
        if (sweep_answer_of(scenarios[i]) != SweepAnswer::DISPLAY)
            real[i] = sweep_run(scenarios[i], program_path(scenarios[i].program), scenarios[i].args);
    });
    std::vector<Job> jobs;
    for (size_t i = 0; i < scenarios.size(); i++) {
        const SweepScenario& s = scenarios[i];
        SCOPED_TRACE(s.program + ", " + s.what);
        EXPECT_EQ(clean[i].exit_code, s.exit_code);
        if (s.out) {
            EXPECT_EQ(clean[i].out, *s.out);
        }
        EXPECT_EQ(clean[i].output, s.output);
        EXPECT_EQ(clean[i].err, "");
        if (sweep_answer_of(s) != SweepAnswer::DISPLAY) {
            EXPECT_EQ(clean[i].exit_code, real[i].exit_code) << "the swept copy differs from the program";
            if (s.argv0.empty()) {
                EXPECT_EQ(clean[i].out, real[i].out) << "the swept copy differs from the program";
            }
            EXPECT_EQ(clean[i].output, real[i].output) << "the swept copy differs from the program";
        }
        std::string calls;
        for (const Counted& c : counts_of(clean[i].detail)) {
            calls += " " + c.entry + " " + std::to_string(c.calls);
            // Each chosen call is paired with each error number: 3 calls and 2 errors make 6 jobs.
            // The printed line says when fewer calls are swept than were counted.
            std::vector<long> occurrences = sweep_occurrences(c.calls, s.sampled);
            if (!c.errors.empty() && occurrences.size() < static_cast<size_t>(c.calls))
                calls += " (" + std::to_string(occurrences.size()) + " of them swept)";
            for (long n : occurrences)
                for (int error : c.errors)
                    jobs.push_back({&s, &clean[i], c.entry, n, error});
        }
        EXPECT_FALSE(calls.empty()) << "the clean run counted no call";
        std::cout << s.program << ", " << s.what << ":" << calls << "\n";
    }

    std::vector<SweepVerdict> verdicts(jobs.size());
    std::vector<std::string> why(jobs.size());
    sweep_in_parallel(jobs.size(), [&](size_t i) {
        const Job& job = jobs[i];
        std::string fault = job.entry + " " + std::to_string(job.call) + " " + std::to_string(job.error);
        SweepOutcome got = run_swept(*job.scenario, fault);
        // Without the hit, the run says nothing about how the fault was handled, so it counts as
        // lost and is not judged by sweep_verdict.
        if (got.detail != "hit") {
            verdicts[i] = SweepVerdict::LOST;
            why[i] = "the fault was not reached: the run went otherwise than the clean one before it";
            return;
        }
        verdicts[i] = sweep_verdict(*job.scenario, *job.clean, got, fault_of(job.entry, job.error), &why[i]);
        if (!why[i].empty())
            why[i] += "; standard output " + testing::PrintToString(got.out) + ", error " +
                      testing::PrintToString(got.err);
    });
    // Tallied after the parallel runs, on one thread and in job order, so the findings come out in
    // the same order whichever run ended first.
    SweepTally tally;
    for (size_t i = 0; i < jobs.size(); i++) {
        const Job& job = jobs[i];
        tally.add(verdicts[i], job.scenario->program + " (" + job.scenario->what + "), " + job.entry +
                                   " call " + std::to_string(job.call) + " fails with " +
                                   std::to_string(job.error) + ": " + why[i]);
    }
    std::string summary = sweep_summary(label(), tally);
    std::cout << summary << "\n";
    for (const std::string& finding : tally.findings)
        ADD_FAILURE() << finding;
    EXPECT_EQ(tally.lost, 0);
    EXPECT_EQ(tally.crashed, 0);
    // The label must be the one the summary was made with. With SWEEP_COVERAGE set, the figures
    // are not compared.
    if (!SWEEP_COVERAGE) {
        std::string wrong = sweep_check_figures(label(), summary);
        EXPECT_EQ(wrong, "");
    }
}

// The documents quote the figures as the sweeps print them, from the committed file
// that each sweep compares its own line with.
TEST(SweepFigures, TheDocumentsQuoteEachLine)
{
    std::ifstream figures(SWEEP_FIGURES);
    int lines = 0;
    for (std::string line; std::getline(figures, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        lines++;
        // Both documents must hold the whole line, after four spaces and up to its line end, so a
        // longer line with the same beginning does not count.
        for (const char* document : {SWEEP_TESTING, SWEEP_HACKING})
            EXPECT_NE(read_file(document).find("    " + line + "\n"), std::string::npos)
                << document << " does not quote: " << line;
    }
    // A figures file that cannot be opened gives no lines and would pass the loop unnoticed; this
    // count catches it.
    EXPECT_GT(lines, 0) << "tests/sweep/figures.txt holds no figures";
}
