#include "platform/windows/names.h"

#include <cstdlib>
#include <cwchar>

#include <shellapi.h>  // needs windows.h first

#include "platform/windows/console_writer.h"

// The command line, made once: each entry as typed and as shown, side by side, and a
// copy of the shown list for the programs, which may rearrange it (the "+" switches).
static wchar_t** typed_list;
static char** shown_list;
static char** programs_list;
static int list_count;

static const wchar_t LONG_PREFIX[] = L"\\\\?\\";
static const wchar_t UNC_PREFIX[] = L"\\\\?\\UNC\\";

// The same choice as standard output makes for our own texts (platform/windows/out.cpp).
UINT plat_shown_code_page()
{
    Console console;
    if (plat_console_of(GetStdHandle(STD_OUTPUT_HANDLE), &console) && console.code_page == CP_UTF8)
        return CP_UTF8;
    return GetOEMCP();
}

// A character beyond the Basic Multilingual Plane is two UTF-16 units, which the
// conversion would show as two '?'. Where the code page lacks such a character, the
// copy has one '?' for it, so that each character lacking shows as one.
static wchar_t* one_unit_for_each_lacking(const wchar_t* typed, UINT code_page)
{
    size_t length = std::wcslen(typed);
    auto* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (copy == nullptr)
        return nullptr;
    wchar_t* out = copy;
    for (size_t i = 0; i < length; i++) {
        *out++ = typed[i];
        if (!IS_HIGH_SURROGATE(typed[i]) || !IS_LOW_SURROGATE(typed[i + 1]))
            continue;
        char bytes[8];
        BOOL lacking = FALSE;
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, typed + i, 2, bytes, sizeof bytes, "?",
                            &lacking);
        if (lacking)
            out[-1] = L'?';
        else
            *out++ = typed[i + 1];
        i++;
    }
    *out = L'\0';
    return copy;
}

static char* converted(const wchar_t* typed, UINT code_page, DWORD flags, const char* unknown)
{
    int size = WideCharToMultiByte(code_page, flags, typed, -1, nullptr, 0, unknown, nullptr);
    char* text = size > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    if (text == nullptr ||
        WideCharToMultiByte(code_page, flags, typed, -1, text, size, unknown, nullptr) <= 0) {
        std::free(text);
        return nullptr;
    }
    return text;
}

// UTF-8 takes neither the flag nor a default character; it has every character.
static char* shown_text(const wchar_t* typed, UINT code_page)
{
    if (code_page == CP_UTF8)
        return converted(typed, code_page, 0, nullptr);
    wchar_t* each = one_unit_for_each_lacking(typed, code_page);
    char* text = each != nullptr ? converted(each, code_page, WC_NO_BEST_FIT_CHARS, "?") : nullptr;
    std::free(each);
    return text;
}

static wchar_t* read_text(const char* text, UINT code_page)
{
    int size = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
    auto* wide =
        size > 0 ? static_cast<wchar_t*>(std::malloc(static_cast<size_t>(size) * sizeof(wchar_t))) : nullptr;
    if (wide == nullptr || MultiByteToWideChar(code_page, 0, text, -1, wide, size) <= 0) {
        std::free(wide);
        return nullptr;
    }
    return wide;
}

static void free_lists(int count)
{
    for (int i = 0; shown_list != nullptr && i < count; i++)
        std::free(shown_list[i]);
    std::free(shown_list);
    std::free(programs_list);
    shown_list = programs_list = nullptr;
}

static bool make_lists()
{
    int count = 0;
    wchar_t** typed = CommandLineToArgvW(GetCommandLineW(), &count);
    if (typed == nullptr)
        return false;
    size_t places = static_cast<size_t>(count) + 1;
    shown_list = static_cast<char**>(std::calloc(places, sizeof(char*)));
    programs_list = static_cast<char**>(std::calloc(places, sizeof(char*)));
    bool made = shown_list != nullptr && programs_list != nullptr;
    UINT code_page = plat_shown_code_page();
    for (int i = 0; made && i < count; i++)
        made = (shown_list[i] = programs_list[i] = shown_text(typed[i], code_page)) != nullptr;
    if (!made) {
        free_lists(count);
        LocalFree(typed);
        return false;
    }
    typed_list = typed;  // kept, as the names to open by
    list_count = count;
    return true;
}

bool plat_shown_arguments(int* count, char*** text)
{
    if (typed_list == nullptr && !make_lists())
        return false;
    *count = list_count;
    *text = programs_list;
    return true;
}

static const wchar_t* typed_form(const char* name)
{
    for (int i = 0; i < list_count; i++)
        if (shown_list[i] == name)
            return typed_list[i];
    return nullptr;
}

static wchar_t* joined(const wchar_t* head, const wchar_t* tail)
{
    size_t head_length = std::wcslen(head);
    size_t tail_length = std::wcslen(tail);
    auto* text = static_cast<wchar_t*>(std::malloc((head_length + tail_length + 1) * sizeof(wchar_t)));
    if (text == nullptr)
        return nullptr;
    std::wmemcpy(text, head, head_length + 1);
    std::wmemcpy(text + head_length, tail, tail_length + 1);
    return text;
}

// The long form of a full path: C:\x as \\?\C:\x, \\server\share\x as
// \\?\UNC\server\share\x; a device path (\\.\x) stays as it is.
static wchar_t* long_form_of(const wchar_t* full)
{
    if (full[0] != L'\0' && full[1] == L':' && full[2] == L'\\')
        return joined(LONG_PREFIX, full);
    if (full[0] == L'\\' && full[1] == L'\\' && full[2] != L'.' && full[2] != L'?')
        return joined(UNC_PREFIX, full + 2);
    return joined(L"", full);
}

// The long form switches off the system's tidying of a path (/ for \, . and ..), so
// the path is made full, and thereby tidied, first.
static wchar_t* system_form(const wchar_t* typed)
{
    if (std::wcsncmp(typed, LONG_PREFIX, 4) == 0)
        return joined(L"", typed);
    DWORD size = GetFullPathNameW(typed, 0, nullptr, nullptr);
    if (size <= MAX_PATH)  // short enough as it is, or no full form: the system says
        return joined(L"", typed);
    auto* full = static_cast<wchar_t*>(std::malloc(size * sizeof(wchar_t)));
    if (full == nullptr)
        return nullptr;
    DWORD length = GetFullPathNameW(typed, size, full, nullptr);
    wchar_t* result = length > 0 && length < size ? long_form_of(full) : joined(L"", typed);
    std::free(full);
    return result;
}

wchar_t* plat_system_name(const char* name)
{
    const wchar_t* typed = typed_form(name);
    if (typed != nullptr)
        return system_form(typed);
    wchar_t* read = read_text(name, plat_shown_code_page());
    if (read == nullptr)
        return nullptr;
    wchar_t* result = system_form(read);
    std::free(read);
    return result;
}
