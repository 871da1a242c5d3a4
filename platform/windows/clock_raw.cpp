#include "platform/clock_raw.h"

#include <windows.h>

static const int64_t TICKS_PER_SECOND = 10'000'000;  // the system time counts 100 ns ticks
static const int64_t TICKS_1601_TO_1970 = 116'444'736'000'000'000;
// The longest single sleep; a longer wait sleeps again.
static const int64_t LONGEST_SLEEP_MS = 60'000;

using SystemTimeCall = void(WINAPI*)(LPFILETIME);

static int64_t counter_frequency;  // counts a second; fixed at boot, read once
static SystemTimeCall read_system_time;  // looked up at the first reading

// Windows 8 brought the precise system time; Windows 7 has only the call that follows
// the timer tick. Looked up at run time, so that the programs start on both.
static SystemTimeCall system_time_call()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC precise = kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    if (precise == nullptr)
        return GetSystemTimeAsFileTime;
    // Through the generic function type, which GCC lets any function pointer become.
    return reinterpret_cast<SystemTimeCall>(reinterpret_cast<void (*)()>(precise));
}

PlatCalendarTime plat_calendar_now()
{
    if (read_system_time == nullptr)
        read_system_time = system_time_call();
    FILETIME now;
    read_system_time(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    int64_t since_1970 = static_cast<int64_t>(ticks.QuadPart) - TICKS_1601_TO_1970;
    int64_t seconds = since_1970 / TICKS_PER_SECOND;
    int64_t rest = since_1970 % TICKS_PER_SECOND;
    if (rest < 0) {  // a clock set before 1970: the fraction still counts forward
        seconds--;
        rest += TICKS_PER_SECOND;
    }
    return {seconds, static_cast<int32_t>(rest * (NS_PER_SECOND / TICKS_PER_SECOND))};
}

int64_t plat_monotonic_now()
{
    if (counter_frequency == 0) {
        LARGE_INTEGER per_second;
        QueryPerformanceFrequency(&per_second);
        counter_frequency = per_second.QuadPart;
    }
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Whole seconds and the rest apart, so that no product leaves 64 bits.
    int64_t count = counter.QuadPart;
    return count / counter_frequency * NS_PER_SECOND +
           count % counter_frequency * NS_PER_SECOND / counter_frequency;
}

// Sleep counts whole milliseconds on a timer of its own, not on the performance
// counter, so the counter is read again after each sleep and the rest slept: the run
// clock relies on a wait that never ends before its instant.
void plat_sleep_until(int64_t instant)
{
    for (int64_t now = plat_monotonic_now(); now < instant; now = plat_monotonic_now()) {
        int64_t milliseconds = (instant - now + 999'999) / 1'000'000;  // rounded up: never 0
        Sleep(static_cast<DWORD>(milliseconds < LONGEST_SLEEP_MS ? milliseconds : LONGEST_SLEEP_MS));
    }
}
