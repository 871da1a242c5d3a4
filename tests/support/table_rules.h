// The table format's parsing rules read one byte at a time, in the plainest way: the
// oracle that the parser's block paths are compared with, by the tests and the fuzzer.
#pragma once

#include <cstdint>
#include <string>

struct ParsedTable {
    std::string text;  // from the start mark up to and including the end mark
    uint16_t rows;
    uint16_t widest;
    bool operator==(const ParsedTable&) const = default;
};

// What the rules make of the file bytes, with the tail column given.
ParsedTable parse_by_rules(const std::string& input, uint16_t tail);

// What table_parse makes of them, in a block of the size that the loader asks for.
ParsedTable parse_by_parser(const std::string& input, uint16_t tail);
