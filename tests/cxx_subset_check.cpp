// The C++ the programs may use (HACKING.md, "The programs' C++ subset"), built and
// linked as the programs are: against musl where they are, without a C++ runtime.
// Each feature is used as a program would and checked; exit code 0 when all hold, 1
// with the reason on standard error otherwise. Where a feature needs a piece of the
// C++ runtime, this program does not link, and the build fails.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

[[noreturn]] static void fail(const char* why)
{
    std::fprintf(stderr, "subset: %s\n", why);
    std::exit(1);
}

// Read at run time, so that no initialiser below is worked out while compiling.
static volatile int seed = 7;

// A namespace-scope object with a dynamic initialiser runs before main.
static int initialised_before_main = seed * 2;

// A function-local static with a dynamic initialiser: initialised on the first call
// only, without the runtime's guard functions (-fno-threadsafe-statics).
static int initialiser_calls;

static int first_value()
{
    initialiser_calls++;
    return seed + 1;
}

static int& local_counter()
{
    static int counter = first_value();
    return counter;
}

// A function-local static with a destructor: destroyed at exit, through musl's
// __cxa_atexit. check_destroyed, registered before it, runs after it.
static bool destroyed;

struct Farewell {
    ~Farewell() { destroyed = true; }
};

static void check_destroyed()
{
    if (!destroyed) {
        std::fputs("subset: the local static was not destroyed at exit\n", stderr);
        std::_Exit(1);
    }
}

static void touch_farewell()
{
    static Farewell farewell;
    (void)farewell;
}

// Templates, constexpr, lambdas and the header-only parts of the C++ library.
template <typename T, size_t N>
constexpr T sum(const std::array<T, N>& values)
{
    T total{};
    for (T v : values)
        total += v;
    return total;
}
static_assert(sum(std::array<int, 3>{1, 2, 3}) == 6);
static_assert(std::is_same_v<decltype(sum(std::array<uint8_t, 1>{})), uint8_t>);

enum Size : uint16_t { SIZE_LARGEST = std::numeric_limits<uint16_t>::max() - 8 };

struct Pair {
    uint16_t rows;
    uint16_t widest;
};

int main()
{
    if (initialised_before_main != 14)
        fail("the namespace-scope initialiser did not run before main");

    local_counter()++;
    local_counter()++;
    if (initialiser_calls != 1 || local_counter() != 10)
        fail("the function-local static was not initialised exactly once");

    if (std::atexit(check_destroyed) != 0)
        fail("atexit refused");
    touch_farewell();

    int base = seed;
    std::array<int, 5> values{base, 3, 9, 1, 5};
    std::sort(values.begin(), values.end(), [](int a, int b) { return a > b; });
    if (values != std::array<int, 5>{9, 7, 5, 3, 1})
        fail("std::sort with a lambda");
    if (std::popcount(static_cast<unsigned>(base)) != 3 || std::max(base, 8) != 8)
        fail("<bit> and <algorithm>");

    alignas(Pair) unsigned char room[sizeof(Pair)];
    Pair* pair = new (room) Pair{3, 2};  // placement new: no allocation
    auto [rows, widest] = *pair;
    if (rows != 3 || widest != 2)
        fail("placement new and structured bindings");
    if (Size(seed + SIZE_LARGEST - 7) != 65527)
        fail("an enum of a fixed type and <limits>");
    std::swap(values[0], values[4]);
    if (values[0] != 1)
        fail("std::swap");
    return 0;
}
