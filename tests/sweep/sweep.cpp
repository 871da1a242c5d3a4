/*
 * Runs the command-line programs on representative inputs and judges whether a run under a fault
 * still gave the right answer or reported its failure properly. sweep_scenarios supplies the
 * inputs, sweep_run carries one out in a scratch directory and gathers what it left, and
 * sweep_verdict compares that outcome with a clean run's. sweep_run injects nothing itself: the
 * command, the arguments and the prepare hook come from the caller. sweep_occurrences chooses call
 * numbers, sweep_in_parallel spreads jobs over threads, and SweepTally counts verdicts. The
 * summary line made from a tally is finally held against a recorded figures file.
 */
#include "tests/sweep/sweep.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "console/cp866.h"
#include "tests/support/run_program.h"

// -- the representative runs

static std::string rows_of(int count, const std::function<std::string(const std::string& n)>& row)
{
    std::string text;
    for (int k = 1; k <= count; k++)
        text += row(std::to_string(k));
    return text;
}

static const int LARGE_ROWS = 1000;  // a table of several 2048-byte pieces

static std::vector<SweepScenario> make_scenarios()
{
    const std::string parts = "id,part,qty\r\n1,bolt,40\r\n2,nut,75\r\n";
    // Rows 2 and 3 lack the third cell, and f2 has one row fewer than f1. The merged table still
    // has a row for b3, with nothing after its comma: file 1 sets the number of rows.
    const std::string f1 = "a1,b1,c1\r\na2,b2\r\na3,b3\r\n";
    const std::string f2 = "x1,y1\r\nx2\r\n";
    const std::string merged = "b1,x1\r\nb2,x2\r\nb3,\r\n";
    // The rows take 7 bytes plus the number twice, 12786 bytes in all, which is six full pieces of
    // 2048 and part of a seventh. The expected results below use the same row formula, so a change
    // of LARGE_ROWS keeps input and answer in agreement.
    const std::string large =
        rows_of(LARGE_ROWS, [](const std::string& n) { return "a" + n + ",b" + n + ",c\r\n"; });
    const std::string large2 = rows_of(LARGE_ROWS, [](const std::string& n) { return "x" + n + "\r\n"; });
    const std::string large_copied =
        rows_of(LARGE_ROWS, [](const std::string& n) { return "a" + n + ",b" + n + "\r\n"; });
    const std::string large_merged =
        rows_of(LARGE_ROWS, [](const std::string& n) { return "b" + n + ",x" + n + "\r\n"; });
    const int many = 40;  // the rows for which colmerge2 reads file 2 again
    const std::string many1 = rows_of(many, [](const std::string& n) { return "a" + n + ",b" + n + "\r\n"; });
    const std::string many2 = rows_of(many, [](const std::string& n) { return "x" + n + "\r\n"; });
    const std::string many_merged =
        rows_of(many, [](const std::string& n) { return "b" + n + ",x" + n + "\r\n"; });
    // One line for each pass over file 2. In the expected text they follow "Writing out", since
    // the passes happen while the output is being written.
    const std::string many_read = rows_of(many, [](const std::string&) { return "Reading f2.csv\n"; });
    const SweepGiven old_output = {"out", "an old output\r\n"};
    // Each argument gives a line of 14 bytes, 21000 bytes of output in all.
    const std::vector<std::string> sums(1500, "1000+1");
    // Steps back, overwrites the digit with a space and steps back again, leaving the cursor where
    // the digit stood.
    const std::string blank = "\b \b";
    std::string bars;
    // Six frames, from no 'o' to five. Each has the same width, for example "oo..." at done = 2,
    // and thus covers the one before it completely after the '\r'.
    for (int done = 0; done <= 5; done++)
        bars += "\rTimer        " + std::string(static_cast<size_t>(done), 'o') +
                std::string(static_cast<size_t>(5 - done), '.');
    std::string counting = "Секундомер: "_cp866.bytes;
    for (int second = 1; second <= 5; second++)
        counting += std::to_string(second) + blank;
    // An empty {} as the last expected value means that no output file is expected, which differs
    // from an empty file. The runs whose expected text holds the program's own name fix argv0 to
    // that name, because the text would otherwise depend on how the program was started.
    return {
        {"cellpick", "a small table", {"parts.csv"}, {{"parts.csv", parts}}, 0, "nut\n", {}},
        {"cellpick", "with +", {"+", "parts.csv"}, {{"parts.csv", parts}}, 0, "Reading parts.csv\nnut\n", {}},
        {"cellpick", "a large table", {"large.csv"}, {{"large.csv", large}}, 0, "b3\n", {}},
        {"cellpick", "the usage text", {}, {}, 2, {}, {}},
        {"colcopy",
         "a small table",
         {"f1.csv", "out"},
         {{"f1.csv", f1}},
         0,
         "",
         "a1,b1\r\na2,b2\r\na3,b3\r\n"},
        {"colcopy",
         "with +, a large table over an old output",
         {"+", "large.csv", "out"},
         {{"large.csv", large}, old_output},
         0,
         "Reading large.csv\nWriting out\n",
         large_copied},
        {"colcopy", "the usage text", {}, {}, 2, {}, {}},
        {"colmerge",
         "small tables",
         {"f1.csv", "f2.csv", "out"},
         {{"f1.csv", f1}, {"f2.csv", f2}},
         0,
         "",
         merged},
        {"colmerge",
         "with +, large tables over an old output",
         {"+", "large.csv", "large2.csv", "out"},
         {{"large.csv", large}, {"large2.csv", large2}, old_output},
         0,
         "Reading large.csv\nReading large2.csv\nWriting out\n",
         large_merged},
        {"colmerge2",
         "small tables",
         {"f1.csv", "f2.csv", "out"},
         {{"f1.csv", f1}, {"f2.csv", f2}},
         0,
         "",
         merged},
        {"colmerge2",
         "with +, file 2 read 40 times, over an old output",
         {"+", "f1.csv", "f2.csv", "out"},
         {{"f1.csv", many1}, {"f2.csv", many2}, old_output},
         0,
         "Reading f1.csv\nWriting out\n" + many_read,
         many_merged,
         "",
         true},
        {"colmerge2",
         "large tables, file 2 read 1000 times",
         {"large.csv", "large2.csv", "out"},
         {{"large.csv", large}, {"large2.csv", large2}},
         0,
         "",
         large_merged,
         "",
         true},
        {"ZEPT", "two values", {"1+2", "0-3"}, {}, 1, "1+2 = 3\n0-3 = -3\n", {}},
        {"ZEPT", "with a report", {"2", "1/0", "3"}, {}, 2, "2 = 2\nDivide by 0 in expression: 1/0\n", {}},
        {"ZEPT",
         "1500 values, several blocks of output",
         sums,
         {},
         1,
         rows_of(1500, [](const std::string&) { return "1000+1 = 1001\n"; }),
         {}},
        {"ZEPT", "the usage text", {}, {}, 2, {}, {}},
        {"progname", "its path", {}, {}, 0, "Имя программы: progname\n"_cp866.bytes, {}, "progname"},
        {"argcount", "two arguments", {"a", "b"}, {}, 0, "Чиcло параметров: 3\n"_cp866.bytes, {}},
        {"arglist", "two arguments", {"a", "b c"}, {}, 0, "arglist\na\nb c\n", {}, "arglist"},
        {"arglist", "the usage text", {}, {}, 2, {}, {}},
        {"timer", "a whole run, with +", {"+"}, {}, 0, bars + "\n", {}},
        {"stopwatch", "a whole run", {}, {}, 0, counting + "\n", {}},
    };
}

