// Building the play field from a level: brick placement and order, hull choice, huts and their
// targets, rail cars, support links, the walls, and levels too big or broken to build whole.
#include "game/PlayField.h"
#include "level/BlockIds.h"
#include "level/Hut.h"
#include "level/Level.h"
#include "level/LevelElement.h"
#include "level/Rail.h"
#include "level/RailCarRunner.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Bodies in the order they were made (the live list holds them newest first).
std::vector<BlockBody*> inMadeOrder(const PlayHarness& h) {
    std::vector<BlockBody*> v = h.liveBlocks();
    std::reverse(v.begin(), v.end());
    return v;
}

// Pins the order in which bricks are made, which other tests here rely on when they pick a brick
// by its index. The element's position is the centre of the row in x but the lowest row in y:
// three bricks around x 1 stand at 0, 1 and 2, and the rows at 0.5 and 1.5.
TEST(BuildWorld, BricksGoRowsFromTheBottomThenZWithXFastest) {
    PlayHarness h;
    ElementSpec spec;
    spec.position = {1.0f, 0.5f, 3.0f};
    spec.nx = 3;
    spec.ny = 2;
    spec.nz = 1;
    h.addElement(spec);
    const BuildReport report = h.build();
    EXPECT_EQ(report.bodies, 6);
    const std::vector<BlockBody*> made = inMadeOrder(h);
    ASSERT_EQ(made.size(), 6u);
    const float xs[3] = {0.0f, 1.0f, 2.0f};
    // The index splits into column i % 3 and row i / 3: brick 4 is column 1 of row 1, at x 1 and y
    // 1.5.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(made[std::size_t(i)]->position.x, xs[i % 3]);
        EXPECT_FLOAT_EQ(made[std::size_t(i)]->position.y, 0.5f + float(i / 3));
        EXPECT_FLOAT_EQ(made[std::size_t(i)]->restHeight, 0.5f + float(i / 3));
        EXPECT_FLOAT_EQ(made[std::size_t(i)]->position.z, 3.0f);
    }
    EXPECT_EQ(h.field->breakableCount, 6);
    EXPECT_EQ(h.field->blockCount, 6);
    // The field keeps breakableCount as a running number; counting the live blocks afresh shows
    // that it has not drifted.
    EXPECT_EQ(h.field->breakableCount, h.liveBreakableTypedBlocks());
}

