// The main routine: start-up, the animation loop and its frame-count
// schedule.
// Depends on: demo_state.h, and through it platform.h.
#include "demo/demo_state.h"

DemoState state;

namespace {

constexpr double kFramesPerSecond = 60;

// Nothing assigns musicBalance, so the clamps change nothing and the music
// plays centred; they stay so that a balance set here is still clamped.
void StartMusic() {
    state.musicHandle = OpenSound("kydemo.ogg");
    if (state.musicBalance < -1.0f) state.musicBalance = -1.0f;
    if (state.musicBalance > 1.0f) state.musicBalance = 1.0f;
    SetSoundBalance(state.musicHandle, state.musicBalance);
    PlaySound(state.musicHandle);
}

void SetSharedVariables() {
    state.cubeSize = 140;
    state.backFaceColor = 10;
    state.frontFaceColor = 10;
    state.sideEdgeColor = 10;
    state.titleColor = 12;
    state.centerX = 320;
    state.centerY = 175;
    state.speedX = 1;
    state.speedY = -1.25f;
    state.speedZ = 0.5f;
    state.pi = 3.14159f;  // 3.14159 on purpose, not pi: every step angle is made from this value
    state.angleDivisor = 360;
    state.depthOffset = 250;
    state.focalLength = 400;
    state.frameCount = 0;
}

// The cube's corners: vertices 0 to 3 around the face at z = -size, 4 to 7
// the same around the face at z = +size.
void BuildVertexTable() {
    constexpr int kCornerSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                        {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int vertex = 0; vertex < 8; ++vertex) {
        for (int axis = 0; axis < 3; ++axis) {
            state.vertices(vertex, axis) = kCornerSigns[vertex][axis] < 0 ? -state.cubeSize : state.cubeSize;
        }
    }
}

// Exact comparisons of the single frame count with whole numbers: each holds
// in one frame only.
void ApplySchedule() {
    if (state.frameCount == 180.0f) state.speedX = -1;
    if (state.frameCount == 360.0f) state.speedY = 1.25f;
    if (state.frameCount == 540.0f) state.speedZ = -1;
    if (state.frameCount == 720.0f) state.speedY = -2;
    if (state.frameCount == 1080.0f) state.speedZ = 1;
    if (state.frameCount == 1440.0f) state.speedX = 0;
    // 1505 before 1309 on purpose, the demo's own order: the two hold in
    // different frames, so sorting them would change nothing.
    if (state.frameCount == 1505.0f) state.speedY = 0;
    if (state.frameCount == 1309.0f) state.speedZ = 0;
    if (state.frameCount == 1510.0f) ShowCredits();
}

}  // namespace

void SetUpScene() {
    SetSharedVariables();
    BuildVertexTable();
    SetScreenMode(9, 1, 0);
    SetFullScreen();
    ProjectVertices();
}

void AnimationPass() {
    ClearDrawingPage();
    PrintAt(kTitleRow, kTitleColumn, RoundToInteger(state.titleColor), kTitle);
    DrawCube();
    RotateAboutX();
    RotateAboutY();
    RotateAboutZ();
    ProjectVertices();
    // A single on purpose, like every shared variable: it counts exactly up to 1510.
    state.frameCount = state.frameCount + 1.0f;
    ApplySchedule();
}

// The box reaches row 350 on purpose, the demo's own value, one below the
// page's last row: the page clips it, so it clears exactly the whole page.
void ClearDrawingPage() { DrawLine(0, 0, 639, 350, 0, LineKind::FilledBox); }

void PrintAt(int row, int column, int color, const std::string& text) {
    LocateCursor(row, column);
    SetColor(color);
    PrintText(text);
}

void EndProgramOnKey() {
    if (!ReadKey().empty()) EndProgram();
}

void RunDemo() {
    SetFloatingPointControl();
    state = DemoState{};
    StartMusic();
    SetUpScene();
    ShowIntro();
    do {
        AnimationPass();
        LimitFrameRate(kFramesPerSecond);
    } while (ReadKey().empty());
    EndProgram();
}
