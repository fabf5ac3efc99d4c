// The key ring between the window's key events and ReadKey, and what a key
// press does in the PC keyboard's terms: a character, an extended code, or
// one of the runtime's own actions. The window turns its key events into
// these presses.
// Depends on: lifecycle (ReadKey is a checkpoint).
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

// The PC keyboard's extended codes of the keys that give no character,
// each pressed alone.
enum ExtendedKey : std::uint8_t {
    kNoExtendedKey = 0,  // a key without one: a modifier or lock key alone
    kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kHome = 71, kUp, kPageUp,
    kLeft = 75,
    kRight = 77,
    kEnd = 79, kDown, kPageDown, kInsert, kDelete,
    kF11 = 133, kF12,
};

// A key press as the window reports it.
struct KeyStroke {
    enum class Source { Character, Extended, Pause, Break };  // Break is Ctrl+Pause
    Source source = Source::Character;
    int code = 0;  // the character, or the key's ExtendedKey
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
