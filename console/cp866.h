// The programs' own texts: usage texts, labels, messages and the formats themselves.
// They are stored in code page 866, the code page in which the programs show Russian,
// and carry their own type, OwnText, apart from the user's bytes (arguments, file
// names, table fields), which are plain char pointers. The output may show an own text
// in the terminal's character set; the user's bytes always pass as given.
//
// A Russian text is written readable in the source, "Имя программы: "_cp866, and turned
// into its code page 866 bytes while compiling; a character outside the code page stops
// the build. A plain literal is an own text too, but only when it is ASCII, which reads
// the same in both: "%s\n" converts, "Имя" stops the build. A char pointer known only
// at run time does not convert, so that a user's text cannot become a format.
#pragma once

#include <cstddef>

namespace cp866_detail {

void not_in_code_page_866();  // never defined: calling it at compile time is an error
void not_ascii_use_the_cp866_suffix();  // likewise

consteval const char* ascii_only(const char* text)
{
    for (const char* p = text; p != nullptr && *p != '\0'; p++)
        if (static_cast<unsigned char>(*p) >= 0x80)
            not_ascii_use_the_cp866_suffix();
    return text;
}

struct Vouched {};  // marks an own text put together at run time

}  // namespace cp866_detail

struct OwnText {
    const char* bytes;  // NUL-terminated, code page 866; may be null

    consteval OwnText(const char* literal) : bytes(cp866_detail::ascii_only(literal)) {}
    constexpr OwnText(const char* text, cp866_detail::Vouched) : bytes(text) {}
};

// An own text that exists only at run time: a character of a label, the digits of a
// count. The caller vouches that no byte of it came from the user.
constexpr OwnText own_text(const char* text)
{
    return OwnText(text, cp866_detail::Vouched{});
}

namespace cp866_detail {

template <size_t N>
struct Utf8Text {
    char bytes[N];
    consteval Utf8Text(const char (&text)[N])
    {
        for (size_t i = 0; i < N; i++)
            bytes[i] = text[i];
    }
};

consteval unsigned char cp866_of(unsigned code)
{
    if (code < 0x80)
        return static_cast<unsigned char>(code);
    if (code >= 0x410 && code <= 0x43F)  // А..Я, а..п
        return static_cast<unsigned char>(code - 0x410 + 0x80);
    if (code >= 0x440 && code <= 0x44F)  // р..я
        return static_cast<unsigned char>(code - 0x440 + 0xE0);
    if (code == 0x401)  // Ё
        return 0xF0;
    if (code == 0x451)  // ё
        return 0xF1;
    not_in_code_page_866();
    return 0;
}

template <size_t N>
struct Cp866Text {
    char bytes[N] = {};
};

template <size_t N>
consteval Cp866Text<N> to_cp866(const Utf8Text<N>& source)
{
    Cp866Text<N> result;
    size_t out = 0;
    for (size_t i = 0; i < N && source.bytes[i] != '\0';) {
        unsigned lead = static_cast<unsigned char>(source.bytes[i]);
        unsigned code = lead;
        size_t length = 1;
        if (lead >= 0xC0 && lead < 0xE0 && i + 1 < N) {
            code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(source.bytes[i + 1]) & 0x3Fu);
            length = 2;
        } else if (lead >= 0x80) {
            not_in_code_page_866();
        }
        result.bytes[out++] = static_cast<char>(cp866_of(code));
        i += length;
    }
    return result;
}

template <Utf8Text S>
inline constexpr auto text_866 = to_cp866(S);

}  // namespace cp866_detail

template <cp866_detail::Utf8Text S>
constexpr OwnText operator""_cp866()
{
    return own_text(cp866_detail::text_866<S>.bytes);
}
