/*
 * Tests the conversion from indexed pages to frames, and the presenter's snapshots. ConvertPage
 * must give every pixel its palette color with an opaque alpha byte on a random page and palette.
 * With page 1 drawn and page 0 shown, a snapshot must publish a frame only at first and again
 * after CopyPage changes the visible page.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "headless.h"
#include "platform/platform.h"
#include "platform/presenter.h"

namespace {

using platform::FrameBuffer;
using platform::Page;
using platform::Palette;

TEST(ConvertPageTest, EveryPixelTakesItsPaletteColorOpaque) {
    std::mt19937 random(7);
    // make_unique keeps the page and frame buffers off the stack.
    auto page = std::make_unique<Page>();
    for (auto& pixel : *page) pixel = static_cast<std::uint8_t>(random() % platform::kColors);
    Palette palette;
    for (auto& color : palette) color = random() & 0xFFFFFFu;
    auto frame = std::make_unique<FrameBuffer>();
    platform::ConvertPage(*page, palette, *frame);
    for (std::size_t pixel = 0; pixel < page->size(); ++pixel) {
        ASSERT_EQ((*frame)[pixel], 0xFF000000u | palette[(*page)[pixel]]) << "pixel " << pixel;
    }
}

TEST(PresenterTest, ASnapshotPublishesTheVisiblePageOncePerChange) {
    Headless headless;
    SetScreenMode(9, 1, 0);
    auto presenter = std::make_unique<platform::Presenter>();
    presenter->Snapshot();
    ASSERT_NE(presenter->frames().TakeNewest(), nullptr);

    DrawLine(10, 20, 10, 20, 12, LineKind::Line);
    presenter->Snapshot();
    EXPECT_EQ(presenter->frames().TakeNewest(), nullptr) << "the drawing page is not shown";

    // Copying page 1 onto the shown page is what makes the drawn pixel visible. Its neighbour
    // stays opaque with color 0's palette entry.
    CopyPage(1, 0);
    presenter->Snapshot();
    const FrameBuffer* frame = presenter->frames().TakeNewest();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ((*frame)[20 * platform::kScreenWidth + 10], 0xFFFF5555u);
    EXPECT_EQ((*frame)[20 * platform::kScreenWidth + 11], 0xFF000000u);
    // A second snapshot with no change in between publishes nothing, so a frame appears once per
    // change.
    presenter->Snapshot();
    EXPECT_EQ(presenter->frames().TakeNewest(), nullptr);
}

}  // namespace
