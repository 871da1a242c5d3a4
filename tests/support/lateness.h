// How late this machine wakes a sleeper at the moment: a test on the real clock
// allows for that, as measured while its program runs, instead of guessing how loaded
// the machine might be.
#pragma once

#include <atomic>
#include <thread>

// From its construction until stop(), a thread sleeps in steps of 20 ms and keeps the
// largest overshoot of a step.
struct LatenessProbe {
    LatenessProbe();
    ~LatenessProbe();
    LatenessProbe(const LatenessProbe&) = delete;
    LatenessProbe& operator=(const LatenessProbe&) = delete;
    double stop();  // the largest overshoot seen, in seconds
    std::atomic<bool> running{true};
    std::atomic<double> largest{0};
    std::thread sleeper;
};

// What a program's run on the real clock may take beyond its own span, given the
// lateness measured meanwhile: its last wake-up and the test's own, and 0.1 s for the
// program's exit and the test's noticing it.
inline double allowance_for(double lateness)
{
    return 0.1 + 2 * lateness;
}