// Standard streams as files: a pipe read as a file and named again, standard output
// as the output, standard input closed.
static std::vector<SweepScenario> make_stream_scenarios()
{
    const std::string f1 = "a1,b1,c1\r\na2,b2\r\na3,b3\r\n";
    const std::string parts = "id,part,qty\r\n1,bolt,40\r\n2,nut,75\r\n";
    SweepScenario piped{"cellpick", "a pipe as its input", {"/dev/stdin"}, {}, 0, "nut\n", {}};
    piped.input = parts;
    // The bytes go through the pipe once, yet the expected table needs columns from both namings
    // of it: b1 from the first and a1 from the second.
    SweepScenario twice{"colmerge", "a pipe as both files",       {"/dev/stdin", "/dev/stdin", "out"}, {}, 0,
                        "",         "b1,a1\r\nb2,a2\r\nb3,a3\r\n"};
    twice.input = f1;
    SweepScenario missing{"colmerge",
                          "a pipe as file 1, file 2 missing",
                          {"/dev/stdin", "f2.csv", "out"},
                          {},
                          2,
                          "Can't open f2.csv: No such file or directory\n",
                          {}};
    missing.input = f1;
    SweepScenario through{"colcopy",
                          "standard output as the output",
                          {"f1.csv", "/dev/stdout"},
                          {{"f1.csv", f1}},
                          0,
                          "a1,b1\r\na2,b2\r\na3,b3\r\n",
                          {}};
    // colcopy's answer is looked for in the file "out" by default; this run makes no such file,
    // hence the explicit choice.
    through.answer = SweepAnswer::ON_STDOUT;
    SweepScenario closed{
        "colcopy", "with +, standard input closed", {"+", "f1.csv", "out"},       {{"f1.csv", f1}},
        0,         "Reading f1.csv\nWriting out\n", "a1,b1\r\na2,b2\r\na3,b3\r\n"};
    closed.input_closed = true;
    SweepScenario named_closed{"colcopy",
                               "standard input closed and named",
                               {"/dev/stdin", "out"},
                               {},
                               2,
                               "Can't open /dev/stdin: No such file or directory\n",
                               {}};
    named_closed.input_closed = true;
    std::vector<SweepScenario> scenarios = {piped, twice, missing, through, closed, named_closed};
    // Only the run that starts with "+" names no /dev path, and it alone is kept on Windows. A new
    // scenario here needs at least one argument, and a /dev path behind a leading "+" would be
    // taken for portable.
    for (SweepScenario& scenario : scenarios)
        scenario.posix_only = scenario.args[0] != "+";
    return scenarios;
}

