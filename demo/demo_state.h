// The demo's shared state: the variables that several routines use, the
// two vertex tables and the cube's edge table. Only the program thread
// touches any of it.
// Depends on: platform.h, the one runtime header the demo sees.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// 8 vertices x 3 axes of singles; element (vertex, axis) lives at
// vertex + 8 * axis. Every access checks both subscripts.
class VertexTable {
public:
    static constexpr int kVertices = 8;
    static constexpr int kAxes = 3;

    float& operator()(int vertex, int axis) {
        CheckSubscript(vertex, 0, kVertices - 1);
        CheckSubscript(axis, 0, kAxes - 1);
        return cells_[vertex + kVertices * axis];
    }

private:
    std::array<float, kVertices * kAxes> cells_{};
};

struct DemoState {
    std::int32_t musicHandle = 0;
    float musicBalance = 0;

    float cubeSize = 0;
    float backFaceColor = 0;
    float frontFaceColor = 0;
    float sideEdgeColor = 0;
    float titleColor = 0;
    float centerX = 0;
    float centerY = 0;
    float pi = 0;
    float speedX = 0;
    float speedY = 0;
    float speedZ = 0;
    float angleDivisor = 0;
    float depthOffset = 0;
    float focalLength = 0;
    float frameCount = 0;

    VertexTable vertices;
    VertexTable projected;
};

extern DemoState state;

// The cube's twelve edges in drawing order, each from its first vertex to
// its second, in three groups that each take their colour from one variable.
struct Edge {
    int firstVertex;
    int secondVertex;
    float DemoState::*color;
};

enum EdgeGroup { kBackFaceGroup, kFrontFaceGroup, kSideGroup };
constexpr int kEdgesPerGroup = 4;
constexpr float DemoState::*kBackFace = &DemoState::backFaceColor;
constexpr float DemoState::*kFrontFace = &DemoState::frontFaceColor;
constexpr float DemoState::*kSide = &DemoState::sideEdgeColor;
constexpr std::array<Edge, 12> kEdgeTable{{
    {0, 1, kBackFace},  {1, 2, kBackFace},  {2, 3, kBackFace},  {3, 0, kBackFace},
    {4, 5, kFrontFace}, {5, 6, kFrontFace}, {6, 7, kFrontFace}, {7, 4, kFrontFace},
    {0, 4, kSide},      {1, 5, kSide},      {2, 6, kSide},      {3, 7, kSide},
}};

// The title that the intro builds up and every animation frame prints.
constexpr char kTitle[] = "Ky for Talvorn in Dremlind";
constexpr int kTitleRow = 1;
constexpr int kTitleColumn = 28;

// Steps that several routines share.
void ClearDrawingPage();
void PrintAt(int row, int column, int color, const std::string& text);
void EndProgramOnKey();
void DrawEdgeGroup(EdgeGroup group);

// RunDemo's start-up after the music: the shared variables, the cube, the
// screen and the first projection.
void SetUpScene();
// One pass of the animation loop up to its pacing wait: the frame drawn and
// shown, the cube turned and projected, the count and its schedule.
void AnimationPass();

void ProjectVertices();
void DrawCube();
void RotateAboutX();
void RotateAboutY();
void RotateAboutZ();
void ShowIntro();
[[noreturn]] void ShowCredits();
