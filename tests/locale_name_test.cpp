// The character set read from a locale's name, where the C library cannot tell it.
// The end-to-end terminal tests check the order of the variables through the
// programs; this checks names whose locales need not exist on the machine.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/posix/locale_name.h"

TEST(LocaleName, TheCharacterSetAfterTheDotDecides)
{
    struct Case {
        const char* name;
        bool utf8;
    };
    static const Case cases[] = {
        {"C.UTF-8", true},
        {"C.utf8", true},
        {"ru_RU.UTF-8", true},
        {"de_DE.utf-8@euro", true},
        {"sr_RS.UTF-8@latin", true},
        {"ru_RU.koi8r", false},
        {"ru_RU.KOI8-R", false},
        {"ru_RU.CP866", false},
        {"en_US.UTF-16", false},
        {"en_US.utf", false},
        {"ru_RU", false},
        {"ru_RU@utf8", false},
        {"C", false},
        {"POSIX", false},
        {"", false},
        {"UTF-8", false},
        {"en_US.", false},
        {"en_US.utf8~", true},  // bytes other than letters and digits do not count,
        {"en_US.utf:8", true},  // wherever they stand
        {"en_US.utf88", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(locale_name_says_utf8(c.name), c.utf8) << c.name;
}

TEST(LocaleName, LcAllThenLcCtypeThenLangAndEmptyIsUnset)
{
    struct Case {
        const char *lc_all, *lc_ctype, *lang;  // null: unset
        const char* named;  // null: none
    };
    static const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr},  {"", "", "", nullptr},
        {"a.UTF-8", "C", "C", "a.UTF-8"},      {"", "b.UTF-8", "C", "b.UTF-8"},
        {nullptr, "", "c.KOI8-R", "c.KOI8-R"}, {nullptr, nullptr, "C", "C"},
    };
    const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const Case& c : cases) {
        const char* values[] = {c.lc_all, c.lc_ctype, c.lang};
        for (int i = 0; i < 3; i++) {
            if (values[i] == nullptr)
                unsetenv(variables[i]);
            else
                setenv(variables[i], values[i], 1);
        }
        EXPECT_STREQ(locale_ctype_name(), c.named) << "case " << &c - cases;
    }
    for (const char* variable : variables)
        unsetenv(variable);
}
