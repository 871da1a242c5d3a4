#include "table/cpu_x86.h"

#include <cstdint>
#if defined(_WIN32)
#include <cpuid.h>
#else
#include <csetjmp>
#include <csignal>
#endif

static int8_t avx2_runs = -1;  // not asked yet

#if defined(_WIN32)
// Two CPUID instructions, each a trap under a hypervisor: the leaves 1 and 7 that tell
// the features. Every x86-64 processor has leaf 1, and one with AVX and XSAVE has leaf
// 13 and so leaf 7: the highest leaf need not be asked.
static bool features_run()
{
    const unsigned osxsave = 1U << 27, avx = 1U << 28, avx2 = 1U << 5;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    bool runs = (c & (osxsave | avx)) == (osxsave | avx);
    if (runs) {
        // The system must save the AVX registers: XCR0 bits 1 and 2.
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        __cpuid_count(7, 0, a, b, c, d);
        runs = (low & 6) == 6 && (b & avx2) != 0;
    }
    return runs;
}
#else
// The processor and the system are asked by running an AVX2 instruction with SIGILL
// caught: a processor without AVX2, or a system that does not save the AVX registers,
// raises it. That is a few system calls, where each CPUID traps to the hypervisor
// under one, several microseconds each.
static sigjmp_buf probe_failed;

static void on_illegal_instruction(int)
{
    siglongjmp(probe_failed, 1);
}

[[gnu::noinline]] static void run_avx2()
{
    __asm__ volatile("vpcmpeqb %%ymm0, %%ymm0, %%ymm0\n\tvzeroupper" ::: "xmm0");
}

static bool features_run()
{
    struct sigaction catching = {};
    struct sigaction before = {};
    catching.sa_handler = on_illegal_instruction;
    catching.sa_flags = SA_NODEFER;
    sigemptyset(&catching.sa_mask);
    if (sigaction(SIGILL, &catching, &before) != 0)
        return false;
    bool runs = sigsetjmp(probe_failed, 0) == 0;
    if (runs)
        run_avx2();
    sigaction(SIGILL, &before, nullptr);
    return runs;
}
#endif

bool cpu_runs_avx2()
{
    if (avx2_runs < 0)
        avx2_runs = features_run() ? 1 : 0;
    return avx2_runs == 1;
}
