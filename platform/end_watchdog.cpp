#include "platform/end_watchdog.h"

#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/lifecycle.h"

namespace platform {
namespace {

constexpr std::chrono::milliseconds kRequestPoll{16};
// A process takes a while to go once ended, 10 to 20 ms here with Mesa's
// threads and memory: the watchdog acts this much before the bound, which
// leaves the orderly end 150 ms.
constexpr std::chrono::milliseconds kExitAllowance{100};

void WatchTheEnd() {
    while (!EndRequested()) std::this_thread::sleep_for(kRequestPoll);
    std::this_thread::sleep_until(EndRequestTime() + kEndBound - kExitAllowance);
    ExitAtOnce(ExitCode());
}

}  // namespace

void StartEndWatchdog() { std::thread(WatchTheEnd).detach(); }

// Without flushing stderr, which is unbuffered: a thread stuck writing to
// it would hold its lock.
void ExitAtOnce(int code) {
#ifdef _WIN32
    // _Exit would still run the DLLs' detach code, which may wait for a
    // lock that a stuck thread holds, such as one inside the audio device.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
    std::_Exit(code);
}

}  // namespace platform
