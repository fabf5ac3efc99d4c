// The program thread's animation pass and the housekeeping thread's
// snapshot, each beside the memory traffic that it cannot avoid.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/timed.h"
#include "demo/demo_state.h"
#include "platform/presenter.h"

namespace {

constexpr std::size_t kPageBytes = sizeof(platform::Page);
constexpr std::size_t kFrameBytes = sizeof(platform::FrameBuffer);

// The frame count stays below the one that starts the credits.
constexpr float kLastPassBeforeCredits = 1500;

void SetUpDemo() {
    SetFloatingPointControl();
    state = DemoState{};
    SetUpScene();
}

void BM_AnimationPass(benchmark::State& bench) {
    SetUpDemo();
    TimeEach(
        bench, [] { if (state.frameCount >= kLastPassBeforeCredits) state.frameCount = 0; },
        [] { AnimationPass(); });
}
BENCHMARK(BM_AnimationPass)->UseManualTime();

// Clearing a page and copying it is the least a pass can do.
void BM_PageClearAndCopy(benchmark::State& bench) {
    static platform::Page drawing, visible;
    benchmark::DoNotOptimize(drawing.data());
    benchmark::DoNotOptimize(visible.data());
    TimeEach(
        bench, [] {},
        [] {
            std::memset(drawing.data(), 0, kPageBytes);
            benchmark::ClobberMemory();
            std::memcpy(visible.data(), drawing.data(), kPageBytes);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_PageClearAndCopy)->UseManualTime();

// The first frame of the animation, copied anew before every snapshot, so
// that each one converts every pixel.
void BM_Snapshot(benchmark::State& bench) {
    SetUpDemo();
    AnimationPass();
    platform::Presenter& presenter = platform::ThePresenter();
    TimeEach(
        bench, [] { CopyPage(1, 0); }, [&presenter] { presenter.Snapshot(); });
}
BENCHMARK(BM_Snapshot)->UseManualTime();

// Writing a whole 32-bit frame is the least a snapshot can do.
void BM_FrameBufferCopy(benchmark::State& bench) {
    static platform::FrameBuffer source, frame;
    source.fill(0xFF55FF55u);  // memory of its own, not the shared page of zeros
    benchmark::DoNotOptimize(source.data());
    benchmark::DoNotOptimize(frame.data());
    TimeEach(
        bench, [] {},
        [] {
            std::memcpy(frame.data(), source.data(), kFrameBytes);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_FrameBufferCopy)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
