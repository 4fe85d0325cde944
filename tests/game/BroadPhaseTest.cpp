// The broad phase of the block queries: whole levels play exactly as they do when every ball
// sweeps every block and every settling block looks at every other; the grid gathers exactly
// the bodies within reach, in list order, through inserts, moves and removals; and the box test
// of a body's faces never drops a body that a face test would hit.

#include "core/Random.h"
#include "game/BlockGrid.h"
#include "game/BlockHulls.h"
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "game/PowerUp.h"
#include "tools/play_harness/HeadlessPlay.h"
#include "tools/play_harness/TestBlockCatalogue.h"
#include "tools/benchfixture/BusyDigest.h"
#include "tools/benchfixture/BusyLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct PlayCase {
    const char* name;
    std::function<void(HeadlessPlay&)> build; // the level, into the harness level
    std::function<void(HeadlessPlay&)> start; // after the screen started the level
    int steps;
};

// One run of a case with the broad phase on or off: the digest of the play after every step
// (the harness digest and every live block's place), and the blocks broken.
struct PlayRun {
    std::vector<std::string> digests;
    int broken = 0;
};

PlayRun play(const PlayCase& c, bool broadPhase) {
    GamePlayEffects effects;
    HeadlessPlay play;
    play.useEffects(effects);
    PlayField& field = *play.harness.field;
    field.useBroadPhase = broadPhase;
    c.build(play);
    play.start(PlayMode::WorldGame, 4, true, kFrontEndScreenId);
    if (c.start)
        c.start(play);
    PlayRun run;
    for (int i = 0; i < c.steps; ++i) {
        play.step();
        const std::string failure = play.invariantFailure();
        EXPECT_EQ(failure, "") << c.name << " step " << i;
        if (!failure.empty())
            break;
        run.digests.push_back(play.digest() + " " + std::to_string(digestPlayField(field)));
    }
    run.broken = play.harness.seams.blocksDestroyed;
    field.clear();
    releaseEffectResources();
    return run;
}

void busyLevel(HeadlessPlay& p) {
    buildBusyLevel(*p.harness.level);
}

void livenOrFail(HeadlessPlay&) {
    ASSERT_TRUE(livenBusyLevel());
}

const PlayCase kPlayCases[] = {
    // 300 bricks of twelve shapes in two layers, eight balls, falling capsules.
    {"busy level", busyLevel, livenOrFail, 1200},
    // Blocks on a rail car move through the grid; a hut adds its doorway when it opens.
    {"hut, rail and bumper", [](HeadlessPlay& p) { p.buildBusyLevel(); }, nullptr, 1500},
    // Laser bolts sweep only the breakable blocks; missiles break what is near them.
    {"lasers and missiles", busyLevel,
     [](HeadlessPlay& p) {
         livenOrFail(p);
         activatePowerUp(kLasers);
     },
     500},
    {"missiles", busyLevel,
     [](HeadlessPlay& p) {
         livenOrFail(p);
         activatePowerUp(kMissiles);
     },
     500},
    // Fire balls pass through what they break; homing balls steer at blocks.
    {"fire and homing balls", busyLevel,
     [](HeadlessPlay& p) {
         livenOrFail(p);
         activatePowerUp(kFireBall);
         activatePowerUp(kHomingBall);
     },
     600},
};

} // namespace

// Every case plays step for step the same with the broad phase as with the scan of every
// block, and breaks blocks on the way.
TEST(BroadPhase, LevelsPlayExactlyAsWhenEveryBlockIsScanned) {
    for (const PlayCase& c : kPlayCases) {
        const PlayRun scanned = play(c, false);
        const PlayRun gridded = play(c, true);
        ASSERT_EQ(scanned.digests.size(), std::size_t(c.steps)) << c.name;
        ASSERT_EQ(gridded.digests.size(), scanned.digests.size()) << c.name;
        for (std::size_t i = 0; i < scanned.digests.size(); ++i)
            ASSERT_EQ(gridded.digests[i], scanned.digests[i]) << c.name << " step " << i;
        EXPECT_GT(scanned.broken, 0) << c.name;
    }
}

