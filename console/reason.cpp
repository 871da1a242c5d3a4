/*
 * Sorts an error number by its platform kind and returns a fixed literal, or else digits written
 * behind "Error" in one static buffer.
 */
#include "console/reason.h"

#include "platform/file.h"

// "Error" and the digits of an unlisted error number; two digits below 100.
static char error_text[16] = "Error";

static const char* digits_text(unsigned number)
{
    char digits[12];
    int count = 0;
    // Digits come out lowest first and are copied back in reverse; 5 gains a 0 and reads
    // "Error05".
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    if (count < 2)
        digits[count++] = '0';
    // Five letters, up to ten digits and the terminator fill the 16 bytes exactly.
    char* p = error_text + 5;
    while (count > 0)
        *p++ = digits[--count];
    *p = '\0';
    return error_text;
}

const char* msg_reason(int number)
{
    switch (plat_error_kind(number)) {
    case PLAT_ERROR_MISSING:
    case PLAT_ERROR_NOT_DIRECTORY:
        return "No such file or directory";
    case PLAT_ERROR_TOO_MANY:
        return "Too many open files";
    case PLAT_ERROR_DENIED:
        return "Access denied";
    case PLAT_ERROR_NO_MEMORY:
        return "Out of memory";
    case PLAT_ERROR_DISK_FULL:
    case PLAT_ERROR_NO_READER:
    case PLAT_ERROR_OTHER:
        break;
    }
    return digits_text(static_cast<unsigned>(number));
}