const std::vector<SweepScenario>& sweep_scenarios()
{
    // Built on the first call, which the language makes safe between threads, and not changed
    // afterwards. The returned reference stays valid to the program's end, so parallel jobs can
    // share it.
    static const std::vector<SweepScenario> scenarios = [] {
        std::vector<SweepScenario> all = make_scenarios();
        for (const SweepScenario& scenario : make_stream_scenarios()) {
#ifdef _WIN32
            if (scenario.posix_only)
                continue;
#endif
            all.push_back(scenario);
        }
        return all;
    }();
    return scenarios;
}

// Says where a program's answer is to be compared. A scenario's own choice wins over the default
// for its program, and a program not listed here answers on standard output.
SweepAnswer sweep_answer_of(const SweepScenario& scenario)
{
    if (scenario.answer)
        return *scenario.answer;
    const std::string& program = scenario.program;
    if (program == "colcopy" || program == "colmerge" || program == "colmerge2")
        return SweepAnswer::IN_FILE;
    if (program == "timer" || program == "stopwatch")
        return SweepAnswer::DISPLAY;
    return SweepAnswer::ON_STDOUT;
}

// -- a run

SweepOutcome sweep_run(const SweepScenario& scenario, const std::string& command,
                       const std::vector<std::string>& args,
                       const std::function<void(const std::string& dir)>& prepare,
                       const std::function<std::string(const std::string& dir)>& collect)
{
    ScratchDir scratch;
    SweepOutcome outcome;
    // Without a directory the program is not started; the detail text carries the cause.
    if (scratch.path.empty()) {
        outcome.detail = "no scratch directory";
        return outcome;
    }
    for (const SweepGiven& given : scenario.given)
        write_file(scratch.path + "/" + given.name, given.bytes);
    // Called after the given files are in place, so that it may change or remove them, and before
    // the program starts.
    if (prepare)
        prepare(scratch.path);
    // Each run is capped: what it may write, and how long it may take.
    RunOptions options{.argv0 = scenario.argv0,
                       .directory = scratch.path,
                       .file_size_limit = 1 << 20,
                       .input_closed = scenario.input_closed,
                       .capture_errors = true,
                       .time_limit = 60};
    RunResult run;
#ifndef _WIN32
    if (scenario.input) {
        std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading must not end the sweep
        int ends[2];
        // Closed on exec, because a program that inherited the write end would hold its own input
        // open and never see the end of it.
        if (pipe2(ends, O_CLOEXEC) != 0) {
            outcome.detail = "no pipe";
            return outcome;
        }
        // The feeder gives up when the program has gone without reading it all.
        std::thread feeder([&] {
            size_t done = 0;
            while (done < scenario.input->size()) {
                ssize_t put = write(ends[1], scenario.input->data() + done, scenario.input->size() - done);
                if (put <= 0)
                    break;
                done += static_cast<size_t>(put);
            }
            // Closing the write end is what gives the program its end of file.
            close(ends[1]);
        });
        options.input_fd = ends[0];
        run = run_program(command, args, options);
        // Must come before the join. With the program gone and this last read end closed, a write
        // still blocked in the feeder fails and the thread ends; in the other order the join could
        // wait for good.
        close(ends[0]);
        feeder.join();
    } else
#endif
    {
        run = run_program(command, args, options);
    }
    outcome.exit_code = run.exit_code;
    outcome.out = run.out;
    outcome.err = run.err;
    // Left unset when the program made no file, so that a missing output and an empty one stay
    // distinct in the verdict.
    if (file_exists(scratch.path + "/out"))
        outcome.output = read_file(scratch.path + "/out");
    // Whatever is neither the output, a given file nor a name starting with ".seam" counts as left
    // behind by the program.
    for (const std::string& name : directory_entries(scratch.path)) {
        bool given = name == "out" || name.rfind(".seam", 0) == 0;
        for (const SweepGiven& g : scenario.given)
            given = given || g.name == name;
        if (!given)
            outcome.strays.insert(name);
    }
    // Runs after the strays are listed, so files that it makes are not blamed on the program.
    if (collect)
        outcome.detail = collect(scratch.path);
    return outcome;
}

