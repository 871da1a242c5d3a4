/*
 * Parses the same bytes in two independent ways, so that the results can be compared with ==.
 * parse_by_rules edits a copy in place, byte by byte; parse_by_parser runs table_parse on a heap
 * block. When a check on that run fails, its text starts with '(', which can't equal a rules text,
 * since that starts with a zero byte.
 */
#include "tests/support/table_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "table/loader.h"

using namespace std::string_literals;

ParsedTable parse_by_rules(const std::string& input, uint16_t tail)
{
    // The two bytes behind the end mark are room to grow: "a" without a line end becomes 'a',
    // zero, '\n' and then the end mark.
    std::string t = "\0\n"s + input + "\x1a\x55\x55"s;
    size_t p = 2;
    size_t e = 0;
    uint16_t col = 1, rows = 0, widest = 1;
    auto count_row = [&] {
        widest = std::max(widest, col);
        rows++;
        col = 1;
    };
    for (;;) {
        char b = t[p];
        if (b == '\x1a') {
            e = p;
            break;
        }
        if (b == '\r')
            b = t[p] = '\0';
        if (b == '\0') {
            if (t[p + 1] == '\n') {
                count_row();
                p += 2;
                continue;
            }
            b = ',';
        }
        if (b == '\n' || b == ',') {
            // At the tail column col stops: with tail 2, a,b,c gives the fields a and b,c. Even a
            // lone '\n' there becomes ','.
            t[p] = col != tail ? '\0' : ',';
            col = static_cast<uint16_t>(col + (col != tail));
            p++;
            continue;
        }
        if (b != '"' || col == tail) {
            p++;
            continue;
        }
        size_t w = p;  // quoted mode
        char n = t[w + 1];
        // Copying one place left overwrites the opening quote. "ab",c becomes a, b, zero, '\r',
        // zero, c, and the next turn reads the second zero as the separator.
        for (; n != '\x1a' && n != '"' && n != '\r' && n != '\n' && n != '\0'; n = t[w + 1])
            t[w++] = n;
        if (n == '\x1a') {
            e = w;
            break;
        }
        t[w] = '\0';
        if (n == '"') {
            t[w + 1] = '\r';
            char separator = t[w + 2];
            t[w + 2] = '\0';
            if (separator == '\x1a') {
                e = w + 1;
                break;
            }
            p = w + 2;
        } else {
            // Without a closing quote the line end stays a separator of its own, so "a\r\n is a
            // row of two columns.
            col++;
            p = w + 1;
        }
    }
    if (t[e - 1] != '\n') {
        t[e] = '\0';
        t[e + 1] = '\n';
        count_row();
        e += 2;
    }
    t[e] = '\x1a';
    return {t.substr(0, e + 1), rows, widest};
}

ParsedTable parse_by_parser(const std::string& input, uint16_t tail)
{
    Table* table = static_cast<Table*>(std::malloc(sizeof(Table) + 2 + input.size() + 3));
    if (table == nullptr)
        std::abort();
    char* text = table_text(table);
    if (!input.empty())
        std::memcpy(text + 2, input.data(), input.size());
    tail_column = tail;
    // The length is passed in 16 bits, so an input must not exceed 65535 bytes.
    uint16_t widest = table_parse(table, static_cast<uint16_t>(input.size()));
    const char* end = static_cast<const char*>(std::memchr(text, '\x1a', input.size() + 5));
    ParsedTable result{end != nullptr ? std::string(static_cast<const char*>(text), end + 1)
                                      : "(no end mark)",
                       table->rows, table->widest};
    if (widest != table->widest || tail_column != 0)
        result.text = "(table_parse returned " + std::to_string(widest) + ", left tail_column " +
                      std::to_string(tail_column) + ")";
    std::free(table);
    return result;
}
