// Tests that need the real miniaudio engine, skipped where it cannot start.
#pragma once

#include <gtest/gtest.h>

#include "platform/sound.h"

class MiniaudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::StartSoundEngine()) GTEST_SKIP() << "no audio engine on this machine";
    }
    void TearDown() override { platform::StopSoundEngine(); }
};
