// The floors that bench/compare.sh shows beside the whole-program timings: a program
// without a C library, for x86-64 Linux, built by the script. Without arguments it
// writes one line and exits, the least that starting a program costs. With IN and
// OUT it reads IN (up to 64 KiB, in one call) and writes the same bytes to OUT, the
// least that copying a table file costs. Exit code 0, or 2 when a call fails. Built
// with: c++ -O2 -static -nostdlib -fno-pie -no-pie -fno-stack-protector
// -fcf-protection=none -fno-exceptions -o floor bench/floor.cpp
#include <cstdint>

// Linux x86-64 system call numbers and open flags.
enum : long { SYS_READ = 0, SYS_WRITE = 1, SYS_OPEN = 2, SYS_EXIT_GROUP = 231 };
enum : long { READ_ONLY = 0, WRITE_ONLY = 1, CREATE = 0100, TRUNCATE = 01000 };

static long sys(long number, long a = 0, long b = 0, long c = 0)
{
    long result;
    asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

static char buffer[65536];

static int copy(const char* in, const char* out)
{
    long from = sys(SYS_OPEN, reinterpret_cast<long>(in), READ_ONLY);
    long got = from < 0 ? -1 : sys(SYS_READ, from, reinterpret_cast<long>(buffer), sizeof buffer);
    long to = sys(SYS_OPEN, reinterpret_cast<long>(out), WRITE_ONLY | CREATE | TRUNCATE, 0666);
    if (got < 0 || to < 0 || sys(SYS_WRITE, to, reinterpret_cast<long>(buffer), got) != got)
        return 2;
    return 0;
}

// The kernel starts a program with the argument count and the argument pointers on the
// stack; _start hands their place to floor_main.
extern "C" [[noreturn]] void floor_main(const long* stack)
{
    long count = stack[0];
    const char* const* args = reinterpret_cast<const char* const*>(stack + 1);
    int code = 0;
    if (count == 3) {
        code = copy(args[1], args[2]);
    } else {
        static const char line[] = "floor\n";
        sys(SYS_WRITE, 1, reinterpret_cast<long>(line), sizeof line - 1);
    }
    sys(SYS_EXIT_GROUP, code);
    __builtin_unreachable();
}

asm(".globl _start\n"
    "_start:\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call floor_main\n");
