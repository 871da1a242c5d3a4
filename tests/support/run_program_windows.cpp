// The Windows forms; run_program.cpp holds the POSIX ones. A program is started with
// CreateProcessW, its standard output a pipe that is read to the end. Command lines
// (unless RunOptions::utf8_args) and file names are taken in the OEM code page, as
// cmd.exe reads a .bat file and as the programs show names.
#include "tests/support/run_program.h"
#include "tests/support/utf8_files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <thread>
#include <windows.h>

std::string program_path(const std::string& program)
{
    return std::string(BATCHKIT_BIN_DIR) + "/" + program + ".exe";
}

std::string qemu_program()
{
    return std::string();  // wine runs the programs; it is no processor emulator
}

// One argument as the C runtime splits a command line: in quotes when it is empty or
// holds a blank or a quote; a quote, and the backslashes right before a quote or the
// closing quote, are escaped with a backslash each.
static void append_argument(std::string& line, const std::string& arg)
{
    line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

// Entry 0 is split by other rules: it ends at the first blank unless it is quoted,
// and backslashes stay as they are.
static std::string command_line(const std::string& argv0, const std::vector<std::string>& args)
{
    std::string line = argv0.find_first_of(" \t") == std::string::npos ? argv0 : "\"" + argv0 + "\"";
    for (const std::string& arg : args)
        append_argument(line, arg);
    return line;
}

static std::wstring wide(const std::string& text)
{
    int size = MultiByteToWideChar(CP_OEMCP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(size > 0 ? static_cast<size_t>(size) : 1, L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, text.c_str(), -1, result.data(), size);
    result.resize(result.size() - 1);
    return result;
}

static std::string oem(const wchar_t* text)
{
    int size = WideCharToMultiByte(CP_OEMCP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_OEMCP, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

// An inheritable copy of a test's descriptor, for the child.
static HANDLE inheritable(int fd)
{
    HANDLE copy = nullptr;
    HANDLE self = GetCurrentProcess();
    DuplicateHandle(self, reinterpret_cast<HANDLE>(_get_osfhandle(fd)), self, &copy, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

static HANDLE null_input()
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                       nullptr);
}

// What a DOS text-mode reader sees: every CR LF read as LF.
static std::string as_text(const std::string& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); i++)
        if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n')
            text += bytes[i];
    return text;
}

// Reads a pipe's read end to its end and closes it. A process that writes more than
// limit bytes there is ended, with the code that SIGKILL gives on POSIX.
static std::string read_to_end(HANDLE read_end, HANDLE process, size_t limit)
{
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
        if (bytes.size() > limit)
            TerminateProcess(process, 128 + 9);
    }
    CloseHandle(read_end);
    return bytes;
}

// A process that runs beyond its time is ended, with the code that SIGALRM gives on
// POSIX, by a thread that waits for it that long.
struct TimeLimit {
    HANDLE process;
    DWORD milliseconds;
};

static DWORD WINAPI end_when_late(void* given)
{
    const TimeLimit* limit = static_cast<const TimeLimit*>(given);
    if (WaitForSingleObject(limit->process, limit->milliseconds) == WAIT_TIMEOUT)
        TerminateProcess(limit->process, 128 + 14);
    return 0;
}

// A pipe whose write end the child inherits; false when none could be made.
static bool child_pipe(HANDLE* read_end, HANDLE* write_end)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(read_end, write_end, &inherit, 0))
        return false;
    SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
    return true;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options)
{
    std::string path = program.find('/') == std::string::npos ? program_path(program) : program;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".exe") != 0)
        path += ".exe";
    std::string typed = command_line(options.argv0.empty() ? path : options.argv0, args);
    std::wstring line = options.utf8_args ? utf16_of(typed) : wide(typed);

    bool capture = options.output_fd < 0 && !options.output_closed;
    HANDLE read_end = nullptr;
    HANDLE output = nullptr;  // none: the child starts without standard output
    HANDLE errors_read = nullptr;
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if ((capture && !child_pipe(&read_end, &output)) ||
        (options.capture_errors && !child_pipe(&errors_read, &errors)))
        return RunResult{-1, "", ""};
    if (options.output_fd >= 0)
        output = inheritable(options.output_fd);
    HANDLE input = nullptr;  // none: the child starts without standard input
    if (!options.input_closed)
        input = options.input_fd >= 0 ? inheritable(options.input_fd) : null_input();

    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = output;
    start.hStdError = errors;
    PROCESS_INFORMATION process{};
    std::wstring directory = wide(options.directory);
    auto called = std::chrono::steady_clock::now();
    BOOL started = CreateProcessW(wide(path).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.empty() ? nullptr : directory.c_str(), &start, &process);
    DWORD start_error = started ? 0 : GetLastError();
    // The child holds its own copies now: the pipes end when it ends.
    for (HANDLE handle : {input, output, options.capture_errors ? errors : nullptr})
        if (handle != nullptr)
            CloseHandle(handle);
    TimeLimit time_limit{process.hProcess, options.time_limit > 0 ? options.time_limit * 1000 : INFINITE};
    HANDLE watch = started ? CreateThread(nullptr, 0, end_when_late, &time_limit, 0, nullptr) : nullptr;
    // Both streams are read at once, so that neither waits for the other.
    size_t limit = static_cast<size_t>(options.file_size_limit);
    std::string err;
    std::thread errors_reader;
    if (options.capture_errors)
        errors_reader = std::thread([&] { err = read_to_end(errors_read, process.hProcess, limit); });
    std::string raw = capture ? read_to_end(read_end, process.hProcess, limit) : "";
    if (errors_reader.joinable())
        errors_reader.join();
    if (!started)
        return RunResult{127, "", "", "the program did not start: error " + std::to_string(start_error)};
    WaitForSingleObject(process.hProcess, INFINITE);
    if (watch != nullptr) {
        WaitForSingleObject(watch, INFINITE);
        CloseHandle(watch);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - called).count();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return RunResult{static_cast<int>(code), as_text(raw), raw, as_text(err), 0, seconds};
}

