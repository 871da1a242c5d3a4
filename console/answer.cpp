// The end of a program whose answer is what it prints: a write of standard output
// that failed makes its exit code 2, and standard error says why.
#include <cstring>

#include "console/console.h"
#include "console/reason.h"
#include "platform/file.h"
#include "platform/out.h"

// The line for standard error, made whole before it is written in one piece.
static char error_line[128];
static size_t error_line_length;

static void collect(const char* bytes, size_t count, StdoutKind)
{
    size_t room = sizeof error_line - error_line_length;
    size_t taken = count < room ? count : room;
    std::memcpy(error_line + error_line_length, bytes, taken);
    error_line_length += taken;
}

static int answer_end(int code)
{
    int number = plat_stdout_flush();
    if (number == 0)
        return code;
    PlatErrorKind kind = plat_error_kind(number);
    if (kind != PLAT_ERROR_NO_READER) {
        // A full disk reads as file access says it when a write falls short.
        OwnText reason = kind == PLAT_ERROR_DISK_FULL ? OwnText("Disk full") : own_text(msg_reason(number));
        const MsgArg args[] = {msg_arg(OwnText("Can't write")), msg_arg(OwnText("standard output")),
                               msg_arg(reason), MsgArg{}};
        error_line_length = 0;
        msg_format(collect, MSG_FAILURE, args, 3);
        plat_stderr_write(error_line, error_line_length);
    }
    return 2;
}

void msg_answer()
{
    msg_answer_end = answer_end;
}
