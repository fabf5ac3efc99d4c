/*
 * Runs the whole demo headless on a simulated clock and checks its timing and pictures: the music
 * calls, the speed changes by frame, the intro's steps, the end of the animation and the four
 * credit screens. Headless presses keys at given clock times and records each shown page with its
 * time. RunWholeDemo gathers what a test needs into an Outcome. ExpectedPage draws the expected
 * pictures independently on a separate Screen, and the key-check cases compare the page left at
 * the end with the recorded picture of the step that was reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "demo/demo_state.h"
#include "headless.h"

namespace {

using platform::Page;

// One frame slot at 60 per second, about 16.667 ms; the intro takes 8000 ms and the credits 9000
// ms.
constexpr double kPeriod = 1000.0 / 60;
constexpr std::int64_t kIntroMs = 8000;
constexpr std::int64_t kCreditsMs = 9000;

// Pages are row-major, with kScreenWidth pixels in a row.
int PixelAt(const Page& page, int x, int y) { return page[y * platform::kScreenWidth + x]; }

// A page drawn independently of the demo: texts and edges between the
// reference pixels.
class ExpectedPage {
public:
    // Every builder call draws onto the same page, so the calls chain to layer texts and edge
    // groups in the order the demo shows them.
    ExpectedPage& Text(int row, int column, const std::string& text) {
        screen_.Locate(row, column);
        screen_.SetTextColor(12);
        screen_.Print(text);
        return *this;
    }
    // The title's place: row 1, from column 28.
    ExpectedPage& Title(const std::string& text) { return Text(1, 28, text); }
    ExpectedPage& Group(EdgeGroup group, int color = 10) {
        // The eight vertices' reference pixels after the first projection.
        static const int kPixel[8][2] = {{249, 104}, {391, 104}, {391, 246}, {249, 246},
                                         {210, 65},  {430, 65},  {430, 285}, {210, 285}};
        // A group is kEdgesPerGroup consecutive entries of kEdgeTable.
        for (int k = 0; k < kEdgesPerGroup; ++k) {
            const Edge& edge = kEdgeTable[group * kEdgesPerGroup + k];
            screen_.DrawLine(kPixel[edge.firstVertex][0], kPixel[edge.firstVertex][1], kPixel[edge.secondVertex][0],
                             kPixel[edge.secondVertex][1], color);
        }
        return *this;
    }
    const Page& page() const { return screen_.page(1); }

private:
    platform::Screen screen_;
};

// finalPage is page 0 as the run left it; keysLeft counts the keys still waiting.
struct Outcome {
    int exitCode;
    std::int64_t endMs;
    float frameCount;
    std::vector<Shown> shown;
    Page finalPage;
    int keysLeft;
};

Outcome RunWholeDemo(const std::vector<std::int64_t>& keyTimes = {}) {
    Headless headless;
    headless.RecordShownPages();
    // Each key is queued at its clock time, in ms from the start.
    for (const std::int64_t time : keyTimes) headless.PressKeyAt(time);
    const int exitCode = headless.Run(RunDemo);
    return {exitCode,       headless.clock.Elapsed(), state.frameCount, headless.ShownPages(), platform::TheScreen().page(0),
            KeysWaiting()};
}

TEST(RunDemoTest, StartsTheMusicCentredBeforeTheIntro) {
    Headless headless;
    headless.PressKeyAt(0);
    headless.Run(RunDemo);
    // Handle 1 is what Open gave; pan 0 is the centre.
    EXPECT_EQ(headless.sound.calls, (std::vector<std::string>{"Open kydemo.ogg", "SetPan 1 0.000000", "Play 1"}));
}

TEST(RunDemoTest, WithoutMusicTheSoundCallsAreIgnored) {
    Headless headless;
    headless.sound.openResult = -1;
    headless.PressKeyAt(0);
    EXPECT_EQ(headless.Run(RunDemo), 0);
    // Once Open gives -1, no pan or play call follows.
    EXPECT_EQ(headless.sound.calls, std::vector<std::string>{"Open kydemo.ogg"});
}

TEST(RunDemoTest, SpeedsChangeInTheirFrames) {
    Headless headless;
    std::map<int, std::array<float, 3>> speedsByFrame;
    // The hook runs at every sleep; the last one in a frame leaves that frame's speeds.
    headless.clock.OnEverySleep([&speedsByFrame] {
        speedsByFrame[static_cast<int>(state.frameCount)] = {state.speedX, state.speedY, state.speedZ};
    });
    ASSERT_EQ(headless.Run(RunDemo), 0);

    // Maps a frame to an axis (0 X, 1 Y, 2 Z) and its speed from that frame on; at frame 180, for
    // example, X turns to -1.
    const std::map<int, std::pair<int, float>> changes = {
        {180, {0, -1}}, {360, {1, 1.25f}}, {540, {2, -1}}, {720, {1, -2}},
        {1080, {2, 1}}, {1309, {2, 0}},    {1440, {0, 0}}, {1505, {1, 0}},
    };
    // Frame 1's pacing call only starts the grid, so its wait is the first
    // that frame 2 makes.
    std::array<float, 3> expected = {1, -1.25f, 0.5f};
    // Frame 1510 does not pace, so no sleep records it.
    for (int frame = 2; frame <= 1509; ++frame) {
        if (const auto change = changes.find(frame); change != changes.end()) {
            expected[change->second.first] = change->second.second;
        }
        ASSERT_EQ(speedsByFrame.at(frame), expected) << "frame " << frame;
    }
}

TEST(RunDemoTest, WholeRunEndsAfterIntroFramesAndCredits) {
    const Outcome run = RunWholeDemo();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.frameCount, 1510.0f);
    // Frame 1510 neither paces nor checks keys: the credits start as frame
    // 1509's pacing wait ends, 1508 slots after frame 1.
    const std::int64_t creditsStart = run.shown[run.shown.size() - 4].elapsedMs;
    // 8000 + 1508 × 16.667 gives 33133.3 ms; the bound allows the start to come up to 2 ms later.
    EXPECT_GE(static_cast<double>(creditsStart), kIntroMs + 1508 * kPeriod);
    EXPECT_LT(static_cast<double>(creditsStart), kIntroMs + 1508 * kPeriod + 2);
    EXPECT_EQ(run.endMs, creditsStart + kCreditsMs);
}

TEST(RunDemoTest, AKeyEndsTheLoopAfterItsFrameTakingOneKey) {
    Headless headless;
    bool pressed = false;
    headless.clock.OnEverySleep([&pressed] {
        if (state.frameCount != 100.0f || pressed) return;
        pressed = true;
        // The keys are put only once; the check after frame 100 takes one and leaves two.
        for (int i = 0; i < 3; ++i) platform::TheKeyRing().Put({'k', 0});
    });
    EXPECT_EQ(headless.Run(RunDemo), 0);
    EXPECT_EQ(state.frameCount, 100.0f);
    EXPECT_EQ(KeysWaiting(), 2);
}

TEST(RunDemoTest, AKeyAfterTheIntrosLastCheckRunsExactlyOneFrame) {
    // 4500 falls after the intro's last key check at 4000, so the intro runs on to 8000 and the
    // key ends the run after frame 1, before any wait.
    const Outcome run = RunWholeDemo({4500});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.frameCount, 1.0f);
    EXPECT_EQ(run.endMs, kIntroMs);
    // The first frame shows the intro's last picture again.
    EXPECT_EQ(run.finalPage, run.shown.back().page);
}

TEST(IntroTest, BuildsTheTitleThenTheCubeOneGroupASecond) {
    // 7000 is past the last intro check, so all six pictures appear.
    const Outcome run = RunWholeDemo({7000});
    ASSERT_EQ(run.shown.size(), 6u);
    const std::string title = "Ky for Talvorn in Dremlind";
    // Each intro picture with its time: blank at 0, the title word by word from 2000, then one
    // cube group a second from 4000.
    const std::pair<std::int64_t, Page> expected[] = {
        {0, ExpectedPage().page()},
        {2000, ExpectedPage().Title("Ky").page()},
        {3000, ExpectedPage().Title("Ky for Talvorn").page()},
        {4000, ExpectedPage().Title(title).Group(kBackFaceGroup).page()},
        {5000, ExpectedPage().Title(title).Group(kBackFaceGroup).Group(kFrontFaceGroup).page()},
        {6000, ExpectedPage().Title(title).Group(kBackFaceGroup).Group(kFrontFaceGroup).Group(kSideGroup).page()},
    };
    for (std::size_t step = 0; step < 6; ++step) {
        EXPECT_EQ(run.shown[step].elapsedMs, expected[step].first) << step;
        EXPECT_EQ(run.shown[step].page, expected[step].second) << step;
    }
    EXPECT_EQ(run.endMs, kIntroMs);
}

TEST(IntroTest, KeyChecksEndTheProgramBeforeTheirStepIsShown) {
    struct Case {
        std::vector<std::int64_t> keys;
        std::int64_t endMs;
        std::size_t stepShown;  // index into the intro's pictures
        int keysLeft;
    };
    // The checks at 2000, 3000 and 4000 come before their step is shown, so a key at 0 ends at
    // 2000 with the blank page; three keys at 1999 leave two, as a check takes one.
    const Case cases[] = {
        {{0}, 2000, 0, 0},
        {{1999, 1999, 1999}, 2000, 0, 2},
        {{2500}, 3000, 1, 0},
        {{3500}, 4000, 2, 0},
    };
    // A run with a key at 7000 shows every intro picture, indexed by stepShown.
    const Outcome reference = RunWholeDemo({7000});
    for (const Case& c : cases) {
        const Outcome run = RunWholeDemo(c.keys);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.endMs, c.endMs);
        EXPECT_EQ(run.finalPage, reference.shown[c.stepShown].page) << c.endMs;
        EXPECT_EQ(run.keysLeft, c.keysLeft);
    }
}

// Colour 10 is the cube's edge colour, so these indices are the cube's drawing.
std::set<int> CubePixels(const Page& page) {
    std::set<int> pixels;
    for (int i = 0; i < static_cast<int>(page.size()); ++i) {
        if (page[i] == 10) pixels.insert(i);
    }
    return pixels;
}

// The top 14 pixel rows must be background (0): no title during the credits.
bool RowOneEmpty(const Page& page) {
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < platform::kScreenWidth; ++x) {
            if (PixelAt(page, x, y) != 0) return false;
        }
    }
    return true;
}

// The pixel of each vertex's end point, as the drawing rounds it.
std::array<int, 8> CornerPixels() {
    std::array<int, 8> corners{};
    for (int v = 0; v < 8; ++v) {
        // Uses the drawing's own rounding, so these are exactly the end pixels of its lines.
        const int x = RoundToInteger(state.centerX + state.projected(v, 0));
        const int y = RoundToInteger(state.centerY + state.projected(v, 1));
        corners[v] = y * platform::kScreenWidth + x;
    }
    return corners;
}

TEST(CreditsTest, FourScreensTakeTheCubeApartGroupByGroup) {
    const Outcome run = RunWholeDemo();
    ASSERT_GE(run.shown.size(), 5u);
    // The last four shown pictures are the credit screens, and the one before them is the final
    // animation frame.
    const std::size_t first = run.shown.size() - 4;
    const Page& lastFrame = run.shown[first - 1].page;
    const Page* screens[4] = {&run.shown[first].page, &run.shown[first + 1].page, &run.shown[first + 2].page,
                              &run.shown[first + 3].page};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(run.shown[first + k].elapsedMs, run.shown[first].elapsedMs + 2000 * k);
        EXPECT_TRUE(RowOneEmpty(*screens[k])) << "screen " << k + 1;
    }
    const auto corners = CornerPixels();
    // Screen 1 keeps the cube as the animation left it.
    EXPECT_EQ(CubePixels(*screens[0]), CubePixels(lastFrame));
    // Screen 2 clears every corner pixel and keeps only a subset of the cube.
    for (const int corner : corners) EXPECT_EQ((*screens[1])[corner], 0);
    const auto animation = CubePixels(lastFrame);
    const auto screen2 = CubePixels(*screens[1]);
    const auto screen3 = CubePixels(*screens[2]);
    EXPECT_TRUE(std::includes(animation.begin(), animation.end(), screen2.begin(), screen2.end()));
    EXPECT_TRUE(std::includes(screen2.begin(), screen2.end(), screen3.begin(), screen3.end()));
    // Screen 3 clears more, including every corner of vertices 4–7.
    EXPECT_LT(screen3.size(), screen2.size());
    for (int v = 4; v < 8; ++v) EXPECT_EQ((*screens[2])[corners[v]], 0);
    EXPECT_TRUE(CubePixels(*screens[3]).empty());
    EXPECT_EQ(*screens[3], ExpectedPage().Text(2, 30, "Released at Talvorn7").page());
    EXPECT_EQ(state.backFaceColor + state.frontFaceColor + state.sideEdgeColor, 0.0f);
}

TEST(CreditsTest, KeyChecksFollowTheFirstThreeScreens) {
    const Outcome reference = RunWholeDemo();
    const std::int64_t creditsStart = reference.shown[reference.shown.size() - 4].elapsedMs;
    struct Case {
        std::int64_t keyAfterStart;
        std::int64_t endAfterStart;
        std::size_t screensShown;
    };
    // The checks come right after screens 2 and 3 appear, at 2000 and 4000, so a key at 1000 ends
    // with screen 2 and one at 3000 with screen 3. A key at 5000 or 7000 is never seen, and screen
    // 4 stays until 9000.
    const Case cases[] = {{1000, 2000, 2}, {3000, 4000, 3}, {5000, 9000, 4}, {7000, 9000, 4}};
    for (const Case& c : cases) {
        const Outcome run = RunWholeDemo({creditsStart + c.keyAfterStart});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.endMs, creditsStart + c.endAfterStart) << c.keyAfterStart;
        // Index size - 4 is screen 1, so screensShown - 1 past it is the last screen shown.
        EXPECT_EQ(run.finalPage, reference.shown[reference.shown.size() - 4 + c.screensShown - 1].page);
    }
}

}  // namespace
