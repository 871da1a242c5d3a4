// File access over a platform whose calls fail or fall short on demand: the faults that
// real files do not produce at will.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>

#include "console/console.h"
#include "table/file_access.h"
#include "tests/fakes/failing_file.h"
#include "tests/fakes/recording_out.h"

// The console and the fake platform keep their state in globals, so each test begins by resetting
// them; otherwise a failure set up in one test would still be active in the next.
class FileFaults : public ::testing::Test {
  protected:
    void SetUp() override
    {
        console_restart();
        missing_ok = 0;
        fake_file_reset();
    }
    void TearDown() override { fatal_exit = msg_exit_fatal; }
};

TEST_F(FileFaults, OpenPassesLinuxFlagsAndAnOrdinaryFilesPermission)
{
    EXPECT_EQ(file_open("in", FILE_MODE_READ), FAKE_HANDLE);
    EXPECT_EQ(fake_file.last_mode, O_RDONLY);
    EXPECT_EQ(fake_file.last_permission, 0666);
    EXPECT_EQ(file_open("out", FILE_MODE_WRITE), FAKE_HANDLE);
    EXPECT_EQ(fake_file.last_mode, O_WRONLY | O_CREAT | O_TRUNC);
}

TEST_F(FileFaults, OpenFailuresOfEveryKind)
{
    struct Case {
        int number;
        const char* reason;
    };
    // EMFILE and ENFILE share one wording. A number without a wording prints as Error and two
    // digits, so EIO, which is 5, gives Error05.
    const Case cases[] = {{EMFILE, "Too many open files"},
                          {ENFILE, "Too many open files"},
                          {EACCES, "Access denied"},
                          {ENOMEM, "Out of memory"},
                          {EIO, "Error05"},
                          {36, "Error36"}};  // ENAMETOOLONG on Linux
    for (const Case& c : cases) {
        // The fixture runs SetUp once per test, not per row, and the exact match on recorded_out
        // needs each row to start with no output.
        SetUp();
        fake_file.open_errno = c.number;
        missing_ok = 1;  // only a missing file is ever silenced
        EXPECT_EQ(file_open("t.csv", FILE_MODE_READ), -1);
        EXPECT_EQ(recorded_out, std::string("Can't open t.csv: ") + c.reason + "\n");
        EXPECT_EQ(missing_ok, 0);
    }
}

TEST_F(FileFaults, FailedCallsReportTheReasonAlone)
{
    // Static, so that the lambdas can use it without a capture; with a capture they would not
    // convert to the plain function pointer in Case.
    static char buffer[8];
    struct Case {
        const char* what;
        int FakeFile::*knob;
        int number;
        bool (*call)();  // true when the call returned its failure value
        const char* message;
    };
    // Failure values differ: read and length give 0, while write still gives the 3 bytes asked
    // for. The close row yields true whatever happens, so only its message is tested.
    const Case cases[] = {
        {"read", &FakeFile::read_errno, EIO, [] { return file_read(FAKE_HANDLE, buffer, 8) == 0; },
         "Error05\n"},
        {"length", &FakeFile::length_errno, EBADF, [] { return file_length(FAKE_HANDLE) == 0; },
         "Access denied\n"},
        {"close", &FakeFile::close_errno, EIO, [] { return file_close(FAKE_HANDLE), true; }, "Error05\n"},
        {"write", &FakeFile::write_errno, ENOMEM, [] { return file_write(FAKE_HANDLE, "abc", 3) == 3; },
         "Out of memory\nDisk full\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        // With bytes there to read, a result of 0 can come only from the error, not from the end
        // of the file.
        fake_file.content = "abcdef";
        fake_file.*c.knob = c.number;
        EXPECT_TRUE(c.call()) << c.what;
        EXPECT_EQ(recorded_out, c.message) << c.what;
    }
}

TEST_F(FileFaults, AShortWriteIsDiskFullAndStillCountsAsDone)
{
    fake_file.write_limit = 2;
    EXPECT_EQ(file_write(FAKE_HANDLE, "abcde", 5), 5);
    EXPECT_EQ(recorded_out, "Disk full\n");
    EXPECT_EQ(fake_file.written, "ab");
    EXPECT_EQ(fatal_calls, 1);
}

TEST_F(FileFaults, AWriteThatFailsUnderKeepGoingSaysBothAndStopsFileWork)
{
    keep_going = 1;
    fake_file.write_errno = EIO;
    EXPECT_EQ(file_write(FAKE_HANDLE, "abc", 3), 3);
    EXPECT_EQ(recorded_out, "Error05\nDisk full\n");
    EXPECT_EQ(error_state, ERROR_RECORDED);
    EXPECT_EQ(fatal_calls, 0);

    // The platform would accept writes again, so the counters below show that the recorded error
    // stops calls before they reach it; writes stays at the 1 that failed.
    fake_file.write_errno = 0;
    EXPECT_EQ(file_write(FAKE_HANDLE, "abc", 3), 3);
    char buffer[4];
    EXPECT_EQ(file_read(FAKE_HANDLE, buffer, 4), 0);
    EXPECT_EQ(file_length(FAKE_HANDLE), 0);
    EXPECT_EQ(fake_file.writes, 1);
    EXPECT_EQ(fake_file.reads, 0);
    EXPECT_EQ(fake_file.lengths, 0);
    // Closing still reaches the platform, so a handle is released even after an error.
    file_close(FAKE_HANDLE);
    EXPECT_EQ(fake_file.closes, 1);
}

TEST_F(FileFaults, AShortReadIsReturnedWithoutAMessage)
{
    fake_file.content = "abcdef";
    fake_file.read_limit = 2;
    char buffer[8] = {};
    EXPECT_EQ(file_read(FAKE_HANDLE, buffer, 8), 2);
    EXPECT_EQ(std::string(buffer), "ab");
    EXPECT_EQ(recorded_out, "");
}

TEST_F(FileFaults, ReadWriteVerbFollowsWhetherTheFileWasThere)
{
    verbosity = 1;
    for (bool exists : {true, false}) {
        recorded_out.clear();
        fake_file.exists = exists;
        // Create is asked for in both passes, so only the file's earlier existence can choose the
        // verb.
        file_open("t.csv", PLAT_READ_WRITE | PLAT_CREATE);
        EXPECT_EQ(recorded_out, exists ? "Updating t.csv\n" : "Writing t.csv\n");
    }
}

TEST_F(FileFaults, LengthsBeyondThirtyTwoBitsStayLarge)
{
    struct Case {
        int64_t platform;
        int32_t reported;
    };
    // A longer file reports INT32_MAX. Plain truncation would turn 0x80000000 negative and
    // 0x100000005 into 5, a believable wrong length.
    const Case cases[] = {{0, 0},
                          {65516, 65516},
                          {INT32_MAX, INT32_MAX},
                          {INT64_C(0x80000000), INT32_MAX},
                          {INT64_C(0x100000005), INT32_MAX}};
    for (const Case& c : cases) {
        fake_file.length = c.platform;
        EXPECT_EQ(file_length(FAKE_HANDLE), c.reported) << c.platform;
    }
    EXPECT_EQ(recorded_out, "");
}
