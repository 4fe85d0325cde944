// Grid snapping by unit and per-axis alignment, with turned footprints.
#include "editor/GridSnap.h"

#include "level/LevelElement.h"

#include <gtest/gtest.h>

TEST(GridSnap, UnitsAlignmentsAndHeadings) {
    using A = GridAlignment;
    struct Case {
        const char* what;
        float unit;
        A ax, az;
        float heading;
        Vec3 extent, in, out;
    };
    const Case cases[] = {
        // Values go toward zero: -0.7 and 0.7 snap to -0.5 and 0.5.
        {"centre truncates toward zero", 0.5f, A::Centre, A::Centre, 0.0f, {1, 1, 1},
         {-0.7f, 0.0f, 0.7f}, {-0.5f, 0.0f, 0.5f}},
        // Low: the left edge in x (and the top in height) lies on the grid; in z the far edge.
        {"low edges", 1.0f, A::Low, A::Low, 0.0f, {2, 1, 3}, {0.3f, 0.4f, 0.2f},
         {1.0f, 0.0f, -0.5f}},
        {"high edges", 1.0f, A::High, A::High, 0.0f, {2, 1, 3}, {0.3f, 0.4f, 0.2f},
         {0.0f, 0.0f, 0.5f}},
        {"low in negative x", 1.0f, A::Low, A::None, 0.0f, {1, 1, 1}, {-2.3f, 0.0f, 5.55f},
         {-1.5f, 0.0f, 5.55f}},
        {"centre snaps the middle of the height", 1.0f, A::Centre, A::Centre, 30.0f, {1, 2, 1},
         {1.7f, 0.3f, -1.2f}, {1.0f, 0.0f, -1.0f}},
        // No x alignment leaves x and the height; z still follows its alignment.
        {"x not snapped", 0.5f, A::None, A::Centre, 0.0f, {1, 1, 1}, {0.3f, 0.4f, 0.3f},
         {0.3f, 0.4f, 0.0f}},
        {"neither axis", 0.5f, A::None, A::None, 0.0f, {1, 1, 1}, {0.3f, 0.4f, 0.3f},
         {0.3f, 0.4f, 0.3f}},
        // A quarter turn swaps the footprint's sizes.
        {"turned 90 degrees", 1.0f, A::Low, A::Low, 90.0f, {2, 1, 4}, {0.2f, 0.0f, 0.2f},
         {1.0f, 0.0f, 0.0f}},
        // At 45 degrees the footprint of a 2 x 2 box reaches sqrt 2 either way.
        {"turned 45 degrees", 0.5f, A::Low, A::Low, 45.0f, {2, 1, 2}, {0.1f, 0.0f, 0.1f},
         {-1.0f + 1.4142135f, 0.0f, 1.5f - 1.4142135f}},
        // The finest unit still snaps.
        {"finest unit", 0.00001f, A::Centre, A::Centre, 0.0f, {1, 1, 1},
         {0.123456f, 0.2f, -0.987654f}, {0.12345f, 0.2f, -0.98765f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelElement e;
        e.setHeading(c.heading);
        e.extent = c.extent;
        e.relativePosition = c.in;
        e.position = {9.0f, 9.0f, 9.0f};
        snapToGrid(e, c.unit, c.ax, c.az);
        EXPECT_NEAR(e.relativePosition.x, c.out.x, 2e-6f);
        EXPECT_NEAR(e.relativePosition.y, c.out.y, 2e-6f);
        EXPECT_NEAR(e.relativePosition.z, c.out.z, 2e-6f);
        EXPECT_EQ(e.position.x, 9.0f) << "only the relative position is snapped";
    }

    // The editor's own unit and alignments.
    EditorState state;
    state.gridUnit = 1.0f;
    state.alignX = A::High;
    state.alignZ = A::Centre;
    LevelElement e;
    e.relativePosition = {2.9f, 1.2f, -0.6f};
    snapToGrid(state, e);
    EXPECT_NEAR(e.relativePosition.x, 2.5f, 1e-6f);
    EXPECT_NEAR(e.relativePosition.y, 1.0f, 1e-6f);
    EXPECT_NEAR(e.relativePosition.z, 0.0f, 1e-6f);
}
