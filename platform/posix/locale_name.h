// The character set of the user's locale read from its name, for a C library whose
// setlocale cannot tell it: musl takes every locale name but C and POSIX for a UTF-8
// locale, and an environment that names no locale for C.UTF-8, where glibc, and
// POSIX, take the C locale.
#pragma once

// The locale the environment names for character types: LC_ALL, else LC_CTYPE, else
// LANG, where an empty variable counts as unset; null when none names one.
const char* locale_ctype_name();
// True when the character set of the locale name, between '.' and any '@', is UTF-8
// however it is written ("UTF-8", "utf8"). A name without one, such as C, POSIX or
// ru_RU, gives false.
bool locale_name_says_utf8(const char* name);