std::string cp866_names_missing()
{
    if (GetOEMCP() == 866)
        return std::string();
    return "the OEM code page is " + std::to_string(GetOEMCP()) +
           ", not 866 (under wine: LC_ALL=ru_RU.UTF-8)";
}

// A fresh empty directory below the system's temporary directory; empty when none
// could be made.
static std::string make_temp_dir()
{
    char base[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH)
        return std::string();
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        std::string dir = std::string(base) + "batchkit-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(GetTickCount64() % 100000) + "-" + std::to_string(attempt);
        if (CreateDirectoryA(dir.c_str(), nullptr))
            return dir;
    }
    return std::string();
}

ScratchDir::ScratchDir() : path(make_temp_dir()) {}

static void remove_tree(const std::wstring& dir);

// A link to a directory is removed, not followed.
static void remove_entry(const std::wstring& path, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteFileW(path.c_str());
    else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        RemoveDirectoryW(path.c_str());
    else
        remove_tree(path);
}

// Removed by the long forms (\\?\) of its names, so that a path of any length goes too.
static void remove_tree(const std::wstring& dir)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                remove_entry(dir + L"\\" + name, entry.dwFileAttributes);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
}

ScratchDir::~ScratchDir()
{
    if (!path.empty())
        remove_tree(L"\\\\?\\" + wide(path));
}

void set_environment(const char* name, const char* value)
{
    _putenv_s(name, value != nullptr ? value : "");
}

void write_file(const std::string& path, const std::string& bytes)
{
    if (FILE* file = _wfopen(wide(path).c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

std::string read_file(const std::string& path)
{
    std::string bytes;
    if (FILE* file = _wfopen(wide(path).c_str(), L"rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

bool file_exists(const std::string& path)
{
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::set<std::string> directory_entries(const std::string& dir)
{
    std::set<std::string> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(wide(dir + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = oem(entry.cFileName);
        if (name != "." && name != "..")
            names.insert(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}
