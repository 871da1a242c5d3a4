#include "table/parse/parse.h"

#include "table/parse/parse_blocks.h"
#include "table/table.h"
#if defined(PARSE_HAS_AVX2)
#include "table/parse/cpu_x86.h"
#endif

ParsePath parse_path = PARSE_PATH_UNSET;

bool parse_path_runs(ParsePath path)
{
    switch (path) {
#if defined(PARSE_HAS_SSE2)
    case PARSE_PATH_SSE2:
#endif
    case PARSE_PATH_SCALAR:
        return true;
#if defined(PARSE_HAS_AVX2)
    case PARSE_PATH_AVX2:
        return cpu_runs_avx2();
#endif
    default:
        return false;
    }
}

// Asked on the first parse, not at start-up: probing the processor is slow under a
// hypervisor, and most programs of the set never parse a table.
static ParsePath best_path()
{
    if (parse_path_runs(PARSE_PATH_AVX2))
        return PARSE_PATH_AVX2;
    if (parse_path_runs(PARSE_PATH_SSE2))
        return PARSE_PATH_SSE2;
    return PARSE_PATH_SCALAR;
}

static char* blocks(char* p, const char* limit, ParseState& s)
{
    if (parse_path == PARSE_PATH_UNSET)
        parse_path = best_path();
    switch (parse_path) {
#if defined(PARSE_HAS_AVX2)
    case PARSE_PATH_AVX2:
        return blocks_avx2(p, limit, s);
#endif
#if defined(PARSE_HAS_SSE2)
    case PARSE_PATH_SSE2:
        return blocks_sse2(p, limit, s);
#endif
    default:
        return blocks_scalar(p, limit, s);
    }
}

// The rules one byte at a time, for what the blocks leave: the last bytes, a block
// that holds a Ctrl-Z, and a table with a tail column. Each function returns where
// normal reading goes on, or null at the end of the data, which is then at *end.

// The byte at p is swallowed as the separator of the quoted field that ends at p - 2.
static char* swallow(char* p, ParseState& s, char** end)
{
    char separator = *p;
    *p = '\0';
    if (separator == TABLE_END_MARK) {
        *end = p - 1;
        return nullptr;
    }
    // The new NUL ends the row when an LF follows, else it separates a field (the
    // section began outside the tail column, so it is no comma of the tail).
    if (p[1] == '\n') {
        count_row(s);
        return p + 2;
    }
    s.col++;
    return p + 1;
}

// The quoted mode stops at Ctrl-Z, CR, LF, NUL and the double quote, all below '#'.
static bool quoted_stop(char b)
{
    return static_cast<unsigned char>(b) <= '"' &&
           (b == TABLE_END_MARK || b == '\r' || b == '\n' || b == '\0' || b == '"');
}

// A quoted section with the write position w: its bytes move one place to the left.
static char* quoted_from(char* w, ParseState& s, char** end)
{
    while (!quoted_stop(w[1])) {
        w[0] = w[1];
        w++;
    }
    char stop = w[1];
    if (stop == TABLE_END_MARK) {
        *end = w;
        return nullptr;
    }
    w[0] = '\0';
    if (stop == '"') {
        w[1] = '\r';
        return swallow(w + 2, s, end);
    }
    s.col++;  // a line end or NUL ends the field and is then read as usual
    return w + 1;
}

static char* normal_from(char* p, ParseState& s, char** end)
{
    for (;;) {
        switch (*p) {
        case TABLE_END_MARK:
            *end = p;
            return nullptr;
        case '\r':
            *p = '\0';
            [[fallthrough]];
        case '\0':
            if (p[1] == '\n') {
                count_row(s);
                p += 2;
                break;
            }
            [[fallthrough]];
        case '\n':
        case ',':
            if (s.col != s.tail) {
                *p = '\0';
                s.col++;
            } else {
                *p = ',';  // the tail column keeps its separators as commas
            }
            p++;
            break;
        case '"':
            if (s.col == s.tail) {
                p++;  // an ordinary byte of the tail column
                break;
            }
            p = quoted_from(p, s, end);
            if (p == nullptr)
                return nullptr;
            break;
        default:
            p++;
        }
    }
}

// Reads on from p, in the state that the blocks before it left; returns the end.
static char* rules_from(char* p, ParseState& s)
{
    char* end = nullptr;
    if (s.inside != 0)
        p = quoted_from(p - 1, s, &end);
    else if (s.swallowed != 0)
        p = swallow(p, s, &end);
    else if (s.kept_lf != 0)
        p++;
    if (p != nullptr)
        normal_from(p, s, &end);
    return end;
}

ParseCounts parse_text(char* text, uint16_t size, uint16_t tail)
{
    text[0] = '\0';
    text[1] = '\n';
    char* limit = text + 2 + size;
    *limit = TABLE_END_MARK;
    ParseState s{1, 0, 1, tail, 0, 0, 0};
    char* p = text + 2;
    if (s.tail == 0)
        p = blocks(p, limit, s);
    char* end = rules_from(p, s);
    if (end[-1] != '\n') {
        end[0] = '\0';
        end[1] = '\n';
        count_row(s);
        end += 2;
    }
    end[0] = TABLE_END_MARK;
    return {s.rows, s.widest};
}
