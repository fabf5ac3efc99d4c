// The window: freeglut's window and event loop, its OpenGL drawing of the
// newest frame, full screen, and its key events turned into the PC
// keyboard's key strokes.
// Depends on: freeglut and OpenGL, which window.cpp alone knows; the
// presenter's frame buffers, keys, full_screen, system_keys, lifecycle.
#pragma once

#include "platform/keys.h"

namespace platform {

// Connects to the window system; ends the process with exit code 1 and a
// message when there is no display or it cannot give the display mode, and
// from then on when the connection is lost or freeglut fails.
void OpenWindowSystem(int& argc, char** argv);

// The program's window setting: resizable, smoothly scaled.
void ApplyWindowSettings();

// Creates the window and runs the event loop until the end of the program.
void RunWindow();

// freeglut's key presses as key strokes: a character from its keyboard
// callback, or one of its special key numbers (GLUT_KEY_F1 ...), with its
// modifier bits (GLUT_ACTIVE_SHIFT ...).
KeyStroke FreeglutCharacterStroke(unsigned char character, int modifiers);
KeyStroke FreeglutSpecialStroke(int freeglutKey, int modifiers);

}  // namespace platform
