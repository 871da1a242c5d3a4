// Micro-benchmarks of the table library: parsing 64 KiB tables of several shapes in
// place, walking every row and field with the cursor, and writing rows to memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "table/copy.h"
#include "table/cursor.h"
#include "table/loader.h"
#include "table/parse/parse.h"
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

enum Shape { SHORT_FIELDS, LONG_FIELDS, QUOTED, ONE_ROW, EMPTY_ROWS, SHAPES };

static const char* const shape_names[] = {"short fields", "long fields", "quoted", "one long row",
                                          "empty rows"};

static const char* const path_names[] = {"", ", scalar", ", SSE2", ", AVX2"};

static std::string shape(int which)
{
    switch (which) {
    case SHORT_FIELDS:
        return table_of("1,22,3,44,5,66,7,88\r\n");
    case LONG_FIELDS:
        return table_of(std::string(500, 'a') + "," + std::string(700, 'b') + "\r\n");
    case QUOTED:
        return table_of("\"a,b\",\"c d\",\"e,f,g\"\r\n");
    case ONE_ROW:
        return std::string(TABLE_SIZE, 'v');  // a single row without line end
    default:
        return table_of("\r\n");  // nothing but row ends
    }
}

static Table* block_for(size_t size)
{
    return static_cast<Table*>(std::malloc(sizeof(Table) + 2 + size + 3));
}

static Table* parsed(const std::string& text)
{
    Table* table = block_for(text.size());
    std::memcpy(table_text(table) + 2, text.data(), text.size());
    table_parse(table, static_cast<uint16_t>(text.size()));
    return table;
}

// The parse works in place, so every iteration copies the table in afresh; only the
// parse itself is timed. Without a second argument the parser takes its own path.
static void BM_table_parse(benchmark::State& state)
{
    std::string text = shape(static_cast<int>(state.range(0)));
    if (state.range(1) != PARSE_PATH_UNSET && !parse_path_runs(static_cast<ParsePath>(state.range(1)))) {
        state.SkipWithError("the processor cannot take this path");
        return;
    }
    parse_path = static_cast<ParsePath>(state.range(1));
    Table* table = block_for(text.size());
    for (auto _ : state) {
        std::memcpy(table_text(table) + 2, text.data(), text.size());
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(table_parse(table, static_cast<uint16_t>(text.size())));
        benchmark::ClobberMemory();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel(std::string(shape_names[state.range(0)]) + path_names[state.range(1)]);
    std::free(table);
    parse_path = PARSE_PATH_UNSET;
}
BENCHMARK(BM_table_parse)
    ->ArgsProduct({benchmark::CreateDenseRange(0, SHAPES - 1, 1),
                   {PARSE_PATH_UNSET, PARSE_PATH_SCALAR, PARSE_PATH_SSE2, PARSE_PATH_AVX2}})
    ->UseManualTime();

// The floor under any parser: one SSE2 pass that compares every byte with the five
// bytes that the format gives a meaning and gathers the bit masks, writing nothing.
#if defined(__SSE2__)
static void BM_classify_floor(benchmark::State& state)
{
    std::string text = shape(static_cast<int>(state.range(0)));
    auto equal = [](__m128i bytes, char b) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)); };
    for (auto _ : state) {
        uint64_t seen = 0;
        for (size_t at = 0; at + 16 <= text.size(); at += 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            __m128i line = _mm_or_si128(equal(bytes, '\r'), equal(bytes, '\n'));
            __m128i field = _mm_or_si128(equal(bytes, ','), equal(bytes, '\0'));
            seen += static_cast<uint64_t>(_mm_movemask_epi8(equal(bytes, '"'))) << 32 |
                    static_cast<uint64_t>(_mm_movemask_epi8(line)) << 16 |
                    static_cast<uint64_t>(_mm_movemask_epi8(field));
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel(shape_names[state.range(0)]);
}
BENCHMARK(BM_classify_floor)->Arg(SHORT_FIELDS);
#endif

// Every field of every row, read until the cursor stays on the row end; the items are
// the calls of table_next_field, the last one of each row included.
static void BM_cursor_walk(benchmark::State& state)
{
    std::string text = shape(static_cast<int>(state.range(0)));
    Table* table = parsed(text);
    int64_t calls = 0;
    for (auto _ : state) {
        table_select(table);
        while (table_next_row()) {
            char* before;
            do {
                before = table_cursor;
                benchmark::DoNotOptimize(table_next_field());
                calls++;
            } while (table_cursor != before);
        }
        table_close();
    }
    state.SetItemsProcessed(calls);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel(shape_names[state.range(0)]);
    std::free(table);
}
BENCHMARK(BM_cursor_walk)->DenseRange(0, SHAPES - 1);

// The row steps alone, the walk that colmerge repeats for every row of its file 1.
static void BM_cursor_rows(benchmark::State& state)
{
    std::string text = shape(static_cast<int>(state.range(0)));
    Table* table = parsed(text);
    int64_t rows = 0;
    for (auto _ : state) {
        table_select(table);
        while (table_next_row())
            rows++;
        table_close();
    }
    state.SetItemsProcessed(rows);
    state.SetLabel(shape_names[state.range(0)]);
    std::free(table);
}
BENCHMARK(BM_cursor_rows)->Arg(SHORT_FIELDS)->Arg(LONG_FIELDS)->Arg(EMPTY_ROWS);

// Rows of four short fields into a memory target as large as the largest table.
static void BM_writer_memory(benchmark::State& state)
{
    static char output[TABLE_SIZE + 1];
    const char* fields[] = {"1", "22", "333", "4444"};
    int64_t bytes = 0;
    for (auto _ : state) {
        out_begin(output, sizeof output);
        for (size_t written = 0; written + 15 <= TABLE_SIZE; written += 15) {  // 15 bytes a row
            for (const char* field : fields)
                out_field(field);
            out_end_row();
        }
        out_close();
        bytes += static_cast<int64_t>(std::strlen(output));
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_writer_memory);

// colcopy's step, each row's first two fields and a row end, from a parsed table into
// the null device in the writer's pieces of 2048 bytes: the plain loop of two out_field
// and one out_end_row a row (second argument 0) against out_copy_rows (1).
static void BM_copy_rows(benchmark::State& state)
{
#if defined(_WIN32)
    const char* null_device = "NUL";
#else
    const char* null_device = "/dev/null";
#endif
    std::string text = shape(static_cast<int>(state.range(0)));
    Table* table = parsed(text);
    for (auto _ : state) {
        table_select(table);
        out_open(null_device);
        if (state.range(1) == 0) {
            while (table_next_row()) {
                out_field(table_next_field());
                out_field(table_next_field());
                out_end_row();
            }
        } else {
            out_copy_rows(2);
        }
        out_close();
        table_close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetLabel(std::string(shape_names[state.range(0)]) + (state.range(1) == 0 ? ", plain loop" : ""));
    std::free(table);
}
BENCHMARK(BM_copy_rows)->ArgsProduct({benchmark::CreateDenseRange(0, SHAPES - 1, 1), {0, 1}});
