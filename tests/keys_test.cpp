/*
 * Tests the key ring through the headless harness. It holds fifteen keys and refuses the
 * sixteenth. It keeps order as its slots wrap over forty rounds of two keys. It also keeps order
 * when one thread puts while another takes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "headless.h"
#include "platform/platform.h"

namespace {

using platform::Key;
using platform::TheKeyRing;

TEST(KeyRingTest, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
    Headless headless;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(TheKeyRing().Put({static_cast<std::uint8_t>('a' + i), 0}));
    EXPECT_FALSE(TheKeyRing().Put({'z', 0}));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(), std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(ReadKey(), "");
}

TEST(KeyRingTest, KeepsOrderAcrossTheWrapOfItsSlots) {
    Headless headless;
    for (int round = 0; round < 40; ++round) {
        TheKeyRing().Put({static_cast<std::uint8_t>('0' + round % 10), 0});
        // An extended key has 0 as its character and its code in the second byte, so ReadKey
        // returns it as two characters, the first NUL.
        TheKeyRing().Put({0, static_cast<std::uint8_t>(59 + round % 10)});
        EXPECT_EQ(ReadKey(), std::string(1, static_cast<char>('0' + round % 10)));
        EXPECT_EQ(ReadKey(), std::string({'\0', static_cast<char>(59 + round % 10)}));
    }
    EXPECT_EQ(ReadKey(), "");
}

TEST(KeyRingTest, OneThreadPutsWhileAnotherTakesInOrder) {
    Headless headless;
    constexpr int kKeys = 20000;
    std::thread putter([] {
        // Characters run from 1 to 250, never 0. When the ring is full, the putter yields and
        // retries, so no key is lost.
        for (int i = 0; i < kKeys; ++i) {
            while (!TheKeyRing().Put({static_cast<std::uint8_t>(1 + i % 250), 0})) std::this_thread::yield();
        }
    });
    for (int i = 0; i < kKeys; ++i) {
        // The taker spins while the ring is empty, so 20000 keys pass through the fifteen slots
        // many times over.
        std::optional<Key> key;
        while (!(key = TheKeyRing().Take())) std::this_thread::yield();
        ASSERT_EQ(key->character, 1 + i % 250);
    }
    putter.join();
}

}  // namespace
