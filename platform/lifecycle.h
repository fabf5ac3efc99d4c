// Who may run: the end and pause requests that any thread raises and the
// program thread honours at its checkpoints, runtime errors, and the
// process's threads.
#pragma once

namespace platform {

// Thrown on the program thread to unwind it when the program stops.
struct ProgramStop {};

// Called by every operation the demo uses and by every step of a wait:
// sleeps while the program is paused, and stops the program thread once an
// end has been requested.
void Checkpoint();

// The first request decides the exit code; later ones change nothing. A
// request also ends a pause.
void RequestEnd(int exitCode);
bool EndRequested();
int ExitCode();

void RequestPause();
// Ends a pause; false when the program was not paused.
bool EndPause();
bool Paused();

const char* RuntimeErrorText(int code);
// Shows a runtime error to the user: on stderr, and in a message box on
// Windows.
void ReportRuntimeError(int code);

// Makes the folder that holds the executable the current directory.
void EnterExecutableFolder();

// Starts the program thread, which runs `program`, and the housekeeping
// thread, which presents the visible page and carries out the end.
void StartThreads(void (*program)());
// True once the end has been carried out and the process may exit.
bool ShutdownComplete();
// Requests the end if nobody has, and waits until it has been carried out.
void FinishThreads();

// Puts every part of the runtime back to its state at process start.
void ResetRuntime();

}  // namespace platform
