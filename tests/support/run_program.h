// Runs a built program as a child process and captures what a script would see:
// its standard output bytes and its exit code. Shared by the end-to-end tests.
#pragma once

#include <set>
#include <string>
#include <vector>

// What a program that a test starts may do at most, so that a runaway one fails its
// test within seconds and leaves the disk as it was. No program of the set writes a
// file or a stream of more than about 230 KB (a table holds at most 65516 bytes, and
// colmerge joins two); a test whose program must write more sets its own limit.
inline constexpr long PROGRAM_WRITE_LIMIT = 1L << 20;  // bytes
inline constexpr unsigned PROGRAM_TIME_LIMIT = 60;  // seconds

struct RunOptions {
    std::string argv0 = {};  // entry 0 as the program receives it; empty: the program's path
    // Windows: the arguments and argv0 are UTF-8, and each character reaches the program
    // as itself, as a name typed in a Windows console or dialog does; otherwise they are
    // taken in the OEM code page, as from a .bat file. Elsewhere they are bytes anyway.
    bool utf8_args = false;
    std::string directory = {};  // working directory of the child; empty: the test's own
    long open_file_limit = 0;  // above 0: RLIMIT_NOFILE of the child
    // RLIMIT_FSIZE of the child, in bytes. SIGXFSZ starts at its default, which ends
    // the program at a write beyond the limit unless the program ignores it. Of each
    // captured stream the runner takes as much, and ends the program beyond it
    // (RunResult::exit_code). Windows has no such limit of its own; under wine the
    // test's limit (tests/support/emulated.sh) holds for the programs too.
    long file_size_limit = PROGRAM_WRITE_LIMIT;
    long address_space_limit = 0;  // above 0: RLIMIT_AS of the child, in bytes (ulimit -v)
    int input_fd = -1;  // 0 or more: the child's standard input; otherwise /dev/null
    bool input_closed = false;  // the child starts with its standard input closed
    int output_fd = -1;  // 0 or more: the child's standard output, not captured
    bool output_closed = false;  // the child starts with its standard output closed
    // The child's standard error goes to RunResult::err; otherwise it is the test's own,
    // where a sanitizer's report stays to be seen.
    bool capture_errors = false;
    bool sigpipe_ignored = false;  // the child starts with SIGPIPE ignored, else at its default
    // POSIX: the signals that the child starts with blocked (none else), and with
    // ignored, as a parent may leave them: both survive exec.
    std::vector<int> blocked_signals = {};
    std::vector<int> ignored_signals = {};
    int umask = -1;  // 0 or more: the child's umask; otherwise the test's own
    // Seconds after which the program is ended (on POSIX by SIGALRM), so that one that
    // waits or loops for good fails its test instead of holding it up; 0: never.
    unsigned time_limit = PROGRAM_TIME_LIMIT;
};

struct RunResult {
    // The exit status, or 128 + signal number when a signal ended it: 142 (SIGALRM)
    // beyond the time limit, 137 (SIGKILL) beyond the limit of a captured stream, on
    // Windows as well.
    int exit_code;
    // Standard output as a script reads it. On Windows, where the programs end their
    // lines with CR LF as DOS programs did, each CR LF reads as LF here.
    std::string out;
    std::string raw;  // standard output, byte for byte
    std::string err = {};  // standard error as a script reads it, with RunOptions::capture_errors
    // Seconds from the call until the program itself began (POSIX: its exec), and from
    // then until it had ended. A loaded machine may take long to start a program; the
    // program's own run is the second.
    double start_delay = 0;
    double seconds = 0;
};

// The path of a program in the build's bin directory.
std::string program_path(const std::string& program);

// In a cross build whose tests run under qemu-user, the qemu program (the toolchain
// files in cmake/ name it in the environment variable BATCHKIT_QEMU); empty when the
// tests run on their own processor. A case that needs what qemu-user does not emulate
// skips when it is set.
std::string qemu_program();

// What starts the program at path: under qemu-user, qemu for a program of the target,
// which the host cannot start itself; empty where the host starts it (a native test, a
// program of the host such as /bin/bash). Asked before a fork, as the child may have no
// descriptor left to read the file with. POSIX only.
std::string starter_for(const std::string& path);

// The program at path as exec starts it: through starter when that is not empty, with
// argv0 (empty: path) as its entry 0 and args after it. Made before a fork, so that the
// child allocates nothing. POSIX only.
struct ExecCommand {
    std::string file;
    std::vector<std::string> words;
    std::vector<char*> argv;  // into words, ended by a null pointer
};
void make_exec_command(ExecCommand* command, const std::string& starter, const std::string& path,
                       const std::string& argv0, const std::vector<std::string>& args);

// In a child of a test: puts the process under the limits of what a program may write
// (file_size bytes, no core file) and of its time (seconds, then SIGALRM; 0: none),
// then replaces it with the command. Ends the child with 127 if the program could not
// be started. POSIX only.
[[noreturn]] void exec_limited(const ExecCommand& command, long file_size, unsigned seconds);

// The child gets descriptors 0, 1 and 2 and no others, so that a limit on open files
// counts from 3, as for a program that a shell starts. On Windows (CreateProcessW, the
// arguments taken in the OEM code page as from a .bat file) the limits and SIGPIPE do
// not apply.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// A fresh empty directory below the system's temporary directory, removed with all it
// holds when the scope ends, whether the test passed or failed. path is empty when no
// directory could be made.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path;
};

// Empty when a program started here receives code page 866 bytes in its arguments as
// they are given, and the files a test names in them are the ones it finds; otherwise
// why not. On Windows that needs the OEM code page 866.
std::string cp866_names_missing();

// Sets an environment variable that the programs started later inherit; a null value
// removes it.
void set_environment(const char* name, const char* value);
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The names in a directory, without "." and "..".
std::set<std::string> directory_entries(const std::string& dir);
