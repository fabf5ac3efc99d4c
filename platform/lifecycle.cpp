#include "platform/lifecycle.h"

#include <atomic>
#include <thread>

#include "platform/end_watchdog.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/timing.h"

namespace platform {
namespace {

constexpr int kNoExitCode = -1;
constexpr int kPauseStepMs = 10;
// A housekeeping pass every 16 ms, slept as 15 ms and then 1 ms. Two
// sleeps, not one of 16, on purpose: the period, late wake-ups and all, is
// that of two sleeps.
constexpr int kHousekeepingFirstSleepMs = 15;
constexpr int kHousekeepingSecondSleepMs = 1;
constexpr int kStopPollMs = 16;

std::atomic<bool> endRequested{false};
std::atomic<int> exitCode{kNoExitCode};
// steady_clock's count at the first end request; 0 before it.
std::atomic<std::chrono::steady_clock::rep> endRequestTime{0};
std::atomic<bool> paused{false};

std::atomic<bool> threadsStarted{false};
std::atomic<bool> programStopped{false};
std::atomic<bool> shutdownComplete{false};
std::thread programThread;
std::thread housekeepingThread;

void RunProgram(void (*program)()) {
    try {
        program();
    } catch (const ProgramStop&) {
    }
    RequestEnd(0);
    programStopped.store(true);
}

// Presentation passes until an end is requested; then the end itself: the
// program thread is let stop, and the sound goes.
void Housekeeping() {
    Clock& clock = SystemClock();
    while (!endRequested.load()) {
        clock.SleepMs(kHousekeepingFirstSleepMs);
        clock.SleepMs(kHousekeepingSecondSleepMs);
        ThePresenter().Pass();
    }
    while (!programStopped.load()) clock.SleepMs(kStopPollMs);
    StopSoundEngine();
    shutdownComplete.store(true);
}

}  // namespace

void Checkpoint() {
    while (paused.load() && !endRequested.load()) CurrentClock().SleepMs(kPauseStepMs);
    if (endRequested.load()) StopProgramThread();
}

void StopProgramThread() { throw ProgramStop{}; }

void RequestEnd(int code) {
    // Stamped before the flag is raised, so that whoever sees the flag sees
    // the moment too.
    std::chrono::steady_clock::rep never = 0;
    endRequestTime.compare_exchange_strong(never, std::chrono::steady_clock::now().time_since_epoch().count());
    int none = kNoExitCode;
    exitCode.compare_exchange_strong(none, code);
    endRequested.store(true);
    paused.store(false);
}

bool EndRequested() { return endRequested.load(); }

std::chrono::steady_clock::time_point EndRequestTime() {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(endRequestTime.load()));
}

int ExitCode() {
    const int code = exitCode.load();
    return code == kNoExitCode ? 0 : code;
}

void RequestPause() {
    if (!endRequested.load()) paused.store(true);
}

bool EndPause() { return paused.exchange(false); }

bool Paused() { return paused.load(); }

void StartThreads(void (*program)()) {
    StartEndWatchdog();
    threadsStarted.store(true);
    programThread = std::thread(RunProgram, program);
    housekeepingThread = std::thread(Housekeeping);
}

bool ShutdownComplete() { return shutdownComplete.load(); }

void FinishThreads() {
    RequestEnd(0);
    housekeepingThread.join();
    programThread.join();
}

void ExitOnceShutDown() {
    while (threadsStarted.load() && !shutdownComplete.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ExitAtOnce(ExitCode());
}

void ResetRuntime() {
    endRequested.store(false);
    endRequestTime.store(0);
    exitCode.store(kNoExitCode);
    paused.store(false);
    TheScreen().Reset();
    TheKeyRing().Clear();
    ResetFramePacing();
}

}  // namespace platform

void EndProgram() {
    platform::RequestEnd(0);
    platform::StopProgramThread();
}
