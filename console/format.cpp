/*
 * Walks the format once from left to right, sending literal stretches to the sink as they stand
 * and turning each '%' sequence into a Conversion that says how the next value is printed. One
 * counter of used values is shared by parsing and printing, because a '*' takes its value before
 * the conversion takes its own. Nothing is gathered in a buffer, so padding, sign, zeros and
 * digits must be sent in the order they appear in the output.
 */
#include "console/format.h"

#include <cstring>

// One parsed conversion: %[flags][width][.precision][length]conversion.
struct Conversion {
    bool left, plus, space, zero;
    int32_t width;
    int32_t precision;  // -1: none given
    char letter;  // d, s, c, ...; % for a literal %
    const char* end;  // first byte after the conversion
};

// The cap also keeps the arithmetic in range: read_number reaches at most 65535 * 10 + 9 before it
// cuts back.
static const int32_t WIDEST = 65535;  // width and precision are capped here
// This run and ZEROS must each hold the 32 bytes that put_repeated may send at once.
static const char* const PADDING = "                                ";
static const char* const ZEROS = "00000000000000000000000000000000";

static void put_repeated(MsgSink sink, const char* run, int32_t count)
{
    // A count of 70 goes out as 32, 32 and 6; zero or less sends nothing.
    while (count > 0) {
        int32_t piece = count < 32 ? count : 32;
        sink(run, static_cast<size_t>(piece), TEXT_OWN);
        count -= piece;
    }
}

static const char* read_number(const char* p, int32_t* value)
{
    int32_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        // Digits after the cap is reached are still consumed, so parsing goes on behind the whole
        // number.
        if (n > WIDEST)
            n = WIDEST;
        p++;
    }
    *value = n;
    // Without digits the value is 0 and p has not moved: "%.s" thus has precision 0 and prints no
    // text.
    return p;
}

static const MsgArg* next_arg(const MsgArg* args, size_t count, size_t* used)
{
    return *used < count ? &args[(*used)++] : nullptr;
}

static bool is_text(const MsgArg* arg)
{
    return arg->kind == MsgArg::USER_TEXT || arg->kind == MsgArg::OWN_TEXT;
}

static int32_t arg_int(const MsgArg* arg)
{
    // A missing or text value counts as 0. Clamping both ends lets parse_conversion negate a width
    // without overflow.
    if (arg == nullptr || is_text(arg))
        return 0;
    if (arg->number > WIDEST)
        return WIDEST;
    if (arg->number < -WIDEST)
        return -WIDEST;
    return static_cast<int32_t>(arg->number);
}

// Parses the conversion after the '%' at p. Returns false when the bytes there are no
// valid conversion. A '*' takes its value from the argument list.
static bool parse_conversion(const char* p, Conversion* conv, const MsgArg* args, size_t count, size_t* used)
{
    *conv = Conversion{false, false, false, false, 0, -1, 0, nullptr};
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" is the zero
    // flag and width 8; '#' is accepted without effect.
    for (;; p++) {
        if (*p == '-')
            conv->left = true;
        else if (*p == '+')
            conv->plus = true;
        else if (*p == ' ')
            conv->space = true;
        else if (*p == '0')
            conv->zero = true;
        else if (*p != '#')
            break;
    }
    if (*p == '*') {
        conv->width = arg_int(next_arg(args, count, used));
        // A negative width from '*' means left alignment: -5 acts like "%-5d".
        if (conv->width < 0) {
            conv->left = true;
            conv->width = -conv->width;
        }
        p++;
    } else {
        p = read_number(p, &conv->width);
    }
    if (*p == '.') {
        p++;
        if (*p == '*') {
            conv->precision = arg_int(next_arg(args, count, used));
            if (conv->precision < 0)
                conv->precision = -1;
            p++;
        } else {
            p = read_number(p, &conv->precision);
        }
    }
    // Length letters are only skipped, doubled ones such as "ll" as a pair, since each value
    // already arrives as 64 bits.
    if (*p == 'h' || *p == 'l')
        p += p[1] == p[0] ? 2 : 1;
    else if (*p == 'L' || *p == 'j' || *p == 'z' || *p == 't')
        p++;
    // The terminator needs its own test because strchr would find it at the end of the list.
    if (*p == '\0' || std::strchr("diuxXocs%", *p) == nullptr)
        return false;
    conv->letter = *p;
    conv->end = p + 1;
    return true;
}

static void put_padded(MsgSink sink, const Conversion& conv, const char* body, size_t length, StdoutKind kind)
{
    size_t width = static_cast<size_t>(conv.width);
    // The width is a minimum: a longer body is sent whole, with no padding.
    int32_t pad = width > length ? static_cast<int32_t>(width - length) : 0;
    if (!conv.left)
        put_repeated(sink, PADDING, pad);
    sink(body, length, kind);
    if (conv.left)
        put_repeated(sink, PADDING, pad);
}

