#include "platform/window.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/display_loss.h"
#include "platform/full_screen.h"
#include "platform/keys.h"
#include "platform/lifecycle.h"
#include "platform/presenter.h"
#include "platform/system_keys.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace platform {
namespace {

constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 400;
constexpr unsigned kDisplayMode = GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_MULTISAMPLE;
constexpr int kRedisplayPeriodMs = 1000 / 60;  // 16: freeglut's timers take whole milliseconds

struct WindowSettings {
    bool resizable = false;
    bool smooth = false;
};

struct WindowState {
    int width = kInitialWidth;
    int height = kInitialHeight;
    // The last size the program asked for; any other windowed size comes
    // from the user.
    int requestedWidth = kInitialWidth;
    int requestedHeight = kInitialHeight;
    bool reshaped = true;
    std::uint64_t drawnSnapshotPasses = 0;
    GLuint texture = 0;
};

WindowSettings settings;
WindowState window;

// freeglut exits if this returns, running the destructors under the other
// threads; so the end it makes is the program's own, with exit code 1.
[[noreturn]] void FailWindowSystem(const char* format, va_list arguments) {
    std::fputs("kydemo: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    RequestEnd(1);
    ExitOnceShutDown();
}

void IgnoreWarning(const char*, va_list) {}

void CreateTexture() {
    glGenTextures(1, &window.texture);
    glBindTexture(GL_TEXTURE_2D, window.texture);
    const GLint filter = settings.smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An unsized format lets the driver keep the texture in the frames' own
    // byte order, so that an upload is a plain copy; asked for GL_RGBA8,
    // Mesa keeps RGBA and reorders every pixel of every upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kScreenWidth, kScreenHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
    glEnable(GL_TEXTURE_2D);
}

void UploadFrame(const FrameBuffer& frame) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kScreenWidth, kScreenHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    frame.data());
}

// The picture at the largest size of its own aspect that fits, centred on
// black. At a whole-pixel size each pixel's centre falls on a texel's
// centre, so a picture at its own size is shown exactly.
void DrawPicture() {
    const double scale = std::fmin(static_cast<double>(window.width) / kScreenWidth,
                                   static_cast<double>(window.height) / kScreenHeight);
    const auto width = static_cast<int>(std::lround(kScreenWidth * scale));
    const auto height = static_cast<int>(std::lround(kScreenHeight * scale));
    glViewport(0, 0, window.width, window.height);
    glClearColor(0, 0, 0, 1);
    // Nothing is depth tested; clearing the depth buffer as well costs a
    // software renderer about a seventh of a core at 1024x768.
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport((window.width - width) / 2, (window.height - height) / 2, width, height);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
}

bool IsFullScreen() { return glutGet(GLUT_FULL_SCREEN) != 0; }

// A window that the user resized takes the picture's aspect again, at the
// width the user chose. This is judged when drawing, not as the reshape
// comes: on Win32 the switch to full screen reshapes the window before
// freeglut counts it as full screen.
void KeepAspectAfterUserResize() {
    if (!settings.resizable || IsFullScreen()) return;
    if (window.width == window.requestedWidth && window.height == window.requestedHeight) return;
    window.requestedWidth = window.width;
    window.requestedHeight =
        static_cast<int>(std::lround(static_cast<double>(window.width) * kScreenHeight / kScreenWidth));
    if (window.requestedHeight != window.height) glutReshapeWindow(window.requestedWidth, window.requestedHeight);
}

// Draws when a snapshot pass ran since the last draw, a full-screen request
// is waiting or the window changed size; never while the program is paused.
void Display() {
    if (Paused()) return;
    const bool fullScreenRequested = TakeFullScreenRequest();
    if (fullScreenRequested) {
        glutFullScreen();
    } else if (window.reshaped) {
        KeepAspectAfterUserResize();
    }
    const std::uint64_t passes = ThePresenter().SnapshotPasses();
    if (passes == window.drawnSnapshotPasses && !fullScreenRequested && !window.reshaped) return;
    window.drawnSnapshotPasses = passes;
    window.reshaped = false;
    if (const FrameBuffer* frame = ThePresenter().frames().TakeNewest()) UploadFrame(*frame);
    DrawPicture();
    glutSwapBuffers();
}

void Reshape(int width, int height) {
    window.width = width;
    window.height = height;
    window.reshaped = true;
}

void OnTimer(int) {
    if (ShutdownComplete()) {
        glutLeaveMainLoop();
        return;
    }
    // A closed window is gone before the timers of the same event-loop pass
    // run, and the loop is about to return.
    if (glutGetWindow() == 0) return;
    glutPostRedisplay();
    glutTimerFunc(kRedisplayPeriodMs, OnTimer, 0);
}

