// The parser under table_parse: the format's rules applied to the text of a table
// block, 64 bytes at a time, with AVX2 or SSE2 where the processor has them, else with
// plain code. All paths give the same bytes and counts; the choice only changes the
// speed. Tests set parse_path to run each of them.
#pragma once

#include <cstdint>

enum ParsePath : uint8_t {
    PARSE_PATH_UNSET,  // chosen on the first parse, from what the processor offers
    PARSE_PATH_SCALAR,
    PARSE_PATH_SSE2,
    PARSE_PATH_AVX2,
};

// The path that table_parse takes.
extern ParsePath parse_path;

// Whether this build and this processor can take the path.
bool parse_path_runs(ParsePath path);

struct ParseCounts {
    uint16_t rows;
    uint16_t widest;  // the largest number of fields in a row; 1 without rows
};

// Parses in place the size bytes that follow the start mark at text, with the field of
// number tail (from 1; 0 for none) taking the rest of its row. Writes the start mark
// and the end mark, within the 3 bytes of room behind the size bytes.
ParseCounts parse_text(char* text, uint16_t size, uint16_t tail);
