// The folder that holds the executable, where the program finds its music
// by relative name.
// Depends on: the operating system (/proc/self/exe, GetModuleFileNameW).
#pragma once

namespace platform {

// Makes the folder that holds the executable the current directory; leaves
// the current directory as it is when that folder cannot be found.
void EnterExecutableFolder();

}  // namespace platform
