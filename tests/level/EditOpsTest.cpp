/*
 * Tests the editing operations on a level: picking with mouse rays, handles, settling, sorting by
 * height, rectangle selection, splitting brick grids and removal from groups. Most tests build a
 * level from plain boxes with addBox, run one operation and compare the outcome with a table.
 * Elements form a doubly linked list owned by the level, and its order matters to sorting and to
 * the order in which selections are reported. Operations that relink or remove elements are
 * followed by a check of the links, the tail and the count. Groups sit in the same list as their
 * members, so an operation must keep both in step.
 */
#include "level/Level.h"
#include "level/LevelEditing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The brick size equals the extent, so the box is a single brick that fills it. The level owns the
// element; the returned pointer is good until the element is removed and destroyed.
LevelElement* addBox(Level& level, Vec3 position, Vec3 extent = {1, 1, 1}, float heading = 0.0f) {
    auto e = std::make_unique<LevelElement>();
    e->position = position;
    e->extent = extent;
    e->brickSize = extent;
    e->setHeading(heading);
    LevelElement* raw = e.get();
    level.append(std::move(e));
    return raw;
}

std::vector<float> bottoms(const Level& level) {
    std::vector<float> out;
    for (const LevelElement* e = level.elements; e; e = e->next)
        out.push_back(e->position.y);
    return out;
}

// The list must read the same both ways and end at the tail.
void expectConsistentList(const Level& level) {
    const LevelElement* previous = nullptr;
    int n = 0;
    for (const LevelElement* e = level.elements; e; e = e->next, ++n) {
        EXPECT_EQ(e->previous, previous);
        previous = e;
    }
    // For an empty list this requires a null tail.
    EXPECT_EQ(level.elementTail, previous);
    EXPECT_EQ(n, level.elementCount);
}

// A ray straight down through (x, z) from high above.
MouseRay downAt(float x, float z) {
    // The ray's point lies one unit in front of the eye, as in rays made from a camera. Distances
    // in front are tested from the eye, so the two must fit together.
    MouseRay ray;
    ray.eye = {x, 20.0f, z};
    ray.forward = {0, -1, 0};
    ray.point = {x, 19.0f, z};
    ray.direction = {0, -1, 0};
    return ray;
}

// A ray along +z from z = -10, passing (x, y).
MouseRay alongZ(float x, float y) {
    MouseRay ray;
    ray.eye = {x, y, -10.0f};
    ray.forward = {0, 0, 1};
    ray.point = {x, y, -9.0f};
    ray.direction = {0, 0, 1};
    return ray;
}

} // namespace

