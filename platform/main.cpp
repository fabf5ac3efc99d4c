// Start-up in order: the window system, the window setting, sound, the
// executable's folder, the threads, then the window and its event loop on
// this thread for the rest of the run.
// Depends on: the window, sound, executable_folder and lifecycle.
#include "platform/executable_folder.h"
#include "platform/lifecycle.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    platform::OpenWindowSystem(argc, argv);
    platform::ApplyWindowSettings();
    platform::StartSoundEngine();
    platform::EnterExecutableFolder();
    platform::StartThreads(RunDemo);
    platform::RunWindow();
    platform::FinishThreads();
    return platform::ExitCode();
}