// -- the verdict

std::string sweep_reason_of(int number)
{
#ifdef _WIN32
    // Several system errors share one wording, so a reason narrows the cause without always naming
    // one error number.
    switch (number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "No such file or directory";
    case ERROR_TOO_MANY_OPEN_FILES:
        return "Too many open files";
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
        return "Access denied";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "Out of memory";
    }
#else
    switch (number) {
    case ENOENT:
    case ENOTDIR:
        return "No such file or directory";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EBADF:
    case EPERM:
    case EISDIR:
    case EROFS:
        return "Access denied";
    case ENOMEM:
        return "Out of memory";
    }
#endif
    // At least two digits: 5 becomes "Error05" and 110 becomes "Error110". is_reason relies on
    // this form.
    char digits[16];
    std::snprintf(digits, sizeof digits, "Error%02d", number);
    return digits;
}

static bool is_reason(const std::string& text)
{
    static const char* const words[] = {
        "No such file or directory", "Too many open files", "Access denied", "Out of memory", "Disk full",
        "Too great size of the data"};
    for (const char* word : words)
        if (text == word)
            return true;
    // Seven characters are "Error" and two digits. "Error05" passes, "Error5" is too short, and
    // "Error05: x" fails on the characters after the digits.
    return text.size() >= 7 && text.rfind("Error", 0) == 0 &&
           text.find_first_not_of("0123456789", 5) == std::string::npos;
}

