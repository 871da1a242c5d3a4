// End to end: cellpick as a batch file sees it, its output bytes and exit code.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console/cp866.h"
#include "tests/support/run_program.h"

static const std::string row_message =
    " ЗАДАННЫЙ НОМЕР СТРОКИ БОЛЬШЕ ЧИСЛА СТРОК В ТАБЛИЧНОМ ФАЙЛЕ\n"_cp866.bytes;
static const std::string column_message =
    " ЗАДАННЫЙ НОМЕР СТОЛБЦА БОЛЬШЕ ЧИСЛА СТОЛБЦОВ В ТАБЛИЧНОМ ФАЙЛЕ\n"_cp866.bytes;
static const std::string usage = "Выбор из табличного файла элемента, находящегося на \n"
                                 "пересечении строки 3 и столбца 2. \n"
                                 "Выбранный элемент записывается в выходной файл. \n"
                                 "Параметры: вхф выхф \n"_cp866.bytes;

class Cellpick : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }
    // Runs cellpick on a file of these bytes, with the arguments before the name.
    RunResult pick(const std::string& bytes, std::vector<std::string> before = {})
    {
        std::string name = dir + "/t.csv";
        write_file(name, bytes);
        before.push_back(name);
        return run_program("cellpick", before);
    }
    ScratchDir scratch;
    const std::string& dir = scratch.path;
};

TEST_F(Cellpick, PrintsRowThreeColumnTwo)
{
    struct Case {
        const char* what;
        std::string table;
        std::string out;
    };
    const std::string long_field(100, 'w');
    const std::vector<Case> cases = {
        {"third row p,q,r", "a,b\r\nc,d\r\np,q,r\r\ns,t\r\n", "q\n"},
        {"two rows", "a,b\r\nc,d\r\n", row_message + "\n"},
        {"one field a row", "a\r\nb\r\nc\r\nd\r\n", column_message + "\n"},
        {"short third row", "a,b\r\nc,d\r\ne\r\n", "\n"},
        {"empty file", "", row_message + column_message + "\n"},
        {"only Ctrl-Z", "\x1a", row_message + column_message + "\n"},
        {"one row, one field", "x", row_message + column_message + "\n"},
        {"100-byte element", "a\r\nb\r\nc," + long_field + "\r\n", long_field.substr(0, 78) + "\n"},
        {"78-byte element", "a\r\nb\r\nc," + long_field.substr(0, 78) + "\r\n",
         long_field.substr(0, 78) + "\n"},
        {"quoted element", "a\r\nb\r\nc,\"x,y\",z\r\n", "x,y\n"},
        {"no row end at the end", "a\r\nb\r\nc,last", "last\n"},
        {"lone LF separates", "a\r\nb\r\nc\nd\r\n", "d\n"},
        {"data after Ctrl-Z",
         "a\r\nb\r\n\x1a"
         "c,d\r\n",
         row_message + column_message + "\n"},
        {"percent sign", "a\r\nb\r\nc,100%s%d\r\n", "100%s%d\n"},
    };
    for (const Case& c : cases) {
        RunResult run = pick(c.table);
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.exit_code, 0) << c.what;
    }
}

TEST_F(Cellpick, SizeLimit)
{
    std::string head = "a\r\nb\r\nc,d\r\n";
    RunResult run = pick(head + std::string(65516 - head.size(), 'z'));
    EXPECT_EQ(run.out, "d\n");
    EXPECT_EQ(run.exit_code, 0);

    std::string name = dir + "/t.csv";
    run = pick(head + std::string(65517 - head.size(), 'z'));
    EXPECT_EQ(run.out, "Can't open " + name + ": Too great size of the data\n");
    EXPECT_EQ(run.exit_code, 2);
}

// The test makes a file of 4 GiB and 11 bytes itself, sparse, so that it takes no disk:
// beyond the size that the tests' files may have, so this test has its own limit
// (tests/table_read.cmake). cellpick only asks its length.
TEST_F(Cellpick, ALengthBeyondThirtyTwoBitsDoesNotWrap)
{
    std::string name = dir + "/huge.csv";
    write_file(name, "a\r\nb\r\nc,d\r\n");
    std::error_code error;
    std::filesystem::resize_file(name, (UINT64_C(1) << 32) + 11, error);  // sparse: no disk used
    ASSERT_FALSE(error) << error.message();
    RunResult run = run_program("cellpick", {name});
    EXPECT_EQ(run.out, "Can't open " + name + ": Too great size of the data\n");
    EXPECT_EQ(run.exit_code, 2);
}

// A file's times past 2038 do not fit a 32-bit time_t: on a 32-bit system a program
// built without 64-bit times fails to stat such a file (EOVERFLOW, "Error75"). The
// date is set by the system's touch, whatever this test's own time_t.
TEST_F(Cellpick, AFileDatedPast2038LoadsAsAnyOther)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /bin/sh to set the date, and its file times are 64 bits wide";
#else
    std::string name = dir + "/late.csv";
    write_file(name, "a\r\nb\r\nc,d\r\n");
    const char* set_2040 = "touch -d @2208988800 \"$0\" && test \"$(stat -c %Y \"$0\")\" = 2208988800";
    if (run_program("/bin/sh", {"-c", set_2040, name}).exit_code != 0)
        GTEST_SKIP() << "the file system keeps no date past 2038";
    RunResult run = run_program("cellpick", {name});
    EXPECT_EQ(run.out, "d\n");
    EXPECT_EQ(run.exit_code, 0);
#endif
}

