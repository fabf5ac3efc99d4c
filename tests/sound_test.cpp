#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "headless.h"
#include "platform/platform.h"
#include "sound_engine.h"

namespace {

TEST(SoundTest, WithoutAnEngineEveryCallIsHarmless) {
    Headless headless;
    platform::UseSoundSink(nullptr);
    EXPECT_EQ(OpenSound(KYDEMO_TEST_MUSIC), -1);
    SetSoundBalance(1, 0);
    PlaySound(1);
}

TEST(SoundTest, AnEmptyNameIsNotLookedUp) {
    Headless headless;
    EXPECT_EQ(OpenSound(""), -1);
    EXPECT_TRUE(headless.sound.calls.empty());
}

TEST(SoundTest, InvalidHandlesAndTheBalanceClampNeverReachTheEngine) {
    Headless headless;
    SetSoundBalance(-1, 0);
    PlaySound(0);
    SetSoundBalance(2, 5);
    SetSoundBalance(2, -7.5);
    EXPECT_EQ(headless.sound.calls, (std::vector<std::string>{"SetPan 2 1.000000", "SetPan 2 -1.000000"}));
}

TEST_F(MiniaudioTest, DecodesTheMusicIntoAHandleAboveZero) {
    const int first = OpenSound(KYDEMO_TEST_MUSIC);
    const int second = OpenSound(KYDEMO_TEST_MUSIC);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    SetSoundBalance(first, 0);
    PlaySound(first);
    PlaySound(first);
    SetSoundBalance(99, 0);
    PlaySound(99);
}

TEST_F(MiniaudioTest, FilesThatCannotBeDecodedGiveMinusOne) {
    const std::string text = testing::TempDir() + "kydemo-not-music.ogg";
    std::ofstream(text) << "this is not Ogg Vorbis\n";
    EXPECT_EQ(OpenSound("no-such-file.ogg"), -1);
    EXPECT_EQ(OpenSound(text), -1);
    EXPECT_EQ(OpenSound(testing::TempDir()), -1);
    std::remove(text.c_str());
}

}  // namespace