TEST(BuildWorld, PlacementTable) {
    struct Row {
        const char* name;
        int nx;
        float extentX;
        float heading;
        std::vector<Vec3> expected; // brick positions in made order
    } rows[] = {
        {"a single brick sits at the centre", 1, 1.0f, 0.0f, {{2.0f, 0.0f, 5.0f}}},
        {"gaps share the extent", 2, 3.0f, 0.0f, {{1.0f, 0.0f, 5.0f}, {3.0f, 0.0f, 5.0f}}},
        {"turned by 90 the row runs along -z",
         2,
         2.0f,
         90.0f,
         {{2.0f, 0.0f, 5.5f}, {2.0f, 0.0f, 4.5f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlayHarness h;
        ElementSpec spec;
        spec.position = {2.0f, 0.0f, 5.0f};
        spec.nx = row.nx;
        spec.extent = {row.extentX, 1.0f, 1.0f};
        spec.heading = row.heading;
        h.addElement(spec);
        h.build();
        const std::vector<BlockBody*> made = inMadeOrder(h);
        ASSERT_EQ(made.size(), row.expected.size());
        // The positions are compared with a tolerance because the turned row goes through rounded
        // trigonometry, while the heading is carried over as given.
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_NEAR(made[i]->position.x, row.expected[i].x, 1e-5f);
            EXPECT_NEAR(made[i]->position.z, row.expected[i].z, 1e-5f);
            EXPECT_FLOAT_EQ(made[i]->heading, row.heading);
        }
    }
}

// Separates three things that a brick's type and material decide: the hull it collides with,
// whether it breaks, and the type it reports. A breakable brick may borrow a simpler hull, but an
// unbreakable one keeps the hull of its own type. The bumper shows that hull and breakability are
// separate choices: with material 1 it is boxed like a breakable brick and still does not break.
TEST(BuildWorld, HullAndBreakableByMaterial) {
    PlayHarness h;
    struct Row {
        const char* name;
        std::uint16_t type;
        std::uint16_t material;
        std::uint16_t hullOf; // the type whose hull the brick must have
        bool breakable;
    } rows[] = {
        {"breakable pyramid collides as a box", 9, 1, 1, true},
        {"unbreakable pyramid keeps its shape", 9, 41, 9, false},
        {"no material is breakable, boxed", 12, 0, 1, true},
        {"breakable triangular footprint takes type 4's hull", 50, 1, 4, true},
        {"unbreakable triangular footprint keeps its shape", 50, 42, 50, false},
        {"a bumper never breaks and keeps its shape only when unbreakable", kBumperType, 1, 1,
         false},
        {"unbreakable bumper", kBumperType, 43, kBumperType, false},
    };
    // Bricks stand 2 apart from x -7, which puts the seventh at x 5 and keeps them from
    // overlapping.
    float x = -7.0f;
    for (const Row& row : rows) {
        ElementSpec spec;
        spec.type = row.type;
        spec.material = row.material;
        spec.position = {x, 0.0f, 0.0f};
        h.addElement(spec);
        x += 2.0f;
    }
    h.build();
    const std::vector<BlockBody*> made = inMadeOrder(h);
    // The rows are matched to bodies by index, which holds only if each element made exactly one
    // body, so this has to stop the test on a mismatch.
    ASSERT_EQ(made.size(), std::size(rows));
    int breakable = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const BlockBody* hull = h.catalogue->blockTypeById(rows[i].hullOf)->hull;
        // Hulls are compared by their numbers of quads and triangles, since each brick has a body
        // of its own and not the catalogue's.
        EXPECT_EQ(made[i]->quads.size(), hull->quads.size());
        EXPECT_EQ(made[i]->triangles.size(), hull->triangles.size());
        EXPECT_EQ(made[i]->breakable, rows[i].breakable);
        EXPECT_EQ(made[i]->typeId(), rows[i].type);
        // Type and radial normals come from the brick's own type even where the hull is borrowed
        // from another.
        EXPECT_EQ(made[i]->radialNormals, h.catalogue->blockTypeById(rows[i].type)->radialNormals);
        breakable += rows[i].breakable ? 1 : 0;
    }
    EXPECT_EQ(h.field->breakableCount, breakable);
}

// A hut with no linked targets has nothing to wait for, so building the field already starts its
// doorway, without the door sound that an unlocking makes.
TEST(BuildWorld, HutsWithoutTargetsOpenAtOnce) {
    PlayHarness h;
    h.addHut({-4.0f, 0.0f, 4.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}});
    h.build();
    ASSERT_EQ(h.field->huts.size(), 1u);
    EXPECT_EQ(h.seams.hutVisualsBuilt, 1);
    EXPECT_EQ(h.field->breakableCount, 0); // the doorway is counted and lowered again
    EXPECT_EQ(h.seams.doorwaysStarted, 1);
    EXPECT_NE(h.field->huts[0]->doorwayEffect, nullptr);
    // The hut's solid body and its doorway, both untyped and linked back to the hut.
    ASSERT_EQ(h.field->blocks.count, 2);
    // Neither body has a block type, so code that reads blockType has to expect null here;
    // doorwayHut is the way back from such a body to its hut.
    for (BlockBody* b : h.liveBlocks()) {
        EXPECT_EQ(b->blockType, nullptr);
        EXPECT_EQ(b->doorwayHut, h.field->huts[0].get());
    }
    EXPECT_EQ(h.seams.countSounds(GameSound::Door), 0); // opened, not unlocked
    // Clearing the field also has to end the running doorway effect, or it would outlive its hut.
    h.field->clear();
    EXPECT_EQ(h.seams.doorwaysEnded, 1);
}

