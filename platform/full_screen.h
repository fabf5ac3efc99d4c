// Full screen: the program's request (SetFullScreen), which the window
// carries out on the first thread when it next draws.
// Depends on: lifecycle (SetFullScreen is a checkpoint).
#pragma once

namespace platform {

// True once for each request made since the last call.
bool TakeFullScreenRequest();

}  // namespace platform
