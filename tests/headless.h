// Runs the demo's routines without a window: pages in memory, a clock that
// jumps instead of sleeping, keys pressed at chosen times, and a sound sink
// that records its calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/timing.h"

class FakeClock final : public platform::Clock {
public:
    static constexpr std::int64_t kStart = 100000;

    double NowMs() override { return static_cast<double>(now_); }
    void SleepMs(std::int64_t ms) override;

    // Time since the clock started.
    std::int64_t Elapsed() const { return now_ - kStart; }
    // Runs `event` at the first sleep that reaches `elapsedMs`.
    void At(std::int64_t elapsedMs, std::function<void()> event) { events_.emplace(elapsedMs, std::move(event)); }
    // Runs `hook` as every sleep begins.
    void OnEverySleep(std::function<void()> hook) { everySleep_ = std::move(hook); }

    std::vector<std::int64_t> sleeps;

private:
    std::int64_t now_ = kStart;
    std::multimap<std::int64_t, std::function<void()>> events_;
    std::function<void()> everySleep_;
};

class RecordingSound final : public platform::SoundSink {
public:
    int Open(const std::string& fileName) override;
    void SetPan(int handle, float pan) override;
    void Play(int handle) override;

    int openResult = 1;
    std::vector<std::string> calls;
};

// A visible page and the time it first appeared.
struct Shown {
    std::int64_t elapsedMs;
    platform::Page page;
};

class Headless {
public:
    Headless();
    ~Headless();

    // Runs `routine` until it returns or the program stops; the exit code,
    // or -1 when the routine returned.
    int Run(const std::function<void()>& routine);
    // Records each new visible page with the time it first appeared; the
    // first and the last few are kept.
    void RecordShownPages();
    std::vector<Shown> ShownPages() const;
    void PressKeyAt(std::int64_t elapsedMs, platform::Key key = {'x', 0});

    FakeClock clock;
    RecordingSound sound;

private:
    static constexpr std::size_t kPagesKept = 8;
    std::uint64_t shownVersion_ = 0;
    std::size_t shownCount_ = 0;
    std::vector<Shown> firstShown_;
    std::deque<Shown> lastShown_;
};

// Copies the visible page into `page` when it changed since `version`,
// which it then updates; false when it did not change.
bool TakeChangedVisiblePage(std::uint64_t& version, platform::Page& page);
int KeysWaiting();
std::size_t CountPixels(const platform::Page& page, int color);
