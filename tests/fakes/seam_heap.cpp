// The heap, counted at the seam; a failing request is one the heap has no block for.
#include "platform/heap.h"
#include "tests/fakes/seam_faults.h"

void* seam_plat_heap_alloc(size_t size);
void seam_plat_heap_free(void* block);
void* seam_plat_heap_again(void* block, size_t held, size_t size);
PlatHandler seam_plat_new_handler();
[[noreturn]] void seam_plat_abort();

void* seam_plat_heap_alloc(size_t size)
{
    if (SEAM_FAULT(plat_heap_alloc, SEAM_HEAP) != 0)
        return nullptr;
    return plat_heap_alloc(size);
}

void seam_plat_heap_free(void* block)
{
    SEAM_FAULT(plat_heap_free, SEAM_NO_FAULT);
    plat_heap_free(block);
}

// A request as a plain load makes it, refused where a plain load's would be: the block
// given back is freed, as the heap would free it.
void* seam_plat_heap_again(void* block, size_t held, size_t size)
{
    if (SEAM_FAULT(plat_heap_again, SEAM_HEAP) != 0) {
        plat_heap_free(block);
        return nullptr;
    }
    return plat_heap_again(block, held, size);
}

PlatHandler seam_plat_new_handler()
{
    SEAM_FAULT(plat_new_handler, SEAM_NO_FAULT);
    return plat_new_handler();
}

void seam_plat_abort()
{
    SEAM_FAULT(plat_abort, SEAM_NO_FAULT);
    plat_abort();
}
