#include "table/alloc.h"

#include <cstring>

#include "console/console.h"
#include "platform/file.h"
#include "platform/heap.h"

ShortageHandler shortage_handler = report_shortage;
uint16_t failed_size = 0;

// What to do when a request cannot be met: true asks for another try.
static bool shortage_step()
{
    if (shortage_handler != nullptr) {
        shortage_handler();
        return false;
    }
    if (PlatHandler handler = plat_new_handler()) {
        handler();  // it may free memory somewhere; then the same request is tried again
        return true;
    }
    plat_abort();
}

void* mem_alloc(uint16_t size)
{
    if (size == 0)
        size = 1;
    plat_set_errno(0);
    for (;;) {
        if (size <= MEM_LARGEST) {
            if (void* block = plat_heap_alloc(size)) {
                std::memset(block, 0, size);
                return block;
            }
        }
        failed_size = size;
        if (!shortage_step())
            return nullptr;
    }
}

void mem_free(void* block)
{
    plat_heap_free(block);
}

void report_shortage()
{
    msg_fatal(MSG_LINE, failed_size > MEM_LARGEST ? "Too great size of the data" : "Out of memory");
}
