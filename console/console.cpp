/*
 * Prints messages to standard output and ends the program on errors: the other message operations
 * all print through msg_vout, and both error paths leave through the replaceable fatal_exit.
 */
#include "console/console.h"

#include "platform/out.h"

MsgHook msg_hook = msg_hook_clear;
int16_t verbosity = 0;
MsgHook fatal_exit = msg_exit_fatal;
uint16_t error_state = 0;
int16_t keep_going = 0;
int (*msg_answer_end)(int code) = nullptr;

void msg_hook_clear()
{
    msg_hook = nullptr;
}

void msg_exit_fatal()
{
    plat_exit(msg_end(2));
}

// The check itself is console/answer.cpp's, linked only into the programs that call
// msg_answer(), with the error texts it needs.
int msg_end(int code)
{
    return msg_answer_end != nullptr ? msg_answer_end(code) : code;
}

static void run_hook()
{
    if (msg_hook != nullptr)
        msg_hook();
}

void msg_vout(OwnText format, const MsgArg* args, size_t count)
{
    run_hook();
    msg_format(plat_stdout_write, format, args, count);
}

void msg_vinfo(OwnText format, const MsgArg* args, size_t count)
{
    // Returning before msg_vout also leaves the hook unrun, so a silenced message does not touch
    // the transient display.
    if (verbosity < 0)
        return;
    msg_vout(format, args, count);
}

void msg_verror(OwnText format, const MsgArg* args, size_t count)
{
    msg_vout(format, args, count);
    if (keep_going > 0) {
        error_state |= ERROR_RECORDED;
        return;
    }
    // Should a replaced fatal_exit return, the caller goes on without ERROR_RECORDED having been
    // set here.
    fatal_exit();
}

void msg_vfatal(OwnText format, const MsgArg* args, size_t count)
{
    msg_vout(format, args, count);
    fatal_exit();
}
