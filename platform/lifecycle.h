// Who may run: the end and pause requests that any thread raises and the
// program thread honours at its checkpoints, and the process's threads.
// Depends on: the presenter and the sound engine, which the housekeeping
// thread drives; timing; the screen and the key ring, which ResetRuntime
// resets.
//
// The threads of the process: what each runs, what it owns, how it ends.
// They share state only through atomics or a lock.
//
// - The first thread (main.cpp) starts the sound engine and the two threads
//   below, then runs freeglut's event loop (window.cpp). It owns the window:
//   freeglut, the OpenGL context and texture, the frame buffer on show. The
//   redisplay timer is freeglut's, on this thread; the key callbacks put
//   keys into the key ring and raise the end, the pause and the switch to
//   and from full screen. It leaves the event loop once the end has been
//   carried out (ShutdownComplete) or the window is closed, stops the
//   system-key watcher, joins the program and the housekeeping thread
//   (FinishThreads) and returns the exit code.
// - The program thread runs RunDemo once. It owns the demo's state, the
//   drawing page and the text cursor, the frame pacing and the open sounds;
//   it alone writes the visible page, under the screen's lock, and takes
//   keys out of the ring. It ends at a checkpoint once an end has been
//   requested, unwound by ProgramStop, or when RunDemo returns.
// - The housekeeping thread makes a pass every 16 ms, a snapshot of the
//   visible page on every second one (presenter.h); it owns the frame
//   buffer being filled. Once an end has been requested it waits for the
//   program thread to stop, stops the sound engine and marks the end
//   carried out; then it ends.
// - The system-key watcher (system_keys_x11.cpp), on X11 only, reads Pause
//   and Ctrl+Break from an X connection of its own, which it owns, and
//   hands them to the window's key handling, where they only start or end
//   the pause or raise the end. It ends within 16 ms of the first thread's
//   StopWatchingSystemKeys. On Win32 there is no such thread: a window
//   procedure of our own (system_keys_win32.cpp) sees those keys on the
//   first thread.
// - miniaudio's device thread (sound.cpp) mixes the playing sounds to the
//   output device, which it owns. On its null backend (no sound server and
//   no sound card) a second thread times the device; on Windows the WASAPI
//   backend adds a command thread that creates and releases the device's
//   interfaces. All of them end when the housekeeping thread stops the
//   sound engine.
//
// The libraries beneath may run threads of their own (Mesa's software
// renderer draws on several); none of them touches the program's state.
#pragma once

namespace platform {

// Thrown on the program thread to unwind it when the program stops.
struct ProgramStop {};

// Called by every operation the demo uses and by every step of a wait:
// sleeps while the program is paused, and stops the program thread once an
// end has been requested.
void Checkpoint();

// Unwinds the program thread; the end has been requested.
[[noreturn]] void StopProgramThread();

// The first request decides the exit code; later ones change nothing. A
// request also ends a pause.
void RequestEnd(int exitCode);
bool EndRequested();
int ExitCode();

void RequestPause();
// Ends a pause; false when the program was not paused.
bool EndPause();
bool Paused();

// Starts the program thread, which runs `program`, and the housekeeping
// thread.
void StartThreads(void (*program)());
// True once the end has been carried out and the process may exit.
bool ShutdownComplete();
// Requests the end if nobody has, and waits until it has been carried out.
void FinishThreads();

// Puts every part of the runtime back to its state at process start.
void ResetRuntime();

}  // namespace platform
