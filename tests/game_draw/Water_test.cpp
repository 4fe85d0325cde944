/*
 * Checks the water grid's layout, its disturbances and its time step against worked numbers.
 * Except where the absence of a grid is the case under test, a test builds a grid without a level,
 * and those that need exact values flatten it first. Drops, splashes and drips write node
 * velocities; a step for a water theme then damps the faster ones, carries them into the heights
 * and takes off the mean. Nodes are addressed by column, then row, over a square from -8 to 8.
 */
#include "game/Water.h"
#include "scene/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kNoLevel = -1;
constexpr int kPlainTheme = 4;

// Still water: the build's drips undone.
void flatten(WaterSurface& water) {
    // Both fields must go to zero: a velocity left over would become height at the next step and
    // upset the expected values.
    for (int r = 0; r < water.rows(); ++r)
        for (int c = 0; c < water.columns(); ++c) {
            water.node(c, r).height = 0.0f;
            water.node(c, r).velocity = 0.0f;
        }
}

TEST(WaterSurface, GridSizesCellsAndIndexCounts) {
    struct Case {
        int cells;
        int nodes;
        float cell;
        int indices;
    };
    // A side of n cells has n + 1 nodes and spans 16 units, so 16 / 31 = 0.516129. The index
    // counts fit a single strip with two joining indices between rows: 31 * 64 + 30 * 2 = 2044 and
    // 15 * 32 + 14 * 2 = 508.
    for (const Case& c : {Case{31, 32, 0.516129f, 2044}, Case{15, 16, 1.0666667f, 508}}) {
        WaterSurface water;
        water.build(c.cells, c.cells, nullptr, kNoLevel, 2);
        flatten(water);
        EXPECT_EQ(water.columns(), c.nodes);
        EXPECT_EQ(water.rows(), c.nodes);
        EXPECT_NEAR(water.cellWidth(), c.cell, 1e-6f);
        EXPECT_NEAR(water.cellDepth(), c.cell, 1e-6f);
        EXPECT_EQ(water.indexCount(), c.indices);
        // Without a level the build's steps change nothing: texture coordinates as built.
        ASSERT_NE(water.vertexBuffer(), nullptr);
        float u = 0, v = 0;
        // Vertices run row by row, so nodes + 3 is column 3 of row 1.
        water.vertexBuffer()->texCoord(c.nodes + 3, u, v);
        EXPECT_FLOAT_EQ(u, 3.0f / float(c.nodes));
        EXPECT_FLOAT_EQ(v, 1.0f / float(c.nodes));
        // baseV lies one row further than the built v: 2/32 against 1/32 on the larger grid.
        EXPECT_FLOAT_EQ(water.node(3, 1).baseV, 2.0f / float(c.nodes));
    }
}

TEST(WaterSurface, DropsHitTheNodeUnderThemAndNothingOutsideTheSquare) {
    WaterSurface water;
    water.build(31, 31, nullptr, kNoLevel, 2);
    flatten(water);
    water.drop(8.0f, 0.0f);
    // The edge at 8 still belongs to the square and hits the last column; 0 lies 15.5 cells in and
    // falls to row 15.
    EXPECT_FLOAT_EQ(water.node(31, 15).velocity, -0.125f);
    water.drop(8.01f, 0.0f);
    water.drop(0.0f, -8.01f);
    float total = 0.0f;
    for (int r = 0; r < water.rows(); ++r)
        for (int c = 0; c < water.columns(); ++c)
            total += water.node(c, r).velocity;
    // An outside drop moved to the nearest edge node would show up in this sum.
    EXPECT_FLOAT_EQ(total, -0.125f);
}

TEST(WaterSurface, SplashesAndDripsWrapAroundTheEdges) {
    WaterSurface water;
    water.build(15, 15, nullptr, kNoLevel, 2);
    flatten(water);
    water.splash(0, 5);
    EXPECT_FLOAT_EQ(water.node(0, 5).velocity, -0.25f);
    EXPECT_FLOAT_EQ(water.node(15, 5).velocity, -0.125f); // the last column
    EXPECT_FLOAT_EQ(water.node(15, 4).velocity, -0.0625f);
    EXPECT_FLOAT_EQ(water.node(15, 6).velocity, -0.0625f);
    // The preset 1.0 shows that a drip replaces the velocity; adding would give 1.015625.
    water.node(3, 0).velocity = 1.0f;
    water.drip(3, 0);
    EXPECT_FLOAT_EQ(water.node(3, 0).velocity, 0.015625f);
    EXPECT_FLOAT_EQ(water.node(3, 15).velocity, -0.015625f); // the row before row 0
    // Raw generator values as indices wrap too.
    water.drip(32767, 32767);
}

