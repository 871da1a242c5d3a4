#include "platform/args.h"

#include <cstdlib>
#include <cstring>

#include "platform/windows/names.h"

// True when the list is the one the C runtime made for main (main gets a copy of it).
static bool is_main_list(int count, char** text)
{
    if (count != __argc || text == nullptr)
        return false;
    for (int i = 0; i < count; i++)
        if (text[i] == nullptr || std::strcmp(text[i], __argv[i]) != 0)
            return false;
    return true;
}

// The C runtime's list is in the ANSI code page, fitted to look-alikes where the code
// page lacks a character; the shown list takes its place (platform/windows/names.h).
// Should the command line not be had, main's list stays.
void plat_args(int* count, char*** text)
{
    if (is_main_list(*count, *text))
        plat_shown_arguments(count, text);
}
