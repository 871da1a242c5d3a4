#include "platform/args.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

#include <shellapi.h>  // needs windows.h first

// The OEM form of the command line, made once; it lives as long as the program.
static char** oem_list;
static int oem_count;

static char* oem_text(const wchar_t* wide)
{
    int size = WideCharToMultiByte(CP_OEMCP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    char* text = size > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    if (text == nullptr || WideCharToMultiByte(CP_OEMCP, 0, wide, -1, text, size, nullptr, nullptr) <= 0) {
        std::free(text);
        return nullptr;
    }
    return text;
}

// False when the command line cannot be had or converted; main's list then stays.
static bool make_oem_list()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return false;
    char** list = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    bool made = list != nullptr;
    for (int i = 0; made && i < count; i++)
        made = (list[i] = oem_text(wide[i])) != nullptr;
    LocalFree(wide);
    if (!made) {
        for (int i = 0; list != nullptr && i < count; i++)
            std::free(list[i]);
        std::free(list);
        return false;
    }
    oem_list = list;
    oem_count = count;
    return true;
}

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

void plat_args(int* count, char*** text)
{
    if (!is_main_list(*count, *text))
        return;
    if (oem_list == nullptr && !make_oem_list())
        return;
    *count = oem_count;
    *text = oem_list;
}
