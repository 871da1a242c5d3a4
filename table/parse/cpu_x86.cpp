#include "table/parse/cpu_x86.h"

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
    const unsigned pclmul = 1U << 1, popcnt = 1U << 23, osxsave = 1U << 27, avx = 1U << 28;
    const unsigned bmi1 = 1U << 3, avx2 = 1U << 5, bmi2 = 1U << 8;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    bool runs = (c & (pclmul | popcnt | osxsave | avx)) == (pclmul | popcnt | osxsave | avx);
    if (runs) {
        // The system must save the AVX registers: XCR0 bits 1 and 2.
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        __cpuid_count(7, 0, a, b, c, d);
        runs = (low & 6) == 6 && (b & (bmi1 | avx2 | bmi2)) == (bmi1 | avx2 | bmi2);
    }
    return runs;
}
#else
// The processor and the system are asked by running one instruction of each extension
// that the path is compiled for, with SIGILL caught: a processor without the extension,
// or a system that does not save the AVX registers, raises it. That is three or four
// system calls, well under a microsecond, where each CPUID traps to the hypervisor
// under one, several microseconds each, about what the AVX2 path saves on a whole table.
static sigjmp_buf probe_failed;

static void on_illegal_instruction(int)
{
    siglongjmp(probe_failed, 1);
}

// TZCNT is no test of BMI1: a processor without it runs it as BSF. ANDN is.
[[gnu::noinline]] static void run_each_extension()
{
    unsigned result = 0;
    __asm__ volatile("vpcmpeqb %%ymm0, %%ymm0, %%ymm0\n\tvzeroupper" ::: "xmm0");  // AVX2
    __asm__ volatile("andn %1, %1, %0" : "=r"(result) : "r"(1U));  // BMI1
    __asm__ volatile("pdep %1, %1, %0" : "=r"(result) : "r"(1U));  // BMI2
    __asm__ volatile("popcnt %1, %0" : "=r"(result) : "r"(1U));  // POPCNT
    __asm__ volatile("pclmulqdq $0, %%xmm1, %%xmm1" ::: "xmm1");  // PCLMUL
}

// Whatever the parent left: SIGILL blocked, ignored or at its default. A SIGILL that an
// instruction raises while it is blocked ends the process, handler or not, so it is
// unblocked for the probe; the mask and the action are put back as they were. The
// handler leaves the mask as it found it (SA_NODEFER, nothing added), so the jump back
// needs no mask of its own.
static bool features_run()
{
    sigset_t illegal;
    sigset_t mask_before;
    sigemptyset(&illegal);
    sigaddset(&illegal, SIGILL);
    if (sigprocmask(SIG_UNBLOCK, &illegal, &mask_before) != 0)
        return false;
    struct sigaction catching = {};
    struct sigaction before = {};
    catching.sa_handler = on_illegal_instruction;
    catching.sa_flags = SA_NODEFER;
    sigemptyset(&catching.sa_mask);
    bool runs = sigaction(SIGILL, &catching, &before) == 0;
    if (runs) {
        runs = sigsetjmp(probe_failed, 0) == 0;
        if (runs)
            run_each_extension();
        sigaction(SIGILL, &before, nullptr);
    }
    if (sigismember(&mask_before, SIGILL) == 1)
        sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    return runs;
}
#endif

bool cpu_runs_avx2()
{
    if (avx2_runs < 0)
        avx2_runs = features_run() ? 1 : 0;
    return avx2_runs == 1;
}
