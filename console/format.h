// The message formatter: printf-style formats with %s, %d, %i, %u, %x, %X, %o, %c and
// %%, their flags, width and precision. A '%' that begins no valid conversion is
// written literally together with the whole rest of the format, and no later
// conversion is carried out; usage texts and one-character formats rely on this.
// Values are passed as a typed list, so a wrong type cannot read stray memory.
//
// Every piece of the output goes to the sink with its kind: the format, numbers,
// characters, padding and own texts are ours; a plain char pointer holds the user's
// bytes. An ASCII text of ours may be passed as a plain literal: its bytes are the
// same either way.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "console/cp866.h"
#include "platform/out.h"

struct MsgArg {
    enum Kind : uint8_t { NONE, USER_TEXT, OWN_TEXT, NUMBER, CHAR } kind;
    const char* text;
    int64_t number;
};

inline MsgArg msg_arg(const char* text)
{
    return {MsgArg::USER_TEXT, text, 0};
}
inline MsgArg msg_arg(OwnText text)
{
    return {MsgArg::OWN_TEXT, text.bytes, 0};
}
inline MsgArg msg_arg(char c)
{
    return {MsgArg::CHAR, nullptr, static_cast<unsigned char>(c)};
}
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) inline MsgArg msg_arg(T value)
{
    return {MsgArg::NUMBER, nullptr, static_cast<int64_t>(value)};
}

// Receives the formatted bytes piece by piece, each piece with its kind.
using MsgSink = void (*)(const char* bytes, size_t count, StdoutKind kind);

void msg_format(MsgSink sink, OwnText format, const MsgArg* args, size_t count);
