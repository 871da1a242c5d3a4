// Arbitrary bytes parsed as a table file, then every row and field walked with the
// cursor. Checks what holds for every input: the text ends with the end mark inside
// the block, every field lies inside the block and ends before the end mark, the rows
// walked are `rows`, and no row has more fields than `widest`; colcopy's step writes
// what its plain loop writes. Then the same bytes go through every path of the parser
// that the processor runs, and with a tail column taken from the first byte, each to
// be the byte-by-byte reading of the rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "table/copy.h"
#include "table/cursor.h"
#include "table/loader.h"
#include "table/parse/parse.h"
#include "table/writer.h"
#include "tests/support/table_rules.h"

static void same_as_the_rules(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    ParsedTable rules = parse_by_rules(input, 0);
    for (ParsePath path : {PARSE_PATH_SCALAR, PARSE_PATH_SSE2, PARSE_PATH_AVX2}) {
        if (!parse_path_runs(path))
            continue;
        parse_path = path;
        FUZZ_CHECK(parse_by_parser(input, 0) == rules);
    }
    parse_path = PARSE_PATH_UNSET;
    uint16_t tail = size > 0 ? data[0] % 4 : 0;
    if (tail != 0)
        FUZZ_CHECK(parse_by_parser(input, tail) == parse_by_rules(input, tail));
}

// colcopy's step, out_copy_rows, against the plain loop it stands for: the same bytes
// into a memory target (too small for some, which both must overflow alike), and then
// into the null device, where its paths for a file's buffer read the exact block.
static void copy_rows_as_the_loop(Table* table, uint16_t fields)
{
    static char plain[4096];
    static char copied[4096];
    for (char* buffer : {plain, copied}) {
        std::memset(buffer, 'z', sizeof plain);
        out_pos = out_base = out_limit = nullptr;
        out_begin(buffer, sizeof plain);
        table_select(table);
        if (buffer == copied) {
            out_copy_rows(fields);
        } else {
            while (table_next_row()) {
                for (uint16_t k = 0; k < fields; k++)
                    out_field(table_next_field());
                out_end_row();
            }
        }
        out_close();
        table_close();
    }
    FUZZ_CHECK(std::memcmp(plain, copied, sizeof plain) == 0);
    out_pos = out_base = out_limit = nullptr;
    out_open("/dev/null");
    table_select(table);
    out_copy_rows(fields);
    out_close();
    table_close();
}

static void no_exit() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > TABLE_LARGEST_FILE)
        size = TABLE_LARGEST_FILE;
    fatal_exit = no_exit;
    size_t block_size = sizeof(Table) + 2 + size + 3;  // exactly what the loader asks for
    Table* table = static_cast<Table*>(std::malloc(block_size));
    FUZZ_CHECK(table != nullptr);
    char* text = table_text(table);
    if (size > 0)
        std::memcpy(text + 2, data, size);
    uint16_t widest = table_parse(table, static_cast<uint16_t>(size));
    FUZZ_CHECK(widest == table->widest && widest >= 1);

    const char* block_end = reinterpret_cast<const char*>(table) + block_size;
    const char* end_mark = static_cast<const char*>(std::memchr(text, TABLE_END_MARK, size + 5));
    FUZZ_CHECK(end_mark != nullptr && end_mark >= text + 2 && end_mark[-1] == '\n');

    table_select(table);
    uint32_t rows = 0;
    while (table_next_row() == 1) {
        rows++;
        FUZZ_CHECK(rows <= table->rows);
        uint32_t fields = 0;
        for (;;) {
            const char* before = table_cursor;
            const char* field = table_next_field();
            FUZZ_CHECK(field >= text && field < end_mark);
            FUZZ_CHECK(field + std::strlen(field) < end_mark);
            if (table_cursor == before)
                break;  // on the row end: further reads give the empty text
            fields++;
            FUZZ_CHECK(fields <= table->widest);
        }
    }
    FUZZ_CHECK(rows == table->rows);
    FUZZ_CHECK(table_cursor >= text && table_cursor < block_end);
    table_close();
    copy_rows_as_the_loop(table, static_cast<uint16_t>(size > 1 ? data[1] % 4 : 2));
    std::free(table);
    same_as_the_rules(data, size);
    fatal_exit = msg_exit_fatal;
    return 0;
}
