/*
 * Checks how PathPointList edits its points and evaluates the curves between them. Most tests
 * build their path through insert, so a fault there shows up in several of them at once. The
 * editing tests pin down the returned index, the limits on coordinates and the rule that segments
 * is one less than count. The last test compares curve ends and midpoints with positions known in
 * advance.
 */
#include "LevelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Appends by inserting at the current count. The result of insert is ignored, so points beyond
// kMaxPoints would be missing without a failure here.
PathPointList line(std::initializer_list<Vec3> points) {
    PathPointList path;
    for (const Vec3& p : points)
        path.insert(path.count, p);
    return path;
}

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

} // namespace

TEST(PathPointList, InsertSetsDefaultsAndHeadings) {
    PathPointList path;
    EXPECT_TRUE(path.insert(0, {0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(path.points[0].heading, 0) << "the first point faces +z";
    // An index past the end is brought back to the end, so 5 lands at 1. Heading 0 faces +z, and a
    // step along +x gives 90.
    EXPECT_TRUE(path.insert(5, {3.0f, 0.0f, 0.0f}));
    EXPECT_EQ(path.points[1].heading, 90);
    EXPECT_EQ(path.points[1].kind, 0);
    EXPECT_EQ(path.points[1].tangent, 80);
    EXPECT_EQ(path.count, 2);
    EXPECT_EQ(path.segments, 1);
    // A negative index lands at 0 and moves the older points up.
    EXPECT_TRUE(path.insert(-4, {0.0f, 0.0f, -2.0f}));
    EXPECT_FLOAT_EQ(path.points[0].z, -2.0f);
    EXPECT_EQ(path.points[0].heading, 0) << "towards the old first point";

    while (path.count < PathPointList::kMaxPoints)
        path.insert(path.count, {0.0f, 0.0f, float(path.count)});
    // A copy, so the check after the refused insert compares with the old value even if the array
    // has shifted.
    const PathPoint last = path.points[31];
    EXPECT_FALSE(path.insert(0, {1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(path.count, 32);
    EXPECT_FLOAT_EQ(path.points[31].z, last.z);
    EXPECT_EQ(path.insertAfter(3), -1);
}

TEST(PathPointList, InsertBeforeAndAfter) {
    struct Case {
        int op; // 0 before, 1 after
        int at;
        int index;
        Vec3 point;
    };
    // The path runs from z = 0 to z = 2. A point added between the two lands at z = 1, and one
    // added outside lands one unit beyond the end, at -1 or 3. Index 9 is treated as the last
    // point, giving the same result as index 1.
    const Case cases[] = {
        {0, 0, 0, {0.0f, 0.0f, -1.0f}},
        {1, 1, 2, {0.0f, 0.0f, 3.0f}},
        {1, 0, 1, {0.0f, 0.0f, 1.0f}},
        {0, 1, 1, {0.0f, 0.0f, 1.0f}},
        {1, 9, 2, {0.0f, 0.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        PathPointList path = line({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}});
        const int index = c.op == 0 ? path.insertBefore(c.at) : path.insertAfter(c.at);
        // Has to be an ASSERT: the index is used as a subscript next, and a refused insert returns
        // -1.
        ASSERT_EQ(index, c.index);
        expectNear(path.points[index].vec(), c.point);
        EXPECT_EQ(path.count, 3);
    }
    // New points are clamped to -10..10 and 0..8.
    PathPointList edge = line({{9.5f, 0.0f, 0.0f}, {12.0f, 0.0f, 0.0f}});
    expectNear(edge.points[edge.insertAfter(1)].vec(), {10.0f, 0.0f, 0.0f});
    PathPointList low = line({{0.0f, 0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}});
    EXPECT_FLOAT_EQ(low.points[low.insertAfter(1)].y, 0.0f);
}

TEST(PathPointList, DeleteKeepsTwoPoints) {
    struct Case {
        int count, i, next, countAfter;
    };
    // After a deletion the expected index is the previous point, or 0 when the first was deleted.
    // A refused call returns i unchanged, even out of range. Deleting point 0 gives 0 for both two
    // and five points, so only count tells whether anything was removed.
    const Case cases[] = {{2, 0, 0, 2}, {2, 1, 1, 2}, {5, 0, 0, 4}, {5, 3, 2, 4}, {5, 7, 7, 5},
                          {5, -1, -1, 5}};
    for (const Case& c : cases) {
        PathPointList path;
        for (int k = 0; k < c.count; ++k)
            path.insert(k, {0.0f, 0.0f, float(k)});
        EXPECT_EQ(path.deletePoint(c.i), c.next);
        EXPECT_EQ(path.count, c.countAfter);
        EXPECT_EQ(path.segments, c.countAfter - 1);
    }
}

TEST(PathPointList, MovingKeepsPointsInsideTheField) {
    PathPointList path = line({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    // The last argument is an offset from the owner, and the limits apply to the sum. In x, 5 + 7
    // = 12 is cut to 10, leaving 5; in y, 1 + 9 = 10 is cut to 8, leaving 7; in z, -20 is cut to
    // -10.
    EXPECT_TRUE(path.movePoint({5.0f, 1.0f, 0.0f}, 1, {7.0f, 9.0f, -20.0f}));
    expectNear(path.points[1].vec(), {5.0f, 7.0f, -10.0f});
    EXPECT_FALSE(path.movePoint({}, 2, {}));

    PathPointList span = line({{-3.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    // The owner stops where its outermost point meets the edge: the point at 2 allows x up to 8,
    // and the one at -3 allows x down to -7.
    const Vec3 moved = span.ownerMoveTarget({0.0f, 0.0f, 0.0f}, {9.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(moved.x, 8.0f);
    const Vec3 left = span.ownerMoveTarget({0.0f, 0.0f, 0.0f}, {-9.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(left.x, -7.0f);
}

TEST(PathPointList, CurvesRunFromPointToPoint) {
    PathPointList path = line({{0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 3.0f}, {-1.0f, 2.0f, 5.0f}});
    // Uneven headings and tangents, so the ends are shown to be hit whatever the curve does
    // between them.
    path.points[0].heading = 37;
    path.points[0].tangent = 200;
    path.points[1].heading = 301;
    path.points[2].tangent = 3;
    for (int i = 0; i < 2; ++i) {
        expectNear(path.bezierPoint(i, 0.0f), path.points[i].vec());
        expectNear(path.bezierPoint(i, 1.0f), path.points[i + 1].vec());
        expectNear(path.curvePoint(i, 0.0f), path.points[i].vec());
        expectNear(path.curvePoint(i, 1.0f), path.points[i + 1].vec());
    }
    // With tangent 0 at both ends the rail segment is the straight chord.
    path.points[0].tangent = 0;
    // The headings 37 and 301 stay set but have no effect at tangent 0, so the middle is the
    // average of (0, 0, 0) and (2, 1, 3).
    path.points[1].tangent = 0;
    expectNear(path.bezierPoint(0, 0.5f), {1.0f, 0.5f, 1.5f});
    // A hut curve along its headings bulges along them at the ends' heights.
    PathPointList hut = line({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}});
    // Here the path and its headings both run along +z, so the middle stays on the straight line
    // at z = 1.5.
    expectNear(hut.curvePoint(0, 0.5f), {0.0f, 0.0f, 1.5f});
}