// Hut links count from 1 in the order the huts were added: link 2 means the second hut, and
// hutAt(3) finds nothing. The hut counts its targets while the field is built, each broken target
// lowers the count, and the one that brings it to 0 starts the doorway and plays the door sound.
TEST(BuildWorld, TheLastOfTwoRailTargetsUnlocksItsHut) {
    PlayHarness h;
    h.addHut({-4.0f, 0.0f, 4.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}});
    h.addHut({4.0f, 0.0f, 4.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}});
    for (float x : {-1.0f, 1.0f}) {
        ElementSpec target;
        target.type = kRailTargetType;
        target.material = 0;
        target.position = {x, 0.0f, 0.0f};
        target.hutLink = 2;
        h.addElement(target);
    }
    ElementSpec stray; // a link to no hut adds no target
    stray.type = kRailTargetType;
    stray.material = 0;
    stray.position = {3.0f, 0.0f, -3.0f};
    stray.hutLink = 7;
    h.addElement(stray);
    h.build();
    Hut* locked = h.field->hutAt(2);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(h.field->hutAt(3), nullptr);
    EXPECT_EQ(locked->targetCount, 2);
    EXPECT_EQ(h.seams.doorwaysStarted, 1); // only hut 1 opened at once
    // Two linked targets and the stray one make 3; the doorway of the hut that opened during the
    // build adds nothing.
    EXPECT_EQ(h.field->breakableCount, 3);
    std::vector<BlockBody*> targets;
    for (BlockBody* b : inMadeOrder(h))
        if (b->typeId() == kRailTargetType && b->hutLink == 2)
            targets.push_back(b);
    ASSERT_EQ(targets.size(), 2u);

    // One target is still standing after this, so neither a doorway nor a sound may follow yet.
    h.field->destroyBlock(targets[0], nullptr, true);
    EXPECT_EQ(locked->targetCount, 1);
    EXPECT_EQ(h.seams.doorwaysStarted, 1);
    EXPECT_EQ(h.seams.countSounds(GameSound::Door), 0);
    h.field->destroyBlock(targets[1], nullptr, true);
    EXPECT_EQ(locked->targetCount, 0);
    EXPECT_EQ(h.seams.doorwaysStarted, 2);
    EXPECT_EQ(h.seams.countSounds(GameSound::Door), 1);
    EXPECT_EQ(h.field->breakableCount, 1); // the stray target; the doorway is not counted
    EXPECT_EQ(h.field->breakableCount, h.liveBreakableTypedBlocks());
}

