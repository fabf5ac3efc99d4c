// The cube: its perspective projection, its drawing and its rotations.
// Depends on: demo_state.h, and through it platform.h.
#include <cmath>

#include "demo/demo_state.h"

namespace {

// Each end point is the centre plus the projected offset, a single
// precision sum that DrawLine rounds to the pixel.
void DrawEdge(const Edge& edge) {
    const float x1 = state.centerX + state.projected(edge.firstVertex, 0);
    const float y1 = state.centerY + state.projected(edge.firstVertex, 1);
    const float x2 = state.centerX + state.projected(edge.secondVertex, 0);
    const float y2 = state.centerY + state.projected(edge.secondVertex, 1);
    DrawLine(x1, y1, x2, y2, RoundToInteger(state.*edge.color), LineKind::Line);
}

// Turns every vertex about one axis, moving its first axis of the pair
// toward its second. The step angle is formed in single precision, the
// products and sums in double, and each result is rounded once to single.
void RotateVertices(float speed, int firstAxis, int secondAxis) {
    // Once per call: the angle, its cosine and its sine are the same at
    // every use within a call.
    const float turn = state.pi * speed;
    const float theta = turn / state.angleDivisor;
    const double cosine = std::cos(static_cast<double>(theta));
    const double sine = std::sin(static_cast<double>(theta));
    // The routine's own locals, singles at 0 on every call, kept as named
    // steps so that each rounding to single stands where it happens.
    float vertexIndex = 0;
    float rotatedA = 0;
    float rotatedB = 0;
    // The running index is a double fed from the single vertexIndex on
    // purpose: that is the loop as the routine is defined, and with whole
    // numbers 0 to 7 every step of it is exact.
    for (double running = 0; running <= 7; running = static_cast<double>(vertexIndex) + 1) {
        vertexIndex = static_cast<float>(running);
        const int vertex = RoundToInteger(vertexIndex);
        const double a = state.vertices(vertex, firstAxis);
        const double b = state.vertices(vertex, secondAxis);
        rotatedA = static_cast<float>(a * cosine - b * sine);
        rotatedB = static_cast<float>(a * sine + b * cosine);
        state.vertices(vertex, firstAxis) = rotatedA;
        state.vertices(vertex, secondAxis) = rotatedB;
    }
}

}  // namespace

// The eye looks down the z axis from depthOffset + 1 + focalLength; each
// coordinate is divided by the vertex's distance from it, then scaled.
void ProjectVertices() {
    float screenX = 0;
    float screenY = 0;
    // A single loop index on purpose, like every program variable; whole
    // numbers 0 to 7 are exact in it.
    for (float vertexIndex = 0; vertexIndex <= 7; vertexIndex = vertexIndex + 1.0f) {
        const int vertex = RoundToInteger(vertexIndex);
        // Grouped as written on purpose: each sum rounds to single in turn.
        const float distance = ((state.depthOffset - state.vertices(vertex, 2)) + 1.0f) + state.focalLength;
        screenX = state.focalLength * (state.vertices(vertex, 0) / distance);
        screenY = state.focalLength * (state.vertices(vertex, 1) / distance);
        state.projected(vertex, 0) = screenX;
        state.projected(vertex, 1) = screenY;
    }
}

void DrawEdgeGroup(EdgeGroup group) {
    for (int edge = 0; edge < kEdgesPerGroup; ++edge) DrawEdge(kEdgeTable[group * kEdgesPerGroup + edge]);
}

// All twelve edges on purpose, also a group in colour 0: its black edges
// blank the pixels where they meet or cross the groups drawn before.
void DrawCube() {
    for (const Edge& edge : kEdgeTable) DrawEdge(edge);
    CopyPage(1, 0);
}

void RotateAboutX() { RotateVertices(state.speedX, 1, 2); }
void RotateAboutY() { RotateVertices(state.speedY, 0, 2); }
void RotateAboutZ() { RotateVertices(state.speedZ, 0, 1); }
