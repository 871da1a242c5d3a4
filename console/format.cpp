#include "console/format.h"

#include <cstring>

// One parsed conversion: %[flags][width][.precision][length]conversion.
struct Spec {
    bool left, plus, space, zero;
    int32_t width;
    int32_t precision;  // -1: none given
    char conversion;
    const char* end;  // first byte after the conversion
};

static const int32_t WIDEST = 65535;  // width and precision are capped here
static const char* const PADDING = "                                ";
static const char* const ZEROS = "00000000000000000000000000000000";

static void put_repeated(MsgSink sink, const char* run, int32_t count)
{
    while (count > 0) {
        int32_t piece = count < 32 ? count : 32;
        sink(run, static_cast<size_t>(piece));
        count -= piece;
    }
}

static const char* read_number(const char* p, int32_t* value)
{
    int32_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > WIDEST)
            n = WIDEST;
        p++;
    }
    *value = n;
    return p;
}

static const MsgArg* next_arg(const MsgArg* args, size_t count, size_t* used)
{
    return *used < count ? &args[(*used)++] : nullptr;
}

static int32_t arg_int(const MsgArg* arg)
{
    if (arg == nullptr || arg->kind == MsgArg::TEXT)
        return 0;
    if (arg->number > WIDEST)
        return WIDEST;
    if (arg->number < -WIDEST)
        return -WIDEST;
    return static_cast<int32_t>(arg->number);
}

// Parses the conversion after the '%' at p. Returns false when the bytes there are no
// valid conversion. A '*' takes its value from the argument list.
static bool parse_spec(const char* p, Spec* spec, const MsgArg* args, size_t count, size_t* used)
{
    *spec = Spec{false, false, false, false, 0, -1, 0, nullptr};
    for (;; p++) {
        if (*p == '-')
            spec->left = true;
        else if (*p == '+')
            spec->plus = true;
        else if (*p == ' ')
            spec->space = true;
        else if (*p == '0')
            spec->zero = true;
        else if (*p != '#')
            break;
    }
    if (*p == '*') {
        spec->width = arg_int(next_arg(args, count, used));
        if (spec->width < 0) {
            spec->left = true;
            spec->width = -spec->width;
        }
        p++;
    } else {
        p = read_number(p, &spec->width);
    }
    if (*p == '.') {
        p++;
        if (*p == '*') {
            spec->precision = arg_int(next_arg(args, count, used));
            if (spec->precision < 0)
                spec->precision = -1;
            p++;
        } else {
            p = read_number(p, &spec->precision);
        }
    }
    if (*p == 'h' || *p == 'l')
        p += p[1] == p[0] ? 2 : 1;
    else if (*p == 'L' || *p == 'j' || *p == 'z' || *p == 't')
        p++;
    if (*p == '\0' || std::strchr("diuxXocs%", *p) == nullptr)
        return false;
    spec->conversion = *p;
    spec->end = p + 1;
    return true;
}

static void put_padded(MsgSink sink, const Spec& spec, const char* body, size_t length)
{
    size_t width = static_cast<size_t>(spec.width);
    int32_t pad = width > length ? static_cast<int32_t>(width - length) : 0;
    if (!spec.left)
        put_repeated(sink, PADDING, pad);
    sink(body, length);
    if (spec.left)
        put_repeated(sink, PADDING, pad);
}

static void put_text(MsgSink sink, const Spec& spec, const char* text)
{
    if (text == nullptr)
        text = "(null)";
    size_t length = std::strlen(text);
    if (spec.precision >= 0 && length > static_cast<size_t>(spec.precision))
        length = static_cast<size_t>(spec.precision);
    put_padded(sink, spec, text, length);
}

static void put_number(MsgSink sink, const Spec& spec, int64_t value)
{
    bool is_signed = spec.conversion == 'd' || spec.conversion == 'i';
    uint64_t magnitude;
    const char* sign = "";
    if (is_signed) {
        magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        sign = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
    } else {
        magnitude = static_cast<uint32_t>(value);  // negative values read as 32-bit unsigned
    }
    unsigned base = spec.conversion == 'o' ? 8 : (spec.conversion == 'x' || spec.conversion == 'X') ? 16 : 10;
    const char* digits = spec.conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[32];
    int32_t length = 0;
    while (magnitude > 0) {
        text[sizeof text - 1 - length++] = digits[magnitude % base];
        magnitude /= base;
    }
    if (length == 0 && spec.precision != 0)
        text[sizeof text - 1 - length++] = '0';
    int32_t sign_length = static_cast<int32_t>(std::strlen(sign));
    int32_t zeros = spec.precision > length ? spec.precision - length : 0;
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > sign_length + length)
        zeros = spec.width - sign_length - length;
    int32_t total = sign_length + zeros + length;
    int32_t pad = spec.width > total ? spec.width - total : 0;
    if (!spec.left)
        put_repeated(sink, PADDING, pad);
    sink(sign, static_cast<size_t>(sign_length));
    put_repeated(sink, ZEROS, zeros);
    sink(text + sizeof text - length, static_cast<size_t>(length));
    if (spec.left)
        put_repeated(sink, PADDING, pad);
}

static void put_conversion(MsgSink sink, const Spec& spec, const MsgArg* arg)
{
    if (spec.conversion == '%') {
        put_padded(sink, spec, "%", 1);
        return;
    }
    if (arg == nullptr)
        return;  // more conversions than values: the missing ones print nothing
    if (arg->kind == MsgArg::TEXT) {
        put_text(sink, spec, arg->text);
    } else if (spec.conversion == 'c') {
        char c = static_cast<char>(arg->number);
        put_padded(sink, spec, &c, 1);
    } else if (spec.conversion == 's' && arg->kind == MsgArg::CHAR) {
        char c = static_cast<char>(arg->number);
        put_padded(sink, spec, &c, 1);
    } else if (spec.conversion == 's') {
        Spec decimal = spec;
        decimal.conversion = 'd';
        decimal.precision = -1;
        put_number(sink, decimal, arg->number);
    } else {
        put_number(sink, spec, arg->number);
    }
}

void msg_format(MsgSink sink, const char* format, const MsgArg* args, size_t count)
{
    size_t used = 0;
    const char* p = format;
    while (*p != '\0') {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            sink(p, std::strlen(p));
            return;
        }
        if (percent > p)
            sink(p, static_cast<size_t>(percent - p));
        Spec spec;
        if (!parse_spec(percent + 1, &spec, args, count, &used)) {
            sink(percent, std::strlen(percent));
            return;
        }
        const MsgArg* arg = spec.conversion == '%' ? nullptr : next_arg(args, count, &used);
        put_conversion(sink, spec, arg);
        p = spec.end;
    }
}
