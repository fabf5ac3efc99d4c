// Who may run: the end and pause requests that any thread raises and the
// program thread honours at its checkpoints, and the process's threads.
// Depends on: the presenter and the sound engine, which the housekeeping
// thread drives; the end watchdog, which bounds the end; timing; the screen
// and the key ring, which ResetRuntime resets.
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
//   (FinishThreads) and returns the exit code. When its X connection is
//   lost it does not come back from Xlib (display_loss_x11.cpp): it waits
//   there for the end and ends the process (ExitOnceShutDown).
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
//   StopWatchingSystemKeys, or, when its connection is lost, ends the
//   process as the first thread does. On Win32 there is no such thread: a
//   window procedure of our own (system_keys_win32.cpp) sees those keys on
//   the first thread.
// - miniaudio's device thread (sound.cpp) mixes the playing sounds to the
//   output device, which it owns. On its null backend (no sound server and
//   no sound card) a second thread times the device; on Windows the WASAPI
//   backend adds a command thread that creates and releases the device's
//   interfaces. All of them end when the housekeeping thread stops the
//   sound engine. A device whose sound server went away stops by itself
//   (third_party/miniaudio-pulse-lost-server.patch), and the sound engine
//   then runs silent.
// - The end watchdog (end_watchdog.h), started with the program thread,
//   owns nothing and reads only atomics. Once an end has been requested it
//   ends the process with the exit code at the end's bound, unless the
//   process has exited by then. It is detached: it never ends by itself,
//   and it goes on bounding the exit itself.
//
// Every thread above but the watchdog is joined on the orderly end. When a
// step of that end does not come back, the watchdog ends the process
// without running destructors, so that none runs under a thread that
// still uses what it destroys, and no joinable std::thread is destroyed.
//
// The libraries beneath may run threads of their own (Mesa's software
// renderer draws on several); none of them touches the program's state.
#pragma once

#include <chrono>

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
// The moment of the first request; meaningful once EndRequested().
std::chrono::steady_clock::time_point EndRequestTime();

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
// For a thread that must not go back to what it was doing, such as the
// handler of a lost display: waits until the end has been carried out (or
// the end's bound runs out) and ends the process with the exit code,
// without destructors. Before the threads start it ends the process at once.
[[noreturn]] void ExitOnceShutDown();

// Puts every part of the runtime back to its state at process start.
void ResetRuntime();

}  // namespace platform
