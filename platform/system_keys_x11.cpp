// On X11 a second connection of our own selects the window's key presses,
// which it receives alongside freeglut's.
// Depends on: Xlib and GLX, which no other file of ours includes.
#include "platform/system_keys.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

constexpr int kPollMs = 16;

std::atomic<bool> stopWatching{false};
std::thread watcher;

void DeliverSystemKey(const XKeyEvent& event, KeyStrokeHandler handler) {
    const KeySym symbol = XLookupKeysym(const_cast<XKeyEvent*>(&event), 0);
    if (symbol != XK_Pause && symbol != XK_Break) return;
    KeyStroke press;
    const bool ctrl = (event.state & ControlMask) != 0;
    press.source = (symbol == XK_Break || ctrl) ? KeyStroke::Source::Break : KeyStroke::Source::Pause;
    press.ctrl = ctrl;
    handler(press);
}

void Watch(Display* display, KeyStrokeHandler handler) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (!stopWatching.load()) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) DeliverSystemKey(event.xkey, handler);
        }
        poll(&connection, 1, kPollMs);
    }
    XCloseDisplay(display);
}

}  // namespace

void WatchSystemKeys(KeyStrokeHandler handler) {
    const GLXDrawable window = glXGetCurrentDrawable();
    if (!window) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XSelectInput(display, window, KeyPressMask);
    XFlush(display);
    stopWatching.store(false);
    watcher = std::thread(Watch, display, handler);
}

void StopWatchingSystemKeys() {
    stopWatching.store(true);
    if (watcher.joinable()) watcher.join();
}

}  // namespace platform
