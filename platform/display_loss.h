// A lost connection to the X display, on any of the program's connections
// (freeglut's and the system-key watcher's), ends the program: one line on
// stderr, the orderly end if it comes within the end's bound, exit code 1.
// Windows has no such connection.
// Depends on: Xlib (display_loss_x11.cpp alone knows it); lifecycle.
#pragma once

namespace platform {

#ifdef _WIN32
inline void EndOnLostDisplay() {}
#else
// Installs Xlib's I/O error handler, for every connection the process opens.
void EndOnLostDisplay();
#endif

}  // namespace platform
