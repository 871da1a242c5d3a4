// The argument list of the program in the code page that the programs print in. On
// Linux it is main's own. On Windows the C runtime hands main the arguments in the
// ANSI code page, while the console shows the OEM one (866 on a Russian system), so
// the command line is split again as the C runtime splits it and converted to the
// OEM code page: an argument is then echoed as it was typed, and a file name
// typed in it is found (the file platform takes names in the OEM code page).
#pragma once

// Given main's count and list, leaves in them the list to use. A list other than the
// one the C runtime gave main (a test's own, of other texts) passes unchanged.
void plat_args(int* count, char*** text);
