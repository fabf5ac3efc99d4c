/*
 * Drives Delay and LimitFrameRate against the Headless clock, which records each sleep, reports
 * elapsed time and runs callbacks scheduled with At. Delay is expected to sleep in 9 ms steps
 * followed by the truncated remainder, to count paused time toward its length and to stop at an
 * end request. LimitFrameRate is expected to hold passes to a grid of 1000/fps ms slots, to skip
 * waits while late, and to start a new grid after a very late frame or a pause. Out-of-range
 * arguments must end the run with error 5 and no sleep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "headless.h"
#include "platform/platform.h"

namespace {

// One slot at 60 passes a second: 16.666... ms.
constexpr double kPeriod = 1000.0 / 60;

TEST(DelayTest, SleepsNineMsStepsThenTheTruncatedRemainder) {
    // 19.5 ms gives 9 + 9 and a remainder of 1.5 truncated to 1; both 1 ms and zero still give a
    // single 1 ms sleep.
    const std::pair<double, std::vector<std::int64_t>> cases[] = {
        {0.0155, {9, 6}},  // 15.5 ms: fractions count, the remainder is truncated
        {0.0195, {9, 9, 1}},
        {0.001, {1}},
        {0, {1}},
    };
    for (const auto& [seconds, expected] : cases) {
        Headless headless;
        Delay(seconds);
        EXPECT_EQ(headless.clock.sleeps, expected) << seconds;
    }
}

// 2000 ms is 222 steps of 9 ms (1998 ms) plus a 2 ms remainder, which makes 223 sleeps.
TEST(DelayTest, WholeSecondsTakeExactlyThatLong) {
    Headless headless;
    Delay(2);
    EXPECT_EQ(headless.clock.Elapsed(), 2000);
    EXPECT_EQ(headless.clock.sleeps.size(), 223u);
    EXPECT_EQ(headless.clock.sleeps.back(), 2);
}

// The pause from 100 to 600 ms lies inside the 1000 ms delay and the total stays 1000 ms, so the
// paused time is not added.
TEST(DelayTest, PausedTimeCountsTowardTheDelay) {
    Headless headless;
    headless.clock.At(100, [] { platform::RequestPause(); });
    headless.clock.At(600, [] { platform::EndPause(); });
    Delay(1);
    EXPECT_EQ(headless.clock.Elapsed(), 1000);
}

// Steps end at multiples of 9 ms; the first to end at or after 500 ms ends at 504, and the run
// exits with code 0.
TEST(DelayTest, AnEndRequestStopsTheWaitWithinOneStep) {
    Headless headless;
    headless.clock.At(500, [] { platform::RequestEnd(0); });
    EXPECT_EQ(headless.Run([] { Delay(3); }), 0);
    EXPECT_EQ(headless.clock.Elapsed(), 504);
}

// The pause would outlast the whole delay; the end request must clear it within 10 ms.
TEST(DelayTest, AnEndRequestEndsAPause) {
    Headless headless;
    headless.clock.At(100, [] { platform::RequestPause(); });
    headless.clock.At(5000, [] { platform::RequestEnd(0); });
    EXPECT_EQ(headless.Run([] { Delay(10); }), 0);
    EXPECT_LE(headless.clock.Elapsed(), 5010);
    EXPECT_FALSE(platform::Paused());
}

// The elapsed time at which each pacing call returned, with `workMs[i]` of
// work before call i.
std::vector<std::int64_t> PacedReturns(Headless& headless, const std::vector<std::int64_t>& workMs) {
    // Work is slept before each call, and the elapsed time is read right after the call returns.
    std::vector<std::int64_t> returns;
    for (const std::int64_t work : workMs) {
        if (work > 0) headless.clock.SleepMs(work);
        LimitFrameRate(60);
        returns.push_back(headless.clock.Elapsed());
    }
    return returns;
}

// The first call returns at 0 with no wait; call n returns between n·P and 2 ms later, for example
// call 3 between 50 and 52 ms.
TEST(LimitFrameRateTest, HoldsPassesToTheSlotGrid) {
    Headless headless;
    const auto returns = PacedReturns(headless, std::vector<std::int64_t>(100, 0));
    EXPECT_EQ(returns[0], 0);
    for (std::size_t n = 1; n < returns.size(); ++n) {
        const double slot = static_cast<double>(n) * kPeriod;
        EXPECT_GE(static_cast<double>(returns[n]), slot - 1e-9) << n;
        EXPECT_LT(static_cast<double>(returns[n]), slot + 2) << n;
    }
}

// A clock that reads fractions of a millisecond and wakes a little late
// from every sleep, as a real one does.
class FineClock final : public platform::Clock {
public:
    // Added to every sleep; the clock starts at 5000.3 so that slots never fall on whole
    // milliseconds.
    static constexpr double kWakeUpMs = 0.05;
    double NowMs() override { return now; }
    void SleepMs(std::int64_t ms) override { now += static_cast<double>(ms) + kWakeUpMs; }
    double now = 5000.3;
};

TEST(LimitFrameRateTest, OnAFineClockPassesEndWithinOneSleepOfTheirSlot) {
    Headless headless;
    FineClock clock;
    platform::UseClock(clock);
    // This first call fixes the grid start at the current reading.
    LimitFrameRate(60);
    const double gridStart = clock.now;
    for (int n = 1; n <= 120; ++n) {
        LimitFrameRate(60);
        // Each pass may end up to 1 ms plus two wake-up delays after its slot, never before it.
        const double late = clock.now - (gridStart + n * kPeriod);
        EXPECT_GE(late, 0) << n;
        EXPECT_LE(late, 1 + 2 * FineClock::kWakeUpMs) << n;
    }
}

// Call 1 comes at 40 ms, after slot 1 (16.7) but within P + 32 (48.7), so it returns at once; slot
// 2 (33.3) is still behind, and call 3 waits for slot 3 (50).
TEST(LimitFrameRateTest, LateFramesSkipWaitsUntilBackOnTheGrid) {
    Headless headless;
    const auto returns = PacedReturns(headless, {0, 40, 0, 0});
    EXPECT_EQ(returns[1], 40);  // 40 ms is within P + 32: no wait, next slot
    EXPECT_EQ(returns[2], 40);  // still behind the grid: no wait
    EXPECT_GE(returns[3], 50);  // back on the grid at 3 P
    EXPECT_LT(returns[3], 52);
}

// 49 ms is past P + 32 (48.7), so the grid restarts at 49 and the next pass waits a full period
// from there.
TEST(LimitFrameRateTest, AFrameLaterThanPPlus32StartsANewGrid) {
    Headless headless;
    const auto returns = PacedReturns(headless, {0, 49, 0});
    EXPECT_EQ(returns[1], 49);
    EXPECT_GE(static_cast<double>(returns[2]), 49 + kPeriod);
    EXPECT_LT(static_cast<double>(returns[2]), 49 + kPeriod + 2);
}

// The pause from 5 to 300 ms falls inside the second call, and the third call must wait a full
// period after the second call returns.
TEST(LimitFrameRateTest, APauseStartsANewGrid) {
    Headless headless;
    LimitFrameRate(60);
    headless.clock.At(5, [] { platform::RequestPause(); });
    headless.clock.At(300, [] { platform::EndPause(); });
    LimitFrameRate(60);
    const std::int64_t afterPause = headless.clock.Elapsed();
    EXPECT_GE(afterPause, 300);
    LimitFrameRate(60);
    EXPECT_GE(static_cast<double>(headless.clock.Elapsed()), static_cast<double>(afterPause) + kPeriod);
}

// Run returns exit code 1, stderr holds the error line, and no sleep may happen first; 1/61 passes
// a second is also refused.
TEST(WaitErrorTest, OutOfRangeArgumentsRaiseError5WithoutWaiting) {
    const std::function<void()> calls[] = {
        [] { Delay(-1); },
        [] { Delay(2147483.648); },
        [] { Delay(std::nan("")); },
        [] { LimitFrameRate(0); },
        [] { LimitFrameRate(-60); },
        [] { LimitFrameRate(1.0 / 61); },
    };
    for (const auto& call : calls) {
        Headless headless;
        testing::internal::CaptureStderr();
        EXPECT_EQ(headless.Run(call), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "kydemo: error 5: Illegal function call\n");
        EXPECT_TRUE(headless.clock.sleeps.empty());
    }
}

}  // namespace
