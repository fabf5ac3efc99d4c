// The millisecond clock that every wait runs on. The program uses the
// system clock; tests put in one of their own.
// Depends on: lifecycle (every wait step is a checkpoint), runtime_errors;
// winmm on Windows.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds with their fraction: a wait then ends within its own
    // 1 ms sleep of the moment it aims at, not a clock tick later.
    virtual double NowMs() = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
};

Clock& SystemClock();
Clock& CurrentClock();
void UseClock(Clock& clock);

// Forgets the frame grid, so the next LimitFrameRate starts a new one.
void ResetFramePacing();

}  // namespace platform
