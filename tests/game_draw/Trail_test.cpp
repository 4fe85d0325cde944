/*
 * Checks how trails store points, drift them and turn them into quads, reading corners and colours
 * back from a recording renderer. Index 0 is the oldest point. Three or more points give two fewer
 * quads than points, with t running from 0 at the oldest point towards 1 at the newest; width
 * grows with t, and a plain trail's alpha with its square.
 */
#include "core/Random.h"
#include "game/Trail.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A camera looking along +z, on top of the camera stack while it lives.
struct ViewFixture {
    Camera camera;
    // Initialised before the constructor body runs, so it holds the previous camera and not this
    // one.
    Camera* saved = gCameraStack;
    ViewFixture() { gCameraStack = &camera; }
    ~ViewFixture() { gCameraStack = saved; }
};

TEST(Trails, RepeatedPushesAddOnePointAndAFullTrailDropsItsOldest) {
    Trail trail(16);
    trail.push({1, 2, 3});
    trail.push({1, 2, 3});
    EXPECT_EQ(trail.count(), 1);
    for (int i = 1; i < 16; ++i)
        trail.push({float(i), 0, 0});
    EXPECT_EQ(trail.count(), 16);
    EXPECT_FLOAT_EQ(trail.point(0).x, 1.0f);
    trail.push({100, 0, 0});
    EXPECT_EQ(trail.count(), 16);
    // The x of the dropped (1, 2, 3) is 1 as well, so the y on the next line tells the two apart.
    EXPECT_FLOAT_EQ(trail.point(0).x, 1.0f); // (1, 0, 0), the oldest of the distinct ones
    EXPECT_FLOAT_EQ(trail.point(0).y, 0.0f);
    EXPECT_FLOAT_EQ(trail.point(15).x, 100.0f);
    trail.push({101, 0, 0});
    EXPECT_FLOAT_EQ(trail.point(0).x, 2.0f);
}

TEST(Trails, DriftMovesAllButTheTwoOldestPoints) {
    Trail trail(16);
    trail.driftVelocity = Vec3{0, 10, 0};
    for (int i = 0; i < 4; ++i)
        trail.push({float(i), 0, 0});
    trail.drift();
    EXPECT_FLOAT_EQ(trail.point(0).y, 0.0f);
    EXPECT_FLOAT_EQ(trail.point(1).y, 0.0f);
    // One call moves a point by a tenth of the velocity: 10 gives 1.
    EXPECT_FLOAT_EQ(trail.point(2).y, 1.0f);
    EXPECT_FLOAT_EQ(trail.point(3).y, 1.0f);
    Trail two(16);
    two.driftVelocity = Vec3{0, 10, 0};
    two.push({0, 0, 0});
    two.push({1, 0, 0});
    two.drift();
    EXPECT_FLOAT_EQ(two.point(1).y, 0.0f);
}

TEST(Trails, ThreePointsDrawOneQuadFromZeroWidthAtTheOldest) {
    RecordingRenderer renderer;
    ViewFixture view;
    Trail trail(16);
    trail.push({0, 1, 0});
    trail.draw(1.0f);
    trail.push({1, 1, 0});
    trail.draw(1.0f);
    EXPECT_EQ(renderer.countOf("drawQuad3D"), 0);
    trail.push({2, 1, 0});
    trail.draw(1.0f);
    const auto quads = renderer.callsNamed("drawQuad3D");
    ASSERT_EQ(quads.size(), 1u);
    const std::vector<float>& v = quads[0].values;
    // Four corners of x, y, z: corners 0 and 2 lie at the older end, corners 1 and 3 at the newer,
    // so v[4] and v[10] are the heights of the newer pair.
    ASSERT_EQ(v.size(), 12u);
    // Previous corners both at the oldest point; t = 1/2, half width 0.5, side along y.
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[6], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    EXPECT_NEAR(std::fabs(v[4] - v[10]), 1.0f, 1e-5f);
    // Alpha is t squared times 255, cut to a whole number: 63.75 becomes 63.
    EXPECT_EQ(quads[0].colours[0] >> 24, unsigned(0.25f * 255.0f));

    // Sixteen points: fourteen quads, the last at alpha trunc((14/15)^2 x 255).
    renderer.clearCalls();
    for (int i = 3; i < 16; ++i)
        trail.push({float(i), 1, 0});
    trail.draw(1.0f);
    const auto many = renderer.callsNamed("drawQuad3D");
    ASSERT_EQ(many.size(), 14u);
    EXPECT_EQ(many.back().colours[0] >> 24, unsigned(int(14.0f / 15.0f * 14.0f / 15.0f * 255.0f)));
}

TEST(Trails, FlameFlickerComesFromItsOwnGenerator) {
    RecordingRenderer renderer;
    ViewFixture view;
    BatTrail flame;
    for (int i = 0; i < 6; ++i)
        flame.push({float(i), 0, 0});
    resetRand15();
    const int gameplayFirst = rand15();
    // Starting the generator again makes gameplayFirst the next value due, so a single draw taken
    // from it by the flame would show.
    resetRand15();
    RandomSource flicker(7);
    flame.draw(0.5f, flicker);
    EXPECT_EQ(rand15(), gameplayFirst); // the gameplay stream was not touched
    const auto quads = renderer.callsNamed("drawQuad3D");
    ASSERT_EQ(quads.size(), 4u);
    for (const RecordedCall& q : quads) {
        EXPECT_EQ(q.colours[0] & 0xFFFFFFu, 0xFF8040u);
        // Half width t x 0.5 x r with r in 0.5..1.5.
        const float half = std::fabs(q.values[4] - q.values[10]) / 2.0f;
        // The points lie at x = 0 to 5, so a corner's x over 5 is its t. At x = 1, t is 0.2 and
        // the half width must lie between 0.05 and 0.15.
        const float t = (q.values[3]) / 5.0f;
        EXPECT_GE(half, t * 0.5f * 0.5f - 1e-5f);
        EXPECT_LE(half, t * 0.5f * 1.5f + 1e-5f);
    }
    EXPECT_EQ(flame.colour, 0x40FF8040u);
}

} // namespace
