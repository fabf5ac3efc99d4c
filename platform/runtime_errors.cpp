#include "platform/runtime_errors.h"

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/lifecycle.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr int kRuntimeErrorExitCode = 1;

// "error 11: Division by zero"
std::string ErrorLine(const RuntimeError& error) {
    return "error " + std::to_string(error.code) + ": " + error.text;
}

void ShowErrorBox(const char* title, const char* text) {
#ifdef _WIN32
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR | MB_TOPMOST);
#else
    (void)title;
    (void)text;
#endif
}

// Made before main, so that the trap's handler only writes it.
const std::string trapMessage = "kydemo: Critical Error: " + ErrorLine(kDivisionByZero) + "\n";

// The handler runs on the thread whose arithmetic trapped, so it keeps to
// plain writes before it ends the process.
extern "C" void OnArithmeticTrap(int) {
#ifdef _WIN32
    _write(2, trapMessage.data(), static_cast<unsigned>(trapMessage.size()));
#else
    [[maybe_unused]] auto written = ::write(2, trapMessage.data(), trapMessage.size());
#endif
    ShowErrorBox("Critical Error", kDivisionByZero.text);
    std::_Exit(kRuntimeErrorExitCode);
}

}  // namespace

void RaiseRuntimeError(const RuntimeError& error) {
    std::fprintf(stderr, "kydemo: %s\n", ErrorLine(error).c_str());
    std::fflush(stderr);
    ShowErrorBox("kydemo", error.text);
    RequestEnd(kRuntimeErrorExitCode);
    StopProgramThread();
}

}  // namespace platform

void SetFloatingPointControl() {
    std::fesetround(FE_TONEAREST);
    std::fenv_t environment;
    std::feholdexcept(&environment);
    std::signal(SIGFPE, platform::OnArithmeticTrap);
}

void CheckSubscript(int subscript, int lowest, int highest) {
    if (subscript < lowest || subscript > highest) {
        platform::RaiseRuntimeError(platform::kSubscriptOutOfRange);
    }
}
