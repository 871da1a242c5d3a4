/*
 * Picks the locale name in force for character types and tells from its character set part whether
 * that is UTF-8.
 */
#include "platform/posix/locale_name.h"

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

const char* locale_ctype_name()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        // An empty variable counts as unset, so the next one is tried.
        if (name != nullptr && *name != '\0')
            return name;
    }
    return nullptr;
}

// Character set names compare as locale names write them: letters in either case, and
// only letters and digits count.
bool locale_name_says_utf8(const char* name)
{
    static const char UTF8[] = "utf8";
    const char* p = name;
    while (*p != '\0' && *p != '.')
        p++;
    if (*p == '\0')
        return false;
    size_t matched = 0;
    // Stops at a modifier: "de_DE.UTF-8@euro" compares only "UTF-8", whose hyphen is skipped, and
    // matches.
    for (p++; *p != '\0' && *p != '@'; p++) {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if ((c < 'a' || c > 'z') && (c < '0' || c > '9'))
            continue;
        if (matched == sizeof UTF8 - 1 || c != UTF8[matched])
            return false;
        matched++;
    }
    // A mere beginning such as "utf" matches 3 of 4 and fails.
    return matched == sizeof UTF8 - 1;
}
