// The bound on the end: once an end has been requested the process exits
// with its exit code within kEndBound, whatever is blocked. The orderly
// end (lifecycle.h) normally comes well before; the watchdog only decides
// what happens when one of its steps never comes back: a program thread
// waiting in a read that never returns, a sound device that never stops, a
// join.
// Depends on: lifecycle (the request, its moment and its exit code).
#pragma once

#include <chrono>

namespace platform {

// From the end request to the process's exit.
#ifdef KYDEMO_SANITIZED
// A checked build checks its heap for leaks as it exits, which takes longer
// than the bound; cut short, the check would hide what it looks for.
constexpr std::chrono::milliseconds kEndBound{2000};
#else
constexpr std::chrono::milliseconds kEndBound{250};
#endif

// Starts the watchdog thread. It runs detached until the process ends and
// touches nothing but atomics, so it may go on running while the process
// exits normally.
void StartEndWatchdog();

// Ends the process at once with `code`, running no destructors and no exit
// handlers: other threads may still be using what they would destroy.
[[noreturn]] void ExitAtOnce(int code);

}  // namespace platform
