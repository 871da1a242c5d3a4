// File access over real files: the verbs, the messages, the error texts and the rules
// for a recorded error and for negative handles.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include "console/console.h"
#include "platform/file.h"
#include "table/file_access.h"
#include "tests/fakes/recording_out.h"
#include "tests/support/run_program.h"

// Opens, reads, writes and closes real files in a scratch directory and checks what each call
// returns, prints and leaves on disk. Results come back by two roads: the return value, and the
// globals recorded_out, fatal_calls, error_state and missing_ok. A fatal report is counted here
// and file_open still returns -1, so a test can look at both. Since those globals are shared by
// all the tests, setup resets them before each one, and a test clears recorded_out itself between
// its own steps. Two tests fork, so that using up descriptors cannot harm the test process.
class FileAccess : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        // Set by hand, since a test that fails early could leave the flag raised and hide the next
        // test's message.
        missing_ok = 0;
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { fatal_exit = msg_exit_fatal; }
    std::string path(const char* name) const { return dir + "/" + name; }
    ScratchDir scratch;
    // A reference into scratch, so it has to be declared after it: members are initialised in
    // order of declaration.
    const std::string& dir = scratch.path;
};

static bool is_open(int16_t handle)
{
#ifdef _WIN32
    return plat_length(handle) >= 0;  // a closed handle is a free place in the table
#else
    // The handle is the descriptor number itself. Reading its flags changes nothing and fails on a
    // closed descriptor. Ask before anything else is opened, because the system hands the lowest
    // free number out again.
    return fcntl(handle, F_GETFD) != -1;
#endif
}

