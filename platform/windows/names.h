// The names the user typed, on Windows. The command line arrives in UTF-16; the
// programs work with byte texts and show them as they are. So each argument has two
// forms: the shown one, in the OEM code page (in UTF-8 when standard output is a
// console set to 65001), where a character the code page lacks reads as '?' and no
// look-alike is ever chosen for it; and the typed one, the UTF-16 text itself, by
// which a file is opened or created. A name thus opens the file it names, or fails:
// never a file whose name merely looks the same in the code page.
#pragma once

#include <windows.h>

// The code page of the shown forms.
UINT plat_shown_code_page();

// The command line split as CommandLineToArgvW splits it, each entry in its shown
// form. The list is made once and lives as long as the program; false when the
// command line cannot be had.
bool plat_shown_arguments(int* count, char*** text);

// The UTF-16 name to hand the system's file calls for name: the typed form when name
// is an entry of the list above (the very pointer), otherwise name read in the shown
// code page. A path of MAX_PATH characters or more, made absolute, is given in its
// long form (\\?\ or \\?\UNC\), which every Windows since XP opens; a name that
// already begins with \\?\ is passed as typed. Freed with std::free; null when memory
// is short.
wchar_t* plat_system_name(const char* name);
