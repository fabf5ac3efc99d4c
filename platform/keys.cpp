/*
 * Key presses reach the program through a ring with one putter and one taker. The window's presses
 * are sorted by ClassifyKeyStroke into PC keyboard keys to buffer, or into the runtime's own
 * actions: end, pause or full screen. ReadKey takes one buffered key at a time on the program
 * thread. A character comes back as one byte; a key without one comes back as a zero byte and its
 * extended code.
 */
#include "platform/keys.h"

#include <cctype>

#include "platform/lifecycle.h"
#include "platform/platform.h"

namespace platform {

// One slot always stays empty, so that head equal to tail means empty. With tail 15 and head 0,
// next is 0 and the key is refused. The release store of tail makes the slot write visible to the
// taker.
bool KeyRing::Put(Key key) {
    const unsigned tail = tail_.load(std::memory_order_relaxed);
    const unsigned next = (tail + 1) % kSlots;
    if (next == head_.load(std::memory_order_acquire)) return false;
    slots_[tail] = key;
    tail_.store(next, std::memory_order_release);
    return true;
}

// The acquire load of tail pairs with Put's release store, so the slot is read only after it was
// written; the release store of head hands the slot back to the putter.
std::optional<Key> KeyRing::Take() {
    const unsigned head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    const Key key = slots_[head];
    head_.store((head + 1) % kSlots, std::memory_order_release);
    return key;
}

// Drains the ring through Take, so it moves head as the taker does.
void KeyRing::Clear() {
    while (Take()) {
    }
}

KeyRing& TheKeyRing() {
    static KeyRing ring;
    return ring;
}

namespace {

constexpr int kEnterCharacter = 13;
constexpr int kDeleteCharacter = 127;

// Extended codes of the PC keyboard for a key alone (its ExtendedKey), with
// Shift, with Ctrl and with Alt.
struct ExtendedKeyCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

// Searched by the plain code. Each plain code appears once, so the order of the entries does not
// matter.
constexpr ExtendedKeyCodes kExtendedKeys[] = {
    {kF1, 84, 94, 104},      {kF2, 85, 95, 105},     {kF3, 86, 96, 106},      {kF4, 87, 97, 107},
    {kF5, 88, 98, 108},      {kF6, 89, 99, 109},     {kF7, 90, 100, 110},     {kF8, 91, 101, 111},
    {kF9, 92, 102, 112},     {kF10, 93, 103, 113},   {kF11, 135, 137, 139},   {kF12, 136, 138, 140},
    {kHome, 71, 119, 151},   {kUp, 72, 141, 152},    {kPageUp, 73, 132, 153}, {kLeft, 75, 115, 155},
    {kRight, 77, 116, 157},  {kEnd, 79, 117, 159},   {kDown, 80, 145, 160},   {kPageDown, 81, 118, 161},
    {kInsert, 82, 146, 162}, {kDelete, 83, 147, 163},
};

// Scan codes of the letters, the extended codes of Alt with that letter.
constexpr std::uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::uint8_t kAltDigitOne = 120;  // Alt+1 .. Alt+9, then Alt+0

// A character with extended code 0, or character 0 with an extended code, never both.
KeyAction Buffer(std::uint8_t character, std::uint8_t extendedCode) {
    return {KeyAction::Kind::Buffer, Key{character, extendedCode}};
}

KeyAction Extended(std::uint8_t code) { return Buffer(0, code); }

KeyAction ClassifyExtended(const KeyStroke& press) {
    for (const auto& entry : kExtendedKeys) {
        if (entry.plain != press.code) continue;
        // Alt outranks Ctrl, which outranks Shift. Alt+F4 ends the program instead of buffering
        // code 107.
        if (press.alt) return entry.plain == kF4 ? KeyAction{KeyAction::Kind::End, {}} : Extended(entry.alt);
        if (press.ctrl) return Extended(entry.ctrl);
        return Extended(press.shift ? entry.shift : entry.plain);
    }
    return {};  // kNoExtendedKey: a modifier or lock key alone
}

KeyAction ClassifyAltCharacter(int character) {
    // Alt+Enter is checked before case folding. Alt+A gives scan code 30, Alt+5 gives 120 + 4 =
    // 124, and Alt+0 gives 129.
    if (character == kEnterCharacter) return {KeyAction::Kind::ToggleFullScreen, {}};
    const int lower = std::tolower(character);
    if (lower >= 'a' && lower <= 'z') return Extended(kLetterScanCodes[lower - 'a']);
    if (lower >= '1' && lower <= '9') return Extended(static_cast<std::uint8_t>(kAltDigitOne + lower - '1'));
    if (lower == '0') return Extended(kAltDigitOne + 9);
    return {};
}

KeyAction ClassifyCharacter(const KeyStroke& press) {
    // Codes outside a byte are ignored, so the casts below never truncate.
    if (press.code < 0 || press.code > 255) return {};
    if (press.alt) return ClassifyAltCharacter(press.code);
    if (press.code == kDeleteCharacter) return Extended(press.ctrl ? 147 : kDelete);  // the Delete key
    if (press.code == 0) return Extended(3);  // Ctrl+@, as on the PC
    return Buffer(static_cast<std::uint8_t>(press.code), 0);
}

}  // namespace

// A source outside the switch falls through to Ignore.
KeyAction ClassifyKeyStroke(const KeyStroke& press) {
    switch (press.source) {
        case KeyStroke::Source::Character: return ClassifyCharacter(press);
        case KeyStroke::Source::Extended: return ClassifyExtended(press);
        case KeyStroke::Source::Pause: return {KeyAction::Kind::Pause, {}};
        case KeyStroke::Source::Break: return {KeyAction::Kind::End, {}};
    }
    return {};
}

}  // namespace platform

// Never waits: an empty ring gives an empty string. The Up key gives two characters, a zero byte
// and then 72.
std::string ReadKey() {
    platform::Checkpoint();
    const auto key = platform::TheKeyRing().Take();
    if (!key) return {};
    if (key->character != 0) return std::string(1, static_cast<char>(key->character));
    return std::string{'\0', static_cast<char>(key->extendedCode)};
}
