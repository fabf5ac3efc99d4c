// On Win32 the window's procedure is wrapped by one of our own, which sees
// every key message before freeglut does and keeps Pause and Break from it.
// Depends on: the Win32 window procedure and WGL.
#include "platform/system_keys.h"

#include <windows.h>

namespace platform {
namespace {

// All of these are touched on the window's thread only.
KeyStrokeHandler keyHandler = nullptr;
HWND watchedWindow = nullptr;
WNDPROC freeglutProcedure = nullptr;

bool IsSystemKeyPress(UINT message, WPARAM key) {
    return (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && (key == VK_PAUSE || key == VK_CANCEL);
}

// Ctrl+Pause arrives as VK_CANCEL.
KeyStroke SystemKeyStroke(WPARAM key) {
    KeyStroke press;
    press.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    press.source = (key == VK_CANCEL || press.ctrl) ? KeyStroke::Source::Break : KeyStroke::Source::Pause;
    return press;
}

LRESULT CALLBACK WatchKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsSystemKeyPress(message, wParam)) return CallWindowProc(freeglutProcedure, window, message, wParam, lParam);
    keyHandler(SystemKeyStroke(wParam));
    return 0;
}

}  // namespace

void WatchSystemKeys(KeyStrokeHandler handler) {
    const HWND window = WindowFromDC(wglGetCurrentDC());
    if (!window) return;
    keyHandler = handler;
    watchedWindow = window;
    freeglutProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchKeys)));
}

void StopWatchingSystemKeys() {
    if (watchedWindow && IsWindow(watchedWindow)) {
        SetWindowLongPtr(watchedWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(freeglutProcedure));
    }
    watchedWindow = nullptr;
}

}  // namespace platform
