/*
 * Tests drawing on page 1 through the headless harness. Lines must match exact pixel sets, and
 * filled boxes must clip and accept their corners in either order. Text must fill whole 8 by 14
 * cells, move to the next row when it does not fit, and never scroll. CopyPage must copy page 1
 * onto page 0, RoundToInteger must round ties to even, and illegal arguments must stop the program
 * with error 5. ScreenTest sets mode 9, drawing on page 1 and showing page 0, before each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "headless.h"
#include "platform/platform.h"

namespace {

using platform::Page;
using platform::TheScreen;
using Pixels = std::set<std::pair<int, int>>;

// Collects (x, y) pairs, so line tests compare sets of pixels regardless of drawing order.
Pixels PixelsOf(const Page& page, int color) {
    Pixels pixels;
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        for (int x = 0; x < platform::kScreenWidth; ++x) {
            if (page[y * platform::kScreenWidth + x] == color) pixels.insert({x, y});
        }
    }
    return pixels;
}

int PixelAt(const Page& page, int x, int y) { return page[y * platform::kScreenWidth + x]; }

class ScreenTest : public ::testing::Test {
protected:
    // SetUp runs after the fixture's Headless member is constructed, so the mode is set on the
    // reset runtime.
    void SetUp() override { SetScreenMode(9, 1, 0); }
    const Page& drawing() const { return TheScreen().page(1); }
    Headless headless;
};

struct LineCase {
    const char* name;
    float x1, y1, x2, y2;
    Pixels expected;
};

// End points round ties to even; the minor coordinate accumulates the
// single-precision slope and rounds half away from zero.
const LineCase kLineCases[] = {
    {"single point", 5.4f, 7.6f, 5.4f, 7.6f, {{5, 8}}},
    {"ties to even", 2.5f, 3.5f, 2.5f, 3.5f, {{2, 4}}},
    {"horizontal", 1, 2, 4, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
    {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
    {"shallow reversed", 4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
    {"steep", 0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    {"diagonal steps along y", 3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
    {"minor halves round away from zero", 10, 10, 12, 6, {{10, 10}, {11, 9}, {11, 8}, {12, 7}, {12, 6}}},
    {"negative minor halves", 2, 0, -2, 8, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {0, 4}}},
    // The running sum of 1/6 reaches 1.4999999 at step 9 and rounds to 1,
    // where the product 9 * (1/6) would give 1.5 and round to 2.
    {"minor coordinate is a running sum", 0, 0, 2, 12,
     {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {2, 10}, {2, 11}, {2, 12}}},
    {"partly off the page", 637, 348, 642, 353, {{637, 348}, {638, 349}}},
    {"wholly off the page", -10, -10, -1, -5, {}},
};

// Example, "shallow" from 0,0 to 4,2: x steps by 1 while y adds 0.5 each step. The y values 0,
// 0.5, 1.0, 1.5 and 2.0 round to 0, 1, 1, 2 and 2.
TEST_F(ScreenTest, LinesFollowTheAccumulatedDda) {
    for (const LineCase& line : kLineCases) {
        // The mode is set again for each case. The expected sets count only that case's pixels.
        SetScreenMode(9, 1, 0);
        DrawLine(line.x1, line.y1, line.x2, line.y2, 7, LineKind::Line);
        EXPECT_EQ(PixelsOf(drawing(), 7), line.expected) << line.name;
    }
}

TEST_F(ScreenTest, ColorZeroLineBlanksItsPixelsIncludingEndPoints) {
    // A full-screen box in color 10 makes the blanked pixels countable. The 101 zeros are one per
    // x from 100 to 200, both end points included.
    DrawLine(0, 0, 639, 349, 10, LineKind::FilledBox);
    DrawLine(100, 100, 200, 150, 0, LineKind::Line);
    EXPECT_EQ(PixelAt(drawing(), 100, 100), 0);
    EXPECT_EQ(PixelAt(drawing(), 200, 150), 0);
    EXPECT_EQ(CountPixels(drawing(), 0), 101u);
}

TEST_F(ScreenTest, ClearBoxReachesRow350AndIsClipped) {
    DrawLine(0, 0, 639, 349, 5, LineKind::FilledBox);
    // Row 350 lies past the 350-row page, yet this box clears every pixel without error. The next
    // box, from -50 to 700 and 340 to 400, clips to rows 340 to 349, which is 640 × 10 pixels.
    DrawLine(0, 0, 639, 350, 0, LineKind::FilledBox);
    EXPECT_EQ(CountPixels(drawing(), 0), drawing().size());
    DrawLine(-50, 340, 700, 400, 3, LineKind::FilledBox);
    EXPECT_EQ(CountPixels(drawing(), 3), 640u * 10);
}

TEST_F(ScreenTest, FilledBoxCoversBothCornersInEitherOrder) {
    // Corners given from high to low still cover 3 × 3 = 9 pixels.
    DrawLine(12, 9, 10, 7, 4, LineKind::FilledBox);
    EXPECT_EQ(CountPixels(drawing(), 4), 9u);
    EXPECT_EQ(PixelAt(drawing(), 10, 7), 4);
    EXPECT_EQ(PixelAt(drawing(), 12, 9), 4);
}

TEST_F(ScreenTest, TitleFillsItsCellsAndNothingElse) {
    DrawLine(0, 0, 639, 349, 1, LineKind::FilledBox);
    // Column 28 puts the title's first cell at x = 27 × 8 = 216. The 26 characters end at 216 + 26
    // × 8 − 1 = 423, and row 1 spans y 0 to 13.
    LocateCursor(1, 28);
    SetColor(12);
    PrintText("Ky for Talvorn in Dremlind");
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        for (int x = 0; x < platform::kScreenWidth; ++x) {
            const bool inTitle = x >= 216 && x <= 423 && y <= 13;
            const int color = PixelAt(drawing(), x, y);
            if (inTitle) {
                ASSERT_TRUE(color == 0 || color == 12) << x << "," << y;
            } else {
                ASSERT_EQ(color, 1) << x << "," << y;
            }
        }
    }
    EXPECT_GT(CountPixels(drawing(), 12), 100u);
    // After printing, the cursor moves to column 1 of the next row.
    EXPECT_EQ(TheScreen().cursorRow(), 2);
    EXPECT_EQ(TheScreen().cursorColumn(), 1);
}

TEST_F(ScreenTest, TextOverTextReplacesWholeCells) {
    LocateCursor(3, 1);
    SetColor(14);
    PrintText("MMMM");
    LocateCursor(3, 1);
    SetColor(2);
    // The second print covers cells 1 to 3, which is x 0 to 23. Any color 14 pixel left must
    // therefore lie at x 24 or beyond, in the fourth M's cell.
    PrintText("i  ");
    EXPECT_EQ(CountPixels(drawing(), 14), PixelsOf(drawing(), 14).size());
    for (const auto& [x, y] : PixelsOf(drawing(), 14)) EXPECT_GE(x, 24) << "an old glyph pixel survived at " << x;
    EXPECT_GT(CountPixels(drawing(), 2), 0u);
}

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
    // Ten characters from column 75 would pass column 80. So nothing is drawn from x 592 on row 1,
    // and the text starts at column 1 of row 2, at y 14 to 27.
    LocateCursor(1, 75);
    SetColor(15);
    PrintText("0123456789");
    for (int x = 74 * 8; x < 640; ++x) {
        for (int y = 0; y < 14; ++y) ASSERT_EQ(PixelAt(drawing(), x, y), 0);
    }
    EXPECT_GT(PixelsOf(drawing(), 15).size(), 0u);
    for (const auto& [x, y] : PixelsOf(drawing(), 15)) {
        EXPECT_TRUE(y >= 14 && y < 28 && x < 80) << x << "," << y;
    }
    EXPECT_EQ(TheScreen().cursorRow(), 3);
}

TEST_F(ScreenTest, TheScreenNeverScrolls) {
    // Printing on the last row leaves the cursor on row 25 instead of scrolling. Both glyphs land
    // at y 336 or below, in the last row's cells.
    LocateCursor(25, 1);
    SetColor(15);
    PrintText("A");
    PrintText("B");
    EXPECT_EQ(TheScreen().cursorRow(), 25);
    for (const auto& [x, y] : PixelsOf(drawing(), 15)) EXPECT_GE(y, 24 * 14);
}

TEST_F(ScreenTest, CopyPageCopiesDrawingOntoVisibleAndKeepsTheSource) {
    DrawLine(3, 3, 30, 30, 10, LineKind::Line);
    const Page before = drawing();
    CopyPage(1, 0);
    EXPECT_EQ(TheScreen().page(0), before);
    EXPECT_EQ(drawing(), before);
}

TEST(RoundToIntegerTest, RoundsToNearestWithTiesToEven) {
    // The case 0.49999999999999994, the largest double below 0.5, must give 0. The case
    // -2147483648.5 is a tie that must give the even int minimum.
    const std::pair<double, int> cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {-0.5, 0},
                                            {-1.5, -2}, {10.5, 10}, {11.5, 12}, {249.20354, 249},
                                            {390.79645, 391}, {-2.49, -2}, {2147483647.4, 2147483647},
                                            {-2.5, -2}, {-3.5, -4}, {-7.25, -7}, {-7.75, -8},
                                            {0.49999999999999994, 0}, {-2147483648.5, -2147483647 - 1}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(RoundToInteger(value), expected) << value;
}

TEST(ScreenErrorTest, IllegalArgumentsRaiseError5AndStopTheProgram) {
    const std::function<void()> calls[] = {
        [] { SetColor(16); },
        [] { SetColor(-1); },
        [] { LocateCursor(0, 1); },
        [] { LocateCursor(26, 1); },
        [] { LocateCursor(1, 81); },
        [] { DrawLine(0, 0, 1, 1, 16, LineKind::Line); },
        [] { SetScreenMode(12, 1, 0); },
        [] { CopyPage(2, 0); },
        [] { RoundToInteger(1e12); },
    };
    // Each call runs in a fresh Headless. Run catches the stop and returns its exit code, expected
    // to be 1, with exactly the error line on stderr.
    for (const auto& call : calls) {
        Headless headless;
        testing::internal::CaptureStderr();
        EXPECT_EQ(headless.Run(call), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "kydemo: error 5: Illegal function call\n");
    }
}

}  // namespace
