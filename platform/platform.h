// The runtime as the demo sees it: a paged 16-colour screen, waits, keys,
// sound and the end of the program. Every operation here runs on the
// program thread; each one is also a point where the runtime may pause the
// thread or stop it for good.
// Depends on: nothing; the rest of platform/ implements it.
#pragma once

#include <string>

// The program's main routine, provided by the demo and run once on the
// program thread.
void RunDemo();

// Floating point and subscripts
void SetFloatingPointControl();
void CheckSubscript(int subscript, int lowest, int highest);

// Screen
enum class LineKind { Line, FilledBox };
void SetScreenMode(int mode, int drawingPage, int visiblePage);
void SetFullScreen();
void DrawLine(float x1, float y1, float x2, float y2, int color, LineKind kind);
void CopyPage(int sourcePage, int destinationPage);
void LocateCursor(int row, int column);
void SetColor(int color);
void PrintText(const std::string& text);
int RoundToInteger(double value);

// Waiting, keyboard and end
void Delay(double seconds);
void LimitFrameRate(double rate);
std::string ReadKey();
[[noreturn]] void EndProgram();

// Sound
int OpenSound(const std::string& fileName);
void SetSoundBalance(int handle, double x);
void PlaySound(int handle);
