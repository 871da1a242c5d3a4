// The floors that bench/compare.sh shows beside the whole-program timings: the least
// that the work of a program costs, in a program without a C library (for x86-64
// Linux), built by the script. Exit code 0, or 2 when a call fails.
//   floor                        writes one line: the least that starting a program costs
//   floor copy IN OUT SIZE       reads IN (up to 64 KiB) in one call and writes SIZE bytes
//                                to OUT in pieces of 2048 bytes, the last one the rest: the
//                                calls of colcopy, which writes SIZE bytes so
//   floor reread FILE1 FILE2     for every row of FILE1 (its lines ended by LF, and a last
//                                one without), opens FILE2, asks its length, reads it
//                                (up to 64 KiB), closes it and compares the bytes with
//                                those read the time before: the calls of colmerge2
// The compare is a plain loop that the compiler turns into the widest vector code of
// the machine it builds for (-march=native). Built with:
//   c++ -O2 -march=native -static -nostdlib -fno-pie -no-pie -fno-stack-protector
//       -fcf-protection=none -fno-exceptions -o floor bench/floor.cpp
#include <cstddef>
#include <cstdint>

// Linux x86-64 system call numbers and open flags.
enum : long { SYS_READ = 0, SYS_WRITE = 1, SYS_OPEN = 2, SYS_CLOSE = 3, SYS_FSTAT = 5, SYS_EXIT_GROUP = 231 };
enum : long { READ_ONLY = 0, WRITE_ONLY = 1, CREATE = 0100, TRUNCATE = 01000 };

static long sys(long number, long a = 0, long b = 0, long c = 0)
{
    long result;
    asm volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

template <typename T>
static long address(T* p)
{
    return reinterpret_cast<long>(p);
}

enum : long { LARGEST = 65536, PIECE = 2048 };

alignas(64) static char one[LARGEST];
alignas(64) static char two[LARGEST];
alignas(64) static char status[256];  // what fstat tells, unread

static bool same_text(const char* a, const char* b)
{
    for (; *a != '\0' || *b != '\0'; a++, b++)
        if (*a != *b)
            return false;
    return true;
}

static long number_of(const char* text)
{
    long n = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        n = 10 * n + (*text - '0');
    return *text == '\0' ? n : -1;
}

static int copy(const char* in, const char* out, long size)
{
    long from = sys(SYS_OPEN, address(in), READ_ONLY);
    long got = from < 0 ? -1 : sys(SYS_READ, from, address(one), LARGEST);
    long to = sys(SYS_OPEN, address(out), WRITE_ONLY | CREATE | TRUNCATE, 0666);
    if (got < 0 || to < 0 || size < 0)
        return 2;
    for (long at = 0; at < size; at += PIECE) {
        long piece = size - at < PIECE ? size - at : PIECE;
        if (sys(SYS_WRITE, to, address(one + at % LARGEST), piece) != piece)
            return 2;
    }
    return 0;
}

// The whole of a file in one read, into buffer: its size, or -1.
static long read_whole(const char* name, char* buffer)
{
    long fd = sys(SYS_OPEN, address(name), READ_ONLY);
    if (fd < 0 || sys(SYS_FSTAT, fd, address(status)) != 0)
        return -1;
    long got = sys(SYS_READ, fd, address(buffer), LARGEST);
    sys(SYS_CLOSE, fd);
    return got;
}

static bool same_bytes(const unsigned char* a, const unsigned char* b, long size)
{
    long at = 0;
    for (; at + 256 <= size; at += 256) {
        unsigned char differ = 0;
        for (long k = 0; k < 256; k++)
            differ |= a[at + k] ^ b[at + k];
        if (differ != 0)
            return false;
    }
    for (; at < size; at++)
        if (a[at] != b[at])
            return false;
    return true;
}

static int reread(const char* file1, const char* file2)
{
    long got = read_whole(file1, one);
    if (got < 0)
        return 2;
    long rows = 0;
    for (long k = 0; k < got; k++)
        rows += one[k] == '\n';
    rows += got > 0 && one[got - 1] != '\n';
    char* kept = one;
    char* fresh = two;
    long kept_size = -1;
    for (long row = 0; row < rows; row++) {
        long size = read_whole(file2, fresh);
        if (size < 0)
            return 2;
        if (size != kept_size || !same_bytes(reinterpret_cast<unsigned char*>(fresh),
                                             reinterpret_cast<unsigned char*>(kept), size)) {
            char* swap = kept;
            kept = fresh;
            fresh = swap;
            kept_size = size;
        }
    }
    return 0;
}

// The kernel starts a program with the argument count and the argument pointers on the
// stack; _start hands their place to floor_main.
extern "C" [[noreturn]] void floor_main(const long* stack)
{
    long count = stack[0];
    const char* const* args = reinterpret_cast<const char* const*>(stack + 1);
    int code = 2;
    if (count == 1) {
        static const char line[] = "floor\n";
        sys(SYS_WRITE, 1, address(line), sizeof line - 1);
        code = 0;
    } else if (count == 5 && same_text(args[1], "copy")) {
        code = copy(args[2], args[3], number_of(args[4]));
    } else if (count == 4 && same_text(args[1], "reread")) {
        code = reread(args[2], args[3]);
    }
    sys(SYS_EXIT_GROUP, code);
    __builtin_unreachable();
}

asm(".globl _start\n"
    "_start:\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call floor_main\n");
