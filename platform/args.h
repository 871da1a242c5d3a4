// The argument list of the program in the code page that the programs print in. On
// Linux it is main's own. On Windows the C runtime hands main the arguments in the
// ANSI code page, fitted to look-alikes, while the console shows the OEM one (866 on
// a Russian system), so the command line is taken again in UTF-16 and each argument
// shown in the OEM code page (UTF-8 on a console set to 65001), a character the code
// page lacks as '?'; a file name typed in it opens by its UTF-16 form, as typed
// (platform/windows/names.h).
#pragma once

// Given main's count and list, leaves in them the list to use. A list other than the
// one the C runtime gave main (a test's own, of other texts) passes unchanged.
void plat_args(int* count, char*** text);
