/*
 * Feeds code page 866 bytes to cp866_put_utf8 and checks the UTF-8 that comes out, both its
 * content and the way it is cut into pieces. The output arrives through the callback collect,
 * which appends to the shared vector; utf8_of empties that vector, converts and joins the pieces.
 * After a call of utf8_of the vector therefore describes that last conversion, and some tests look
 * at it directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "console/cp866.h"
#include "platform/cp866_utf8.h"
#include "tests/support/run_program.h"

static std::vector<std::string> pieces;

// Copies by count, so a piece needs no terminating zero.
static void collect(const char* bytes, size_t count)
{
    pieces.emplace_back(bytes, count);
}

static std::string utf8_of(const std::string& cp866)
{
    pieces.clear();
    cp866_put_utf8(cp866.data(), cp866.size(), collect);
    std::string all;
    for (const std::string& piece : pieces)
        all += piece;
    return all;
}

// Every letter our texts may hold comes back as the source wrote it.
TEST(Cp866Utf8, OurLettersReadAsTheSourceWroteThem)
{
    const std::string letters = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя";
    EXPECT_EQ(utf8_of("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"_cp866.bytes),
              letters);
    EXPECT_EQ(utf8_of("Чиcло параметров: %s\n"_cp866.bytes), "Чиcло параметров: %s\n");
}

TEST(Cp866Utf8, AsciiAndLineEditingBytesStay)
{
    const std::string ascii = "\r\b \b\n%s 09 AZ az ~\x01\x7f";
    EXPECT_EQ(utf8_of(ascii), ascii);
    EXPECT_EQ(utf8_of(""), "");
    // Looks at the conversion of the empty text just above: the callback must not be called at
    // all, not even with a count of 0.
    EXPECT_TRUE(pieces.empty());
}

// The system's own converter is the reference for the whole upper half of the code page:
// the C library's iconv, or Windows' code page 866.
#ifdef _WIN32
TEST(Cp866Utf8, UpperHalfAgreesWithTheSystem)
{
    for (int byte = 0x80; byte <= 0xFF; byte++) {
        char in[1] = {static_cast<char>(byte)};
        wchar_t wide[2];
        // The input length is given as 1, so no terminator is converted and the result must be
        // exactly one wide character.
        ASSERT_EQ(MultiByteToWideChar(866, MB_ERR_INVALID_CHARS, in, 1, wide, 2), 1) << byte;
        char out[8];
        int size = WideCharToMultiByte(CP_UTF8, 0, wide, 1, out, sizeof out, nullptr, nullptr);
        ASSERT_GT(size, 0) << byte;
        EXPECT_EQ(utf8_of(std::string(1, in[0])), std::string(out, static_cast<size_t>(size)))
            << "byte " << byte;
    }
}
#else
TEST(Cp866Utf8, UpperHalfAgreesWithTheCLibrary)
{
    iconv_t converter = iconv_open("UTF-8", "CP866");
    // iconv_open signals failure with the value -1 cast to iconv_t, not with a null pointer.
    if (converter == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "the C library has no CP866 converter"
                     << (qemu_program().empty()
                             ? ""
                             : " (a cross build's target libraries come without gconv modules)");
    for (int byte = 0x80; byte <= 0xFF; byte++) {
        char in[1] = {static_cast<char>(byte)};
        char out[8];
        // iconv advances the pointers and lowers the counts it is given. After the call out_p
        // stands just past the last byte written, which marks the end of the expected text below.
        char* in_p = in;
        char* out_p = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(converter, &in_p, &in_left, &out_p, &out_left), static_cast<size_t>(-1)) << byte;
        EXPECT_EQ(utf8_of(std::string(1, in[0])), std::string(out, out_p)) << "byte " << byte;
    }
    iconv_close(converter);
}
#endif

// A terminal may draw each piece as it comes, so no character is split between two.
TEST(Cp866Utf8, PiecesHoldWholeCharacters)
{
    struct Case {
        std::string text;
        size_t utf8_size;
    };
    // In the second text 3001 bytes of ASCII and 3000 letters of two bytes give 3001 + 6000 =
    // 9001. The odd number of a's starts the letters at an odd offset, so a cut at a fixed even
    // size would fall inside one of them.
    const Case cases[] = {
        {std::string(5000, '\xB0'), 15000},  // three bytes each
        {std::string(3001, 'a') + std::string(3000, '\x80'), 9001},  // two bytes each, shifted by one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_of(c.text).size(), c.utf8_size);
        // With a single piece the loop below would prove nothing about where the output is cut.
        ASSERT_GT(pieces.size(), 1u);
        for (const std::string& piece : pieces) {
            auto first = static_cast<unsigned char>(piece[0]);
            // 0x80 to 0xBF are UTF-8 continuation bytes, so a piece starting with one means that
            // the piece before it ended in mid-character.
            EXPECT_FALSE(first >= 0x80 && first < 0xC0) << "a piece begins inside a character";
        }
    }
}
