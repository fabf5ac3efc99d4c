#include "platform/timing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/lifecycle.h"
#include "platform/platform.h"
#include "platform/runtime_errors.h"

#ifdef _WIN32
#include <windows.h>
#include <timeapi.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform {
namespace {

constexpr double kLongestDelaySeconds = 2147483.647;
constexpr double kLongestFramePeriodMs = 60000;
constexpr double kFrameLateToleranceMs = 32;
constexpr double kLongWaitStepThresholdMs = 10;
constexpr std::int64_t kLongWaitStepMs = 9;

class SteadyClock final : public Clock {
public:
    SteadyClock() {
#ifdef _WIN32
        // The waits need the 1 ms granularity that the default timer lacks.
        timeBeginPeriod(1);
#endif
    }

    double NowMs() override {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }

    void SleepMs(std::int64_t ms) override {
#ifdef __linux__
        // Linux lets a sleep overrun by the thread's timer slack, 50 us by
        // default; the frame waits want their wake-ups on time.
        [[maybe_unused]] thread_local const int precise = prctl(PR_SET_TIMERSLACK, 1UL);
#endif
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

std::atomic<Clock*> currentClock{nullptr};

// The start of the current frame slot; 0 while there is no frame grid.
double frameReference = 0;

enum class WaitStep { Long, Final };

// One step of a wait with `remainingMs` still to go: a 9 ms sleep while
// 10 ms or more remain, else a sleep of what remains, at least 1 ms.
WaitStep SleepOneStep(double remainingMs) {
    Clock& clock = CurrentClock();
    if (remainingMs >= kLongWaitStepThresholdMs) {
        clock.SleepMs(kLongWaitStepMs);
        Checkpoint();
        return WaitStep::Long;
    }
    clock.SleepMs(std::max<std::int64_t>(1, static_cast<std::int64_t>(remainingMs)));
    return WaitStep::Final;
}

}  // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

Clock& CurrentClock() {
    Clock* clock = currentClock.load();
    return clock ? *clock : SystemClock();
}

void UseClock(Clock& clock) { currentClock.store(&clock); }

void ResetFramePacing() { frameReference = 0; }

}  // namespace platform

using platform::CurrentClock;
using platform::kIllegalFunctionCall;
using platform::RaiseRuntimeError;

void Delay(double seconds) {
    platform::Checkpoint();
    if (!(seconds >= 0 && seconds <= platform::kLongestDelaySeconds)) RaiseRuntimeError(kIllegalFunctionCall);
    const double lengthMs = seconds * 1000;
    const auto start = CurrentClock().NowMs();
    while (platform::SleepOneStep(lengthMs - (CurrentClock().NowMs() - start)) ==
           platform::WaitStep::Long) {
    }
}

void LimitFrameRate(double rate) {
    using platform::frameReference;
    platform::Checkpoint();
    if (!(rate > 0)) RaiseRuntimeError(kIllegalFunctionCall);
    const double periodMs = 1000 / rate;
    if (periodMs > platform::kLongestFramePeriodMs) RaiseRuntimeError(kIllegalFunctionCall);

    double now = CurrentClock().NowMs();
    // The first call, and any after the clock went back, only starts the
    // grid: frame 1 of the animation does not wait.
    if (frameReference == 0 || now < frameReference) {
        frameReference = now;
        return;
    }
    while (now - frameReference < periodMs) {
        platform::SleepOneStep(periodMs - (now - frameReference));
        now = CurrentClock().NowMs();
    }
    if (now - frameReference <= periodMs + platform::kFrameLateToleranceMs) {
        frameReference += periodMs;
    } else {
        frameReference = now;
    }
}
