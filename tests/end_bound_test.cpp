// The bound on the end, in a child process each: the real threads, the
// watchdog and the exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "headless.h"
#include "platform/lifecycle.h"

namespace {

// Far beyond the bound: a child still running then has hung.
constexpr unsigned kHangSeconds = 10;
constexpr int kReturnedFromFinish = 40;

// As a program thread waiting in a read that never returns.
void NeverReachesACheckpoint() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void ReachesCheckpoints() {
    for (;;) {
        platform::Checkpoint();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Starts the threads with `program`, requests the end with `code` and
// finishes them; exits with kReturnedFromFinish + the exit code when the
// orderly end came back.
[[noreturn]] void EndTheRun(void (*program)(), int code) {
    alarm(kHangSeconds);
    Headless headless;
    platform::StartThreads(program);
    platform::RequestEnd(code);
    platform::FinishThreads();
    std::_Exit(kReturnedFromFinish + platform::ExitCode());
}

TEST(EndBoundDeathTest, AProgramThreadThatNeverStopsEndsWithTheRequestedCode) {
    for (const int code : {0, 1}) {
        EXPECT_EXIT(EndTheRun(NeverReachesACheckpoint, code), testing::ExitedWithCode(code), "") << code;
    }
}

TEST(EndBoundDeathTest, AProgramThreadThatStopsIsJoinedByTheOrderlyEnd) {
    for (const int code : {0, 1}) {
        EXPECT_EXIT(EndTheRun(ReachesCheckpoints, code), testing::ExitedWithCode(kReturnedFromFinish + code), "")
            << code;
    }
}

}  // namespace
