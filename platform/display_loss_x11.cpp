#include "platform/display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include "platform/lifecycle.h"

namespace platform {
namespace {

constexpr int kDisplayLostExitCode = 1;

std::atomic<bool> lossReported{false};

// Xlib calls this on the thread whose connection broke, and ends the
// process if it returns, running the destructors under the other threads.
// So it does not return. Both connections break together when the server
// goes; the line is said once.
extern "C" int OnDisplayLost(Display*) {
    if (!lossReported.exchange(true)) {
        std::fputs("kydemo: the display connection was lost\n", stderr);
    }
    RequestEnd(kDisplayLostExitCode);
    ExitOnceShutDown();
}

}  // namespace

void EndOnLostDisplay() { XSetIOErrorHandler(OnDisplayLost); }

}  // namespace platform
