// Runs a built program on a pseudo-terminal, as a person at a terminal sees it, and
// keeps both the exact bytes it wrote and the screen they leave. Shared by the
// end-to-end tests that need a terminal rather than a pipe.
#pragma once

#include <string>
#include <vector>

// A terminal that understands the bytes these programs print: '\r' goes to the line
// start, '\b' one column back, '\n' to the start of the next line; every other
// character fills the column under the cursor and moves it on. A screen that reads
// UTF-8 takes a lead byte and its continuation bytes as one character; otherwise each
// byte is one.
struct Screen {
    bool utf8 = false;
    std::vector<std::vector<std::string>> lines{{}};  // the bytes of each column of each line
    size_t row = 0;
    size_t column = 0;
};

void screen_feed(Screen& screen, const char* bytes, size_t count);
std::string screen_line(const Screen& screen, size_t row);
std::string screen_text(const Screen& screen);  // the lines joined by '\n'

struct TerminalOptions {
    std::string locale = "C";  // LC_ALL of the program; a name with "UTF-8" makes a UTF-8 screen
    std::string argv0 = {};  // entry 0 as the program receives it; empty: the program's path
    std::vector<std::string> environment = {};  // further NAME=value entries for the program; NAME removes it
};

struct TerminalRun {
    std::string out;  // every byte the program wrote, as it wrote it
    Screen screen;
    int exit_code = -1;  // the exit status, or 128 + signal number
    // Times in seconds from the program's own start (its exec), which a loaded machine
    // may be slow to reach: start_delay is how long that took.
    double start_delay = 0;
    double seconds = 0;  // until its exit
    double first_output = -1;  // when its first bytes came; -1: none came
    double last_output = -1;  // when its last bytes came
    double cpu_seconds = -1;  // user and system time of the program; -1: unknown
    double first_seen = -1;  // when the awaited line first stood on the screen; -1: never
};

// Runs program (a name in the build's bin directory, or a path) with args on a fresh
// pseudo-terminal and notes when the first line of the screen first reads `awaited`.
// The terminal passes the bytes on unchanged ('\n' is not made "\r\n"). The program
// runs under the limits of run_program (PROGRAM_WRITE_LIMIT for a file and for what it
// writes to the terminal), and one that has not ended after 20 seconds is killed.
TerminalRun run_on_terminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& awaited = {}, const TerminalOptions& options = {});
