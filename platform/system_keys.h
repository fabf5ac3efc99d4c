// Keys that freeglut does not report, Pause and Ctrl+Break, read from the
// window system directly.
// Depends on: keys (the strokes it hands on); Xlib (system_keys_x11.cpp)
// or the Win32 window procedure (system_keys_win32.cpp).
#pragma once

#include "platform/keys.h"

namespace platform {

using KeyStrokeHandler = void (*)(const KeyStroke&);

// Starts watching the current window; the handler may run on another
// thread, and only ever gets Pause and Break presses.
void WatchSystemKeys(KeyStrokeHandler handler);
void StopWatchingSystemKeys();

}  // namespace platform
