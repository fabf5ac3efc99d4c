// The key ring between the window's key events and ReadKey, and the
// mapping from those events to PC keyboard codes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace platform {

// One ring entry: a character, or a zero character and an extended code.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t extendedCode = 0;
};

// 16 slots holding at most 15 keys; one thread puts, one thread takes.
class KeyRing {
public:
    static constexpr unsigned kSlots = 16;

    // False, and the key dropped, when the ring is full.
    bool Put(Key key);
    std::optional<Key> Take();
    void Clear();

private:
    std::array<Key, kSlots> slots_{};
    std::atomic<unsigned> head_{0};  // next entry to take; moved by the taker
    std::atomic<unsigned> tail_{0};  // next free slot; moved by the putter
};

KeyRing& TheKeyRing();

// A key press as the window reports it.
struct KeyStroke {
    enum class Source { Character, Special, Pause, Break };  // Break is Ctrl+Pause
    Source source = Source::Character;
    int code = 0;  // the character, or the window system's special key number
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

struct KeyAction {
    enum class Kind { Ignore, Buffer, ToggleFullScreen, End, Pause };
    Kind kind = Kind::Ignore;
    Key key;
};

// What a key press does while the program is not paused.
KeyAction ClassifyKeyStroke(const KeyStroke& press);

}  // namespace platform
