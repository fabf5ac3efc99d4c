/*
 * Makes the running executable's folder the current directory; any failure leaves it unchanged.
 */
#include "platform/executable_folder.h"

#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means a truncated name, so the buffer doubles and the
        // call repeats.
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
#else
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

}  // namespace

void EnterExecutableFolder() {
    const std::filesystem::path folder = ExecutablePath().parent_path();
    std::error_code error;
    if (!folder.empty()) std::filesystem::current_path(folder, error);
}

}  // namespace platform
