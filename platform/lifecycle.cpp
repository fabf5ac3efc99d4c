#include "platform/lifecycle.h"

#include <atomic>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/timing.h"

namespace platform {
namespace {

constexpr int kNoExitCode = -1;
constexpr int kRuntimeErrorExitCode = 1;
constexpr int kPauseStepMs = 10;

std::atomic<bool> endRequested{false};
std::atomic<int> exitCode{kNoExitCode};
std::atomic<bool> paused{false};

constexpr int kStopPollMs = 16;

std::atomic<bool> programStopped{false};
std::atomic<bool> shutdownComplete{false};
std::thread programThread;
std::thread housekeepingThread;

[[noreturn]] void StopProgramThread() { throw ProgramStop{}; }

void RunProgram(void (*program)()) {
    try {
        program();
    } catch (const ProgramStop&) {
    }
    RequestEnd(0);
    programStopped.store(true);
}

// About every 16 ms a presentation pass, until an end is requested; then
// the end itself: the program thread is let stop, and the sound goes.
void Housekeeping() {
    Clock& clock = SystemClock();
    while (!endRequested.load()) {
        clock.SleepMs(15);
        clock.SleepMs(1);
        ThePresenter().Pass();
    }
    while (!programStopped.load()) clock.SleepMs(kStopPollMs);
    StopSoundEngine();
    shutdownComplete.store(true);
}

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
#else
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

void ShowErrorBox(const char* title, const char* text) {
#ifdef _WIN32
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR | MB_TOPMOST);
#else
    (void)title;
    (void)text;
#endif
}

// The handler runs on the thread whose arithmetic trapped, so it keeps to
// plain writes before it ends the process.
extern "C" void OnArithmeticTrap(int) {
    static const char message[] = "kydemo: Critical Error: error 11: Division by zero\n";
#ifdef _WIN32
    _write(2, message, sizeof message - 1);
#else
    [[maybe_unused]] auto written = ::write(2, message, sizeof message - 1);
#endif
    ShowErrorBox("Critical Error", RuntimeErrorText(11));
    std::_Exit(kRuntimeErrorExitCode);
}

}  // namespace

void Checkpoint() {
    while (paused.load() && !endRequested.load()) CurrentClock().SleepMs(kPauseStepMs);
    if (endRequested.load()) StopProgramThread();
}

void RequestEnd(int code) {
    int none = kNoExitCode;
    exitCode.compare_exchange_strong(none, code);
    endRequested.store(true);
    paused.store(false);
}

bool EndRequested() { return endRequested.load(); }

int ExitCode() {
    const int code = exitCode.load();
    return code == kNoExitCode ? 0 : code;
}

void RequestPause() {
    if (!endRequested.load()) paused.store(true);
}

bool EndPause() { return paused.exchange(false); }

bool Paused() { return paused.load(); }

const char* RuntimeErrorText(int code) {
    switch (code) {
        case 5: return "Illegal function call";
        case 9: return "Subscript out of range";
        case 11: return "Division by zero";
        default: return "Unprintable error";
    }
}

void ReportRuntimeError(int code) {
    std::fprintf(stderr, "kydemo: error %d: %s\n", code, RuntimeErrorText(code));
    std::fflush(stderr);
    ShowErrorBox("kydemo", RuntimeErrorText(code));
}

void EnterExecutableFolder() {
    const std::filesystem::path folder = ExecutablePath().parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::current_path(folder, error);
}

void StartThreads(void (*program)()) {
    programThread = std::thread(RunProgram, program);
    housekeepingThread = std::thread(Housekeeping);
}

bool ShutdownComplete() { return shutdownComplete.load(); }

void FinishThreads() {
    RequestEnd(0);
    housekeepingThread.join();
    programThread.join();
}

void ResetRuntime() {
    endRequested.store(false);
    exitCode.store(kNoExitCode);
    paused.store(false);
    TheScreen().Reset();
    TheKeyRing().Clear();
    ResetFramePacing();
}

}  // namespace platform

void SetFloatingPointControl() {
    std::fesetround(FE_TONEAREST);
    std::fenv_t environment;
    std::feholdexcept(&environment);
    std::signal(SIGFPE, platform::OnArithmeticTrap);
}

void RaiseRuntimeError(int code) {
    platform::ReportRuntimeError(code);
    platform::RequestEnd(platform::kRuntimeErrorExitCode);
    platform::StopProgramThread();
}

void CheckSubscript(int subscript, int lowest, int highest) {
    if (subscript < lowest || subscript > highest) RaiseRuntimeError(9);
}

void EndProgram() {
    platform::RequestEnd(0);
    platform::StopProgramThread();
}