// The reason of a message line in the system's wording, or empty when it is none.
static std::string reason_of_message(const std::string& line, const SweepScenario& scenario)
{
    // A reason may stand alone, without saying which file it concerns.
    if (is_reason(line))
        return line;
    // Only this scenario's arguments and standard output are accepted as names, so a message about
    // some other file does not count as a proper report.
    std::vector<std::string> names = {"standard output"};
    for (const std::string& arg : scenario.args)
        names.push_back(arg);
    // For "Can't open f2.csv: No such file or directory" the head is "Can't open f2.csv: ", and
    // the rest must be a reason in full.
    for (const char* what : {"Can't open ", "Can't write "})
        for (const std::string& name : names) {
            std::string head = what + name + ": ";
            if (line.rfind(head, 0) == 0 && is_reason(line.substr(head.size())))
                return line.substr(head.size());
        }
    return "";
}

// Text that stops in the middle of a line gives an empty result, since an unfinished line is no
// complete message.
static std::string last_line(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return "";
    // The search starts before the final newline: in "a\nb\n" it finds position 1 and the result
    // is "b". For "\n" alone the subtraction wraps to the largest value, the search finds that
    // newline itself, and the result is empty.
    size_t start = text.rfind('\n', text.size() - 2);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       text.size() - 1 - (start == std::string::npos ? 0 : start + 1));
}

// Taking the earliest match for each byte leaves the most room for the rest, so one pass decides.
// "ac" is found in "abc", "ca" is not; an empty part always passes, which covers output lost
// completely.
static bool is_subsequence(const std::string& part, const std::string& whole)
{
    size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string::npos)
            return false;
        at++;
    }
    return true;
}

