#include "table/parse/cpu_x86.h"

#include <cpuid.h>
#include <cstdint>

static int8_t avx2_runs = -1;  // not asked yet

// Three CPUID instructions, each a trap under a hypervisor: the highest leaf, then the
// leaves 1 and 7 that tell the features.
bool cpu_runs_avx2()
{
    if (avx2_runs >= 0)
        return avx2_runs == 1;
    const unsigned pclmul = 1U << 1, popcnt = 1U << 23, osxsave = 1U << 27, avx = 1U << 28;
    const unsigned bmi1 = 1U << 3, avx2 = 1U << 5, bmi2 = 1U << 8;
    unsigned a = 0, b = 0, c = 0, d = 0;
    bool runs = __get_cpuid_max(0, nullptr) >= 7;
    if (runs) {
        __cpuid(1, a, b, c, d);
        runs = (c & (pclmul | popcnt | osxsave | avx)) == (pclmul | popcnt | osxsave | avx);
    }
    if (runs) {
        // The system must save the AVX registers: XCR0 bits 1 and 2.
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        __cpuid_count(7, 0, a, b, c, d);
        runs = (low & 6) == 6 && (b & (bmi1 | avx2 | bmi2)) == (bmi1 | avx2 | bmi2);
    }
    avx2_runs = runs ? 1 : 0;
    return runs;
}
