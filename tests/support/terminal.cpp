/*
 * Runs one program on a fresh pseudo-terminal and turns what it writes into exact bytes, timings
 * and a model of the screen. run_on_terminal prepares the command and forks; in the child,
 * exec_on_terminal adjusts the terminal and the environment before the exec. The parent polls the
 * master side and gives each chunk both to the raw output and to screen_feed, which keeps the two
 * records in step. The child is waited for after that loop, and its status and CPU time complete
 * the result.
 */
#include "tests/support/terminal.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/run_program.h"

// At column 0 there is no character to join, and such a byte then fills a column of its own.
static bool continues_character(const Screen& screen, unsigned char byte)
{
    return screen.utf8 && byte >= 0x80 && byte < 0xC0 && screen.column > 0;
}

// The cursor lives in the Screen, which lets a character split between two reads come together:
// its lead byte fills a column in one call, and the next call appends the rest to it.
void screen_feed(Screen& screen, const char* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        char c = bytes[i];
        // Taken afresh for each byte, because adding a line may move the vectors and leave an
        // older reference dangling.
        std::vector<std::string>& line = screen.lines[screen.row];
        if (c == '\r') {
            screen.column = 0;
        } else if (c == '\n') {
            screen.row++;
            screen.column = 0;
            if (screen.row == screen.lines.size())
                screen.lines.emplace_back();
        } else if (c == '\b') {
            if (screen.column > 0)
                screen.column--;
        } else if (continues_character(screen, static_cast<unsigned char>(c))) {
            line[screen.column - 1] += c;
        } else {
            if (line.size() <= screen.column)
                line.resize(screen.column + 1, " ");
            line[screen.column++] = std::string(1, c);
        }
    }
}

std::string screen_line(const Screen& screen, size_t row)
{
    std::string text;
    for (const std::string& column : screen.lines[row])
        text += column;
    return text;
}

std::string screen_text(const Screen& screen)
{
    std::string text;
    for (size_t i = 0; i < screen.lines.size(); i++) {
        if (i > 0)
            text += '\n';
        text += screen_line(screen, i);
    }
    return text;
}

inline constexpr unsigned TERMINAL_TIME_LIMIT = 20;  // seconds

[[noreturn]] static void exec_on_terminal(const ExecCommand& command, const TerminalOptions& options)
{
    termios settings;
    if (tcgetattr(STDOUT_FILENO, &settings) == 0) {
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(STDOUT_FILENO, TCSANOW, &settings);
    }
    setenv("LC_ALL", options.locale.c_str(), 1);
    // Applied after LC_ALL, which an entry can therefore override. putenv keeps the pointer rather
    // than a copy; the strings in options last until the exec replaces the process.
    for (const std::string& entry : options.environment) {
        if (entry.find('=') == std::string::npos)
            unsetenv(entry.c_str());
        else
            putenv(const_cast<char*>(entry.c_str()));
    }
    exec_limited(command, PROGRAM_WRITE_LIMIT, TERMINAL_TIME_LIMIT);
}

using SteadyClock = std::chrono::steady_clock;

static double cpu_seconds(const rusage& usage)
{
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& awaited, const TerminalOptions& options)
{
    TerminalRun result;
    result.screen.utf8 = options.locale.find("UTF-8") != std::string::npos;
    std::string path = program.find('/') == std::string::npos ? program_path(program) : program;

    // The write end, closed on exec, tells when the program itself began.
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0)
        return result;
    ExecCommand command;
    make_exec_command(&command, starter_for(path), path, options.argv0, args);
    SteadyClock::time_point called = SteadyClock::now();
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        return result;
    if (child == 0)
        exec_on_terminal(command, options);
    // The parent's own copy must go first, or the read below would never see the end of the pipe.
    close(started[1]);
    char ignored;
    while (read(started[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    close(started[0]);
    SteadyClock::time_point start = SteadyClock::now();
    result.start_delay = std::chrono::duration<double>(start - called).count();
    auto since_start = [&] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); };
    char buffer[65536];
    for (;;) {
        // A run that never ends, or writes without end, fails instead of hanging.
        if (since_start() > TERMINAL_TIME_LIMIT || result.out.size() > PROGRAM_WRITE_LIMIT) {
            kill(child, SIGKILL);
            break;
        }
        // The wait is cut to 100 ms so that a silent program still meets the time check above.
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;  // the terminal closed with the program's end
        result.out.append(buffer, static_cast<size_t>(got));
        result.last_output = since_start();
        if (result.first_output < 0)
            result.first_output = result.last_output;
        screen_feed(result.screen, buffer, static_cast<size_t>(got));
        // Checked once per chunk: a line that is written and overwritten within one read is not
        // noticed.
        if (result.first_seen < 0 && !awaited.empty() && screen_line(result.screen, 0) == awaited)
            result.first_seen = since_start();
    }
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and gives its own usage. A run killed above ends with 128 + 9 = 137.
    if (wait4(child, &status, 0, &usage) == child)
        result.cpu_seconds = cpu_seconds(usage);
    result.seconds = since_start();
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(master);
    return result;
}
