// Manual timing for the benchmarks: only the work itself is timed, never
// what prepares it.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <typename Prepare, typename Work>
void TimeEach(benchmark::State& bench, Prepare prepare, Work work) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : bench) {
        prepare();
        const Clock::time_point start = Clock::now();
        work();
        bench.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
