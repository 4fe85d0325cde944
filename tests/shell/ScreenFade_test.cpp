/*
 * Checks the screen wipe: how its time runs down from 1000, what it draws with and without a
 * shape, and which depth modes surround the drawing. The wipe is global state driven by start,
 * advance and draw calls, so tests reset it around each run. A RecordingRenderer stands in for the
 * screen and keeps the calls by name and values for comparison.
 */
#include <gtest/gtest.h>

#include "scene/Shape2D.h"
#include "shell/ScreenFade.h"
#include "tools/recording_renderer/RecordingRenderer.h"

namespace {

// One triangle as the iris shape.
void makeTriangleIris(Geometry2D& geometry) {
    geometry.shapeCount = 1;
    geometry.shapes = std::make_unique<Shape2D*[]>(1);
    auto* shape = new Shape2D();
    shape->triangleCount = 1;
    shape->triangles = std::make_unique<Shape2DTriangle[]>(1);
    shape->triangles[0] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    shape->smallestDistance = 0.5f;
    shape->refCount = 1;
    geometry.shapes[0] = shape;
}

// Resets on both sides, so a wipe left running by one test reaches neither the next one nor
// another suite in the same program.
class ScreenFadeTest : public ::testing::Test {
protected:
    void SetUp() override { resetScreenFade(); }
    void TearDown() override { resetScreenFade(); }
};

// A start during a wipe returns the time left, 1000 - 700 = 300, not a new 1000; only once that
// has run out does a start give the full time again.
TEST_F(ScreenFadeTest, StartKeepsTheTimeOfARunningWipe) {
    EXPECT_TRUE(screenFadeFinished()) << "idle before any start";
    EXPECT_FALSE(screenFadeOpening());
    EXPECT_EQ(startScreenFade(nullptr, false), 1000);
    advanceScreenFade(700);
    EXPECT_FALSE(screenFadeFinished());
    // A second start changes the shape and direction only.
    int shapeStandIn = 0;
    // Only the address matters: the test compares the pointer and never draws with it.
    const auto* shape = reinterpret_cast<const Geometry2D*>(&shapeStandIn);
    EXPECT_EQ(startScreenFade(shape, true), 300);
    EXPECT_EQ(screenFade().remaining, 300);
    EXPECT_TRUE(screenFadeOpening());
    EXPECT_EQ(screenFade().shape, shape);
    advanceScreenFade(300);
    EXPECT_TRUE(screenFadeFinished());
    // Advancing past the end must hold at 0 and not go to -16.
    advanceScreenFade(16);
    EXPECT_EQ(screenFade().remaining, 0) << "an idle wipe does not count on";
    EXPECT_EQ(startScreenFade(nullptr, false), 1000) << "a finished wipe starts afresh";
}

// The fallback rectangles for a closing wipe at a given time left: they cover everything but the
// square of half-side 400 p around (400, 400).
TEST_F(ScreenFadeTest, FallbackRectanglesLeaveTheOpenSquare) {
    struct Case {
        int remaining;
        bool opening;
        float e; // half-side of the open square
    };
    // The open share p is remaining / 1000 when closing and 1 minus that when opening, and e = 400
    // p. Closing with 500 left gives 200; opening with 250 left gives 400 x 0.75 = 300.
    const Case cases[] = {
        {1000, false, 400.0f}, // closing, just started: fully open
        {500, false, 200.0f},  {1, false, 0.4f},
        {1000, true, 0.0f}, // opening, just started: closed
        {250, true, 300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remaining << (c.opening ? " opening" : " closing"));
        resetScreenFade();
        startScreenFade(nullptr, c.opening);
        // A fresh wipe starts at 1000, so advancing by the complement leaves the wanted time: 750
        // for a case with 250 left.
        advanceScreenFade(1000 - c.remaining);
        RecordingRenderer renderer;
        drawScreenFade(&renderer);
        const auto rects = renderer.callsNamed("fillRect");
        ASSERT_EQ(rects.size(), 4u);
        const float e = c.e;
        // The values are left, top, right and bottom edges, not sizes. For e = 200 they are a top
        // band down to 200, side bands from there to the bottom, and a strip from x 200 to 600
        // below y 600, with no overlap. At e = 400 all four have no area but are still expected as
        // calls.
        const std::vector<std::vector<float>> expected = {
            {0.0f, 0.0f, 800.0f, 400.0f - e},
            {0.0f, 400.0f - e, 400.0f - e, 800.0f},
            {400.0f + e, 400.0f - e, 800.0f, 800.0f},
            {400.0f - e, 400.0f + e, 400.0f + e, 800.0f},
        };
        for (std::size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(rects[i].values.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(rects[i].values[k], expected[i][k], 1e-3f) << "rect " << i;
            }
            EXPECT_EQ(rects[i].color, 0xFF000000u);
        }
    }
}

// Both ways of drawing run without depth test or writes and put the 2D depth mode back (20:
// test less-or-equal, writes on) before anything else draws.
TEST_F(ScreenFadeTest, EveryWipeDrawsWithoutDepthAndRestoresTheDepthMode) {
    Geometry2D geometry;
    makeTriangleIris(geometry);
    const Geometry2D* const irises[] = {nullptr, &geometry};
    for (const Geometry2D* iris : irises) {
        SCOPED_TRACE(iris ? "shape" : "rectangles");
        resetScreenFade();
        startScreenFade(iris, true);
        // Stops mid-wipe with 600 left, where the wipe is neither fully open nor fully closed.
        advanceScreenFade(400);
        RecordingRenderer renderer;
        drawScreenFade(&renderer);
        const auto modes = renderer.callsNamed("setDepthMode");
        ASSERT_EQ(modes.size(), 2u);
        EXPECT_EQ(modes[0].values[0], 9.0f);
        EXPECT_EQ(modes[1].values[0], 20.0f);
        ASSERT_FALSE(renderer.calls.empty());
        EXPECT_EQ(renderer.calls.back().name, "setDepthMode") << "the last call restores it";
        // Two of the calls are the depth modes themselves, so more than three means at least two
        // others.
        EXPECT_GT(renderer.calls.size(), 3u) << "something was drawn between";
    }
    // The wipe still points at the local geometry, which is gone by the time TearDown runs, so it
    // is reset here.
    resetScreenFade();
}

TEST_F(ScreenFadeTest, IdleWipeDrawsNothingAndAShapeIsDrawnInsteadOfRectangles) {
    RecordingRenderer renderer;
    // An idle wipe must not even touch the depth mode. The empty record also lets the same
    // renderer serve the second half.
    drawScreenFade(&renderer);
    EXPECT_TRUE(renderer.calls.empty());

    Geometry2D geometry;
    makeTriangleIris(geometry);

    startScreenFade(&geometry, false);
    advanceScreenFade(500);
    drawScreenFade(&renderer);
    EXPECT_EQ(renderer.countOf("fillRect"), 0);
    EXPECT_EQ(renderer.countOf("beginTriangles"), 1);
    EXPECT_EQ(renderer.countOf("endTriangles"), 1);
    resetScreenFade();
}

} // namespace