static void put_text(MsgSink sink, const Conversion& conv, const char* text, StdoutKind kind)
{
    if (text == nullptr) {
        text = "(null)";
        // The replacement is our text, not the user's bytes, so its kind changes too. Precision
        // still cuts it: "%.3s" gives "(nu".
        kind = TEXT_OWN;
    }
    size_t length = std::strlen(text);
    if (conv.precision >= 0 && length > static_cast<size_t>(conv.precision))
        length = static_cast<size_t>(conv.precision);
    put_padded(sink, conv, text, length, kind);
}

static void put_number(MsgSink sink, const Conversion& conv, int64_t value)
{
    bool is_signed = conv.letter == 'd' || conv.letter == 'i';
    uint64_t magnitude;
    const char* sign = "";
    if (is_signed) {
        // Negating as unsigned also gives the right magnitude for the smallest 64-bit value, which
        // has no positive counterpart.
        magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        sign = value < 0 ? "-" : conv.plus ? "+" : conv.space ? " " : "";
    } else {
        magnitude = static_cast<uint32_t>(value);  // negative values read as 32-bit unsigned
    }
    unsigned base = conv.letter == 'o' ? 8 : (conv.letter == 'x' || conv.letter == 'X') ? 16 : 10;
    const char* digits = conv.letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[32];
    int32_t length = 0;
    // Digits fill the buffer from its end, lowest first, so they read in order without reversing.
    // Zero leaves this loop with no digits.
    while (magnitude > 0) {
        text[sizeof text - 1 - length++] = digits[magnitude % base];
        magnitude /= base;
    }
    // Zero prints as "0" unless the precision is 0, which leaves the digits empty.
    if (length == 0 && conv.precision != 0)
        text[sizeof text - 1 - length++] = '0';
    int32_t sign_length = static_cast<int32_t>(std::strlen(sign));
    int32_t zeros = conv.precision > length ? conv.precision - length : 0;
    // The zero flag fills the width between sign and digits, and gives way to left alignment or a
    // precision. For "%06d" and -42, sign 1 and length 2 leave 3 zeros: "-00042", with no padding.
    if (conv.zero && !conv.left && conv.precision < 0 && conv.width > sign_length + length)
        zeros = conv.width - sign_length - length;
    int32_t total = sign_length + zeros + length;
    int32_t pad = conv.width > total ? conv.width - total : 0;
    if (!conv.left)
        put_repeated(sink, PADDING, pad);
    sink(sign, static_cast<size_t>(sign_length), TEXT_OWN);
    put_repeated(sink, ZEROS, zeros);
    sink(text + sizeof text - length, static_cast<size_t>(length), TEXT_OWN);
    if (conv.left)
        put_repeated(sink, PADDING, pad);
}

static void put_conversion(MsgSink sink, const Conversion& conv, const MsgArg* arg)
{
    if (conv.letter == '%') {
        put_padded(sink, conv, "%", 1, TEXT_OWN);
        return;
    }
    if (arg == nullptr)
        return;  // more conversions than values: the missing ones print nothing
    // The kind of the value outranks the letter: a text given to %d is printed as text.
    if (is_text(arg)) {
        put_text(sink, conv, arg->text, arg->kind == MsgArg::OWN_TEXT ? TEXT_OWN : TEXT_USER);
    } else if (conv.letter == 'c' || (conv.letter == 's' && arg->kind == MsgArg::CHAR)) {
        // A number printed with %c keeps its low byte: 321 gives the byte 65.
        char c = static_cast<char>(arg->number);
        put_padded(sink, conv, &c, 1, TEXT_OWN);
    } else if (conv.letter == 's') {
        Conversion decimal = conv;
        decimal.letter = 'd';
        // A precision would shorten a text but add zeros to a number, so %s drops it here.
        decimal.precision = -1;
        put_number(sink, decimal, arg->number);
    } else {
        put_number(sink, conv, arg->number);
    }
}

void msg_format(MsgSink sink, OwnText format, const MsgArg* args, size_t count)
{
    size_t used = 0;
    const char* p = format.bytes;
    while (*p != '\0') {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            sink(p, std::strlen(p), TEXT_OWN);
            return;
        }
        if (percent > p)
            sink(p, static_cast<size_t>(percent - p), TEXT_OWN);
        Conversion conv;
        if (!parse_conversion(percent + 1, &conv, args, count, &used)) {
            sink(percent, std::strlen(percent), TEXT_OWN);
            return;
        }
        // Values for '*' were taken during parsing, so "%*.*s" uses width, precision and text in
        // that order; "%%" takes no value of its own.
        const MsgArg* arg = conv.letter == '%' ? nullptr : next_arg(args, count, &used);
        put_conversion(sink, conv, arg);
        p = conv.end;
    }
}
