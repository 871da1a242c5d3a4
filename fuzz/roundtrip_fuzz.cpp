// Rows of fields made from the input, written to a memory target and loaded back,
// must read as the same rows and fields. Fields hold no comma, quote, CR, LF, NUL or
// Ctrl-Z, the bytes that the format gives a meaning. Input byte 0xFF ends a field,
// 0xFE ends a row.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "table/cursor.h"
#include "table/loader.h"
#include "table/writer.h"

using Row = std::vector<std::string>;

static const size_t OUTPUT_ROOM = 60000;

static bool special(uint8_t byte)
{
    return byte == ',' || byte == '"' || byte == '\r' || byte == '\n' || byte == 0 || byte == 26;
}

static std::vector<Row> rows_of(const uint8_t* data, size_t size)
{
    std::vector<Row> rows(1);
    std::string field;
    size_t written = 0;
    for (size_t i = 0; i < size && written < OUTPUT_ROOM - 600; i++) {
        if (data[i] == 0xFF || data[i] == 0xFE) {
            rows.back().push_back(field);
            written += field.size() + 1;
            field.clear();
            if (data[i] == 0xFE) {
                rows.emplace_back();
                written += 2;
            }
        } else if (!special(data[i]) && field.size() < 500) {
            field.push_back(static_cast<char>(data[i]));
        }
    }
    if (!field.empty())
        rows.back().push_back(field);
    if (rows.back().empty())
        rows.pop_back();
    return rows;
}

static void no_exit() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fatal_exit = no_exit;
    std::vector<Row> rows = rows_of(data, size);
    static char output[OUTPUT_ROOM];
    out_begin(output, sizeof output);
    for (const Row& row : rows) {
        for (const std::string& field : row)
            out_field(field.c_str());
        out_end_row();
    }
    FUZZ_CHECK(out_close() == 0);
    size_t length = std::strlen(output);
    FUZZ_CHECK(length < sizeof output);

    Table* table = static_cast<Table*>(std::malloc(sizeof(Table) + 2 + length + 3));
    FUZZ_CHECK(table != nullptr);
    std::memcpy(table_text(table) + 2, output, length);
    table_parse(table, static_cast<uint16_t>(length));
    FUZZ_CHECK(table->rows == rows.size());
    table_select(table);
    for (const Row& row : rows) {
        FUZZ_CHECK(table_next_row() == 1);
        for (const std::string& field : row)
            FUZZ_CHECK(field == table_next_field());
        FUZZ_CHECK(*table_next_field() == '\0');
    }
    FUZZ_CHECK(table_next_row() == 0);
    table_close();
    std::free(table);
    fatal_exit = msg_exit_fatal;
    return 0;
}