namespace {

// A value in [0, 1) from two draws of a generator, finer than one draw's 15 bits.
float unitDraw(RandomSource& random) {
    return float(random.next() * 32768 + random.next()) / 1073741824.0f;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameBits(const Vec3& a, const Vec3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

} // namespace

// A field of random blocks of every hull the catalogue has (flat slabs whose bounding sphere
// hugs their footprint among them), turned, some moving fast (down, and sideways as no block in
// play does yet), some carried to new places or turned after they were added: every sweep,
// short or long, from inside, near or far, with or without the breakable-only rule, records bit
// for bit the hit that the scan of every block records, and every block's support height is the
// scan's.
TEST(BroadPhase, SweepsAndSupportHeightsMatchTheScanOfEveryBlock) {
    PlayHarness h;
    RandomSource random{0xF1E1Du};
    const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * unitDraw(random); };
    const std::vector<std::uint16_t>& types = builtInBlockTypeIds();
    std::vector<BlockBody*> added;
    for (int i = 0; i < 250; ++i) {
        const PlayBlockType* type =
            h.catalogue->blockTypeById(types[std::size_t(i) % types.size()]);
        ASSERT_NE(type, nullptr);
        const bool slab = i % 5 == 0;
        const float sx = slab ? uniform(2.0f, 4.0f) : uniform(0.3f, 1.5f);
        const float sy = slab ? uniform(0.1f, 0.3f) : uniform(0.3f, 1.5f);
        const float sz = slab ? uniform(2.0f, 4.0f) : uniform(0.3f, 1.5f);
        auto body = placeBlockBody(*type->hull, sx, sy, sz, uniform(0.0f, 360.0f), false);
        body->blockType = type;
        body->breakable = i % 3 != 0;
        body->setHeading(uniform(0.0f, 360.0f));
        body->position = Vec3{uniform(-8.0f, 8.0f), uniform(0.0f, 3.0f), uniform(-8.0f, 8.0f)};
        body->restHeight = body->position.y;
        if (i % 7 == 0)
            body->velocity =
                Vec3{uniform(-90.0f, 90.0f), -uniform(0.0f, 90.0f), uniform(-90.0f, 90.0f)};
        added.push_back(h.field->addBlock(std::move(body)));
    }
    for (std::size_t i = 0; i < added.size(); i += 9)
        added[i]->setCarriedPlace(uniform(-8.0f, 8.0f), uniform(-8.0f, 8.0f));
    // Turned in place, as on the cars of a curved rail: what each overlaps changes with it.
    for (std::size_t i = 4; i < added.size(); i += 6)
        added[i]->setCarriedHeading(uniform(0.0f, 360.0f));

    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        const float r = uniform(0.1f, 0.5f);
        const Sphere sphere{r,
                            Vec3{uniform(-9.0f, 9.0f), uniform(0.0f, 4.0f), uniform(-9.0f, 9.0f)}};
        const float speed = i % 4 == 0 ? 3.0f : 0.5f;
        const Vec3 move{uniform(-speed, speed), uniform(-speed, speed), uniform(-speed, speed)};
        const bool breakableOnly = i % 5 == 0;
        HitRecord found[2];
        bool recorded[2];
        for (int gridded = 0; gridded < 2; ++gridded) {
            h.field->useBroadPhase = gridded == 1;
            gHitRecord.reset();
            recorded[gridded] = h.field->sweepBlocks(sphere, move, 0.016f, breakableOnly);
            found[gridded] = gHitRecord;
        }
        ASSERT_EQ(recorded[1], recorded[0]) << "sweep " << i;
        ASSERT_EQ(found[1].body, found[0].body) << "sweep " << i;
        ASSERT_TRUE(sameBits(found[1].fraction, found[0].fraction)) << "sweep " << i;
        ASSERT_TRUE(sameBits(found[1].contact, found[0].contact)) << "sweep " << i;
        ASSERT_TRUE(sameBits(found[1].normal, found[0].normal)) << "sweep " << i;
        ASSERT_EQ(found[1].breaking, found[0].breaking) << "sweep " << i;
        hits += recorded[0];
    }
    EXPECT_GT(hits, 2000);

    int supported = 0;
    for (BlockBody* block : added) {
        const float y = block->position.y;
        float height[2];
        float raisedTo[2];
        for (int gridded = 0; gridded < 2; ++gridded) {
            h.field->useBroadPhase = gridded == 1;
            block->position.y = y;
            height[gridded] = h.field->supportHeight(*block);
            raisedTo[gridded] = block->position.y;
        }
        EXPECT_TRUE(sameBits(height[1], height[0]));
        EXPECT_TRUE(sameBits(raisedTo[1], raisedTo[0]));
        supported += height[0] > 0.0f;
    }
    EXPECT_GT(supported, 20);
    h.field->useBroadPhase = true;
}

namespace {

// Bodies of random boxes (sizes, headings, places, some far outside the field) for the grid.
struct Bodies {
    std::unique_ptr<BlockBody> hull = buildBoxHull();
    std::vector<std::unique_ptr<BlockBody>> all;
    RandomSource random{0x5EEDu};