// The surface spans half a width of 0.5 and half a height of 0.4 around the point one unit ahead
// of the eye. Pixel 400, 300 is its centre, so z is 3 + 1 = 4. Pixel 0, 0 is the upper left: x = 1
// - 0.5 and y = 2 + 0.4, with screen y running down and world y up.
TEST(EditOps, MouseRayThroughTheSurface) {
    const Vec3 eye{1, 2, 3};
    const MouseRay centre =
        makeMouseRay(eye, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5f, 0.4f, 400.0f, 300.0f);
    EXPECT_FLOAT_EQ(centre.direction.z, 1.0f);
    EXPECT_FLOAT_EQ(centre.point.z, 4.0f);
    const MouseRay corner =
        makeMouseRay(eye, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5f, 0.4f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(corner.point.x, 0.5f) << "left edge: -halfWidth";
    EXPECT_FLOAT_EQ(corner.point.y, 2.4f) << "top edge: +halfHeight";

    Vec3 ground{7, 7, 7};
    // The ray starts at height 4 and z = -9 and falls 0.6 per unit. It meets the ground after 4 /
    // 0.6 = 6.67 units, having moved 6.67 * 0.8 = 5.33 along z, to about -3.67.
    MouseRay slanted = alongZ(0, 4);
    slanted.direction = {0, -0.6f, 0.8f};
    ASSERT_TRUE(mouseRayToGround(slanted, ground));
    EXPECT_NEAR(ground.y, 0.0f, 1e-6f);
    EXPECT_NEAR(ground.z, -9.0f + 4.0f / 0.6f * 0.8f, 1e-5f);
    const Vec3 kept = ground;
    // A ray without a ground point returns false and leaves the output as it was, so a caller can
    // keep the last good value.
    EXPECT_FALSE(mouseRayToGround(alongZ(0, 4), ground)) << "parallel to the ground";
    EXPECT_FLOAT_EQ(ground.z, kept.z);
}

TEST(EditOps, PickingElementsOnARay) {
    struct Case {
        const char* what;
        Vec3 start, direction;
        int expected; // 1-based element, 0 none
    };
    Level level;
    addBox(level, {0, 0, 0});                                   // 1
    addBox(level, {0, 0, 5});                                   // 2, behind 1 along +z
    LevelElement* raised = addBox(level, {4, 0, 0}, {1, 2, 1}); // 3
    // The box is 2 high, but its bricks start at 1, so the ray at 0.5 passes below them and the
    // one at 1.5 hits.
    raised->rowBase = 1.0f;
    // The near face is at z = 149.5: 94.5 units from a start at 55, within the limit, but 109.5
    // from a start at 40.
    addBox(level, {0, 0, 150});                  // 4, beyond 100 units from z = 0
    // Turned by 90 degrees, the length of 4 covers x from -7 to -3, and z reaches only 0.5 to
    // either side. So x = -6.9 hits while z = 0.75 misses.
    addBox(level, {-5, 0, 0}, {1, 1, 4}, 90.0f); // 5: turned, 4 wide along x
    const Case cases[] = {
        {"nearer face wins", {0, 0.5f, -10}, {0, 0, 1}, 1},
        {"from the far side", {0, 0.5f, 20}, {0, 0, -1}, 2},
        {"starting inside picks where it leaves", {0, 0.5f, 0}, {0, 0, 1}, 1},
        {"start inside the second box", {0, 0.5f, 5}, {0, 0, -1}, 2},
        {"only below rowBase", {4, 0.5f, -10}, {0, 0, 1}, 0},
        {"above rowBase", {4, 1.5f, -10}, {0, 0, 1}, 3},
        {"within 100 units", {0, 0.5f, 55}, {0, 0, 1}, 4},
        {"more than 100 units away", {0, 0.5f, 40}, {0, 0, 1}, 0},
        {"turned box, across its length", {-6.9f, 0.5f, -10}, {0, 0, 1}, 5},
        {"turned box, outside its width", {-5, 0.5f, 0.75f}, {0, 1, 0}, 0},
        {"from above", {-4, 5, 0}, {0, -1, 0}, 5},
    };
    for (const Case& c : cases) {
        // Comparing indexes instead of pointers lets 0 stand for no hit.
        const LevelElement* picked = level.pickElementOnRay(c.start, c.direction);
        EXPECT_EQ(level.elementIndex(picked), c.expected) << c.what;
    }
}

TEST(EditOps, PickingPathPointsCarsHutsAndRails) {
    // Point 0 takes a squared distance of 0.25 (0.5 from the ray), other points do not.
    PathPointList path;
    path.insert(0, {0.5f, 0, 5});
    path.insert(1, {-0.5f, 0, 8});
    float d = 0.0f;
    // Both points are exactly 0.5 from the ray. Point 0 is taken because it alone accepts the
    // limit value; d is the squared distance.
    EXPECT_EQ(path.pick({}, alongZ(0, 0), &d), 0);
    EXPECT_NEAR(d, 0.25f, 1e-5f);
    path.points[0].x = 0.1f;
    path.points[1].x = 0.2f;
    EXPECT_EQ(path.pick({}, alongZ(0, 0), &d), 0) << "the nearer of two";
    path.points[0].x = 5.0f;
    EXPECT_EQ(path.pick({}, alongZ(0, 0), &d), 1);
    path.points[1].x = 0.5f;
    // Point 1 at the same 0.5 is refused, and d then holds 10000, the value for nothing found.
    EXPECT_EQ(path.pick({}, alongZ(0, 0), &d), -1);
    EXPECT_FLOAT_EQ(d, 10000.0f);
    path.points[1].x = 0.0f;
    // The eye is at z = -10, so this point is just 0.5 in front of it, although it lies exactly on
    // the ray.
    path.points[1].z = -9.5f;
    EXPECT_EQ(path.pick({}, alongZ(0, 0), &d), -1) << "not more than one unit in front";

    Level level;
    auto far = std::make_unique<Hut>();
    far->path.insert(0, {0.4f, 0, 0});
    far->path.insert(1, {3, 0, 0});
    auto near = std::make_unique<Hut>();
    near->position = {0, 0, 2};
    near->path.insert(0, {0.1f, 0, 0});
    near->path.insert(1, {3, 0, 0});
    Hut* nearHut = near.get();
    level.addHut(std::move(far));
    level.addHut(std::move(near));
    // Distance from the ray decides, not depth: the hut at z = 2 wins with a point 0.1 away over
    // the one at z = 0 with a point 0.4 away.
    EXPECT_EQ(level.pickHut(alongZ(0, 0)), nearHut);
    EXPECT_EQ(level.pickHut(alongZ(0, 5)), nullptr);

    // A rail counts by a point, or failing that by a car on its curve.
    auto rail = std::make_unique<Rail>();
    // The curve runs from x = -3 to x = 3, so both of its points are too far from the ray at x = 0
    // and only a car can make the rail count.
    rail->position = {-3, 0, 4};
    rail->path.insert(0, {0, 0, 0});
    rail->path.insert(1, {6, 0, 0});
    for (int i = 0; i < 2; ++i) {
        rail->path.points[i].heading = 90;
        rail->path.points[i].tangent = 0;
    }
    RailCar* car = rail->addCar();
    // Halfway along, the car is at x = 0, right on the ray.
    car->position = 0.5f;
    Rail* railPtr = rail.get();
    level.addRail(std::move(rail));
    EXPECT_EQ(railPtr->pickCar(alongZ(0, 0), &d), 0);
    EXPECT_NEAR(d, 0.0f, 1e-5f);
    EXPECT_EQ(level.pickRail(alongZ(0, 0)), railPtr);
    // A negative position means travel in the other direction, and its size gives the place on the
    // curve.
    car->position = -0.5f; // the way back, at u = 0.5 again
    EXPECT_EQ(level.pickRail(alongZ(0, 0)), railPtr);
    car->position = 0.1f;
    EXPECT_EQ(level.pickRail(alongZ(0, 0)), nullptr);
    // Not a number would fail every comparison and so hide the car; read as 0 it sits at the
    // start, x = -3.
    car->position = std::nanf("");
    EXPECT_EQ(railPtr->pickCar(alongZ(-3, 0), &d), 0) << "a damaged position reads as 0";
}

TEST(EditOps, HandlePointsAndHandlePicking) {
    LevelElement e;
    e.position = {1, 2, 3};
    e.extent = {2, 1, 4};
    setHandleElement(&e);
    EXPECT_EQ(gHandleElement, &e);
    // Handles 0 to 8 form a 3 x 3 grid on the top plane, y = 2 + 1, with x rising within a row and
    // z falling from row to row. 9 and 10 share the centre with 4, so a separate pick function has
    // to tell them apart.
    const float expected[kHandleCount][3] = {{0, 3, 5}, {1, 3, 5}, {2, 3, 5}, {0, 3, 3},
                                             {1, 3, 3}, {2, 3, 3}, {0, 3, 1}, {1, 3, 1},
                                             {2, 3, 1}, {1, 3, 3}, {1, 3, 3}};
    for (int i = 0; i < kHandleCount; ++i) {
        EXPECT_FLOAT_EQ(gHandlePoints[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(gHandlePoints[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(gHandlePoints[i].z, expected[i][2]) << i;
    }
    setHighlightedHandle(4);
    // The highlight is stored as the handle number with 0x100 added. Changing to no element clears
    // it, so it cannot refer to handles that are gone.
    EXPECT_EQ(gHighlightedHandle, 0x104u);
    setHandleElement(nullptr);
    EXPECT_EQ(gHighlightedHandle, kNoHandle);

    // Turned by 90: local x runs along -z.
    LevelElement turned;
    turned.extent = {2, 1, 4};
    turned.setHeading(90.0f);
    Vec3 points[kHandleCount];
    computeHandlePoints(turned, points);
    // Handle 0 is at local x = -1 and z = 2. Local x turns to -z and local z to x, which gives (2,
    // 1).
    EXPECT_NEAR(points[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(points[0].z, 1.0f, 1e-5f);

    struct Case {
        float x, z;
        std::uint32_t resize, height, rotate;
    };
    // A handle still counts at 0.3 off on both axes, about 0.42 away, but no longer at 0.6. For
    // the centre, the height and rotate picks answer with their own numbers at the same spot.
    const Case cases[] = {
        {0.1f, 4.9f, 0, kNoHandle, kNoHandle},
        {1.0f, 3.0f, 4, 9, 10}, // the centre is 4, never 9
        {1.3f, 3.3f, 4, 9, 10},
        {1.0f, 3.6f, kNoHandle, kNoHandle, kNoHandle},
        {2.2f, 1.1f, 8, kNoHandle, kNoHandle},
        {5.0f, 5.0f, kNoHandle, kNoHandle, kNoHandle},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pickResizeHandle(e, downAt(c.x, c.z)), c.resize) << c.x << " " << c.z;
        EXPECT_EQ(pickHeightHandle(e, downAt(c.x, c.z)), c.height) << c.x << " " << c.z;
        EXPECT_EQ(pickRotateHandle(e, downAt(c.x, c.z)), c.rotate) << c.x << " " << c.z;
    }
    // Exactly between two handles: the earlier one.
    LevelElement small;
    // The handles are 0.4 apart here, so the two rays fall halfway between 0 and 1 and between 7
    // and 8.
    small.extent = {0.8f, 1, 0.8f};
    EXPECT_EQ(pickResizeHandle(small, downAt(-0.2f, 0.4f)), 0u);
    EXPECT_EQ(pickResizeHandle(small, downAt(0.2f, -0.4f)), 7u);
    // A ray parallel to the top plane meets no handle.
    EXPECT_EQ(pickResizeHandle(e, alongZ(1, 3)), kNoHandle);
    EXPECT_EQ(pickHeightHandle(e, alongZ(1, 3)), kNoHandle);
}

// Elements drop until they meet the top of something below or the ground, and a set bit 0 in flags
// keeps one where it is. In the second case the last box stops at 4 + 1 = 5 on the floating one.
// Boxes 1.0 apart only share an edge, so the second falls to 0; at 0.9 they overlap and it rests
// at 1.
TEST(EditOps, SettlingRestsElementsOnWhatLiesBelow) {
    struct Case {
        const char* what;
        std::vector<Vec3> positions;
        std::vector<bool> floating;
        std::vector<float> settled;
    };
    const Case cases[] = {
        {"a stack", {{0, 5, 0}, {0, 7, 0}, {0, 9, 0}}, {false, false, false}, {0, 1, 2}},
        {"on a floating one", {{0, 0, 0}, {0, 4, 0}, {0, 9, 0}}, {false, true, false}, {0, 4, 5}},
        {"next to, not over", {{0, 0, 0}, {1.0f, 3, 0}}, {false, false}, {0, 0}},
        {"overlapping a little", {{0, 0, 0}, {0.9f, 3, 0}}, {false, false}, {0, 1}},
        {"not on what lies above", {{0, 2, 0}, {0, 1, 0}}, {true, false}, {2, 0}},
    };
    for (const Case& c : cases) {
        Level level;
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            addBox(level, c.positions[i])->flags = c.floating[i] ? 1u : 0u;
        settleElements(level);
        EXPECT_EQ(bottoms(level), c.settled) << c.what;
    }

    // Groups follow their children.
    Level level;
    auto group = std::make_unique<ElementGroup>();
    // The children are 3 apart, so both reach the ground. The group's bounds must be worked out
    // again from them: bottom 0, height 1.
    group->toggleMember(addBox(level, {0, 5, 0}), false);
    group->toggleMember(addBox(level, {3, 6, 0}), false);
    ElementGroup* g = group.get();
    level.append(std::move(group));
    settleElements(level);
    EXPECT_FLOAT_EQ(g->position.y, 0.0f);
    EXPECT_FLOAT_EQ(g->extent.y, 1.0f);
}

// The order is by bottom, then x rising, then z falling. A floating box 0.5 above the other is
// still within its own height of 1 and keeps its place in front; at 1.5 it is sorted by its bottom
// like the rest.
TEST(EditOps, SortingByHeight) {
    struct Case {
        const char* what;
        std::vector<Vec3> positions; // list order
        std::vector<bool> floating;
        std::vector<int> order; // original indexes in sorted order
    };
    const Case cases[] = {
        {"bottoms", {{0, 2, 0}, {0, 0, 0}, {0, 1, 0}}, {false, false, false}, {1, 2, 0}},
        {"equal bottoms by x", {{2, 0, 0}, {1, 0, 0}, {3, 0, 0}}, {false, false, false}, {1, 0, 2}},
        {"equal x by z descending", {{1, 0, 0}, {1, 0, 5}}, {false, false}, {1, 0}},
        {"floating less than its height above", {{0, 0.5f, 0}, {0, 0, 0}}, {true, false}, {0, 1}},
        {"floating too high", {{0, 1.5f, 0}, {0, 0, 0}}, {true, false}, {1, 0}},
        {"not floating", {{0, 0.5f, 0}, {0, 0, 0}}, {false, false}, {1, 0}},
        {"already sorted", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, {false, false, false}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Level level;
        std::vector<LevelElement*> made;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            made.push_back(addBox(level, c.positions[i]));
            made.back()->flags = c.floating[i] ? 1u : 0u;
        }
        level.sortByHeight();
        std::vector<int> order;
        // Turns the sorted list back into creation indexes by looking up each pointer.
        for (const LevelElement* e = level.elements; e; e = e->next)
            for (std::size_t i = 0; i < made.size(); ++i)
                if (made[i] == e)
                    order.push_back(int(i));
        EXPECT_EQ(order, c.order) << c.what;
        // Sorting relinks the nodes, and the forward walk above would not notice a wrong previous
        // pointer or tail.
        expectConsistentList(level);
    }
}

TEST(EditOps, RectangleSelection) {
    // A camera at height 10 looking straight down: screen (x, z), w = 1 / depth, behind the
    // camera above y = 10.
    const ScreenProjector project = [](const Vec3& p) {
        return Vec3{p.x, p.z, 1.0f / (10.0f - p.y)};
    };
    Level level;
    LevelElement* inside = addBox(level, {0, 0, 0});
    LevelElement* straddling = addBox(level, {2, 0, 0});
    LevelElement* outside = addBox(level, {6, 0, 0});
    LevelElement* tall = addBox(level, {0, 0, 3}, {1, 12, 1}); // its top is behind the camera
    LevelElement* behind = addBox(level, {0, 11, -3});         // wholly behind the camera
    auto group = std::make_unique<ElementGroup>();
    LevelElement* member = addBox(level, {0, 0, -2});
    group->toggleMember(member, false);
    ElementGroup* groupPtr = group.get();
    level.append(std::move(group));
    auto temporary = std::make_unique<ElementGroup>();
    temporary->position = {0, 0, 0};
    temporary->extent = {1, 1, 1};
    ElementGroup* temporaryPtr = temporary.get();
    level.append(std::move(temporary));
    (void)outside;

    const Vec3 min{-2.5f, -3.0f, 0};
    const Vec3 max{2.0f, 4.0f, 0};
    std::vector<LevelElement*> got;
    const ElementCallback collect = [&](LevelElement* e) { got.push_back(e); };
    // The last argument leaves out one group, here the temporary one. The straddling box reaches x
    // = 2.5, past the edge at 2, so it is missing. The tall one counts by the corners in front of
    // the camera. A member is not reported itself; its group stands for it.
    forEachElementInsideRect(level, min, max, project, collect, temporaryPtr);
    EXPECT_EQ(got, (std::vector<LevelElement*>{inside, tall, groupPtr}));
    got.clear();
    forEachElementTouchingRect(level, min, max, project, collect, temporaryPtr);
    EXPECT_EQ(got, (std::vector<LevelElement*>{inside, straddling, tall, groupPtr}));
    (void)behind;

    // The callback may remove the element it is given.
    int calls = 0;
    forEachElementTouchingRect(level, {-100, -100, 0}, {100, 100, 0}, project,
                               [&](LevelElement* e) {
                                   ++calls;
                                   // The element is destroyed inside the callback, so the walk
                                   // must have its next element before calling. Removing the group
                                   // takes its member along, which leaves just the box behind the
                                   // camera.
                                   level.removeElement(e, true);
                               });
    EXPECT_EQ(calls, 6) << "four elements, the behind one is never seen, and both groups";
    EXPECT_EQ(level.groupCount, 0);
    EXPECT_EQ(level.elementCount, 1);
    expectConsistentList(level);
}

TEST(EditOps, ExpandingABrickGrid) {
    LevelElement e;
    e.nx = 2;
    e.ny = 2;
    e.extent = {3, 2, 1};
    e.brickSize = {1, 1, 1};
    e.position = {5, 1, 0};
    e.setHeading(90.0f);
    e.tint = 0xFF102030u;
    std::vector<std::unique_ptr<LevelElement>> bricks;
    // Ownership of each new brick passes to the callback. The grid of 2 x 2 comes row by row from
    // the bottom, with the centres 3 - 1 = 2 apart.
    expandBrickGrid(e, [&](std::unique_ptr<LevelElement> b) { bricks.push_back(std::move(b)); });
    ASSERT_EQ(bricks.size(), 4u);
    // Local x -1 and +1 along (cos 90, 0, -sin 90) = -z; rows at 1 and 2.
    const float expected[4][3] = {{5, 1, 1}, {5, 1, -1}, {5, 2, 1}, {5, 2, -1}};
    for (std::size_t i = 0; i < bricks.size(); ++i) {
        const LevelElement& b = *bricks[i];
        EXPECT_NEAR(b.position.x, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(b.position.y, expected[i][1], 1e-5f) << i;
        EXPECT_NEAR(b.position.z, expected[i][2], 1e-5f) << i;
        EXPECT_EQ(b.nx * b.ny * b.nz, 1);
        EXPECT_FLOAT_EQ(b.extent.x, 1.0f);
        EXPECT_EQ(b.tint, e.tint);
        // The bricks copy the look of the original, but an id must stay unique within a level.
        EXPECT_NE(b.id, e.id);
        if (i > 0) {
            EXPECT_NE(b.id, bricks[i - 1]->id);
        }
    }
    ElementGroup group;
    int calls = 0;
    // A group has no grid of its own, so nothing is made from it.
    expandBrickGrid(group, [&](std::unique_ptr<LevelElement>) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(EditOps, DeletedElementsLeaveTheirGroup) {
    Level level;
    auto group = std::make_unique<ElementGroup>(1);
    LevelElement* a = addBox(level, {0, 0, 0});
    LevelElement* b = addBox(level, {4, 0, 0});
    group->toggleMember(a, false);
    group->toggleMember(b, false);
    ElementGroup* g = group.get();
    level.append(std::move(group));

    // Taken out without destroying, then deleted by the caller.
    std::unique_ptr<LevelElement> taken = level.removeElement(b, false);
    ASSERT_TRUE(taken);
    taken.reset();
    ASSERT_EQ(g->childCount(), 1);
    EXPECT_EQ(g->children[0], a);
    // With both members the group was 5 wide, from -0.5 to 4.5; with a alone it is 1.
    EXPECT_FLOAT_EQ(g->extent.x, 1.0f) << "bounds follow";

    // A group deleted on its own leaves no child pointing at it.
    std::unique_ptr<ElementGroup> removed = level.removeGroup(g, false, true);
    // This group is in no level, so its own destructor has to clear the child's parent pointer; a
    // itself lives on in the level.
    auto loose = std::make_unique<ElementGroup>();
    loose->toggleMember(a, false);
    loose.reset();
    EXPECT_EQ(a->parent, nullptr);
}
