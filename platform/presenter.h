// Presentation: snapshots of the visible page, converted to 32-bit colour,
// handed from the housekeeping thread to the window's display.
// Depends on: the screen, whose visible page and palette it reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/screen.h"

namespace platform {

// One pixel per element as 0xAARRGGBB.
using FrameBuffer = std::array<std::uint32_t, kScreenWidth * kScreenHeight>;

void ConvertPage(const Page& page, const Palette& palette, FrameBuffer& frame);

// Three frame buffers: the one being filled, the newest finished one and
// the one on show. The filler and the shower each own one and swap it with
// the newest one through a single atomic word.
class FrameBuffers {
public:
    FrameBuffer& Filling() { return buffers_[filling_]; }
    void PublishFilling();
    // The newest finished buffer when one was published since the last
    // call, else nullptr; it stays valid until the next call.
    const FrameBuffer* TakeNewest();

private:
    static constexpr int kFresh = 4;
    std::array<FrameBuffer, 3> buffers_{};
    int filling_ = 0;
    int showing_ = 1;
    std::atomic<int> newest_{2};
};

class Presenter {
public:
    // One pass of the housekeeping thread: every second pass snapshots the
    // visible page and converts it when page or palette changed.
    void Pass();
    // Converts the visible page with its palette straight into a frame
    // buffer and publishes it, when page or palette changed since the last
    // snapshot. It reads under the screen's lock: a page copy meanwhile
    // waits for the conversion, some tens of microseconds.
    void Snapshot();
    std::uint64_t SnapshotPasses() const { return snapshotPasses_.load(); }
    FrameBuffers& frames() { return frames_; }

private:
    bool snapshotThisPass_ = false;
    std::uint64_t pageVersion_ = 0;
    FrameBuffers frames_;
    std::atomic<std::uint64_t> snapshotPasses_{0};
};

Presenter& ThePresenter();

}  // namespace platform
