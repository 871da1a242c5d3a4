/*
 * A background thread times its own sleeps until stop() joins it and hands back the worst overrun.
 */
#include "tests/support/lateness.h"

#include <chrono>

// Needs running and largest declared before sleeper, so both are set when the thread starts.
LatenessProbe::LatenessProbe()
    : sleeper([this] {
          using Clock = std::chrono::steady_clock;
          const auto step = std::chrono::milliseconds(20);
          while (running) {
              Clock::time_point before = Clock::now();
              std::this_thread::sleep_for(step);
              double over = std::chrono::duration<double>(Clock::now() - before - step).count();
              if (over > largest)
                  largest = over;
          }
      })
{
}

LatenessProbe::~LatenessProbe()
{
    stop();
}

double LatenessProbe::stop()
{
    running = false;
    // False on a repeat call, such as the destructor's after stop().
    if (sleeper.joinable())
        sleeper.join();
    return largest;
}
