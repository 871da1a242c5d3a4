// Micro-benchmarks of the table library: parsing 64 KiB tables of several shapes in
// place, walking every row and field with the cursor, and writing rows to memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "table/cursor.h"
#include "table/loader.h"
#include "table/writer.h"

static const size_t TABLE_SIZE = TABLE_LARGEST_FILE;

// Repeats one row until the table holds TABLE_SIZE bytes.
static std::string table_of(const std::string& row)
{
    std::string text;
    while (text.size() + row.size() <= TABLE_SIZE)
        text += row;
    text.append(TABLE_SIZE - text.size(), 'x');
    return text;
}

static std::string shape(int which)
{
    switch (which) {
    case 0:
        return table_of("1,22,3,44,5,66,7,88\r\n");  // many short fields
    case 1:
        return table_of(std::string(500, 'a') + "," + std::string(700, 'b') + "\r\n");  // few long fields
    case 2:
        return table_of("\"a,b\",\"c d\",\"e,f,g\"\r\n");  // heavily quoted
    default:
        return std::string(TABLE_SIZE, 'v');  // a single row without line end
    }
}

static const char* const shape_names[] = {"short fields", "long fields", "quoted", "one long row"};

static Table* block_for(size_t size)
{
    return static_cast<Table*>(std::malloc(sizeof(Table) + 2 + size + 3));
}

static void BM_table_parse(benchmark::State& state)
{
    std::string text = shape(static_cast<int>(state.range(0)));
    Table* table = block_for(text.size());
    for (auto _ : state) {
        std::memcpy(table_text(table) + 2, text.data(), text.size());
        benchmark::DoNotOptimize(table_parse(table, static_cast<uint16_t>(text.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel(shape_names[state.range(0)]);
    std::free(table);
}
BENCHMARK(BM_table_parse)->DenseRange(0, 3);

static void BM_cursor_walk(benchmark::State& state)
{
    std::string text = shape(static_cast<int>(state.range(0)));
    Table* table = block_for(text.size());
    std::memcpy(table_text(table) + 2, text.data(), text.size());
    table_parse(table, static_cast<uint16_t>(text.size()));
    int64_t fields = 0;
    for (auto _ : state) {
        table_select(table);
        while (table_next_row()) {
            for (uint16_t f = 0; f < table->widest; f++)
                benchmark::DoNotOptimize(table_next_field());
            fields += table->widest;
        }
        table_close();
    }
    state.SetItemsProcessed(fields);
    state.SetLabel(shape_names[state.range(0)]);
    std::free(table);
}
BENCHMARK(BM_cursor_walk)->DenseRange(0, 2);

static void BM_writer_memory(benchmark::State& state)
{
    static char output[TABLE_SIZE + 1];
    const char* fields[] = {"1", "22", "333", "4444"};
    int64_t bytes = 0;
    for (auto _ : state) {
        out_begin(output, sizeof output);
        size_t written = 0;
        while (written + 20 < TABLE_SIZE) {
            for (const char* field : fields)
                out_field(field);
            out_end_row();
            written += 15;
        }
        out_close();
        bytes += static_cast<int64_t>(written);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_writer_memory);
