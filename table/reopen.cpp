// colmerge2 reads file 2 afresh for every row of file 1 and mostly finds the bytes it
// read for the row before. Then the parse of those bytes serves again, and the cursor
// goes on from where it stood, instead of a new parse and a walk from the start. A
// file of its own, so that only the tool that reads a file again carries the copies
// of the bytes.
//
// Each load still asks the heap for its table block where table_load would, so that
// a shortage is reported where it would be: the block asked for takes the place of
// the kept one, which table_load's caller would have freed by then. A heap that gets
// a block back and is asked at once for as many bytes can give that same block, so
// the kept parse is lost only when the heap has other bytes to give: a larger file,
// or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/heap.h"
#include "table/cursor.h"
#include "table/file_access.h"
#include "table/loader.h"
#include "table/parse/parse.h"

// Room for the bytes of the largest file, in steps of 64 bytes.
inline constexpr size_t COPY_SIZE = 65536;
static_assert(COPY_SIZE >= TABLE_LARGEST_FILE && COPY_SIZE % 64 == 0);

// The bytes as read, before a parse changed them: those of the kept parse, and room
// for the next read. The two change places when a read brings other bytes. Both sit
// in one heap block, taken at the first load, 64-byte aligned: the kernel copies a read
// of many pages faster there than into the table block, whose text stands 8 bytes past
// a 16-byte boundary.
static void* copies = nullptr;  // the heap block; null before the first load
static char* kept_bytes = nullptr;
static char* fresh_bytes = nullptr;

static Table* kept_table = nullptr;  // the parse of kept_bytes, owned here; null: none
static uint32_t kept_held = 0;  // the size of its block
static uint16_t kept_size = 0;
static uint16_t kept_tail = 0;  // the tail_column it was parsed with
static bool kept_again = false;  // the last load found the kept bytes once more

// Whether two of those buffers hold the same bytes: 64 a step where the processor has
// SSE2, 128 where it has AVX2. The C library's memcmp may go byte by byte, as musl's
// does, and colmerge2 compares up to 64 KiB for every row of file 1. The compares of
// a step are independent, so that the processor runs them side by side.
#if defined(__SSE2__)
static __m128i equal_16(const char* one, const char* two)
{
    __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(one));
    __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(two));
    return _mm_cmpeq_epi8(a, b);
}
#endif

// Windows is left out: its stack is aligned to 16 bytes only, and a spilt AVX2 register
// would be stored with an aligned move.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define SAME_BYTES_AVX2 1
#define AVX2_CODE [[gnu::target("avx2")]]

AVX2_CODE static __m256i equal_32(const char* one, const char* two)
{
    __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(one));
    __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(two));
    return _mm256_cmpeq_epi8(a, b);
}

// The bytes compared in whole steps of 128, all the same: the count; else size.
AVX2_CODE static size_t same_steps_avx2(const char* one, const char* two, size_t size)
{
    size_t at = 0;
    for (; at + 128 <= size; at += 128) {
        const char* a = one + at;
        const char* b = two + at;
        __m256i same = _mm256_and_si256(_mm256_and_si256(equal_32(a, b), equal_32(a + 32, b + 32)),
                                        _mm256_and_si256(equal_32(a + 64, b + 64), equal_32(a + 96, b + 96)));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(same)) != 0xFFFFFFFF)
            return size + 1;
    }
    return at;
}
#endif

static bool same_bytes(const char* one, const char* two, size_t size)
{
    size_t at = 0;
#if defined(SAME_BYTES_AVX2)
    // The parser has asked the processor already, for the parse of file 1.
    if (parse_path_runs(PARSE_PATH_AVX2)) {
        at = same_steps_avx2(one, two, size);
        if (at > size)
            return false;
    }
#endif
#if defined(__SSE2__)
    for (; at + 64 <= size; at += 64) {
        const char* a = one + at;
        const char* b = two + at;
        __m128i same = _mm_and_si128(_mm_and_si128(equal_16(a, b), equal_16(a + 16, b + 16)),
                                     _mm_and_si128(equal_16(a + 32, b + 32), equal_16(a + 48, b + 48)));
        if (_mm_movemask_epi8(same) != 0xFFFF)
            return false;
    }
    for (; at + 16 <= size; at += 16)
        if (_mm_movemask_epi8(equal_16(one + at, two + at)) != 0xFFFF)
            return false;
    if (at < size && size >= 16) {  // the last 16 bytes, over some compared already
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(one + size - 16));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(two + size - 16));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF;
    }
#endif
    return std::memcmp(one + at, two + at, size - at) == 0;
}

static bool take_copies()
{
    if (copies != nullptr)
        return true;
    copies = plat_heap_alloc(2 * COPY_SIZE + 63);
    if (copies == nullptr)
        return false;
    uintptr_t start = (reinterpret_cast<uintptr_t>(copies) + 63) & ~uintptr_t{63};
    kept_bytes = static_cast<char*>(copies) + (start - reinterpret_cast<uintptr_t>(copies));
    fresh_bytes = kept_bytes + COPY_SIZE;
    return true;
}

// The block step of the load: the copies at the first load, then the table block in
// place of the kept one. A shortage of either is the load's "Out of memory".
static Table* block_again(uint32_t size)
{
    if (!take_copies())
        return nullptr;
    // Whether the heap gives the kept block back is told by the sizes, not by the
    // address: a block freed and taken anew may stand where the kept one stood, without
    // its bytes.
    bool in_place = kept_table != nullptr && size <= kept_held;
    Table* block = static_cast<Table*>(plat_heap_again(kept_table, kept_held, size));
    if (block == nullptr || !in_place) {  // the kept one went back to the heap
        kept_table = nullptr;
        kept_held = block != nullptr ? size : 0;
    }
    return block;
}

// The last step of the load: the kept parse when the bytes read are the same, else the
// bytes parsed in the block, which is kept from then on.
static Table* read_or_keep(Table* block, int16_t handle, uint16_t length)
{
    uint16_t size = file_read(handle, fresh_bytes, length);
    if (block == kept_table && size == kept_size && tail_column == kept_tail &&
        same_bytes(fresh_bytes, kept_bytes, size)) {
        kept_again = true;
        return block;
    }
    std::memcpy(table_text(block) + 2, fresh_bytes, size);
    std::swap(kept_bytes, fresh_bytes);
    kept_size = size;
    kept_tail = tail_column;
    table_parse(block, size);
    kept_table = block;
    return block;
}

int16_t table_reopen(const char* name, char* place)
{
    kept_again = false;
    Table* table = table_load_with(name, {block_again, read_or_keep});
    if (table == nullptr) {  // what was kept no longer stands for the file
        plat_heap_free(kept_table);
        kept_table = nullptr;
        kept_held = 0;
    }
    table_select_at(table, kept_again ? place : nullptr);
    if (table == nullptr)
        return -1;
    return kept_again ? 1 : 0;
}

void table_reopen_end()
{
    plat_heap_free(kept_table);
    kept_table = nullptr;
    kept_held = 0;
    plat_heap_free(copies);
    copies = nullptr;
}
