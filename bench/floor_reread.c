/* The floor that bench/compare.sh shows beside colmerge2: the system calls that
 * colmerge2 cannot do without when it reads file 2 afresh for every row of file 1,
 * and nothing else. It reads FILE1 (up to 64 KiB), counts its rows (the lines ended by
 * LF, and a last line without one), and then, once per row: opens FILE2, asks its
 * length, reads up to 64 KiB of it, closes it and compares the bytes with those read
 * the time before, in two 64-byte aligned buffers, with the C library's memcmp. The
 * length is asked with the fstat system call itself: glibc's fstat asks newfstatat
 * with an empty path, which costs the kernel more. Exit code 0, or 2 when a call
 * fails. Built by the script with: cc -O2 -static -o floor_reread floor_reread.c */
#include <fcntl.h>
#include <stdalign.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { LARGEST = 65536 };

static alignas(64) char one[LARGEST];
static alignas(64) char two[LARGEST];

static long rows_of(const char* name)
{
    int fd = open(name, O_RDONLY);
    long got = fd < 0 ? -1 : read(fd, one, LARGEST);
    if (fd >= 0)
        close(fd);
    if (got < 0)
        return -1;
    long rows = 0;
    for (long k = 0; k < got; k++)
        rows += one[k] == '\n';
    return rows + (got > 0 && one[got - 1] != '\n');
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    long rows = rows_of(argv[1]);
    char* kept = one;
    char* fresh = two;
    long kept_size = -1;
    long same = 0;
    for (long i = 0; i < rows; i++) {
        int fd = open(argv[2], O_RDONLY);
        struct stat info;
        if (fd < 0 || syscall(SYS_fstat, fd, &info) != 0)
            return 2;
        long got = read(fd, fresh, LARGEST);
        close(fd);
        if (got < 0)
            return 2;
        if (got == kept_size && memcmp(fresh, kept, (size_t)got) == 0) {
            same++;
        } else {
            char* swap = kept;
            kept = fresh;
            fresh = swap;
            kept_size = got;
        }
    }
    return same + 1 >= rows ? 0 : 2;
}
