#include <gtest/gtest.h>

#include <algorithm>

#include "demo/demo_state.h"
#include "headless.h"

namespace {

struct Flood {
    const char* what;
    std::int64_t fromMs;
    int keys;
    std::int64_t everyMs;
    std::int64_t endFromMs;  // the key check that ends the demo lies in
    std::int64_t endToMs;    // [endFromMs, endToMs]
    bool fillsTheRing;
};

// 200 keys in a second, and a held key repeating 30 times a second, in the
// intro's first wait and in the animation.
const Flood kFloods[] = {
    {"200 keys in the first wait", 300, 200, 5, 2000, 2000, true},
    {"a held key in the first wait", 500, 60, 33, 2000, 2000, true},
    {"200 keys in the animation", 12000, 200, 5, 12000, 12017, false},
    {"a held key in the animation", 12000, 60, 33, 12000, 12033, false},
};

TEST(KeyFloodTest, TheRingHoldsAtMostFifteenAndTheNextCheckEndsTheDemo) {
    for (const Flood& flood : kFloods) {
        Headless headless;
        int mostWaiting = 0;
        for (int i = 0; i < flood.keys; ++i) {
            headless.clock.At(flood.fromMs + i * flood.everyMs, [&mostWaiting, i] {
                platform::TheKeyRing().Put({static_cast<std::uint8_t>('a' + i % 26), 0});
                mostWaiting = std::max(mostWaiting, KeysWaiting());
            });
        }
        EXPECT_EQ(headless.Run(RunDemo), 0) << flood.what;
        EXPECT_EQ(mostWaiting, flood.fillsTheRing ? 15 : 1) << flood.what;
        EXPECT_GE(headless.clock.Elapsed(), flood.endFromMs) << flood.what;
        EXPECT_LE(headless.clock.Elapsed(), flood.endToMs) << flood.what;
    }
}

}  // namespace