// The end keys work even while the program is paused. A modifier alone
// does not end a pause: Shift+X ends it with the X, which is then consumed
// instead of reaching the program.
void DeliverKeyStroke(const KeyStroke& press) {
    const KeyAction action = ClassifyKeyStroke(press);
    if (action.kind == KeyAction::Kind::Ignore) return;
    if (action.kind != KeyAction::Kind::End && EndPause()) return;
    switch (action.kind) {
        case KeyAction::Kind::Ignore: break;
        case KeyAction::Kind::Buffer: TheKeyRing().Put(action.key); break;
        case KeyAction::Kind::ToggleFullScreen: glutFullScreenToggle(); break;
        case KeyAction::Kind::End: RequestEnd(0); break;
        case KeyAction::Kind::Pause: RequestPause(); break;
    }
}

// freeglut's special keys as the PC keyboard's; any other, a modifier or
// lock key alone, has no extended code.
struct FreeglutSpecialKey {
    int freeglutKey;
    ExtendedKey key;
};

constexpr FreeglutSpecialKey kFreeglutSpecialKeys[] = {
    {GLUT_KEY_F1, kF1},         {GLUT_KEY_F2, kF2},           {GLUT_KEY_F3, kF3},         {GLUT_KEY_F4, kF4},
    {GLUT_KEY_F5, kF5},         {GLUT_KEY_F6, kF6},           {GLUT_KEY_F7, kF7},         {GLUT_KEY_F8, kF8},
    {GLUT_KEY_F9, kF9},         {GLUT_KEY_F10, kF10},         {GLUT_KEY_F11, kF11},       {GLUT_KEY_F12, kF12},
    {GLUT_KEY_HOME, kHome},     {GLUT_KEY_UP, kUp},           {GLUT_KEY_PAGE_UP, kPageUp}, {GLUT_KEY_LEFT, kLeft},
    {GLUT_KEY_RIGHT, kRight},   {GLUT_KEY_END, kEnd},         {GLUT_KEY_DOWN, kDown},     {GLUT_KEY_PAGE_DOWN, kPageDown},
    {GLUT_KEY_INSERT, kInsert}, {GLUT_KEY_DELETE, kDelete},
};

KeyStroke WithModifiers(KeyStroke press, int modifiers) {
    press.shift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
    press.ctrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
    press.alt = (modifiers & GLUT_ACTIVE_ALT) != 0;
    return press;
}

void OnCharacterKey(unsigned char key, int, int) {
    DeliverKeyStroke(FreeglutCharacterStroke(key, glutGetModifiers()));
}

void OnSpecialKey(int key, int, int) { DeliverKeyStroke(FreeglutSpecialStroke(key, glutGetModifiers())); }

void OnClose() { RequestEnd(0); }

}  // namespace

KeyStroke FreeglutCharacterStroke(unsigned char character, int modifiers) {
    return WithModifiers({KeyStroke::Source::Character, character}, modifiers);
}

KeyStroke FreeglutSpecialStroke(int freeglutKey, int modifiers) {
    ExtendedKey key = kNoExtendedKey;
    for (const auto& entry : kFreeglutSpecialKeys) {
        if (entry.freeglutKey == freeglutKey) key = entry.key;
    }
    return WithModifiers({KeyStroke::Source::Extended, key}, modifiers);
}

void OpenWindowSystem(int& argc, char** argv) {
    EndOnLostDisplay();
    glutInitErrorFunc(FailWindowSystem);
    glutInitWarningFunc(IgnoreWarning);
    glutInit(&argc, argv);
    glutInitDisplayMode(kDisplayMode);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
        std::fputs("kydemo: the display cannot give a double-buffered window with a depth buffer\n", stderr);
        std::exit(1);
    }
}

void ApplyWindowSettings() {
    settings.resizable = true;
    settings.smooth = true;
}

void RunWindow() {
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(kInitialWidth, kInitialHeight);
    glutCreateWindow("Untitled");
    // The picture is one textured quad on whole pixels: multisampling could
    // only soften its edges.
    glDisable(GL_MULTISAMPLE);
    CreateTexture();
    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    glutKeyboardFunc(OnCharacterKey);
    glutSpecialFunc(OnSpecialKey);
    glutCloseFunc(OnClose);
    glutTimerFunc(kRedisplayPeriodMs, OnTimer, 0);
    WatchSystemKeys(DeliverKeyStroke);
    glutMainLoop();
    StopWatchingSystemKeys();
}

}  // namespace platform