// Follows a link between elements down to single bricks: the carried brick is tied to the last
// brick made of the element it stands on, stays up while that brick lives and falls after it
// breaks. The base makes bricks 0 to 3, the top one is brick 4, and the brick without a link is
// brick 5.
TEST(BuildWorld, LinkedBricksStandOnTheLastMadeBrickAndFallWhenItBreaks) {
    PlayHarness h;
    ElementSpec base;
    base.nx = 2;
    base.ny = 2;
    base.position = {0.0f, 0.0f, 0.0f};
    LevelElement* baseElement = h.addElement(base);
    ElementSpec top;
    top.position = {0.5f, 2.0f, 0.0f};
    top.standsOn = baseElement;
    h.addElement(top);
    ElementSpec dangling;
    dangling.position = {5.0f, 0.0f, 0.0f};
    dangling.standsOn = nullptr;
    h.addElement(dangling);
    h.build();

    const std::vector<BlockBody*> made = inMadeOrder(h);
    ASSERT_EQ(made.size(), 6u);
    BlockBody* lastOfBase = made[3]; // top row, last brick
    BlockBody* carried = made[4];
    ASSERT_GE(gBlockSupportTable.size(), 6u);
    // Table indices follow the live list; supports are 1-based.
    int n = 0;
    for (BlockBody* b : h.liveBlocks()) {
        EXPECT_EQ(b->tableIndex, n);
        EXPECT_EQ(gBlockSupportTable[std::size_t(n)], b);
        ++n;
    }
    // The live list runs newest first, so brick 5 has table index 0, brick 4 has 1 and brick 3 has
    // 2. The support is stored as index + 1 = 3, which leaves 0 free to mean no support.
    EXPECT_EQ(carried->supportIndex, lastOfBase->tableIndex + 1);
    // The offset is the height between the two places, 2.0 - 1.0.
    EXPECT_FLOAT_EQ(carried->supportOffset, 1.0f);
    EXPECT_EQ(made[5]->supportIndex, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(made[std::size_t(i)]->supportIndex, 0);

    // Resting on its support it stays; once the support breaks it falls within half a second.
    for (int i = 0; i < 40; ++i)
        h.field->update(0.016f);
    // After 0.64 s the brick must be exactly where it was built; the loop below also relies on
    // this, as it waits for y to differ from 2.0.
    EXPECT_FLOAT_EQ(carried->position.y, 2.0f);
    h.field->destroyBlock(lastOfBase, nullptr, false);
    int steps = 0;
    while (carried->position.y == 2.0f && steps < 200) {
        h.field->update(0.016f);
        ++steps;
    }
    // Half a second is 31.25 steps, cut to 31, and two steps of margin make the limit 33.
    EXPECT_LE(steps, int(0.5f / 0.016f) + 2);
    // Another 3.2 s let the fall come to an end before the resting height is read.
    for (int i = 0; i < 200; ++i)
        h.field->update(0.016f);
    EXPECT_FLOAT_EQ(carried->position.y, 2.0f - 1.0f); // on the other top-row brick (x 0.5)
}

TEST(BuildWorld, TheFiveWallsInTheirOrder) {
    PlayHarness h;
    h.build();
    std::vector<const BoundaryPlane*> planes;
    for (const BoundaryPlane* p = h.field->boundaryPlanes; p; p = p->next)
        planes.insert(planes.begin(), p); // pushed at the front: reverse to the order added
    // Each row is a normal and a distance, with the plane where normal x point = distance: (0, -1,
    // 0) and -10 is the ceiling at y 10, (1, 0, 0) and -8 the wall at x -8. The normals point into
    // the field. There is no plane at low z, the side of the bat, so that a ball can leave there.
    const float expected[5][4] = {
        {0, 1, 0, 0}, {0, -1, 0, -10}, {1, 0, 0, -8}, {-1, 0, 0, -8}, {0, 0, -1, -8}};
    ASSERT_EQ(planes.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(planes[std::size_t(i)]->normal.x, expected[i][0]);
        EXPECT_FLOAT_EQ(planes[std::size_t(i)]->normal.y, expected[i][1]);
        EXPECT_FLOAT_EQ(planes[std::size_t(i)]->normal.z, expected[i][2]);
        EXPECT_FLOAT_EQ(planes[std::size_t(i)]->distance, expected[i][3]);
    }
    // Without a level the field is only emptied.
    const BuildReport empty = buildWorldFromLevel(*h.field, nullptr);
    EXPECT_EQ(empty.bodies, 0);
    EXPECT_EQ(h.field->boundaryPlanes, nullptr);
}

// The element asks for 900 million bricks. The build must stop making bodies at kMaxLevelBodies,
// still report how many bricks it left out, and not spend time on each of them.
TEST(BuildWorld, AHugeBrickCountIsBoundedQuickly) {
    PlayHarness h;
    ElementSpec huge;
    huge.nx = 30000;
    huge.ny = 1;
    huge.nz = 30000;
    huge.brickSize = {0.001f, 1.0f, 0.001f};
    huge.extent = {16.0f, 1.0f, 16.0f};
    h.addElement(huge);
    ElementSpec after; // later elements are left out too once the bound is reached
    after.position = {5.0f, 0.0f, 5.0f};
    h.addElement(after);
    const auto start = std::chrono::steady_clock::now();
    const BuildReport report = h.build();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(report.bodies, kMaxLevelBodies);
    // The + 1 is the single brick of the later element, which is counted as left out although it
    // is valid.
    EXPECT_EQ(report.bricksLeftOut, 30000L * 30000L - kMaxLevelBodies + 1);
    EXPECT_EQ(h.field->blockCount, kMaxLevelBodies);
    EXPECT_EQ(h.field->breakableCount, kMaxLevelBodies);
    EXPECT_LT(took, std::chrono::seconds(20)); // a bound on a hang, not a timing
}

// One bad element must not spoil the rest of the level: a negative count, an unknown type and a
// position that is not a number yield no brick, and the good element after them is still built.
TEST(BuildWorld, BrokenElementsAreSkipped) {
    PlayHarness h;
    ElementSpec negative;
    negative.nx = -5;
    h.addElement(negative);
    ElementSpec unknown;
    unknown.type = 999;
    h.addElement(unknown);
    ElementSpec notANumber;
    notANumber.position = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    h.addElement(notANumber);
    ElementSpec good;
    good.position = {3.0f, 0.0f, 0.0f};
    h.addElement(good);
    const BuildReport report = h.build();
    EXPECT_EQ(report.bodies, 1);
    // Three elements are broken but two are reported, so this number is not the number of elements
    // without bricks.
    EXPECT_EQ(report.elementsSkipped, 2);
    for (const BlockBody* b : h.liveBlocks())
        EXPECT_TRUE(std::isfinite(b->position.x));
}

// Checks the tie between bricks and the car they ride on in both directions: the runner counts its
// blocks and each block points back through carrier. Breaking a brick has to undo both sides.
TEST(BuildWorld, RailCarsCarryTheirBricks) {
    PlayHarness h;
    ElementSpec riding;
    riding.position = {0.0f, 1.0f, 0.0f};
    riding.nx = 2;
    LevelElement* e = h.addElement(riding);
    // The points are relative to the rail's position, so this track runs from x -4 to x 4, with
    // the element at its middle.
    h.addRail({-4.0f, 1.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {8.0f, 0.0f, 0.0f}}, e);
    h.build();
    ASSERT_EQ(h.field->railCarRunners.size(), 1u);
    RailCarRunner* runner = h.field->railCarRunners[0].get();
    EXPECT_EQ(runner->blockCount(), 2);
    const std::vector<BlockBody*> made = inMadeOrder(h);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->carrier, runner);
    const float x0 = made[0]->position.x;
    for (int i = 0; i < 30; ++i)
        h.field->update(0.016f);
    EXPECT_NE(made[0]->position.x, x0);
    // Both bricks are moved by the same car, so the spacing of 1.0 they were built with must
    // survive the ride.
    EXPECT_FLOAT_EQ(made[1]->position.x - made[0]->position.x, 1.0f);
    // Broken bricks leave the car; a car with nothing left goes.
    h.field->destroyBlock(made[0], nullptr, false);
    EXPECT_EQ(made[0]->carrier, nullptr);
    EXPECT_EQ(runner->blockCount(), 1);
    h.field->destroyBlock(made[1], nullptr, false);
    // The empty runner goes during an update and not in destroyBlock itself. The field's list owns
    // it, so the runner pointer must not be used after this.
    h.field->update(0.016f);
    EXPECT_TRUE(h.field->railCarRunners.empty());
}

