/*
 * Checks that ClassifyKeyStroke turns freeglut keyboard events, built through
 * FreeglutCharacterStroke and FreeglutSpecialStroke with a modifier mask, into an action kind and
 * a key. Buffer keys carry either a nonzero character with extended code 0, or character 0 with an
 * extended code, and modifiers can change that code. Alt+enter, alt+F4, ctrl+break and pause
 * become window or program actions, while modifier keys alone, num lock and alt with a key that
 * has no code are ignored.
 */
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include "platform/keys.h"
#include "platform/window.h"

namespace {

using platform::Key;
using platform::KeyAction;
using platform::KeyStroke;

// Builds the GLUT modifier bitmask from the three flags; for example, shift and alt together give
// GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_ALT.
int Modifiers(bool shift, bool ctrl, bool alt) {
    return (shift ? GLUT_ACTIVE_SHIFT : 0) | (ctrl ? GLUT_ACTIVE_CTRL : 0) | (alt ? GLUT_ACTIVE_ALT : 0);
}

KeyStroke Character(unsigned char character, bool shift = false, bool ctrl = false, bool alt = false) {
    return platform::FreeglutCharacterStroke(character, Modifiers(shift, ctrl, alt));
}

KeyStroke Special(int freeglutKey, bool shift = false, bool ctrl = false, bool alt = false) {
    return platform::FreeglutSpecialStroke(freeglutKey, Modifiers(shift, ctrl, alt));
}

// One expectation: a name shown when a check fails, the stroke, the expected kind and the expected
// key, left as {} for kinds other than Buffer.
struct KeyCase {
    const char* name;
    KeyStroke press;
    KeyAction::Kind kind;
    Key key;
};

// Printable and control characters pass through as the character, while delete (127) and the
// special keys give character 0 with an extended code. Shift+F1, ctrl+left and alt with a letter
// or digit each give a code of their own. Break and pause strokes are built directly as KeyStroke
// with their Source.
const KeyCase kKeyCases[] = {
    {"letter", Character('a'), KeyAction::Kind::Buffer, {'a', 0}},
    {"escape", Character(27), KeyAction::Kind::Buffer, {27, 0}},
    {"ctrl+c", Character(3, false, true), KeyAction::Kind::Buffer, {3, 0}},
    {"delete", Character(127), KeyAction::Kind::Buffer, {0, 83}},
    {"F1", Special(GLUT_KEY_F1), KeyAction::Kind::Buffer, {0, 59}},
    {"F10", Special(GLUT_KEY_F10), KeyAction::Kind::Buffer, {0, 68}},
    {"F11", Special(GLUT_KEY_F11), KeyAction::Kind::Buffer, {0, 133}},
    {"F12", Special(GLUT_KEY_F12), KeyAction::Kind::Buffer, {0, 134}},
    {"shift+F1", Special(GLUT_KEY_F1, true), KeyAction::Kind::Buffer, {0, 84}},
    {"home", Special(GLUT_KEY_HOME), KeyAction::Kind::Buffer, {0, 71}},
    {"up", Special(GLUT_KEY_UP), KeyAction::Kind::Buffer, {0, 72}},
    {"page up", Special(GLUT_KEY_PAGE_UP), KeyAction::Kind::Buffer, {0, 73}},
    {"left", Special(GLUT_KEY_LEFT), KeyAction::Kind::Buffer, {0, 75}},
    {"right", Special(GLUT_KEY_RIGHT), KeyAction::Kind::Buffer, {0, 77}},
    {"end", Special(GLUT_KEY_END), KeyAction::Kind::Buffer, {0, 79}},
    {"down", Special(GLUT_KEY_DOWN), KeyAction::Kind::Buffer, {0, 80}},
    {"page down", Special(GLUT_KEY_PAGE_DOWN), KeyAction::Kind::Buffer, {0, 81}},
    {"insert", Special(GLUT_KEY_INSERT), KeyAction::Kind::Buffer, {0, 82}},
    {"ctrl+left", Special(GLUT_KEY_LEFT, false, true), KeyAction::Kind::Buffer, {0, 115}},
    {"alt+a", Character('a', false, false, true), KeyAction::Kind::Buffer, {0, 30}},
    {"alt+shift+Q", Character('Q', true, false, true), KeyAction::Kind::Buffer, {0, 16}},
    {"alt+m", Character('m', false, false, true), KeyAction::Kind::Buffer, {0, 50}},
    {"alt+1", Character('1', false, false, true), KeyAction::Kind::Buffer, {0, 120}},
    {"alt+0", Character('0', false, false, true), KeyAction::Kind::Buffer, {0, 129}},
    {"alt+enter", Character(13, false, false, true), KeyAction::Kind::ToggleFullScreen, {}},
    {"alt+F4", Special(GLUT_KEY_F4, false, false, true), KeyAction::Kind::End, {}},
    {"ctrl+break", {KeyStroke::Source::Break, 0, false, true, false}, KeyAction::Kind::End, {}},
    {"pause", {KeyStroke::Source::Pause, 0}, KeyAction::Kind::Pause, {}},
    {"shift alone", Special(GLUT_KEY_SHIFT_L, true), KeyAction::Kind::Ignore, {}},
    {"ctrl alone", Special(GLUT_KEY_CTRL_R, false, true), KeyAction::Kind::Ignore, {}},
    {"alt alone", Special(GLUT_KEY_ALT_L, false, false, true), KeyAction::Kind::Ignore, {}},
    {"num lock", Special(GLUT_KEY_NUM_LOCK), KeyAction::Kind::Ignore, {}},
    {"alt+comma has no code", Character(',', false, false, true), KeyAction::Kind::Ignore, {}},
};

TEST(WindowKeysTest, GiveThePcKeyboardCodes) {
    // Both key fields are compared for every case, so actions other than Buffer must leave the key
    // as zeros.
    for (const KeyCase& c : kKeyCases) {
        const KeyAction action = platform::ClassifyKeyStroke(c.press);
        EXPECT_EQ(action.kind, c.kind) << c.name;
        EXPECT_EQ(action.key.character, c.key.character) << c.name;
        EXPECT_EQ(action.key.extendedCode, c.key.extendedCode) << c.name;
    }
}

}  // namespace
