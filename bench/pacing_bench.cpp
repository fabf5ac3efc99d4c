// The frame pacing on the real clock: passes of LimitFrameRate(60), each
// after one animation pass of work, against the grid of 1/60 s slots that
// the first call lays down. Beside it, at the same time, a thread that
// sleeps until each slot exactly shows how late this machine wakes a
// sleeper anyway.
// Usage: pacing_bench [benchmark flags] [PASSES]   (default 1510)
#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "demo/demo_state.h"
#include "platform/timing.h"

namespace {

using Steady = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr double kRate = 60;
constexpr double kPeriodMs = 1000 / kRate;
// The goal: within the wait's own 1 ms resolution plus 0.25 ms of wake-ups.
constexpr double kOnTimeMs = 1.25;
constexpr double kWakeUpMs = kOnTimeMs - 1;
constexpr float kLastPassBeforeCredits = 1500;

int passes = 1510;

double SteadyMs() { return Milliseconds(Steady::now().time_since_epoch()).count(); }

// The system clock, remembering its first reading: the start of the grid.
class GridClock final : public platform::Clock {
public:
    double NowMs() override {
        const double now = platform::SystemClock().NowMs();
        if (gridStart_.load() < 0) gridStart_.store(now);
        return now;
    }
    void SleepMs(std::int64_t ms) override { platform::SystemClock().SleepMs(ms); }
    // Waits for the first reading.
    double gridStart() const {
        while (gridStart_.load() < 0) std::this_thread::yield();
        return gridStart_.load();
    }

private:
    std::atomic<double> gridStart_{-1};
};

// How late after its slot each pass returned, in ms, from slot 1 on.
std::vector<double> Lateness(const std::vector<double>& returns, double gridStart) {
    std::vector<double> late;
    for (std::size_t pass = 1; pass < returns.size(); ++pass) {
        late.push_back(returns[pass] - (gridStart + static_cast<double>(pass) * kPeriodMs));
    }
    return late;
}

// Sleeps until each slot of the grid in turn, with no timer slack either.
std::vector<double> SleepToEachSlot(const GridClock& clock, int count) {
    prctl(PR_SET_TIMERSLACK, 1UL);
    const double gridStart = clock.gridStart();
    std::vector<double> returns{gridStart};
    for (int pass = 1; pass < count; ++pass) {
        const Milliseconds slot(gridStart + pass * kPeriodMs);
        std::this_thread::sleep_until(Steady::time_point(std::chrono::duration_cast<Steady::duration>(slot)));
        returns.push_back(SteadyMs());
    }
    return Lateness(returns, gridStart);
}

struct Pacing {
    std::vector<double> lateness;
    double spanMs = 0;
    std::vector<double> exactSleeperLateness;
};

Pacing RunPasses(int count) {
    GridClock clock;
    platform::UseClock(clock);
    platform::ResetFramePacing();
    SetFloatingPointControl();
    state = DemoState{};
    SetUpScene();
    Pacing pacing;
    std::thread exactSleeper([&] { pacing.exactSleeperLateness = SleepToEachSlot(clock, count); });
    std::vector<double> returns;
    for (int pass = 0; pass < count; ++pass) {
        if (state.frameCount >= kLastPassBeforeCredits) state.frameCount = 0;
        AnimationPass();
        LimitFrameRate(kRate);
        returns.push_back(SteadyMs());
    }
    exactSleeper.join();
    platform::UseClock(platform::SystemClock());
    pacing.lateness = Lateness(returns, clock.gridStart());
    pacing.spanMs = returns.back() - returns.front();
    return pacing;
}

double PercentWithin(const std::vector<double>& lateness, double ms) {
    const auto within = std::count_if(lateness.begin(), lateness.end(), [ms](double late) { return late >= 0 && late <= ms; });
    return 100.0 * static_cast<double>(within) / static_cast<double>(lateness.size());
}

void BM_FramePacing(benchmark::State& bench) {
    for (auto _ : bench) {
        const Pacing pacing = RunPasses(passes);
        const auto& late = pacing.lateness;
        bench.counters["on_time_percent"] = PercentWithin(late, kOnTimeMs);
        bench.counters["early"] =
            static_cast<double>(std::count_if(late.begin(), late.end(), [](double ms) { return ms < 0; }));
        bench.counters["latest_ms"] = *std::max_element(late.begin(), late.end());
        bench.counters["span_ms"] = pacing.spanMs;
        bench.counters["grid_span_ms"] = (passes - 1) * kPeriodMs;
        bench.counters["exact_sleeper_on_time_percent"] = PercentWithin(pacing.exactSleeperLateness, kWakeUpMs);
    }
}
BENCHMARK(BM_FramePacing)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc > 2 || (argc == 2 && (passes = std::atoi(argv[1])) < 2)) {
        benchmark::ReportUnrecognizedArguments(argc, argv);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