// What a terminal shows after the bytes: each line, its trailing blanks dropped.
static std::string screen_of(const std::string& bytes)
{
    // Only the final picture counts. Frames that a later '\r' or '\b' overwrites leave no trace,
    // so a display that lost some of them can still equal the clean one. Each byte takes one
    // column, as suits the single-byte code page 866.
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (char c : bytes) {
        std::string& line = lines.back();
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else if (c == '\b') {
            column = column > 0 ? column - 1 : 0;
        } else {
            if (line.size() <= column)
                line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    std::string screen;
    for (std::string& line : lines) {
        // For a line of blanks alone the search gives npos, and adding 1 wraps to 0, which erases
        // the whole line.
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line + "\n";
    }
    return screen;
}

// Compares only the answer; the caller has already compared exit code and standard error. An
// output file missing from both outcomes counts as equal.
static bool same_answer(const SweepScenario& scenario, const SweepOutcome& clean, const SweepOutcome& got,
                        const SweepFault& fault)
{
    switch (sweep_answer_of(scenario)) {
    case SweepAnswer::ON_STDOUT:
        return got.out == clean.out;
    case SweepAnswer::IN_FILE:
        // Messages lost on standard output change nothing; none is ever added.
        return got.output == clean.output &&
               (got.out == clean.out || (fault.on_standard_output && is_subsequence(got.out, clean.out)));
    case SweepAnswer::DISPLAY:
        // Their exit code is 0 whatever becomes of their output.
        return fault.on_standard_output || screen_of(got.out) == screen_of(clean.out);
    }
    return false;
}

// Empty when the scenario starts without an output, in which case an empty file left behind is
// accepted as well.
static std::string old_output(const SweepScenario& scenario)
{
    for (const SweepGiven& given : scenario.given)
        if (given.name == "out")
            return given.bytes;
    return "";
}

// The checks run from the gravest finding down, and each relies on those before it: past the
// first, the exit code is 0, 1 or 2, and past the comparison with the clean run it must be 2. The
// clean outcome must come from the same scenario. why is written only for CRASHED and LOST.
SweepVerdict sweep_verdict(const SweepScenario& scenario, const SweepOutcome& clean, const SweepOutcome& got,
                           const SweepFault& fault, std::string* why)
{
    // These programs end with 0, 1 or 2 by themselves, and a signal shows as 128 plus its number.
    // 142 is 128 + 14, the alarm signal, which marks a run that outlasted its time.
    if (got.exit_code != 0 && got.exit_code != 1 && got.exit_code != 2) {
        *why = "exit code " + std::to_string(got.exit_code) + (got.exit_code == 128 + 14 ? " (a hang)" : "");
        return SweepVerdict::CRASHED;
    }
    // Comes before the comparison, so even a right answer does not excuse a stray file.
    if (!got.strays.empty()) {
        *why = "a file left behind: " + *got.strays.begin();
        return SweepVerdict::LOST;
    }
    if (got.exit_code == clean.exit_code && got.err == clean.err && same_answer(scenario, clean, got, fault))
        return SweepVerdict::ABSORBED;
    // Only exit code 2 announces a failure. A changed answer under 0 or 1 would pass unnoticed by
    // whoever called the program.
    if (got.exit_code != 2) {
        *why = "exit code " + std::to_string(got.exit_code) + " with an answer unlike the clean run's";
        return SweepVerdict::LOST;
    }
    // What is left of an output is the old file, or the first bytes of the new one.
    if (got.output && !(scenario.output && scenario.output->rfind(*got.output, 0) == 0) &&
        *got.output != old_output(scenario)) {
        *why = "an output that is neither the old one nor the start of the new one";
        return SweepVerdict::LOST;
    }
    if (fault.reader_gone && got.err.empty())
        return SweepVerdict::REPORTED;  // a reader that has gone is told by the exit code alone
    // Standard error is preferred, less its final newline; the last line of standard output serves
    // when standard error is empty.
    std::string line = !got.err.empty() ? got.err.substr(0, got.err.size() - 1) : last_line(got.out);
    std::string reason = reason_of_message(line, scenario);
    // The first newline must also be the last byte. "x\n" passes, while two lines, or a line
    // without its newline, do not.
    bool one_line = got.err.empty() || got.err.find('\n') == got.err.size() - 1;
    if (reason.empty() || !one_line) {
        *why = "exit code 2 without a message in the system's wording: " +
               (got.err.empty() ? "standard output ends " + line : "standard error holds " + got.err);
        return SweepVerdict::LOST;
    }
    // A fault that names no reason accepts any valid wording.
    if (!fault.reason.empty() && reason != fault.reason) {
        *why = "the reason " + reason + " where the fault gives " + fault.reason;
        return SweepVerdict::LOST;
    }
    return SweepVerdict::REPORTED;
}

// -- running them

std::vector<long> sweep_occurrences(long calls, bool sampled)
{
    // Unsampled, every call is chosen. Sampled, the first 8 and the last 2 are kept, with about 8
    // spread between. For 100 calls the step is (100 - 8 - 2) / 8 = 11, which adds 19, 30 and so
    // on to 96: 18 calls in all. The step is held to at least 1, as few calls would otherwise
    // divide by zero; then all of them are taken.
    const long first = 8, spread = 8, last = 2;
    std::vector<long> chosen;
    for (long n = 1; n <= calls; n++) {
        bool taken = !sampled || n <= first || n > calls - last ||
                     (n - first) % std::max(1L, (calls - first - last) / spread) == 0;
        if (taken)
            chosen.push_back(n);
    }
    return chosen;
}

// Returns when every index below count has been through job once, in no fixed order. Jobs run at
// the same time, so what they share needs its own protection, and an exception leaving a job would
// end the whole process.
void sweep_in_parallel(size_t count, const std::function<void(size_t)>& job, unsigned threads)
{
    // Half the hardware threads, held between 2 and 8: 6 give 3 and 32 give 8. A count that the
    // library cannot tell is 0 and gives 2.
    if (threads == 0)
        threads = std::max(2U, std::min(8U, std::thread::hardware_concurrency() / 2));
    // Under qemu-user a fork while another thread looks a path up leaves the child
    // waiting for good (HACKING, Tests): one run at a time there.
    if (!qemu_program().empty())
        threads = 1;
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++)
        pool.emplace_back([&] {
            // The atomic increment hands each index to a single thread, and a slow job holds up
            // only its own. Each thread stops at its first number past the end.
            for (size_t i = next++; i < count; i = next++)
                job(i);
        });
    // The threads use count, job and next by reference, so none may outlive this call.
    for (std::thread& thread : pool)
        thread.join();
}

// Takes no lock of its own; jobs that share a tally must take turns. Only lost and crashed runs
// leave a finding, as the other two are acceptable ends.
void SweepTally::add(SweepVerdict verdict, const std::string& what)
{
    switch (verdict) {
    case SweepVerdict::ABSORBED:
        absorbed++;
        break;
    case SweepVerdict::REPORTED:
        reported++;
        break;
    case SweepVerdict::LOST:
        lost++;
        findings.push_back("lost: " + what);
        break;
    case SweepVerdict::CRASHED:
        crashed++;
        findings.push_back("crashed: " + what);
        break;
    }
}

// The "label: " at the start is more than layout: sweep_check_figures and update_quote find the
// line to compare or replace by it.
std::string sweep_summary(const std::string& label, const SweepTally& tally)
{
    return label + ": " + std::to_string(tally.injected()) + " injected: " + std::to_string(tally.absorbed) +
           " absorbed, " + std::to_string(tally.reported) + " reported, " + std::to_string(tally.lost) +
           " lost, " + std::to_string(tally.crashed) + " crashed";
}

// Puts summary in place of the document's quoted line of the same label, indented as
// it was.
static void update_quote(const char* document, const std::string& label, const std::string& summary)
{
    std::string text = read_file(document);
    // The four spaces and the colon keep a label from matching in running text or as the start of
    // a longer label. A document without such a quote is left untouched.
    size_t at = text.find("    " + label + ": ");
    if (at == std::string::npos)
        return;
    // Steps over the indentation, so the replacement covers only the text up to the line's end.
    at += 4;
    text.replace(at, text.find('\n', at) - at, summary);
    std::ofstream out(document, std::ios::binary | std::ios::trunc);
    out << text;
}

// Returns an empty string when the recorded line agrees or has just been refreshed, and otherwise
// a message for the failing test.
std::string sweep_check_figures(const std::string& label, const std::string& summary)
{
    std::vector<std::string> lines;
    std::ifstream in(SWEEP_FIGURES);
    bool found = false;
    std::string kept;
    // The old line is kept for the comparison while the new one takes its place in the list, which
    // preserves the file's order if it is written back.
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(label + ": ", 0) == 0) {
            found = true;
            kept = line;
            line = summary;
        }
        lines.push_back(line);
    }
    // Closed before the same file may be opened again for writing below.
    in.close();
    const char* update = std::getenv("BATCHKIT_SWEEP_FIGURES");
    if (update != nullptr && std::string(update) == "update") {
        // A label recorded for the first time goes to the end of the file.
        if (!found)
            lines.push_back(summary);
        std::ofstream out(SWEEP_FIGURES, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
        for (const char* document : {SWEEP_TESTING, SWEEP_HACKING})
            update_quote(document, label, summary);
        return "";
    }
    // For a label without a recorded line kept is empty, and since a summary never is, a missing
    // figure fails like a wrong one.
    if (kept == summary)
        return "";
    return std::string("tests/sweep/figures.txt says ") +
           (found ? "\"" + kept + "\"" : "nothing for " + label) +
           "; refresh it, and the documents' quotes of it, with BATCHKIT_SWEEP_FIGURES=update ctest "
           "--test-dir BUILD -R Sweep";
}
