// The POSIX forms; run_program_windows.cpp holds the Windows ones.
#include "tests/support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

std::string program_path(const std::string& program)
{
    return std::string(BATCHKIT_BIN_DIR) + "/" + program;
}

std::string qemu_program()
{
    const char* qemu = std::getenv("BATCHKIT_QEMU");
    return qemu != nullptr ? qemu : "";
}

// The ELF identification and machine of the file at path (bytes 0 to 19), or empty.
static std::string elf_kind(const char* path)
{
    char head[20];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    ssize_t got = read(fd, head, sizeof head);
    close(fd);
    if (got != sizeof head || std::memcmp(head, ELFMAG, SELFMAG) != 0)
        return std::string();
    return std::string(head, 7) + std::string(head + 18, 2);  // magic, class, byte order; e_machine
}

// The kind of the test program itself, read once at its start: qemu-user finds its
// /proc/self/exe by the path the test was started with, which a child's chdir may
// make point elsewhere.
static const std::string OWN_KIND = elf_kind("/proc/self/exe");

std::string starter_for(const std::string& path)
{
    std::string qemu = qemu_program();
    std::string kind = elf_kind(path.c_str());
    return !qemu.empty() && !kind.empty() && kind == OWN_KIND ? qemu : std::string();
}

void make_exec_command(ExecCommand* command, const std::string& starter, const std::string& path,
                       const std::string& argv0, const std::vector<std::string>& args)
{
    // qemu's -0 gives the program its entry 0; the sysroot comes from QEMU_LD_PREFIX.
    command->words.clear();
    if (!starter.empty())
        command->words = {starter, "-0", argv0.empty() ? path : argv0, path};
    else
        command->words = {argv0.empty() ? path : argv0};
    command->words.insert(command->words.end(), args.begin(), args.end());
    command->file = starter.empty() ? path : starter;
    command->argv.clear();
    for (std::string& word : command->words)
        command->argv.push_back(word.data());
    command->argv.push_back(nullptr);
}

static void set_limit(int resource, long value)
{
    rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    setrlimit(resource, &limit);
}

// Both limits survive exec, also into qemu, which writes and runs for the program. A
// shell starts a program with SIGXFSZ at its default, whatever the test runner
// ignores: it then ends a program that does not see to it itself.
void exec_limited(const ExecCommand& command, long file_size, unsigned seconds)
{
    set_limit(RLIMIT_FSIZE, file_size);
    set_limit(RLIMIT_CORE, 0);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGALRM, SIG_DFL);
    alarm(seconds);
    execv(command.file.c_str(), command.argv.data());
    _exit(127);
}

// The descriptors a child gets: its output and errors where they go (-1: the test's
// own), and the write end of a pipe that closes as the program starts (close on exec).
struct ChildFds {
    int out;
    int err;
    int started;
};

static void set_signals(const RunOptions& options)
{
    signal(SIGPIPE, options.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    for (int number : options.ignored_signals)
        signal(number, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : options.blocked_signals)
        sigaddset(&blocked, number);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

// What the child does between fork and exec allocates nothing: a test that starts
// programs from several threads forks while another thread may hold the allocator's
// lock, which a sanitizer's allocator does not give back in the child.
[[noreturn]] static void exec_child(const ExecCommand& command, const RunOptions& options,
                                    const ChildFds& fds)
{
    if (fds.out >= 0)
        dup2(fds.out, STDOUT_FILENO);
    if (fds.err >= 0)
        dup2(fds.err, STDERR_FILENO);
    int in_fd = options.input_fd >= 0 ? options.input_fd : open("/dev/null", O_RDONLY);
    if (in_fd >= 0)
        dup2(in_fd, STDIN_FILENO);
    if (options.input_closed)
        close(STDIN_FILENO);
    if (options.output_closed)
        close(STDOUT_FILENO);
    // The notice of the start moves to descriptor 3 and is the only one kept above 2.
    if (fds.started >= 0 && dup2(fds.started, 3) == 3)
        fcntl(3, F_SETFD, FD_CLOEXEC);
    close_range(fds.started >= 0 ? 4 : 3, ~0U, 0);
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
        _exit(126);
    if (options.open_file_limit > 0)
        set_limit(RLIMIT_NOFILE, options.open_file_limit);
    if (options.address_space_limit > 0)
        set_limit(RLIMIT_AS, options.address_space_limit);
    set_signals(options);
    if (options.umask >= 0)
        umask(static_cast<mode_t>(options.umask));
    exec_limited(command, options.file_size_limit, options.time_limit);
}

using SteadyClock = std::chrono::steady_clock;

static double seconds_between(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Reads the child's captured streams (-1: not captured) to their ends, both at once,
// so that neither waits for the other. A child that writes more than limit bytes to
// one of them is ended.
static void read_captured(pid_t child, int out_fd, int err_fd, size_t limit, std::string* out,
                          std::string* err)
{
    pollfd ends[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* into[2] = {out, err};
    char buffer[4096];
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        if (poll(ends, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < 2; k++) {
            if (ends[k].fd < 0 || ends[k].revents == 0)
                continue;
            ssize_t got = read(ends[k].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                close(ends[k].fd);
                ends[k].fd = -1;
                continue;
            }
            into[k]->append(buffer, static_cast<size_t>(got));
            if (into[k]->size() > limit)
                kill(child, SIGKILL);
        }
    }
    for (const pollfd& end : ends)
        if (end.fd >= 0)
            close(end.fd);
}

// A coverage build's runtime writes its profile as the program ends, and says so on
// standard error when a limit the test set stops that write; the line is not the
// program's own, so it is not part of what the program wrote there.
static std::string without_profile_errors(const std::string& err)
{
    static const std::string mark = "LLVM Profile Error:";
    std::string kept;
    for (size_t at = 0; at < err.size();) {
        size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(at, mark.size(), mark) != 0)
            kept.append(err, at, end - at);
        at = end;
    }
    return kept;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options)
{
    std::string path = program.find('/') == std::string::npos ? program_path(program) : program;
    bool capture = options.output_fd < 0 && !options.output_closed;
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    int start_pipe[2] = {-1, -1};
    if ((capture && pipe(out_pipe) != 0) || (options.capture_errors && pipe(err_pipe) != 0) ||
        pipe2(start_pipe, O_CLOEXEC) != 0)
        return RunResult{-1, "", ""};
    ExecCommand command;
    make_exec_command(&command, starter_for(path), path, options.argv0, args);
    fflush(nullptr);
    SteadyClock::time_point called = SteadyClock::now();
    pid_t child = fork();
    if (child == 0)
        exec_child(command, options, {capture ? out_pipe[1] : options.output_fd, err_pipe[1], start_pipe[1]});
    for (int fd : {out_pipe[1], err_pipe[1], start_pipe[1]})
        if (fd >= 0)
            close(fd);
    char ignored;
    while (read(start_pipe[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    SteadyClock::time_point started = SteadyClock::now();
    close(start_pipe[0]);
    std::string out;
    std::string err;
    read_captured(child, out_pipe[0], err_pipe[0], static_cast<size_t>(options.file_size_limit), &out, &err);
    err = without_profile_errors(err);
    int status = 0;
    waitpid(child, &status, 0);
    SteadyClock::time_point ended = SteadyClock::now();
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return RunResult{code, out, out, err, seconds_between(called, started), seconds_between(started, ended)};
}

ScratchDir::ScratchDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/batchkit-test-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
        path = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

std::string cp866_names_missing()
{
    return std::string();  // names are bytes
}

void set_environment(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool file_exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::set<std::string> directory_entries(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}