TEST_F(Cellpick, SwitchesNameTheFileBeforeTheElement)
{
    std::string name = dir + "/t.csv";
    for (const std::vector<std::string>& switches : {std::vector<std::string>{"+"}, {"+", "+"}}) {
        RunResult run = pick("a\r\nb\r\nc,d\r\n", switches);
        EXPECT_EQ(run.out, "Reading " + name + "\nd\n");
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST_F(Cellpick, WithoutANameTheUsageText)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"+"}, {"+", "+"}}) {
        RunResult run = run_program("cellpick", args);
        EXPECT_EQ(run.out, usage);
        EXPECT_EQ(run.exit_code, 2);
    }
}

TEST_F(Cellpick, FurtherParametersAreIgnoredAndNoFileIsWritten)
{
    std::string in = dir + "/t.csv";
    std::string out = dir + "/out.csv";
    write_file(in, "a\r\nb\r\nc,d\r\n");
    RunResult run = run_program("cellpick", {in, out, "more"});
    EXPECT_EQ(run.out, "d\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(file_exists(out));
}

TEST_F(Cellpick, FilesThatCannotBeLoaded)
{
    std::string missing = dir + "/missing.csv";
    std::string table = dir + "/t.csv";
    write_file(table, "a\r\nb\r\nc,d\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{missing}, "Can't open " + missing + ": No such file or directory\n"},
        {{"+", missing}, "Can't open " + missing + ": No such file or directory\n"},
        {{dir}, "Can't open " + dir + ": Access denied\n"},
        {{table + "/x"}, "Can't open " + table + "/x: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        RunResult run = run_program("cellpick", c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exit_code, 2);
    }
}

// A name typed in code page 866, as in a Russian batch file, is found and echoed as typed.
TEST_F(Cellpick, ANameInCodePage866IsFoundAndShownAsTyped)
{
    std::string missing = cp866_names_missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::string name = dir + "/" + "Отчёт.csv"_cp866.bytes;
    write_file(name, "a\r\nb\r\nc,Ёж\r\n"_cp866.bytes);
    RunResult run = run_program("cellpick", {"+", name});
    EXPECT_EQ(run.out, "Reading " + name + "\n" + "Ёж\n"_cp866.bytes);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(directory_entries(dir), std::set<std::string>{"Отчёт.csv"_cp866.bytes});
}

// A FIFO is read to its end and loaded like a file of the same bytes.
TEST_F(Cellpick, AFifoLoadsLikeAFileOfItsBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test
    struct Case {
        std::string bytes;
        std::string out;
        int exit_code;
    };
    std::string fifo = dir + "/fifo";
    std::string head = "a\r\nb\r\nc,d\r\n";
    const std::vector<Case> cases = {
        {head, "d\n", 0},
        {"", row_message + column_message + "\n", 0},
        {head + std::string(65516 - head.size(), 'z'), "d\n", 0},
        {head + std::string(65517 - head.size(), 'z'),
         "Can't open " + fifo + ": Too great size of the data\n", 2},
        {std::string(300000, 'z'), "Can't open " + fifo + ": Too great size of the data\n", 2},
    };
    for (const Case& c : cases) {
        unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opened by a relative name: under qemu-user with a sysroot (-L), a fork while
        // another thread has qemu look up an absolute path can leave the child waiting
        // for ever on qemu's lock of that lookup.
        int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir_fd, 0);
        std::thread writer([&] {
            int fd = openat(dir_fd, "fifo", O_WRONLY | O_CLOEXEC);
            close(dir_fd);
            if (fd < 0)
                return;
            size_t done = 0;
            while (done < c.bytes.size()) {
                ssize_t put = write(fd, c.bytes.data() + done, c.bytes.size() - done);
                if (put <= 0)
                    break;
                done += static_cast<size_t>(put);
            }
            close(fd);
        });
        RunResult run = run_program("cellpick", {fifo});
        writer.join();
        EXPECT_EQ(run.out, c.out) << c.bytes.size();
        EXPECT_EQ(run.exit_code, c.exit_code);
    }
#endif
}

// Files of /proc report a size of 0 whatever they hold: they are read to their end,
// with the limit of every other file. The lines of /proc/self/status end with a bare
// LF, which separates fields, so the file reads as one wide row.
TEST_F(Cellpick, AFileThatReportsNoSizeIsReadToItsEnd)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /proc";
#endif
    RunResult run = run_program("cellpick", {"/proc/self/status"});
    EXPECT_EQ(run.out, row_message + "\n");
    EXPECT_EQ(run.exit_code, 0);

    // Reading /proc/self/mem from its start fails (EIO): the open succeeded, and the
    // failed read gives its reason alone, as a file with a size does.
    run = run_program("cellpick", {"/proc/self/mem"});
    EXPECT_EQ(run.out, "Error05\n");
    EXPECT_EQ(run.exit_code, 2);

    if (access("/proc/kallsyms", R_OK) != 0)
        GTEST_SKIP() << "no /proc/kallsyms to read";
    run = run_program("cellpick", {"/proc/kallsyms"});
    EXPECT_EQ(run.out, "Can't open /proc/kallsyms: Too great size of the data\n");
    EXPECT_EQ(run.exit_code, 2);
}

// cellpick is built without the allocation module and without table_swap: static
// linking leaves out what it never calls. The names are looked for in its symbols and
// its debug information, which names a function inlined by link-time optimisation
// too; a build without debug information may leave no name to look for.
TEST_F(Cellpick, CarriesNeitherAllocationNorSwap)
{
    std::string binary = read_file(program_path("cellpick"));
    if (binary.find("_Z10table_openPKc") == std::string::npos)
        GTEST_SKIP() << "cellpick names not even table_open: inlined, without debug information";
    EXPECT_EQ(binary.find("_Z10table_swapv"), std::string::npos);
    EXPECT_EQ(binary.find("_Z9mem_alloct"), std::string::npos);
    EXPECT_EQ(binary.find("parked_table"), std::string::npos);
}