    float uniform(float lo, float hi) { return lo + (hi - lo) * unitDraw(random); }
    BlockBody& add() {
        const float sx = uniform(0.2f, 3.0f), sy = uniform(0.2f, 2.0f), sz = uniform(0.2f, 3.0f);
        const float heading = uniform(0.0f, 360.0f);
        all.push_back(placeBlockBody(*hull, sx, sy, sz, heading, false));
        BlockBody& b = *all.back();
        b.setHeading(heading);
        const float span = unitDraw(random) < 0.1f ? 30.0f : 9.0f;
        b.position = Vec3{uniform(-span, span), uniform(0.0f, 4.0f), uniform(-span, span)};
        return b;
    }
};

std::vector<const BlockBody*> inKeyOrder(std::vector<const BlockBody*> bodies) {
    std::sort(bodies.begin(), bodies.end(), [](const BlockBody* a, const BlockBody* b) {
        return a->gridSlot.order < b->gridSlot.order;
    });
    return bodies;
}

// The bodies whose placed boxes meet the box.
std::vector<const BlockBody*> meeting(const std::vector<BlockBody*>& inGrid,
                                      const BlockGrid::Box& box) {
    std::vector<const BlockBody*> out;
    for (const BlockBody* b : inGrid) {
        const BlockGridSlot& s = b->gridSlot;
        if (!(s.boxX0 > box.x1 || s.boxX1 < box.x0 || s.boxZ0 > box.z1 || s.boxZ1 < box.z0))
            out.push_back(b);
    }
    return inKeyOrder(out);
}

} // namespace

// Through inserts, moves, turns and removals, every query gathers exactly the bodies a scan of
// them all finds whose placed boxes meet its box, each once and in key order; every placed box
// holds the body's faces; every body keeps exactly the bodies whose footprints overlap its own;
// a body whose place is not a number is met by every query.
TEST(BlockGrid, GathersExactlyTheBodiesNearAQueryInKeyOrder) {
    Bodies bodies;
    BlockGrid grid;
    std::vector<BlockBody*> inGrid;
    std::int32_t nextOrder = 0;
    std::vector<BlockBody*> gathered;
    int overlapped = 0;
    for (int round = 0; round < 400; ++round) {
        const float action = bodies.uniform(0.0f, 1.0f);
        if (action < 0.5f || inGrid.size() < 20) {
            BlockBody& b = bodies.add();
            grid.insert(b, --nextOrder);
            inGrid.push_back(&b);
        } else if (action < 0.65f) {
            BlockBody* b = inGrid[std::size_t(bodies.uniform(0.0f, float(inGrid.size()) - 0.01f))];
            b->setCarriedPlace(bodies.uniform(-9.0f, 9.0f), bodies.uniform(-9.0f, 9.0f));
        } else if (action < 0.75f) {
            BlockBody* b = inGrid[std::size_t(bodies.uniform(0.0f, float(inGrid.size()) - 0.01f))];
            b->setCarriedHeading(bodies.uniform(0.0f, 360.0f));
        } else {
            const std::size_t i = std::size_t(bodies.uniform(0.0f, float(inGrid.size()) - 0.01f));
            grid.remove(*inGrid[i]);
            EXPECT_EQ(inGrid[i]->gridSlot.grid, nullptr);
            inGrid.erase(inGrid.begin() + std::ptrdiff_t(i));
        }
        ASSERT_EQ(grid.size(), int(inGrid.size()));
        for (int q = 0; q < 8; ++q) {
            const float x = bodies.uniform(-20.0f, 20.0f), z = bodies.uniform(-20.0f, 20.0f);
            const BlockGrid::Box box{x, z, x + bodies.uniform(0.0f, 3.0f),
                                     z + bodies.uniform(0.0f, 3.0f)};
            grid.gatherBox(box, gathered);
            ASSERT_EQ(std::vector<const BlockBody*>(gathered.begin(), gathered.end()),
                      meeting(inGrid, box))
                << "round " << round;
        }
    }
    for (const BlockBody* b : inGrid) {
        const BlockGridSlot& s = b->gridSlot;
        for (const QuadFace& f : b->quads) {
            for (const Vec3& v : f.p) {
                EXPECT_LE(s.boxX0, b->position.x + v.x);
                EXPECT_GE(s.boxX1, b->position.x + v.x);
                EXPECT_LE(s.boxZ0, b->position.z + v.z);
                EXPECT_GE(s.boxZ1, b->position.z + v.z);
            }
        }
    }
    for (const BlockBody* b : inGrid) {
        std::vector<const BlockBody*> overlapping;
        for (const BlockBody* other : inGrid)
            if (other != b && b->overlaps(*other))
                overlapping.push_back(other);
        std::vector<const BlockBody*> kept(b->gridSlot.overlapping.begin(),
                                           b->gridSlot.overlapping.end());
        std::sort(kept.begin(), kept.end());
        std::sort(overlapping.begin(), overlapping.end());
        EXPECT_EQ(kept, overlapping);
        overlapped += int(kept.size());
    }
    EXPECT_GT(overlapped, 20);
    // A body whose place is not a number: every query meets it, and it leaves again.
    BlockBody& lost = bodies.add();
    lost.position.x = std::numeric_limits<float>::quiet_NaN();
    grid.insert(lost, --nextOrder);
    EXPECT_TRUE(lost.gridSlot.unbounded);
    grid.gatherBox(BlockGrid::Box{100.0f, -100.0f, 100.5f, -99.5f}, gathered);
    EXPECT_NE(std::find(gathered.begin(), gathered.end(), &lost), gathered.end());
    grid.remove(lost);
    grid.gatherBox(BlockGrid::Box{100.0f, -100.0f, 100.5f, -99.5f}, gathered);
    EXPECT_EQ(std::find(gathered.begin(), gathered.end(), &lost), gathered.end());
    // A body deleted while in the grid leaves it.
    const int before = grid.size();
    bodies.all.erase(std::find_if(bodies.all.begin(), bodies.all.end(),
                                  [&](const auto& b) { return b.get() == inGrid.back(); }));
    EXPECT_EQ(grid.size(), before - 1);
    inGrid.pop_back();
    grid.clear();
    EXPECT_EQ(grid.size(), 0);
    for (const BlockBody* b : inGrid)
        EXPECT_EQ(b->gridSlot.grid, nullptr);
}

