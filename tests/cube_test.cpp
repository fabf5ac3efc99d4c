/*
 * Checks the cube's projection, rotations and drawing against reference values, bit for bit where
 * the reference is exact. Each fixture test starts from the state that a run ended by a key at
 * time 0 leaves behind: vertex 0 at -140 -140 -140, with the first projection done. The tests then
 * change vertices, speeds or colours in the shared `state` and call the demo's functions directly.
 * A last test runs the whole animation and checks the pose the cube ends in.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "demo/demo_state.h"
#include "headless.h"

namespace {

// Compares floats by their bits, so -0 and +0 differ and any last-place difference fails.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A single as printed to eight significant digits, the precision of the
// reference values.
std::string Digits(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", static_cast<double>(value));
    return text;
}

// Vertex's three coordinates as one string, to compare with the reference text.
std::string Vertex(int vertex) {
    return Digits(state.vertices(vertex, 0)) + " " + Digits(state.vertices(vertex, 1)) + " " +
           Digits(state.vertices(vertex, 2));
}

// Each pair is a vertex and its opposite; every axis must be the exact negation, so the rotations
// keep the cube point-symmetric with no drift.
void ExpectOppositeVerticesNegated() {
    const int opposite[4][2] = {{0, 6}, {1, 7}, {2, 4}, {3, 5}};
    for (const auto& pair : opposite) {
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_EQ(Bits(state.vertices(pair[0], axis)), Bits(-state.vertices(pair[1], axis)))
                << "vertices " << pair[0] << " and " << pair[1] << " axis " << axis;
        }
    }
}

// The demo as start-up leaves it: a key waiting from the start ends the
// program at the intro's first key check, after the first projection.
class CubeTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless.PressKeyAt(0);
        ASSERT_EQ(headless.Run(RunDemo), 0);
        platform::ResetRuntime();
    }
    Headless headless;
};

TEST_F(CubeTest, FirstProjectionMatchesTheReferenceBits) {
    for (int vertex = 0; vertex < 8; ++vertex) {
        const std::uint32_t magnitude = vertex < 4 ? 0x428D97CA : 0x42DB2D97;  // 70.796463, 109.58904
        for (int axis = 0; axis < 2; ++axis) {
            const float coordinate = state.vertices(vertex, axis);
            const float offset = state.projected(vertex, axis);
            // Vertices 0–3 share one magnitude and 4–7 the other, as 651 - z is 791 or 511 for
            // them: 140/791*400 gives 70.796463 and 140/511*400 gives 109.58904.
            EXPECT_EQ(Bits(coordinate < 0 ? -offset : offset), magnitude) << vertex << "," << axis;
            EXPECT_EQ(coordinate < 0, offset < 0);
        }
        // z projects to +0 exactly, never -0.
        EXPECT_EQ(Bits(state.projected(vertex, 2)), 0u);
    }
    // Centres 320 and 175 plus the offsets give the reference pixels before rounding: 249.2 to
    // 249, 245.8 to 246, 429.6 to 430, 65.4 to 65.
    EXPECT_EQ(Digits(state.centerX + state.projected(0, 0)), "249.20354");
    EXPECT_EQ(Digits(state.centerY + state.projected(2, 1)), "245.79646");
    EXPECT_EQ(Digits(state.centerX + state.projected(5, 0)), "429.58905");
    EXPECT_EQ(Digits(state.centerY + state.projected(4, 1)), "65.410957");
}

TEST_F(CubeTest, DenominatorIsBuiltStepByStep) {
    // With x equal to the denominator the quotient is exactly 1; 651 - z
    // formed in one step would give the next single down.
    state.vertices(0, 0) = 650.91003f;
    state.vertices(0, 2) = 0.09f;
    ProjectVertices();
    // 400 is the scale, so a quotient of exactly 1 must come out as 400.
    EXPECT_EQ(state.projected(0, 0), 400.0f);
}

TEST_F(CubeTest, CoordinateIsDividedBeforeItIsScaled) {
    state.vertices(0, 0) = 10;
    state.vertices(0, 2) = 140;
    ProjectVertices();
    // The expected bits are 10/511 rounded to a single, then multiplied by 400 and rounded again.
    EXPECT_EQ(Bits(state.projected(0, 0)), 0x40FA7D3Eu);  // 7.8277884
}

TEST_F(CubeTest, TwoProjectionsWithoutARotationGiveTheSameBits) {
    // Projection only reads the vertices, so repeating it must reproduce the same bits.
    VertexTable before = state.projected;
    ProjectVertices();
    for (int vertex = 0; vertex < 8; ++vertex) {
        for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(Bits(state.projected(vertex, axis)), Bits(before(vertex, axis)));
    }
}

// One rotation, a speed set through a member pointer, and vertex 0 after a single step from -140
// -140 -140.
struct RotationCase {
    const char* name;
    void (*rotate)();
    float DemoState::*speed;
    float value;
    const char* vertex0;
};

// Each rotation keeps its own axis's coordinate at -140; a negated speed swaps the other two
// results, and speed 0 leaves the vertex unchanged.
const RotationCase kRotationCases[] = {
    {"X at 1", RotateAboutX, &DemoState::speedX, 1, "-140 -138.77295 -141.21638"},
    {"X at -1", RotateAboutX, &DemoState::speedX, -1, "-140 -141.21638 -138.77295"},
    {"Y at -1.25", RotateAboutY, &DemoState::speedY, -1.25f, "-141.5188 -140 -138.46454"},
    {"Z at 0.5", RotateAboutZ, &DemoState::speedZ, 0.5f, "-139.3878 -140.60953 -140"},
    {"X at 0", RotateAboutX, &DemoState::speedX, 0, "-140 -140 -140"},
};

TEST_F(CubeTest, OneStepOfEachRotation) {
    const VertexTable start = state.vertices;
    for (const RotationCase& c : kRotationCases) {
        // Rotations change the vertices in place, so each case restarts from the fixture's pose.
        state.vertices = start;
        state.*c.speed = c.value;
        c.rotate();
        EXPECT_EQ(Vertex(0), c.vertex0) << c.name;
        ExpectOppositeVerticesNegated();
    }
}

TEST_F(CubeTest, FirstAnimationFrameTurnsAboutXThenYThenZ) {
    RotateAboutX();
    RotateAboutY();
    RotateAboutZ();
    // Each rotation starts from the previous one's result, so the order shows in these digits.
    EXPECT_EQ(Vertex(0), "-140.92522 -139.38918 -139.68085");
    ExpectOppositeVerticesNegated();
}

TEST_F(CubeTest, DrawCubeDrawsTheTwelveEdgesBetweenTheReferencePixels) {
    ClearDrawingPage();
    DrawCube();
    // The rounded end points of the first projection, as checked above.
    const int pixel[8][2] = {{249, 104}, {391, 104}, {391, 246}, {249, 246},
                             {210, 65},  {430, 65},  {430, 285}, {210, 285}};
    platform::Screen expected;
    for (const Edge& edge : kEdgeTable) {
        expected.DrawLine(pixel[edge.firstVertex][0], pixel[edge.firstVertex][1], pixel[edge.secondVertex][0],
                          pixel[edge.secondVertex][1], 10);
    }
    // The expected lines go to a fresh Screen's page 1; after DrawCube both of the demo's pages
    // must hold that picture.
    EXPECT_EQ(platform::TheScreen().page(0), expected.page(1));
    EXPECT_EQ(platform::TheScreen().page(1), expected.page(1));
}

TEST_F(CubeTest, ColorVariablesRoundTiesToEven) {
    ClearDrawingPage();
    // Ties round to even: 10.5 gives colour 10 and 11.5 gives 12.
    state.backFaceColor = 10.5f;
    state.frontFaceColor = 11.5f;
    state.sideEdgeColor = 11.5f;
    DrawCube();
    const platform::Page& page = platform::TheScreen().page(1);
    EXPECT_EQ(page[104 * 640 + 300], 10);  // back face top edge
    EXPECT_EQ(page[65 * 640 + 300], 12);   // front face top edge
    EXPECT_EQ(page[104 * 640 + 249], 12);  // corner: the side edge drawn last
}

// The whole run without a key turns the cube 1510 times; opposite vertices
// stay exact negations at every frame.
TEST(CubeRunTest, AfterTheWholeAnimationTheCubeRestsAtTheReferencePose) {
    Headless headless;
    float checkedFrame = -1;
    headless.clock.OnEverySleep([&checkedFrame] {
        // The sleep hook can run more than once in a frame; each frame is checked once.
        if (state.frameCount == checkedFrame) return;
        checkedFrame = state.frameCount;
        ExpectOppositeVerticesNegated();
    });
    ASSERT_EQ(headless.Run(RunDemo), 0);
    EXPECT_EQ(state.frameCount, 1510.0f);
    EXPECT_EQ(Vertex(0), "138.46011 -135.42615 -145.9061");
    ExpectOppositeVerticesNegated();
}

}  // namespace
