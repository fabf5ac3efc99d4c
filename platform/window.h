// The window: freeglut's window, its OpenGL drawing of the newest frame,
// full screen, and its key events.
#pragma once

namespace platform {

// Connects to the window system; ends the process with exit code 1 and a
// message when there is no display or it cannot give the display mode.
void OpenWindowSystem(int& argc, char** argv);

// The program's window setting: resizable, smoothly scaled.
void ApplyWindowSettings();

// Creates the window and runs the event loop until the end of the program.
void RunWindow();

}  // namespace platform
