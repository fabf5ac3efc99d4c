// Keys that freeglut does not report, Pause and Ctrl+Break, read from the
// window system directly.
#pragma once

#include "platform/keys.h"

namespace platform {

using KeyStrokeHandler = void (*)(const KeyStroke&);

// Starts watching the current window; the handler may run on another
// thread, and only ever gets Pause and Break presses.
void WatchSystemKeys(KeyStrokeHandler handler);
void StopWatchingSystemKeys();

}  // namespace platform
