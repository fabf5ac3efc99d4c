/*
 * SetFullScreen, after its checkpoint, raises an atomic flag that TakeFullScreenRequest reads and
 * clears in one step, so repeated requests between takes count once.
 */
#include "platform/full_screen.h"

#include <atomic>

#include "platform/lifecycle.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::atomic<bool> fullScreenRequested{false};

}  // namespace

bool TakeFullScreenRequest() { return fullScreenRequested.exchange(false); }

}  // namespace platform

void SetFullScreen() {
    platform::Checkpoint();
    platform::fullScreenRequested.store(true);
}
