// The console: the one way every program writes to the user. Four message operations
// print a format to standard output after running the one-shot pre-print hook, through
// which a display with transient text (a progress bar, a seconds counter) tidies the
// line first. msg_error applies the error policy: end the program with exit code 2,
// or record the error and go on while keep_going is above 0. msg_fatal always calls
// fatal_exit. A format is always a text of our own (console/cp866.h); the user's bytes
// come only as values.
#pragma once

#include <cstdint>

#include "console/format.h"

using MsgHook = void (*)();

extern MsgHook msg_hook;  // run before each message; a hook empties it itself
extern int16_t verbosity;  // below 0: msg_info is silent; above 0: files are named
extern MsgHook fatal_exit;  // ends the program after a fatal message
extern uint16_t error_state;  // ERROR_RECORDED once an error was reported under keep_going
extern int16_t keep_going;  // above 0: msg_error records and returns

inline constexpr uint16_t ERROR_RECORDED = 2;

// The shared formats.
inline constexpr OwnText MSG_VERB_NAME = "%s %s\n";  // verb and file name
inline constexpr OwnText MSG_LINE = "%s\n";  // a single text
inline constexpr OwnText MSG_FAILURE = "%s %s: %s\n";  // what failed, file name, reason
inline constexpr OwnText MSG_LABEL = "%s: %s\n";  // label and value

void msg_hook_clear();
void msg_exit_fatal();  // the default fatal_exit: msg_end(2) as exit code, streams flushed

// The programs whose answer is what they print (cellpick, ZEPT, progname, argcount,
// arglist) call msg_answer() first. From then on a write of standard output that
// failed makes the program end with exit code 2, whatever else it would end with,
// after one line on standard error that says why: "Can't write standard output: "
// and the reason. A reader that has gone (a pipe closed on purpose, as by `| head`)
// gets no line, only the exit code. The other programs' messages are no answer: a
// failure to write them changes nothing.
void msg_answer();
// The exit code a program ends with when it would end with code: code itself, or 2
// after msg_answer() when a write of standard output has failed. Writes out what is
// still waiting to go to standard output first.
int msg_end(int code);
// What msg_end asks once msg_answer() has set it; empty for the other programs.
extern int (*msg_answer_end)(int code);

void msg_vout(OwnText format, const MsgArg* args, size_t count);
void msg_vinfo(OwnText format, const MsgArg* args, size_t count);
void msg_verror(OwnText format, const MsgArg* args, size_t count);
void msg_vfatal(OwnText format, const MsgArg* args, size_t count);

template <class... A>
void msg_out(OwnText format, const A&... values)
{
    const MsgArg args[] = {msg_arg(values)..., MsgArg{}};
    msg_vout(format, args, sizeof...(A));
}

template <class... A>
void msg_info(OwnText format, const A&... values)
{
    const MsgArg args[] = {msg_arg(values)..., MsgArg{}};
    msg_vinfo(format, args, sizeof...(A));
}

template <class... A>
void msg_error(OwnText format, const A&... values)
{
    const MsgArg args[] = {msg_arg(values)..., MsgArg{}};
    msg_verror(format, args, sizeof...(A));
}

template <class... A>
void msg_fatal(OwnText format, const A&... values)
{
    const MsgArg args[] = {msg_arg(values)..., MsgArg{}};
    msg_vfatal(format, args, sizeof...(A));
}
