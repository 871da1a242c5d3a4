// How table_parse reads a table: 64 bytes at a time, with AVX2 or SSE2 where the
// processor has them, else with plain code. All paths give the same bytes and counts;
// the choice only changes the speed. Tests set parse_path to run each of them.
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
