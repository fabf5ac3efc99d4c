// The millisecond clock that every wait runs on. The program uses the
// system clock; tests put in one of their own.
#pragma once

#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
};

Clock& SystemClock();
Clock& CurrentClock();
void UseClock(Clock& clock);

// Forgets the frame grid, so the next LimitFrameRate starts a new one.
void ResetFramePacing();

}  // namespace platform