// Sweeps aimed all round boxes, prisms and turned boxes, placed anywhere and some moving, from
// inside, touching, grazing edges and passing by: whenever the face tests record a hit, the box
// test of the faces kept the body, and whenever that keeps it, the grid gathers it for the
// sweep's box.
TEST(BlockGrid, TheFaceBoxKeepsEveryBodyAFaceTestHits) {
    RandomSource random{0xB0C5u};
    const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * unitDraw(random); };
    std::vector<std::unique_ptr<BlockBody>> hulls;
    hulls.push_back(buildBoxHull());
    hulls.push_back(buildPrismHull());
    hulls.push_back(buildHullShape2());
    hulls.push_back(buildHullShape6());
    BlockGrid grid;
    std::vector<BlockBody*> gathered;
    constexpr float dt = 0.016f;
    int hits = 0;
    int kept = 0;
    for (int i = 0; i < 200000; ++i) {
        const BlockBody& hull = *hulls[std::size_t(i) % hulls.size()];
        auto body = placeBlockBody(hull, uniform(0.3f, 2.0f), uniform(0.3f, 2.0f),
                                   uniform(0.3f, 2.0f), uniform(0.0f, 360.0f), false);
        const float span = i % 10 == 0 ? 30.0f : 9.0f;
        body->position = Vec3{uniform(-span, span), uniform(0.0f, 3.0f), uniform(-span, span)};
        if (i % 3 == 0)
            body->velocity =
                Vec3{uniform(-90.0f, 90.0f), uniform(-90.0f, 0.0f), uniform(-90.0f, 90.0f)};
        grid.insert(*body, 0);
        const float r = uniform(0.1f, 0.6f);
        const Sphere sphere{r,
                            Vec3{uniform(-2.0f, 2.0f), uniform(-1.0f, 3.0f), uniform(-2.0f, 2.0f)}};
        const float speed = unitDraw(random) < 0.2f ? 3.0f : 0.5f;
        const Vec3 move{uniform(-speed, speed), uniform(-speed, speed), uniform(-speed, speed)};
        const Vec3 relative = vec3Sub(move, vec3Scaled(body->velocity, dt));
        gHitRecord.reset();
        const bool hit = body->sweepSphere(sphere, relative);
        const bool mayMeet = BlockGrid::mayMeetFaces(body->gridSlot, sphere, relative);
        hits += hit;
        kept += mayMeet;
        ASSERT_FALSE(hit && !mayMeet) << "sweep " << i;
        const Sphere absolute{r, vec3Add(sphere.centre, body->position)};
        grid.gatherBox(BlockGrid::sweepBox(absolute, move, vec3Length(body->velocity), dt),
                       gathered);
        ASSERT_FALSE(mayMeet && gathered.empty()) << "sweep " << i;
        grid.remove(*body);
    }
    // Both outcomes were tried, and the box test turned sweeps away.
    EXPECT_GT(hits, 10000);
    EXPECT_LT(kept, 190000);
}
