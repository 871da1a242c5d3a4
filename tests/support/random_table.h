// Random table files, for the tests that hold a tool's faster way against a plain
// reading of its steps: rows of the kinds of field that matter to the parser and the
// cursor, runs of empty rows, a lone LF now and then, a last row without line end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <string>

// A field of one of the kinds that matter to the cursor: empty, plain of several
// lengths, quoted with a comma inside, quoted and empty, a quote inside a field, a
// quote never closed.
inline std::string random_field(std::mt19937& rng)
{
    static const char* const kinds[] = {"", "a", "bc", "d e", "\"q,r\"", "\"\"", "s\"t,u\"v", "\"w"};
    size_t kind = rng() % (std::size(kinds) + 1);
    if (kind == std::size(kinds))
        return std::string(rng() % 90, static_cast<char>('g' + rng() % 10));
    return kinds[kind];
}

// rows rows of 0 to most_fields fields, ended by CR LF, a run of empty rows among them
// now and then; a lone LF (one more field, not a row end) here and there, and maybe a
// last row without line end (which has no row when it has no field).
inline std::string random_table(std::mt19937& rng, int rows, int most_fields)
{
    std::string text;
    for (int r = 0; r < rows; r++) {
        if (rng() % 8 == 0) {
            int run = std::min(static_cast<int>(rng() % 40), rows - r - 1);
            for (int k = 0; k < run; k++)
                text += "\r\n";
            r += run;
        }
        int fields = static_cast<int>(rng() % static_cast<unsigned>(most_fields + 1));
        for (int f = 0; f < fields; f++) {
            if (f > 0)
                text += ',';
            text += random_field(rng);
        }
        if (rng() % 16 == 0)
            text += "\n";
        if (r + 1 < rows || rng() % 2 == 0)
            text += "\r\n";
    }
    return text;
}
