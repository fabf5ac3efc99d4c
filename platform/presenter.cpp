#include "platform/presenter.h"

#include "platform/lifecycle.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::atomic<bool> fullScreenRequested{false};

}  // namespace

void ConvertPage(const Page& page, const Palette& palette, FrameBuffer& frame) {
    std::array<std::uint32_t, kColours> colours;
    for (int index = 0; index < kColours; ++index) colours[index] = 0xFF000000u | palette[index];
    for (std::size_t pixel = 0; pixel < page.size(); ++pixel) frame[pixel] = colours[page[pixel] & 0x0F];
}

void FrameBuffers::PublishFilling() { filling_ = newest_.exchange(filling_ | kFresh) & ~kFresh; }

const FrameBuffer* FrameBuffers::TakeNewest() {
    if (!(newest_.load() & kFresh)) return nullptr;
    showing_ = newest_.exchange(showing_) & ~kFresh;
    return &buffers_[showing_];
}

void Presenter::Pass() {
    snapshotThisPass_ = !snapshotThisPass_;
    if (!snapshotThisPass_) return;
    Snapshot();
    snapshotPasses_.fetch_add(1);
}

void Presenter::Snapshot() {
    const std::uint64_t version = TheScreen().Snapshot(pageVersion_, page_, palette_);
    if (version == pageVersion_) return;
    pageVersion_ = version;
    ConvertPage(page_, palette_, frames_.Filling());
    frames_.PublishFilling();
}

Presenter& ThePresenter() {
    static Presenter presenter;
    return presenter;
}

bool TakeFullScreenRequest() { return fullScreenRequested.exchange(false); }

}  // namespace platform

void SetFullScreen() {
    platform::Checkpoint();
    platform::fullScreenRequested.store(true);
}
