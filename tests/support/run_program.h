// Runs a built program as a child process and captures what a script would see:
// its standard output bytes and its exit code. Shared by the end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct RunOptions {
    std::string argv0 = {};  // entry 0 as the program receives it; empty: the program's path
    std::string directory = {};  // working directory of the child; empty: the test's own
    long open_file_limit = 0;  // above 0: RLIMIT_NOFILE of the child
};

struct RunResult {
    int exit_code;  // the exit status, or 128 + signal number when a signal ended it
    std::string out;
};

// The path of a program in the build's bin directory.
std::string program_path(const std::string& program);

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// A fresh empty directory below the system's temporary directory.
std::string make_temp_dir();
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
