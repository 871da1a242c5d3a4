#include "table/writer.h"

#include <cstdint>

#include "console/console.h"
#include "table/alloc.h"
#include "table/file_access.h"

char* out_pos = nullptr;
char* out_base = nullptr;
char* out_limit = nullptr;
int16_t out_handle = 0;
char out_scratch[OUT_SCRATCH_SIZE];

// Positions are compared as addresses: the armed state puts out_pos one past the end
// of a buffer whose start out_limit holds, and a closed writer has both null.
static bool below(const char* position, const char* limit)
{
    return reinterpret_cast<uintptr_t>(position) < reinterpret_cast<uintptr_t>(limit);
}

static void mismatch()
{
    msg_fatal(MSG_LINE, "Open/close mismatch");
}

char* out_begin(char* buffer, uint16_t length)
{
    if (out_pos != nullptr)
        mismatch();
    if (buffer == nullptr) {
        buffer = out_scratch;
        length = OUT_SCRATCH_SIZE;
    }
    out_pos = buffer + length;
    buffer[length - 1] = '\0';
    out_limit = buffer;
    out_base = nullptr;
    return buffer;
}

void out_flush()
{
    if (below(out_limit, out_pos)) {  // armed: start running, nothing to write yet
        char* start = out_limit;
        out_limit = out_pos;
        out_pos = start;
        return;
    }
    if (out_base != nullptr) {
        file_write(out_handle, out_base, static_cast<uint16_t>(out_pos - out_base));
        out_pos = out_base;
        return;
    }
    if (out_pos != nullptr) {
        // A full memory target keeps what fitted, still terminated, so that a caller
        // that goes on after the report never reads past its end. out_limit is set:
        // with out_pos set and out_limit null, the armed branch above was taken.
        out_limit[-1] = '\0';  // NOLINT(clang-analyzer-core.NullDereference)
        if (error_state == 0)
            msg_error(MSG_LINE, "Too great size of the data");
    } else if (error_state == 0) {
        mismatch();
    }
    out_pos = nullptr;
    out_begin(nullptr, 0);
}

void out_room()
{
    while (!below(out_pos, out_limit))
        out_flush();
}

void out_open(const char* name)
{
    out_begin(static_cast<char*>(mem_alloc(OUT_BUFFER_SIZE)), OUT_BUFFER_SIZE);
    out_base = out_limit;
    out_handle = file_open(name, FILE_MODE_WRITE);
}

void out_field(const char* text)
{
    if (!below(out_pos, out_limit))
        out_room();
    // The position and limit are kept in locals while the bytes go in: a byte stored
    // through a char pointer might be out_pos itself as far as the compiler knows, and
    // it would load both again for every byte.
    char* pos = out_pos;
    char* limit = out_limit;
    for (; *text != '\0'; text++) {
        *pos++ = *text;
        if (!below(pos, limit)) {  // the byte filled the buffer: out at once
            out_pos = pos;
            out_room();
            pos = out_pos;
            limit = out_limit;
        }
    }
    *pos++ = ',';  // always room: the buffer was never left full
    out_pos = pos;
}

void out_end_row()
{
    if (out_pos != nullptr && out_pos[-1] == ',') {
        out_pos[-1] = '\r';
    } else {
        out_room();
        // out_room returns with out_pos inside a running buffer, never null.
        *out_pos++ = '\r';  // NOLINT(clang-analyzer-core.NullDereference)
    }
    out_room();
    *out_pos++ = '\n';
}

int16_t out_close()
{
    if (out_pos == nullptr) {
        mismatch();
        return 0;
    }
    if (out_base != nullptr) {
        out_flush();
        file_close(out_handle);
        if (out_base != out_scratch)
            mem_free(out_base);
    } else {
        out_room();
        *out_pos++ = '\0';
    }
    out_pos = nullptr;
    out_base = nullptr;
    out_limit = nullptr;
    return 0;
}
