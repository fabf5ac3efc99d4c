/*
 * Implements the headless harness. FakeClock moves its time forward on each sleep and runs the
 * events due by then. RecordingSound logs each call as a line of text. Headless installs both into
 * the platform for its lifetime and puts back the system clock and no sink when it ends.
 * RecordShownPages hooks every sleep to copy the visible page whenever its version changes. The
 * free helpers read the key ring and the pages without changing what a routine will see.
 */
#include "headless.h"

#include <algorithm>

// The hook runs before time moves, so a recorder stamps pages drawn up to this sleep with the time
// they were shown. Events then run in time order, and equal times run in the order they were
// added. An event added for a time already reached still runs within this same sleep, because the
// loop checks the first entry again each time.
void FakeClock::SleepMs(std::int64_t ms) {
    if (everySleep_) everySleep_();
    sleeps.push_back(ms);
    now_ += ms;
    while (!events_.empty() && events_.begin()->first <= Elapsed()) {
        // The event is moved out and erased before it runs, so an event that calls At cannot
        // invalidate the iterator.
        const auto event = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        event();
    }
}

int RecordingSound::Open(const std::string& fileName) {
    calls.push_back("Open " + fileName);
    return openResult;
}

void RecordingSound::SetPan(int handle, float pan) {
    calls.push_back("SetPan " + std::to_string(handle) + " " + std::to_string(pan));
}

void RecordingSound::Play(int handle) { calls.push_back("Play " + std::to_string(handle)); }

Headless::Headless() {
    platform::ResetRuntime();
    platform::UseClock(clock);
    platform::UseSoundSink(&sound);
}

Headless::~Headless() {
    platform::UseClock(platform::SystemClock());
    platform::UseSoundSink(nullptr);
    platform::ResetRuntime();
}

int Headless::Run(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const platform::ProgramStop&) {
        return platform::ExitCode();
    }
    // A routine that returns normally gives -1. Only ProgramStop is caught; any other exception
    // reaches the test.
    return -1;
}

void Headless::RecordShownPages() {
    clock.OnEverySleep([this] {
        platform::Page page;
        if (!TakeChangedVisiblePage(shownVersion_, page)) return;
        const Shown entry{clock.Elapsed(), page};
        // With kPagesKept at 8, pages 1 to 8 go to firstShown_. From the 9th on, each page joins
        // lastShown_, which drops its oldest entry past 8. After 20 pages, ShownPages holds pages
        // 1 to 8 and 13 to 20.
        if (++shownCount_ <= kPagesKept) {
            firstShown_.push_back(entry);
            return;
        }
        lastShown_.push_back(entry);
        if (lastShown_.size() > kPagesKept) lastShown_.pop_front();
    });
}

std::vector<Shown> Headless::ShownPages() const {
    std::vector<Shown> pages = firstShown_;
    pages.insert(pages.end(), lastShown_.begin(), lastShown_.end());
    return pages;
}

void Headless::PressKeyAt(std::int64_t elapsedMs, platform::Key key) {
    clock.At(elapsedMs, [key] { platform::TheKeyRing().Put(key); });
}

bool TakeChangedVisiblePage(std::uint64_t& version, platform::Page& page) {
    const std::uint64_t now =
        platform::TheScreen().ReadVisible(version, [&page](const platform::Page& visible, const platform::Palette&) {
            page = visible;
        });
    if (now == version) return false;
    version = now;
    return true;
}

// The only way to count is to empty the ring, so every key is put back in the order it was taken.
// This leaves the ring as the routine had it.
int KeysWaiting() {
    int count = 0;
    std::vector<platform::Key> keys;
    while (auto key = platform::TheKeyRing().Take()) keys.push_back(*key);
    for (const auto& key : keys) {
        platform::TheKeyRing().Put(key);
        ++count;
    }
    return count;
}

std::size_t CountPixels(const platform::Page& page, int color) {
    return static_cast<std::size_t>(std::count(page.begin(), page.end(), color));
}