TEST_F(FileAccess, SuccessfulOpensNameTheirVerbAboveVerbosityZero)
{
    // Opens for reading and writing and creates a missing file, so the verb depends on whether the
    // file was there: Updating if it was, Writing if it was not.
    const int read_write = PLAT_READ_WRITE | PLAT_CREATE;
    struct Case {
        int mode;
        bool exists;
        int16_t verbosity;
        const char* verb;  // null: nothing printed
    };
    // Row 6, for example, is read_write on a missing file at verbosity 1: the file f6 is created
    // and the line is "Writing", a space, its full path and a newline. The same mode on the
    // existing f5 says "Updating". At 0 and below nothing is printed.
    const Case cases[] = {
        {FILE_MODE_READ, true, 0, nullptr},    {FILE_MODE_READ, true, 1, "Reading"},
        {FILE_MODE_WRITE, true, 1, "Writing"}, {FILE_MODE_WRITE, false, 1, "Writing"},
        {FILE_MODE_WRITE, false, 0, nullptr},  {read_write, true, 1, "Updating"},
        {read_write, false, 1, "Writing"},     {FILE_MODE_READ, true, 2, "Reading"},
        {read_write, true, -1, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file name of its own, so one case's file cannot make a later "missing"
        // file exist. The count moves on here, so a failure message shows 1 for f0.
        const std::string number = std::to_string(n++);
        std::string name = path(("f" + number).c_str());
        if (c.exists)
            write_file(name, "old");
        recorded_out.clear();
        verbosity = c.verbosity;
        int16_t handle = file_open(name.c_str(), c.mode);
        ASSERT_GE(handle, 0) << n;
        EXPECT_EQ(recorded_out, c.verb != nullptr ? std::string(c.verb) + " " + name + "\n" : "") << n;
        file_close(handle);
        EXPECT_FALSE(is_open(handle));
        // Holds for the cases that began without a file too: the open itself created it.
        EXPECT_TRUE(file_exists(name));
    }
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(FileAccess, TheWritersOpenTruncatesAndCreatesAnOrdinaryFile)
{
    std::string name = path("new.csv");
#ifdef _WIN32  // no umask and no permission bits: the new file is just not read-only
    int16_t handle = file_open(name.c_str(), FILE_MODE_WRITE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(file_write(handle, "abc", 3), 3);
    file_close(handle);
    EXPECT_EQ(GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
#else
    // The permissions of a new file depend on the process's mask, so it is fixed for this one
    // open: 0666 less 022 is 0644. The old mask goes back before the first assertion, which could
    // leave the test early.
    mode_t old_mask = umask(022);
    int16_t handle = file_open(name.c_str(), FILE_MODE_WRITE);
    umask(old_mask);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(file_write(handle, "abc", 3), 3);
    file_close(handle);
    struct stat info;
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
#endif

    // The file now holds "abc". Without truncation, writing one byte would leave "dbc".
    handle = file_open(name.c_str(), FILE_MODE_WRITE);
    file_write(handle, "d", 1);
    file_close(handle);
    EXPECT_EQ(read_file(name), "d");
}

TEST_F(FileAccess, ReadAndLengthGiveTheFilesBytes)
{
    // The length is given because the bytes include a zero, where a plain C string would end after
    // 5. The line ending, the zero and 0x1a are bytes that a text-mode read could change or stop
    // at, so all 7 must come back as they are.
    write_file(path("t.csv"), std::string("a,b\r\n\0\x1a", 7));
    int16_t handle = file_open(path("t.csv").c_str(), FILE_MODE_READ);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(file_length(handle), 7);
    char buffer[16] = {};
    // A read of no bytes must not move the position: the next read still gets all 7.
    EXPECT_EQ(file_read(handle, buffer, 0), 0);
    EXPECT_EQ(file_read(handle, buffer, 16), 7);  // a short count, unreported
    EXPECT_EQ(std::string(buffer, 7), std::string("a,b\r\n\0\x1a", 7));
    EXPECT_EQ(file_read(handle, buffer, 16), 0);
    file_close(handle);
    EXPECT_EQ(recorded_out, "");
}

// A length that the system cannot tell is reported and gives 0: the loader never reads
// a file whose length failed as an empty one. Here its handle was closed behind file
// access, the failure that a test can bring about on a file that opened; a network
// file system or an injected fault gives others.
TEST_F(FileAccess, AFailedLengthQueryIsReported)
{
    for (int mode : {FILE_MODE_READ, FILE_MODE_WRITE}) {
        console_restart();
        write_file(path("t.csv"), "a,b\r\n");
        int16_t handle = file_open(path("t.csv").c_str(), mode);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(plat_close(handle), 0);
        EXPECT_EQ(file_length(handle), 0) << mode;
        EXPECT_EQ(recorded_out, "Access denied\n") << mode;
        EXPECT_EQ(fatal_calls, 1) << mode;
    }
}

// Each open file has its own length, whichever was opened last and whichever is asked
// first, an output's too.
TEST_F(FileAccess, EachOpenFileHasItsOwnLength)
{
    write_file(path("one.csv"), "a\r\n");
    write_file(path("two.csv"), "bb,cc\r\n");
    int16_t one = file_open(path("one.csv").c_str(), FILE_MODE_READ);
    int16_t two = file_open(path("two.csv").c_str(), FILE_MODE_READ);
    int16_t out = file_open(path("out.csv").c_str(), FILE_MODE_WRITE);
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    ASSERT_GE(out, 0);
    file_write(out, "xyz", 3);
    EXPECT_EQ(file_length(one), 3);
    EXPECT_EQ(file_length(two), 7);
    EXPECT_EQ(file_length(out), 3);
    for (int16_t handle : {one, two, out})
        file_close(handle);
    EXPECT_EQ(recorded_out, "");
}

TEST_F(FileAccess, FailedOpensSayWhy)
{
    // An ordinary file, used below as if it were a directory.
    write_file(path("plain"), "x");
    struct Case {
        std::string name;
        int mode;
        const char* reason;
    };
    const Case cases[] = {
        {path("missing.csv"), FILE_MODE_READ, "No such file or directory"},
        {path("no/such/dir.csv"), FILE_MODE_WRITE, "No such file or directory"},
        {path("plain/x.csv"), FILE_MODE_READ, "No such file or directory"},  // ENOTDIR
        {dir, FILE_MODE_READ, "Access denied"},  // a directory is refused at open
        {dir, FILE_MODE_WRITE, "Access denied"},
        {"", FILE_MODE_READ, "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Both are reset for each case, so that exactly one message and one fatal call belong to
        // the open that follows.
        recorded_out.clear();
        fatal_calls = 0;
        EXPECT_EQ(file_open(c.name.c_str(), c.mode), -1);
        // The name is printed as given, so the empty name yields "Can't open : No such file or
        // directory".
        EXPECT_EQ(recorded_out, "Can't open " + c.name + ": " + c.reason + "\n");
        EXPECT_EQ(fatal_calls, 1);
    }
}

TEST_F(FileAccess, MissingOkSilencesOneMissingFileOnly)
{
    std::string missing = path("missing.csv");
    missing_ok = 1;
    EXPECT_EQ(file_open(missing.c_str(), FILE_MODE_READ), -1);
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(missing_ok, 0);
    EXPECT_EQ(file_open(missing.c_str(), FILE_MODE_READ), -1);  // one-shot
    EXPECT_EQ(recorded_out, "Can't open " + missing + ": No such file or directory\n");

    recorded_out.clear();
    missing_ok = 1;
    // The directory exists, so the flag does not cover this failure, yet the attempt still uses
    // the flag up.
    EXPECT_EQ(file_open(dir.c_str(), FILE_MODE_READ), -1);  // another cause is reported
    EXPECT_EQ(recorded_out, "Can't open " + dir + ": Access denied\n");
    EXPECT_EQ(missing_ok, 0);

    write_file(path("there"), "x");
    missing_ok = 1;
    int16_t handle = file_open(path("there").c_str(), FILE_MODE_READ);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(missing_ok, 0);  // cleared by a successful open too
    file_close(handle);
}

TEST_F(FileAccess, UnderKeepGoingAFailureIsRecordedAndFileWorkStops)
{
    write_file(path("t.csv"), "abc");
    // Opened before the error is recorded, as no open succeeds afterwards. The calls below
    // therefore get a good handle on a 3-byte file, and their results can come only from the
    // recorded error.
    int16_t handle = file_open(path("t.csv").c_str(), FILE_MODE_READ);
    ASSERT_GE(handle, 0);
    keep_going = 1;
    EXPECT_EQ(file_open(path("missing").c_str(), FILE_MODE_READ), -1);
    // With keep_going set the failure is stored in error_state and the fatal exit is not called.
    EXPECT_EQ(error_state, ERROR_RECORDED);
    EXPECT_EQ(fatal_calls, 0);

    recorded_out.clear();
    // At this verbosity an open that went ahead would print "Writing", so the empty output below
    // shows that it was refused first.
    verbosity = 1;
    missing_ok = 1;
    std::string fresh = path("fresh.csv");
    EXPECT_EQ(file_open(fresh.c_str(), FILE_MODE_WRITE), -1);
    EXPECT_FALSE(file_exists(fresh));  // no file touched
    EXPECT_EQ(missing_ok, 0);
    char buffer[8] = {};
    // Gives 0 and not 3, and the buffer keeps its zeros: to the caller it looks like the end of
    // the file.
    EXPECT_EQ(file_read(handle, buffer, 8), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(file_length(handle), 0);
    // The full count comes back, so a caller comparing counts sees no short write and raises no
    // second error.
    EXPECT_EQ(file_write(handle, "xyz", 3), 3);  // a read-only handle: a real write would fail
    EXPECT_EQ(recorded_out, "");
    file_close(handle);  // still closes
    EXPECT_FALSE(is_open(handle));
}

TEST_F(FileAccess, NegativeHandlesDoNothing)
{
    char buffer[4] = {'q', 'q', 'q', 'q'};
    // Covers -1, which a failed open returns, and the lowest value the type can hold. A caller may
    // thus pass a failed open's result straight on.
    for (int16_t handle : {int16_t{-1}, int16_t{-2}, int16_t{INT16_MIN}}) {
        EXPECT_EQ(file_read(handle, buffer, 4), 0);
        // Reads give 0 but writes give the full count, the same answers as after a recorded error.
        EXPECT_EQ(file_write(handle, buffer, 4), 4);
        EXPECT_EQ(file_length(handle), 0);
        file_close(handle);
    }
    EXPECT_EQ(buffer[0], 'q');
    EXPECT_EQ(recorded_out, "");
    EXPECT_EQ(fatal_calls, 0);
}

TEST_F(FileAccess, AFullDiskIsDiskFull)
{
    // Opening the device is the probe for whether it exists. On Linux it opens normally and each
    // write fails for lack of space.
    if (!std::ofstream("/dev/full").is_open())
        GTEST_SKIP() << "no /dev/full here (Windows has none; wine maps Linux's)";
    int16_t handle = file_open("/dev/full", FILE_MODE_WRITE);
    ASSERT_GE(handle, 0);
    // Nothing could be stored, yet the count is the full 3: the failure is told by the message and
    // the fatal call, not by the return value.
    EXPECT_EQ(file_write(handle, "abc", 3), 3);
    // This text belongs to the write path. The general table below has no words for the same cause
    // and gives its bare number.
    EXPECT_EQ(recorded_out, "Disk full\n");
    EXPECT_EQ(fatal_calls, 1);
    file_close(handle);
}

// One system error number, as plat_set_errno takes it, and the exact text expected for it.
struct ErrorCase {
    int number;
    const char* text;
};

#ifdef _WIN32
// The system error codes of Windows, which are those of DOS.
static const ErrorCase error_cases[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
    {ERROR_ACCESS_DENIED, "Access denied"},
    {ERROR_INVALID_HANDLE, "Access denied"},
    {ERROR_NOT_ENOUGH_MEMORY, "Out of memory"},
    {ERROR_OUTOFMEMORY, "Error14"},
    {ERROR_SHARING_VIOLATION, "Error32"},
    {ERROR_DISK_FULL, "Error112"},
    {ERROR_GEN_FAILURE, "Error31"},
    {7, "Error07"},
    {0, "Error00"},
    {1, "Error01"},  // after a longer number the text is short again
};
static const int unlisted_io_error = ERROR_GEN_FAILURE;
static const char* const unlisted_io_text = "Error31\n";
#else
// Numbers with no words of their own print as "Error" and at least two digits: 7 gives "Error07"
// and 100 gives "Error100". The order of the last rows matters, because these texts share one
// buffer: after 131, a 5 written without a proper end would read "Error051".
static const ErrorCase error_cases[] = {
    {ENOENT, "No such file or directory"},
    {ENOTDIR, "No such file or directory"},
    {EMFILE, "Too many open files"},
    {ENFILE, "Too many open files"},
    {EACCES, "Access denied"},
    {EBADF, "Access denied"},
    {EPERM, "Access denied"},
    {EISDIR, "Access denied"},
    {EROFS, "Access denied"},
    {ENOMEM, "Out of memory"},
    {19, "Error19"},
    {7, "Error07"},
    {0, "Error00"},
    {ENOSPC, "Error28"},
    {99, "Error99"},
    {100, "Error100"},
    {131, "Error131"},
    {5, "Error05"},  // after a longer number the text is short again
};
// A number without words of its own, for the test of report_io_error, which adds the newline.
static const int unlisted_io_error = EIO;
static const char* const unlisted_io_text = "Error05\n";
#endif

TEST_F(FileAccess, ErrorNumbersMapToTheSystemsTexts)
{
    for (const ErrorCase& c : error_cases) {
        // Set immediately before the call, since any system call in between could replace the
        // number.
        plat_set_errno(c.number);
        EXPECT_STREQ(io_error_text(), c.text) << c.number;
    }
}

TEST_F(FileAccess, UnlistedNumbersShareOneText)
{
    plat_set_errno(19);
    const char* first = io_error_text();
    plat_set_errno(42);
    const char* second = io_error_text();
    // Compares the addresses, not the characters. The text fetched for 19 therefore reads
    // "Error42" by now, and a caller must use or copy it before asking again.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Error42");
    plat_set_errno(unlisted_io_error);
    report_io_error();
    EXPECT_EQ(recorded_out, unlisted_io_text);
    EXPECT_EQ(fatal_calls, 1);
}

#ifndef _WIN32
// A pipe that holds bytes, its writing end closed: its name as /dev/fd/N, and its
// reading end in read_end, which the caller closes. Empty when no pipe could be made.
static std::string pipe_holding(const std::string& bytes, int* read_end)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    // Nobody reads yet, so the bytes must fit in the pipe's own buffer or this write would block
    // for good.
    ssize_t put = write(fds[1], bytes.data(), bytes.size());
    // With the writing end closed, a reader meets the end of the data after the bytes. Left open,
    // a read to the end would wait for ever.
    close(fds[1]);
    *read_end = fds[0];
    // A short write also gives an empty name, though read_end is already set by then.
    return put == static_cast<ssize_t>(bytes.size()) ? "/dev/fd/" + std::to_string(fds[0]) : "";
}
#endif

TEST_F(FileAccess, APipeReadsLikeAFileOfItsBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/fd";
#else
    int read_end = -1;
    std::string name = pipe_holding("a,b\r\nc", &read_end);
    ASSERT_FALSE(name.empty());
    int16_t handle = file_open(name.c_str(), FILE_MODE_READ);
    ASSERT_GE(handle, 0);
    // A pipe has no size to ask for, so the open must already have taken in all 6 bytes.
    EXPECT_EQ(file_length(handle), 6);
    char buffer[16] = {};
    EXPECT_EQ(file_read(handle, buffer, 4), 4);
    // Asks for 12 and gets the 2 that are left after the first 4.
    EXPECT_EQ(file_read(handle, buffer + 4, 12), 2);
    EXPECT_EQ(std::string(buffer), "a,b\r\nc");
    EXPECT_EQ(file_read(handle, buffer, 12), 0);
    file_close(handle);
    // Closed last, because the name /dev/fd/N means this pipe only while descriptor N is open.
    close(read_end);
    EXPECT_EQ(recorded_out, "");
#endif
}

// A pipe gives its bytes once; opened again, even while the first handle is open, it
// answers from what the first open read, through a handle of its own.
TEST_F(FileAccess, APipeOpenedAgainGivesTheSameBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/fd";
#else
    int read_end = -1;
    std::string name = pipe_holding("a,b\r\nc", &read_end);
    ASSERT_FALSE(name.empty());
    int16_t first = file_open(name.c_str(), FILE_MODE_READ);
    ASSERT_GE(first, 0);
    char buffer[16] = {};
    // Stops the first handle at byte 4, so that the second open comes in the middle of a read.
    EXPECT_EQ(file_read(first, buffer, 4), 4);

    int16_t second = file_open(name.c_str(), FILE_MODE_READ);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(file_length(second), 6);
    char again[16] = {};
    EXPECT_EQ(file_read(second, again, 16), 6);
    EXPECT_EQ(std::string(again), "a,b\r\nc");
    // The first handle goes on from byte 4: reading all 6 through the second did not move it.
    EXPECT_EQ(file_read(first, buffer + 4, 12), 2);
    EXPECT_EQ(std::string(buffer), "a,b\r\nc");
    file_close(first);
    file_close(second);
    EXPECT_FALSE(is_open(first));
    EXPECT_FALSE(is_open(second));

    // Both earlier handles are closed, so the kept bytes outlive the handles that read them.
    int16_t third = file_open(name.c_str(), FILE_MODE_READ);
    ASSERT_GE(third, 0);
    EXPECT_EQ(file_length(third), 6);
    file_close(third);
    close(read_end);
    EXPECT_EQ(recorded_out, "");
#endif
}

// The bytes of a few pipes are kept; one pipe more is too many open files, and the
// pipes kept still open.
TEST_F(FileAccess, APipeBeyondThoseKeptIsTooManyOpenFiles)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /dev/fd";
#else
    std::vector<int> read_ends;
    std::string refused;
    // Stops at the first refusal. The test fixes no exact limit, only that it is reached within 8
    // pipes.
    for (int k = 0; k < 8 && refused.empty(); k++) {
        int read_end = -1;
        std::string name = pipe_holding("x", &read_end);
        ASSERT_FALSE(name.empty());
        // The reading ends stay open to the end of the test. Otherwise a number could be reused
        // and two pipes would share a name.
        read_ends.push_back(read_end);
        int16_t handle = file_open(name.c_str(), FILE_MODE_READ);
        if (handle < 0)
            refused = name;
        file_close(handle);
    }
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(recorded_out, "Can't open " + refused + ": Too many open files\n");
    EXPECT_EQ(fatal_calls, 1);
    std::string first = "/dev/fd/" + std::to_string(read_ends[0]);
    // The first pipe was emptied by its first open, so a length of 1 can come only from the kept
    // bytes.
    int16_t handle = file_open(first.c_str(), FILE_MODE_READ);
    EXPECT_EQ(file_length(handle), 1);
    file_close(handle);
    for (int fd : read_ends)
        close(fd);
#endif
}

// Run in a child whose open-file limit leaves no descriptor free. On Windows the table
// of handles is filled instead.
TEST_F(FileAccess, NoFreeDescriptorIsTooManyOpenFiles)
{
    std::string name = path("t.csv");
    write_file(name, "x");
#ifdef _WIN32
    std::vector<int16_t> held;
    // Goes below file_open, so the failure that ends the loop prints nothing and counts no fatal
    // call.
    for (int16_t handle; (handle = plat_open(name.c_str(), PLAT_READ_ONLY, PLAT_ORDINARY_FILE)) >= 0;)
        held.push_back(handle);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(file_open(name.c_str(), FILE_MODE_READ), -1);
    EXPECT_EQ(recorded_out, "Can't open " + name + ": Too many open files\n");
    EXPECT_EQ(fatal_calls, 1);
    for (int16_t handle : held)
        plat_close(handle);
    int16_t handle = file_open(name.c_str(), FILE_MODE_READ);
    EXPECT_GE(handle, 0);  // a closed handle's place is free again
    file_close(handle);
#else
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // dup returns the lowest free number, and every number below it is in use. A limit equal
        // to it leaves no number to give out: with 0 to 2 open it is 3, and only 0 to 2 are
        // allowed.
        int lowest_free = dup(0);
        close(lowest_free);
        rlimit limit{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
        setrlimit(RLIMIT_NOFILE, &limit);
        recorded_out.clear();
        int16_t handle = file_open(name.c_str(), FILE_MODE_READ);
        bool told = recorded_out == "Can't open " + name + ": Too many open files\n";
        // A failed expectation in the child would not reach the parent's results, so the verdict
        // travels as the exit status. _exit also skips destructors and exit handlers that belong
        // to the parent.
        _exit(handle == -1 && told && fatal_calls == 1 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// Handles are 16 bits wide: a descriptor above INT16_MAX must not come back as a
// smaller, unrelated handle. Shown in a child that fills every lower descriptor.
TEST_F(FileAccess, ADescriptorBeyondSixteenBitsIsTooManyOpenFiles)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows handles are places in a table far smaller than 16 bits";
#else
    std::string name = path("t.csv");
    write_file(name, "x");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Must be above 32768, so that the open itself can succeed and it is the 16-bit width that
        // refuses it.
        rlimit limit{40000, 40000};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(77);
        // Fills the free places up to 32767 and leaves open descriptors alone, so the next one is
        // 32768. Cut to 16 bits that would be -32768, and 65539 would even come out as 3.
        for (int fd = 3; fd <= INT16_MAX; fd++)
            if (fcntl(fd, F_GETFD) == -1 && dup2(0, fd) != fd)
                _exit(78);
        // The probing above leaves an error number behind. Cleared here, EMFILE can come only from
        // plat_open.
        plat_set_errno(0);
        int16_t handle = plat_open(name.c_str(), PLAT_READ_ONLY, PLAT_ORDINARY_FILE);
        _exit(handle == -1 && plat_errno() == EMFILE ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 means the limit could not be raised, so the case was never tried and is skipped. Status
    // 78, a descriptor that could not be filled, fails the test below.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the open-file limit cannot be raised here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
