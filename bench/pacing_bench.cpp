// The frame pacing on the real clock: passes of LimitFrameRate(60), each
// after one animation pass of work, against the grid of 1/60 s slots that
// the first call lays down.
// Usage: pacing_bench [benchmark flags] [PASSES]   (default 1510)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "demo/demo_state.h"
#include "platform/timing.h"

namespace {

constexpr double kRate = 60;
constexpr double kPeriodMs = 1000 / kRate;
constexpr double kOnTimeMs = 1.25;
constexpr float kLastPassBeforeCredits = 1500;

int passes = 1510;

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The system clock, remembering its first reading, the start of the grid,
// and by how much each sleep overran: what the machine adds to every wait.
class GridClock final : public platform::Clock {
public:
    double NowMs() override {
        const double now = platform::SystemClock().NowMs();
        if (gridStart_ < 0) gridStart_ = now;
        return now;
    }
    void SleepMs(std::int64_t ms) override {
        const double start = SteadyMs();
        platform::SystemClock().SleepMs(ms);
        overruns_.push_back(SteadyMs() - start - static_cast<double>(ms));
    }
    double gridStart() const { return gridStart_; }
    const std::vector<double>& overruns() const { return overruns_; }

private:
    double gridStart_ = -1;
    std::vector<double> overruns_;
};

// How late each pass returned after its slot, in ms; pass 0 lays down the
// grid and is not in the list. Also the time from pass 0 to the last, and
// the sleeps' overruns.
struct Pacing {
    std::vector<double> lateness;
    double spanMs;
    std::vector<double> overruns;
};

double Percentile(std::vector<double> values, double percent) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(percent / 100 * static_cast<double>(values.size() - 1));
    return values[rank];
}

Pacing RunPasses(int count) {
    GridClock clock;
    platform::UseClock(clock);
    platform::ResetFramePacing();
    SetFloatingPointControl();
    state = DemoState{};
    SetUpScene();
    std::vector<double> returns;
    for (int pass = 0; pass < count; ++pass) {
        if (state.frameCount >= kLastPassBeforeCredits) state.frameCount = 0;
        AnimationPass();
        LimitFrameRate(kRate);
        returns.push_back(SteadyMs());
    }
    platform::UseClock(platform::SystemClock());
    Pacing pacing{{}, returns.back() - returns.front(), clock.overruns()};
    for (int pass = 1; pass < count; ++pass) {
        pacing.lateness.push_back(returns[pass] - (clock.gridStart() + pass * kPeriodMs));
    }
    return pacing;
}

void BM_FramePacing(benchmark::State& bench) {
    for (auto _ : bench) {
        const Pacing pacing = RunPasses(passes);
        const auto& late = pacing.lateness;
        const auto onTime = std::count_if(late.begin(), late.end(), [](double ms) { return ms >= 0 && ms <= kOnTimeMs; });
        const auto early = std::count_if(late.begin(), late.end(), [](double ms) { return ms < 0; });
        bench.counters["on_time_percent"] = 100.0 * static_cast<double>(onTime) / static_cast<double>(late.size());
        bench.counters["early"] = static_cast<double>(early);
        bench.counters["latest_ms"] = *std::max_element(late.begin(), late.end());
        bench.counters["span_ms"] = pacing.spanMs;
        bench.counters["grid_span_ms"] = (passes - 1) * kPeriodMs;
        bench.counters["sleep_overrun_p99_ms"] = Percentile(pacing.overruns, 99);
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
