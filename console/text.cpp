/*
 * Copies and appends cut the source to the room left, while numbers are built backwards in a
 * static buffer and then moved to its start.
 */
#include "console/text.h"

#include <cstring>

static char number_text[12];  // "-2147483648" and its terminator

char* text_copy(char* dest, const char* source, uint16_t size)
{
    if (size == 0)
        return dest;
    // strncpy adds no terminator when the source fills the room, so the last byte is set here.
    dest[size - 1] = '\0';
    std::strncpy(dest, source, size - 1u);
    return dest;
}

char* text_append(char* dest, const char* source, uint16_t size)
{
    if (size == 0)
        return dest;
    size_t length = strnlen(dest, size);
    // No terminator within size bytes: dest stays as it is.
    if (length >= size)
        return dest;
    // With size 8 and "abcde" in dest, 2 more bytes fit.
    size_t room = size - 1u - length;
    size_t taken = strnlen(source, room);
    std::memcpy(dest + length, source, taken);
    dest[length + taken] = '\0';
    return dest;
}

static char* digits_of(uint32_t magnitude, bool negative)
{
    char* p = number_text + sizeof number_text - 1;
    *p = '\0';
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        *--p = '-';
    // Keep the text at the buffer's start, where callers find it.
    std::memmove(number_text, p, std::strlen(p) + 1);
    return number_text;
}

char* long_text(int32_t value)
{
    // Unsigned negation gives INT32_MIN its magnitude, 2147483648.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return digits_of(magnitude, value < 0);
}

char* ulong_text(uint32_t value)
{
    return digits_of(value, false);
}
