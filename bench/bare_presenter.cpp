// The least a presenter of a 640x350 picture can do: a full-screen freeglut
// window in the demo's display mode that shows one fixed texture, scaled
// and smoothed, redrawn at the demo's rate (a 16 ms redisplay timer, a new
// picture about every 32 ms) and never updated. Runs until it is killed.
#include <GL/freeglut.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;

std::atomic<unsigned> pictures{0};
unsigned drawnPicture = 0;
bool resized = true;
int windowWidth = kWidth;
int windowHeight = kHeight;

// Counts a new picture on every second pass of 16 ms, slept as the demo's
// housekeeping thread sleeps it.
void CountPictures() {
    for (unsigned pass = 0;; ++pass) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (pass % 2 == 0) pictures.fetch_add(1);
    }
}

void LoadFixedPicture() {
    std::vector<std::uint32_t> texels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) texels[y * kWidth + x] = ((x ^ y) & 16) ? 0xFF55FF55u : 0xFF000000u;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    glEnable(GL_TEXTURE_2D);
}

void Draw() {
    const unsigned picture = pictures.load();
    if (picture == drawnPicture && !resized) return;
    drawnPicture = picture;
    resized = false;
    const double scale = std::min(static_cast<double>(windowWidth) / kWidth, static_cast<double>(windowHeight) / kHeight);
    const int width = static_cast<int>(kWidth * scale + 0.5);
    const int height = static_cast<int>(kHeight * scale + 0.5);
    glViewport(0, 0, windowWidth, windowHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport((windowWidth - width) / 2, (windowHeight - height) / 2, width, height);
    glBegin(GL_TRIANGLE_STRIP);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& corner : corners) {
        glTexCoord2f(corner[0], 1 - corner[1]);
        glVertex2f(2 * corner[0] - 1, 2 * corner[1] - 1);
    }
    glEnd();
    glutSwapBuffers();
}

void Resize(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    resized = true;
}

void Tick(int) {
    glutPostRedisplay();
    glutTimerFunc(1000 / 60, Tick, 0);
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(640, 400);
    glutCreateWindow("bare presenter");
    glDisable(GL_MULTISAMPLE);
    LoadFixedPicture();
    glutFullScreen();
    glutDisplayFunc(Draw);
    glutReshapeFunc(Resize);
    glutTimerFunc(1000 / 60, Tick, 0);
    std::thread(CountPictures).detach();
    glutMainLoop();
}