TEST(WaterSurface, AStepKeepsTheMeanHeightAtZeroAndClearsTheFirstRowAndColumn) {
    for (int theme : {kWaterThemeSpace, kWaterThemeOriental, kWaterThemeSea}) {
        WaterSurface water;
        water.build(15, 15, nullptr, kNoLevel, 2);
        flatten(water);
        water.drop(-8.0f, -8.0f); // node (0, 0)
        water.node(2, 0).velocity = -0.3f;
        water.node(6, 7).velocity = -0.25f;
        water.step(theme, 2);
        // Row 0 and column 0 lose their drops before use; the others keep theirs.
        EXPECT_FLOAT_EQ(water.node(0, 0).velocity, 0.0f);
        EXPECT_FLOAT_EQ(water.node(2, 0).velocity, 0.0f);
        // The bound leaves room for damping: -0.25 * 0.9 = -0.225.
        EXPECT_LT(water.node(6, 7).velocity, -0.2f);
        float sum = 0.0f;
        for (int r = 0; r < water.rows(); ++r)
            for (int c = 0; c < water.columns(); ++c)
                sum += water.node(c, r).height;
        EXPECT_NEAR(sum, 0.0f, 1e-4f) << "theme " << theme;
        EXPECT_LT(water.node(6, 7).height, -0.2f);
    }
}

TEST(WaterSurface, VelocitiesAboveTheThresholdAreDamped) {
    WaterSurface water;
    water.build(15, 15, nullptr, kNoLevel, 2);
    flatten(water);
    // 0.01 itself is not damped, while 0.0101 is and becomes 0.00909.
    water.node(5, 5).velocity = 0.01f;
    water.node(9, 9).velocity = 0.0101f;
    water.step(kWaterThemeSea, 2);
    // Flat water: no acceleration, so the new heights are the velocities after damping minus
    // the mean.
    const float mean = (0.01f + 0.0101f * 0.9f) / 256.0f;
    EXPECT_NEAR(water.node(5, 5).height, 0.01f - mean, 1e-7f);
    EXPECT_NEAR(water.node(9, 9).velocity, 0.00909f, 1e-6f);
}

TEST(WaterSurface, OtherThemesAndNoLevelChangeNothingAndDrawNothing) {
    WaterSurface water;
    water.build(15, 15, nullptr, kNoLevel, 2);
    flatten(water);
    water.splash(4, 4);
    // The splash left velocity in the water, so a step that ran by mistake would change node (4,
    // 4).
    for (int theme : {kNoLevel, kPlainTheme, 0, 5}) {
        water.step(theme, 2);
        EXPECT_FLOAT_EQ(water.node(4, 4).height, 0.0f);
        EXPECT_FLOAT_EQ(water.node(4, 4).velocity, -0.25f);
        EXPECT_FALSE(water.draw(theme));
    }
    // A water theme's step moves the texture coordinates.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // Vertex 4 * 16 + 5 is column 5 of row 4, right beside the splash.
    water.vertexBuffer()->texCoord(4 * 16 + 5, u0, v0);
    water.step(kWaterThemeOriental, 2);
    water.vertexBuffer()->texCoord(4 * 16 + 5, u1, v1);
    EXPECT_NE(u0, u1);
}

TEST(WaterSurface, WithoutAGridEverythingIsANoOp) {
    WaterSurface water;
    water.reset(kWaterThemeSea, 2);
    water.step(kWaterThemeSea, 2);
    water.drop(0.0f, 0.0f);
    water.splash(1, 1);
    water.drip(1, 1);
    EXPECT_FALSE(water.draw(kWaterThemeSea));
    EXPECT_FALSE(water.built());
}

TEST(WaterSurface, ResetClearsThenStirsWithSevenDrips) {
    WaterSurface water;
    water.build(15, 15, nullptr, kNoLevel, 2);
    water.splash(1, 1);
    water.reset(kWaterThemeSea, 2);
    float energy = 0.0f;
    // Absolute values are summed because heights around a zero mean would cancel out.
    for (int r = 0; r < water.rows(); ++r)
        for (int c = 0; c < water.columns(); ++c)
            energy += std::fabs(water.node(c, r).height);
    EXPECT_GT(energy, 0.0f);
    EXPECT_TRUE(std::isfinite(energy));
}

} // namespace