// A rail whose points coincide has length 0, so a car that advances by distance could loop for
// ever or divide by zero. The bricks must still be built and keep finite positions through 200
// steps.
TEST(BuildWorld, RailsWithoutLengthPlayWithoutHanging) {
    PlayHarness h;
    ElementSpec onZeroLength;
    onZeroLength.position = {0.0f, 0.0f, 0.0f};
    LevelElement* a = h.addElement(onZeroLength);
    h.addRail({1.0f, 0.0f, 1.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, a);
    ElementSpec onOnePoint;
    onOnePoint.position = {4.0f, 0.0f, 0.0f};
    LevelElement* b = h.addElement(onOnePoint);
    h.addRail({4.0f, 0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}}, b);
    h.build();
    EXPECT_EQ(h.field->blocks.count, 2);
    EXPECT_EQ(h.field->railCarRunners.size(), 1u); // the one-point rail has no track
    for (int i = 0; i < 200; ++i)
        h.field->update(0.016f);
    for (const BlockBody* body : h.liveBlocks()) {
        EXPECT_TRUE(std::isfinite(body->position.x));
        EXPECT_TRUE(std::isfinite(body->position.z));
    }
}

} // namespace

namespace {

// A small level with every kind of object, stepped for ten seconds while blocks break in turn:
// the field's counts and positions stay consistent at every step.
TEST(BuildWorld, AMixedLevelStaysConsistentWhileItIsBroken) {
    PlayHarness h;
    ElementSpec base;
    base.nx = 4;
    base.position = {-3.0f, 0.0f, 2.0f};
    LevelElement* baseElement = h.addElement(base);
    ElementSpec stacked;
    stacked.nx = 2;
    stacked.position = {-3.0f, 1.0f, 2.0f};
    stacked.standsOn = baseElement;
    stacked.material = 7; // wood
    h.addElement(stacked);
    ElementSpec rock;
    rock.material = 41;
    rock.position = {4.0f, 0.0f, 0.0f};
    h.addElement(rock);
    ElementSpec bumper;
    bumper.type = kBumperType;
    bumper.position = {0.0f, 0.0f, -2.0f};
    h.addElement(bumper);
    h.addHut({5.0f, 0.0f, 5.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 2.0f}}, 1);
    ElementSpec target;
    target.type = kRailTargetType;
    target.material = 0;
    target.hutLink = 1;
    target.position = {0.0f, 0.0f, 5.0f};
    LevelElement* onRail = h.addElement(target);
    h.addRail({-2.0f, 0.0f, 6.0f}, {{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}}, onRail);
    h.build();
    h.addBall({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f});
    ASSERT_EQ(h.invariantFailure(), "");
    for (int step = 0; step < 625; ++step) {
        // Breaks one block every 40 steps, first at step 39. Four base bricks, two stacked ones
        // and the target make seven, so the last goes by step 279, which leaves over 5 s for
        // everything to settle.
        if (step % 40 == 39) {
            for (BlockBody* b = h.field->blocks.head; b; b = b->next) {
                // A doorway has no block type and is passed over; the rock and the bumper are not
                // breakable.
                if (b->breakable && b->blockType) {
                    h.field->destroyBlock(b, h.field->balls.head, true);
                    // The walk ends here because destroying the block changes the list being
                    // walked.
                    break;
                }
            }
        }
        h.field->update(0.016f);
        // Checked after each step, so a failure names the first step at which the field became
        // inconsistent.
        ASSERT_EQ(h.invariantFailure(), "") << "step " << step;
    }
    EXPECT_EQ(h.field->breakableCount, 0);
    // The hut's only target rides the rail. Breaking it unlocks the hut once and also empties the
    // car, so the runner has to be gone as well.
    EXPECT_EQ(h.seams.countSounds(GameSound::Door), 1);
    EXPECT_TRUE(h.field->railCarRunners.empty());
    EXPECT_EQ(h.field->dyingBlocks.count, 0);
}

} // namespace
