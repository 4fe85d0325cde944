// The play field: breaking blocks (counts, scores, debris, huts), area damage, falling and
// settling, footprint overlap, the step order and emptying.
#include "game/PlayField.h"
#include "core/Random.h"
#include "game/BlockHulls.h"
#include "level/Hut.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class PlayFieldTest : public ::testing::Test {
protected:
    // A typed brick of the harness catalogue placed directly on the field.
    BlockBody* addBrick(std::uint16_t type, std::uint16_t material, const Vec3& at,
                        const Vec3& size = {1.0f, 1.0f, 1.0f}, float heading = 0.0f) {
        const PlayBlockType* t = h.catalogue->blockTypeById(type);
        // The hull is type 1's whatever type is asked for, so a bumper or a type 4 brick differs
        // from a plain one by its blockType alone.
        auto body = placeBlockBody(*h.catalogue->blockTypeById(1)->hull, size.x, size.y, size.z,
                                   heading, true);
        body->blockType = t;
        // Material 0 stands for no material at all, which still leaves an ordinary brick
        // breakable.
        body->material = material ? h.catalogue->blockMaterialById(material) : nullptr;
        body->breakable = !isBumperType(type) && (!body->material || body->material->breakable);
        body->position = at;
        // The rest height starts at the block's own base, so a brick placed in the air counts as
        // resting until the field looks for its support.
        body->restHeight = at.y;
        body->setHeading(heading);
        // The field takes ownership and counts the block here, so type, material and breakable
        // have to be set before this call.
        return h.field->addBlock(std::move(body));
    }

    PlayHarness h;
};

// Follows one break from the call to the end of the dying block. The ball's combo starts at 50,
// which is what the break scores, and only then rises to 100.
TEST_F(PlayFieldTest, DestroyCountsMovesAndScoresWithTheBallsCombo) {
    BlockBody* block = addBrick(1, 1, {1.0f, 0.0f, 2.0f});
    ASSERT_EQ(h.field->breakableCount, 1);
    ASSERT_EQ(h.field->blockCount, 1);
    DriftingBall* ball = h.addBall({0.0f, 0.25f, 0.0f}, {0.0f, 0.0f, 6.0f});
    // A homing ball holds a plain pointer to its target. The break must clear it, since the block
    // goes away half a second later.
    ball->homingTarget = block;
    h.field->destroyBlock(block, ball, true);

    EXPECT_EQ(h.field->breakableCount, 0);
    EXPECT_EQ(h.field->blockCount, 1); // counts live and dying blocks until cleared
    EXPECT_EQ(h.field->blocks.count, 0);
    EXPECT_EQ(h.field->dyingBlocks.head, block);
    EXPECT_FLOAT_EQ(block->dyingTimer, 0.5f);
    EXPECT_EQ(ball->homingTarget, nullptr);
    EXPECT_EQ(h.seams.blocksDestroyed, 1);
    EXPECT_EQ(h.seams.scoreValue, 50);
    EXPECT_EQ(ball->combo, 100);
    EXPECT_FLOAT_EQ(ball->comboTimer, 1.5f);
    ASSERT_EQ(h.field->scorePopups.count(), 1);
    EXPECT_EQ(h.field->scorePopups.at(0).value, 50);
    EXPECT_EQ(h.field->scorePopups.at(0).colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(h.field->scorePopups.at(0).scale, 0.02f);
    ASSERT_EQ(h.seams.bursts.size(), 1u);
    // For a unit brick the sum is 3, so the burst size is 0.99.
    EXPECT_FLOAT_EQ(h.seams.bursts[0].size, (0.5f + 1.0f + 0.5f + 1.0f) * 0.33f);
    // A block's position is the middle of its base, so the burst's centre lies half the height of
    // 1 above it.
    EXPECT_FLOAT_EQ(h.seams.bursts[0].centre.y, 0.5f);
    EXPECT_EQ(h.seams.bursts[0].colour >> 24, 0xFFu);
    // Material 1 is glass: the glass break sound at pitch 1..1.5.
    ASSERT_EQ(h.seams.sounds.size(), 1u);
    EXPECT_EQ(h.seams.sounds[0].sound, GameSound::SmashGlass);
    EXPECT_GE(h.seams.sounds[0].pitch, 1.0f);
    EXPECT_LT(h.seams.sounds[0].pitch, 1.5f);

    // The dying block goes after its 0.5 s.
    int steps = 0;
    // The limit of 100 steps ends the loop with a failed count instead of a hang if the timer does
    // not run down.
    while (h.field->dyingBlocks.count > 0 && steps < 100) {
        h.field->update(0.016f);
        ++steps;
    }
    // After 31 steps 0.004 s are left, so the 32nd step removes the block.
    EXPECT_EQ(steps, 32); // 0.5 / 0.016 = 31.25
}

// A real ball scores its combo and then gains 50, up to 500. A projectile or a break without a
// ball scores a flat 100 and leaves the combo and its timer alone. For real balls the popup scale
// is 0.02 plus 0.002 for each 50 above the first 50, so 450 gives 0.02 + 8 x 0.002 = 0.036.
TEST_F(PlayFieldTest, ComboTable) {
    struct Row {
        const char* name;
        std::int32_t comboBefore;
        bool projectile;
        bool withBall;
        std::int32_t scored;
        std::int32_t comboAfter;
        ColorRGBA colour;
        float scale;
    } rows[] = {
        {"first break", 50, false, true, 50, 100, 0xFFFFFFFFu, 0.02f},
        {"third break", 150, false, true, 150, 200, 0xFFFFFFFFu, 0.024f},
        {"just below the cap", 450, false, true, 450, 500, 0xFFFFFFFFu, 0.036f},
        {"at the cap", 500, false, true, 500, 500, 0xFFFFFFFFu, 0.038f},
        {"projectile", 250, true, true, 100, 250, 0xFFFFFF00u, 0.03f},
        {"no ball", 250, false, false, 100, 250, 0xFFFFFF00u, 0.03f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BlockBody* block = addBrick(1, 0, {0.0f, 0.0f, 3.0f});
        DriftingBall* ball = h.addBall({0.0f, 0.25f, 0.0f}, {}, row.projectile);
        ball->combo = row.comboBefore;
        // The score adds up over the rows, so each row is judged by the difference.
        const std::int32_t before = h.seams.scoreValue;
        // Emptying the popups makes index 0 this row's popup.
        h.field->scorePopups.clear();
        h.field->destroyBlock(block, row.withBall ? ball : nullptr, false);
        EXPECT_EQ(h.seams.scoreValue - before, row.scored);
        EXPECT_EQ(ball->combo, row.comboAfter);
        EXPECT_FLOAT_EQ(ball->comboTimer, row.withBall && !row.projectile ? 1.5f : 0.0f);
        ASSERT_EQ(h.field->scorePopups.count(), 1);
        EXPECT_EQ(h.field->scorePopups.at(0).colour, row.colour);
        EXPECT_NEAR(h.field->scorePopups.at(0).scale, row.scale, 1e-6f);
        // The ball leaves before the next row, which needs a new one with a combo timer of 0.
        h.field->removeBall(ball, true);
    }
    EXPECT_TRUE(h.seams.sounds.empty()); // no sound asked
}

// The expected numbers follow from m, which fits one side face (width times height) held between
// 0.5 and 2. Debris is 8 m pieces of size 0.1 + 0.15 m, and sparks are 3 m rounded down. For the
// smallest block m is 0.5, which gives 4 pieces of 0.175 and 1 spark.
TEST_F(PlayFieldTest, DebrisAndSparksFollowTheBlocksSize) {
    struct Row {
        Vec3 size; // full width, height, full depth
        int debris;
        float debrisSize;
        int sparks;
    } rows[] = {
        {{0.5f, 0.5f, 0.5f}, 4, 0.175f, 1}, // m 0.25 raised to 0.5
        {{4.0f, 2.0f, 4.0f}, 16, 0.4f, 6},  // m 8 cut to 2
        {{1.0f, 1.0f, 1.0f}, 8, 0.25f, 3},  // m 1
    };
    for (const Row& row : rows) {
        // Both lists are emptied so that the counts below belong to this row's break alone.
        h.field->debrisParticles.clear();
        h.field->explosionParticles.clear();
        BlockBody* block = addBrick(1, 4, {0.0f, 0.0f, 2.0f}, row.size);
        block->tint = 0xFF0000FFu;
        h.field->destroyBlock(block, nullptr, false);
        ASSERT_EQ(h.field->debrisParticles.count(), row.debris);
        EXPECT_EQ(h.field->explosionParticles.count(), row.sparks);
        for (int i = 0; i < row.debris; ++i) {
            const Particle& p = h.field->debrisParticles.at(i);
            EXPECT_FLOAT_EQ(p.size, row.debrisSize);
            EXPECT_FLOAT_EQ(p.life, 1.5f);
            EXPECT_GE(p.velocity.y, 2.0f);
            EXPECT_LT(p.velocity.y, 6.0f);
            // A texel of material 4 (0xFF0004ii) blended halfway to the tint 0xFF0000FF.
            const ColorRGBA c = p.colour;
            EXPECT_EQ(c >> 24, 0xFFu);
            EXPECT_EQ((c >> 16) & 0xFF, 0u);
            // The middle byte is (4 + 0) / 2 = 2. The low byte mixes an unknown texel value with
            // 255, so 127 is the least it can be.
            EXPECT_EQ((c >> 8) & 0xFF, 2u);
            EXPECT_GE(c & 0xFF, 127u);
        }
        const Particle& spark = h.field->explosionParticles.at(0);
        EXPECT_EQ(spark.colour, 0x40FFFFFFu);
        EXPECT_FLOAT_EQ(spark.life, 0.75f);
        EXPECT_LT(spark.delay, 0.3f);
        // The spark starts on the face towards the bat: for the block 4 deep at z 2 that is z 0.
        EXPECT_FLOAT_EQ(spark.position.z, 2.0f - row.size.z / 2.0f);
    }
    // Without a material the debris is plain grey.
    h.field->debrisParticles.clear();
    h.field->destroyBlock(addBrick(1, 0, {0.0f, 0.0f, 2.0f}), nullptr, true);
    EXPECT_EQ(h.field->debrisParticles.at(0).colour, 0x80808080u);
    // Without a material to choose the break sound, the general explosion plays at its plain
    // pitch.
    EXPECT_EQ(h.seams.sounds.back().sound, GameSound::Explode);
    EXPECT_FLOAT_EQ(h.seams.sounds.back().pitch, 1.0f);
}

// destroyBlock does not ask whether a block is breakable. It breaks the rock too, but must not
// lower breakableCount, which never included it and would drop below zero.
TEST_F(PlayFieldTest, UnbreakableBlocksBreakWithoutCountingOrBurst) {
    BlockBody* solid = addBrick(1, 41, {0.0f, 0.0f, 2.0f}); // solid_dark_rock
    ASSERT_FALSE(solid->breakable);
    EXPECT_EQ(h.field->breakableCount, 0);
    h.field->destroyBlock(solid, nullptr, false);
    EXPECT_EQ(h.field->breakableCount, 0);
    EXPECT_TRUE(h.seams.bursts.empty());
    EXPECT_EQ(h.seams.blocksDestroyed, 1);
    // A block already dying is not broken twice.
    h.field->destroyBlock(solid, nullptr, false);
    EXPECT_EQ(h.seams.blocksDestroyed, 1);
}

// With the front end screen requested, a break still adds its flat 100 points but shows no popup.
TEST_F(PlayFieldTest, DemoScreenScoresWithoutPopups) {
    h.seams.requestedScreen = kFrontEndScreenId;
    h.field->destroyBlock(addBrick(1, 0, {0.0f, 0.0f, 2.0f}), nullptr, false);
    EXPECT_EQ(h.seams.scoreValue, 100);
    EXPECT_EQ(h.field->scorePopups.count(), 0);
}

TEST_F(PlayFieldTest, RadiusDamageBreaksOnlyBreakableTypedBlocksItReaches) {
    BlockBody* nearBrick = addBrick(1, 0, {0.0f, 0.0f, 0.0f});
    BlockBody* farBrick = addBrick(1, 0, {5.0f, 0.0f, 0.0f});
    BlockBody* rock = addBrick(1, 41, {1.0f, 0.0f, 0.0f});
    BlockBody* bumper = addBrick(kBumperType, 0, {-1.0f, 0.0f, 0.0f});
    auto untyped = placeBlockBody(*h.catalogue->blockTypeById(1)->hull, 1, 1, 1, 0, true);
    untyped->position = {0.0f, 0.0f, 1.0f};
    BlockBody* doorway = h.field->addBlock(std::move(untyped));
    // Reaching just past 5 - sqrt(3) from the origin would take the far brick: stop short.
    DriftingBall* ball = h.addBall({0.0f, 0.25f, 0.0f}, {});
    ball->combo = 300;
    // With radius 0.5 the reach is 0.5 + sqrt(3), about 2.23. The rock, the bumper and the untyped
    // body are within it and survive only because of what they are; the far brick survives by
    // distance.
    h.field->radiusDamage({0.0f, 0.5f, 0.0f}, 0.5f);
    EXPECT_EQ(h.field->dyingBlocks.count, 1);
    EXPECT_EQ(h.field->dyingBlocks.head, nearBrick);
    EXPECT_EQ(h.seams.scoreValue, 100);
    // Area damage breaks blocks without a ball, so the score is the flat 100 and the waiting combo
    // of 300 stays.
    EXPECT_EQ(ball->combo, 300);
    EXPECT_EQ(h.seams.countSounds(GameSound::Explode), 1); // with sound
    EXPECT_TRUE(h.field->blocks.contains(farBrick));
    EXPECT_TRUE(h.field->blocks.contains(rock));
    EXPECT_TRUE(h.field->blocks.contains(bumper));
    EXPECT_TRUE(h.field->blocks.contains(doorway));
    // The boundary: distance 5 - radius - sqrt(3) must be below 0.
    h.field->radiusDamage({0.0f, 0.0f, 0.0f}, 5.0f - std::sqrt(3.0f) + 0.01f);
    EXPECT_FALSE(h.field->blocks.contains(farBrick));
}

// The homing pick counts the breakable typed blocks along the live list: rocks, bumpers and
// untyped bodies are passed over, broken blocks drop out, and a count past the end finds none.
TEST_F(PlayFieldTest, TheKthBreakableTypedBlockIsCountedAlongTheLiveList) {
    std::vector<BlockBody*> added;
    // Of the nine blocks, 1 and 5 are rocks and 3 and 7 are bumpers, which leaves five that count:
    // 0, 2, 4, 6 and 8.
    for (int i = 0; i < 9; ++i) {
        const float x = float(i) - 4.0f;
        if (i % 4 == 1)
            added.push_back(addBrick(1, 41, {x, 0.0f, 0.0f})); // solid rock
        else if (i % 4 == 3)
            added.push_back(addBrick(kBumperType, 0, {x, 0.0f, 0.0f}));
        else
            added.push_back(addBrick(1, 0, {x, 0.0f, 0.0f}));
    }
    auto untyped = placeBlockBody(*h.catalogue->blockTypeById(1)->hull, 1, 1, 1, 0, true);
    untyped->position = {0.0f, 0.0f, 3.0f};
    h.field->addBlock(std::move(untyped));
    // A plain scan serves as the reference. The counter moves only when both conditions before it
    // hold, so passed-over blocks take no number, and k = -1 matches nothing.
    const auto walk = [&](int k) -> BlockBody* {
        int i = 0;
        for (BlockBody* b = h.field->blocks.head; b; b = b->next)
            if (b->breakable && b->blockType && i++ == k)
                return b;
        return nullptr;
    };
    const auto expectWalk = [&](const char* when) {
        SCOPED_TRACE(when);
        // The range runs past both ends: -1, and numbers beyond the five countable blocks, must
        // give null.
        for (int k = -1; k < 8; ++k)
            EXPECT_EQ(h.field->breakableTypedBlock(k), walk(k)) << "k " << k;
    };
    // Proves that the fifth countable block exists, so the comparison is not merely null against
    // null.
    ASSERT_NE(walk(4), nullptr);
    expectWalk("as built");
    h.field->destroyBlock(added[4], nullptr, false); // a middle one
    h.field->destroyBlock(added[8], nullptr, false); // the head of the list
    h.field->destroyBlock(added[1], nullptr, false); // a rock: not counted anyway
    expectWalk("after breaks");
    h.field->clear();
    EXPECT_EQ(h.field->breakableTypedBlock(0), nullptr);
}

TEST_F(PlayFieldTest, BumperHitScoresFlashesAndStays) {
    BlockBody* bumper = addBrick(kBumperType, 0, {0.0f, 0.0f, 2.0f});
    // onHit takes no normal as an argument but reads the global hit record, so it is reset and
    // filled before the call.
    gHitRecord.reset();
    gHitRecord.normal = {1.0f, 0.0f, 0.0f};
    // The normal is horizontal, a side hit that would thud on an ordinary block. The bumper must
    // answer with its own sound and the flat 100 points instead.
    EXPECT_EQ(bumper->onHit(false, nullptr), 0);
    EXPECT_EQ(h.seams.scoreValue, 100);
    ASSERT_EQ(h.field->scorePopups.count(), 1);
    EXPECT_EQ(h.field->scorePopups.at(0).colour, 0xFFFF00FFu);
    EXPECT_EQ(bumper->flashTimer, 250);
    ASSERT_EQ(h.seams.ringFlashes.size(), 1u);
    EXPECT_FLOAT_EQ(h.seams.ringFlashes[0].centre.y, 0.5f);
    EXPECT_EQ(h.seams.countSounds(GameSound::Boing), 1);
    EXPECT_EQ(h.seams.countSounds(GameSound::Thud), 0);
    EXPECT_TRUE(h.field->blocks.contains(bumper));
}

// Two things decide the outcome: a breaking hit on a breakable block breaks it, and otherwise the
// block thuds unless the normal points straight up, as in a landing.
TEST_F(PlayFieldTest, HitOutcomes) {
    struct Row {
        const char* name;
        std::uint16_t material;
        bool breaking;
        float normalY;
        bool broken;
        int thuds;
    } rows[] = {
        {"breaking hit on a breakable brick", 1, true, 1.0f, true, 0},
        {"breaking hit on rock thuds from the side", 41, true, 0.0f, false, 1},
        {"landing on top of rock is silent", 41, true, 1.0f, false, 0},
        {"non-breaking side hit thuds", 1, false, 0.2f, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both records are emptied so that each row counts only its own thuds and breaking hits.
        h.seams.sounds.clear();
        h.seams.breakingHits.clear();
        BlockBody* block = addBrick(1, row.material, {0.0f, 0.0f, 2.0f});
        gHitRecord.reset();
        // The z part completes the normal to unit length: a y of 0.2 gives z sqrt(0.96), about
        // 0.98.
        gHitRecord.normal = {0.0f, row.normalY, std::sqrt(1.0f - row.normalY * row.normalY)};
        block->onHit(row.breaking, nullptr);
        EXPECT_EQ(h.field->dyingBlocks.contains(block), row.broken);
        EXPECT_EQ(h.seams.breakingHits.size(), row.broken ? 1u : 0u);
        EXPECT_EQ(h.seams.countSounds(GameSound::Thud), row.thuds);
    }
    // A body without a block type does nothing at all.
    auto untyped = placeBlockBody(*h.catalogue->blockTypeById(1)->hull, 1, 1, 1, 0, true);
    BlockBody* raw = h.field->addBlock(std::move(untyped));
    h.seams.sounds.clear();
    raw->onHit(true, nullptr);
    EXPECT_TRUE(h.field->blocks.contains(raw));
    EXPECT_TRUE(h.seams.sounds.empty());
}

TEST_F(PlayFieldTest, BallsLeaveOnAZeroResultOrOutsideTheArea) {
    DriftingBall* staying = h.addBall({0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    DriftingBall* ending = h.addBall({0.0f, 1.0f, 0.0f}, {});
    ending->stepsToLive = 0;
    h.addBall({14.99f, 1.0f, 0.0f}, {10.0f, 0.0f, 0.0f});   // out sideways this step
    h.addBall({0.0f, -14.99f, 0.0f}, {0.0f, -10.0f, 0.0f}); // below -15 this step
    h.addBall({0.0f, 1.0f, -14.99f}, {0.0f, 0.0f, -10.0f}); // behind the bat line
    ASSERT_EQ(h.field->ballCount, 5);
    // Each of the three fast balls moves 10 x 0.016 = 0.16 in this step, from 14.99 to 15.15 along
    // its axis. The fourth leaving ball stays inside and goes because its life has run out.
    h.field->update(0.016f);
    EXPECT_EQ(h.field->ballCount, 1);
    // Only the staying ball is looked at from here on, since the pointers to the others are no
    // longer valid.
    EXPECT_EQ(h.field->balls.head, staying);
    EXPECT_EQ(staying->updates, 1);
    EXPECT_EQ(h.seams.particleUpdates, 1);
    EXPECT_EQ(h.seams.effectUpdates, 1);
}

// A ball that hands itself to someone else during its update (as a catching bat takes a ball).
class HandedBall : public Ball {
public:
    explicit HandedBall(std::unique_ptr<Ball>& taker) : Ball(0.25f), m_taker(taker) {}
    int update(float) override {
        // With false the ball is unlinked but not deleted. It has to come first, so that the field
        // and the taker never own the ball at the same time.
        gPlayField->removeBall(this, false);
        m_taker.reset(this);
        position = {100.0f, 0.0f, 0.0f}; // far outside: the field must not act on it
        // Zero normally makes the field remove the ball. Here the field has to notice that the
        // ball is no longer its own, or it would delete an object the taker holds.
        return 0;
    }

private:
    std::unique_ptr<Ball>& m_taker;
};

// The handed ball is added between two others, so the step must carry on along the list after the
// current ball has been unlinked. Both neighbours get exactly one update.
TEST_F(PlayFieldTest, ABallHandedAwayDuringItsUpdateIsLeftAlone) {
    std::unique_ptr<Ball> taken;
    DriftingBall* after = h.addBall({0.0f, 1.0f, 0.0f}, {});
    h.field->addBall(std::make_unique<HandedBall>(taken));
    DriftingBall* before = h.addBall({0.0f, 1.0f, 0.0f}, {});
    h.field->update(0.016f);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(h.field->ballCount, 2);
    EXPECT_EQ(before->updates, 1);
    EXPECT_EQ(after->updates, 1);
}

TEST_F(PlayFieldTest, HutsStepWithTheFieldAndSparkIntoItsLists) {
    h.addHut({0.0f, 0.0f, 4.0f}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}}, 1);
    h.build();
    for (int i = 0; i < 13; ++i) // 0.208 s: one spark
        h.field->update(0.016f);
    // The spark may land in either list, so only the sum is fixed.
    EXPECT_EQ(h.field->explosionParticles.count() + h.field->fireParticles.count(), 1);
}

// Touching edges or corners are no overlap. A unit square turned by 45 degrees reaches 0.707 along
// x, so two centres touch at 0.5 + 0.707 = 1.207: 1.3 is apart and 1.15 overlaps. In both triangle
// rows the enclosing squares overlap, so only the triangle's own outline can tell the rows apart.
TEST_F(PlayFieldTest, FootprintOverlapTable) {
    struct Row {
        const char* name;
        std::uint16_t typeB;
        Vec3 posB;
        float headingB;
        bool overlap;
    } rows[] = {
        {"edge to edge", 1, {1.0f, 0.0f, 0.0f}, 0.0f, false},
        {"overlapping by 0.1", 1, {0.9f, 0.0f, 0.0f}, 0.0f, true},
        {"corner to corner", 1, {1.0f, 0.0f, 1.0f}, 0.0f, false},
        {"same place", 1, {0.0f, 0.0f, 0.0f}, 0.0f, true},
        {"turned 45 degrees, apart", 1, {1.3f, 0.0f, 0.0f}, 45.0f, false},
        {"turned 45 degrees, touching corner in", 1, {1.15f, 0.0f, 0.0f}, 45.0f, true},
        {"triangle beside the empty half", 1, {0.6f, 0.0f, -0.6f}, 0.0f, false},
        {"triangle on its full half", 1, {-0.6f, 0.0f, 0.6f}, 0.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        h.field->clear();
        // The row's name selects the setup, so a triangle row has to keep that word at its start.
        const bool triangle = std::string(row.name).rfind("triangle", 0) == 0;
        BlockBody* a = addBrick(triangle ? 4 : 1, 0, {0.0f, 0.0f, 0.0f});
        BlockBody* b = addBrick(row.typeB, 0, row.posB, {1.0f, 1.0f, 1.0f}, row.headingB);
        if (triangle)
            b->halfWidth = b->halfDepth = 0.25f; // a small square block
        // The answer must not depend on which block is asked, so both directions are checked.
        EXPECT_EQ(a->overlaps(*b), row.overlap);
        EXPECT_EQ(b->overlaps(*a), row.overlap);
    }
}

TEST_F(PlayFieldTest, AnUnsupportedBlockFallsOneUnitIn36StepsAndLands) {
    BlockBody* base = addBrick(1, 0, {0.0f, 0.0f, 0.0f});
    BlockBody* top = addBrick(1, 0, {0.0f, 1.0f, 0.0f});
    gBlockSupportTable.assign(2, nullptr);
    gBlockSupportTable[0] = top;
    gBlockSupportTable[1] = base;
    // Support indexes count from 1, with 0 for none: index 2 means slot 1 of the table, the base.
    top->supportIndex = 2;
    // The rest height is the support's base plus this offset, here 0 + 1.
    top->supportOffset = 1.0f;
    // Carried: it rests on its support.
    for (int i = 0; i < 50; ++i)
        h.field->update(0.016f);
    EXPECT_FLOAT_EQ(top->position.y, 1.0f);
    EXPECT_FLOAT_EQ(top->restHeight, 1.0f);

    // Breaking the base must also empty its slot in the table, which would otherwise keep pointing
    // at a block that is going away.
    h.field->destroyBlock(base, nullptr, false);
    EXPECT_EQ(gBlockSupportTable[1], nullptr);
    // Found unsupported within 0.25..0.5 s, then 36 falling steps to the floor.
    int waiting = 0;
    // The exact comparison works because the height does not change at all before the first step
    // that moves the block.
    while (top->position.y == 1.0f && waiting < 100) {
        h.field->update(0.016f);
        ++waiting;
    }
    EXPECT_GE(waiting, int(0.25f / 0.016f));
    EXPECT_LE(waiting, int(0.5f / 0.016f) + 2);
    EXPECT_EQ(top->supportIndex, 0);
    EXPECT_FLOAT_EQ(top->restHeight, 0.0f);
    // The step that found it unsupported set its rest height; the first falling step moves it
    // by fallSpeed 0, then fallSpeed grows by 0.0016 a step: after n falling steps it has
    // fallen 0.0016 n (n - 1) / 2. The loop above ended after the second, the first to move.
    int falling = 2;
    while (top->position.y > 0.0f && falling < 100) {
        h.field->update(0.016f);
        ++falling;
    }
    // By that formula 35 steps give a fall of 0.952 and 36 give 1.008, so the 36th passes the
    // floor and is cut to 0.
    EXPECT_EQ(falling, 36);
    EXPECT_FLOAT_EQ(top->position.y, 0.0f);
    EXPECT_FLOAT_EQ(top->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(top->supportTimer, 0.0f);
}

// No support index is set here, so the resting place has to come from the footprints below: the
// block is shifted by 0.2 and still overlaps the lower one.
TEST_F(PlayFieldTest, AFallingBlockComesToRestOnTheNextBlockBelow) {
    addBrick(1, 0, {0.0f, 0.0f, 0.0f});
    BlockBody* floating = addBrick(1, 0, {0.2f, 3.0f, 0.0f});
    int steps = 0;
    // A fall of 2 units takes 51 steps at the same growth of speed, so 400 leave ample time for
    // the wait and the landing.
    while (steps < 400) {
        h.field->update(0.016f);
        ++steps;
    }
    EXPECT_FLOAT_EQ(floating->position.y, 1.0f);
    EXPECT_FLOAT_EQ(floating->restHeight, 1.0f);
    EXPECT_FLOAT_EQ(floating->velocity.y, 0.0f);
    // A block beside it (edge to edge) is no support.
    BlockBody* beside = addBrick(1, 0, {1.0f, 0.5f, 0.0f});
    // The settled block does overlap this one's footprint, but its top at 2 lies above the base at
    // 0.5, so it gives no support either and the floor at 0 is the answer.
    EXPECT_FLOAT_EQ(h.field->supportHeight(*beside), 0.0f);
}

// supportHeight is not a pure query: a block sunk 0.005 into the top below is also lifted onto it,
// so its position changes during the call.
TEST_F(PlayFieldTest, SupportHeightSnapsABaseJustBelowATop) {
    addBrick(1, 0, {0.0f, 0.0f, 0.0f});
    BlockBody* above = addBrick(1, 0, {0.0f, 0.995f, 0.0f});
    EXPECT_FLOAT_EQ(h.field->supportHeight(*above), 1.0f);
    EXPECT_FLOAT_EQ(above->position.y, 1.0f);
}

TEST_F(PlayFieldTest, ClearEmptiesEverything) {
    BlockBody* a = addBrick(1, 0, {0.0f, 0.0f, 0.0f});
    addBrick(1, 0, {2.0f, 0.0f, 0.0f});
    // This puts one block on the dying list and fills the debris and popups, so clear has
    // something to empty in each of them.
    h.field->destroyBlock(a, nullptr, false);
    h.addBall({}, {});
    h.field->addBoundaryPlane({{0.0f, 1.0f, 0.0f}, 0.0f, nullptr});
    // Every slot points at the brick still alive, so an entry that clear left behind would be a
    // dangling pointer.
    gBlockSupportTable.assign(3, h.field->blocks.head);
    h.field->clear();
    EXPECT_EQ(h.field->blocks.count, 0);
    EXPECT_EQ(h.field->dyingBlocks.count, 0);
    EXPECT_EQ(h.field->balls.count, 0);
    EXPECT_EQ(h.field->ballCount, 0);
    EXPECT_EQ(h.field->breakableCount, 0);
    EXPECT_EQ(h.field->blockCount, 0);
    EXPECT_EQ(h.field->boundaryPlanes, nullptr);
    EXPECT_EQ(h.field->debrisParticles.count(), 0);
    EXPECT_EQ(h.field->scorePopups.count(), 0);
    EXPECT_GE(h.seams.effectDeletes, 1);
    for (BlockBody* entry : gBlockSupportTable)
        EXPECT_EQ(entry, nullptr);
    // Draw passes go to the drawing seam.
    h.field->drawSolid();
    h.field->drawShadows();
    h.field->drawEffects();
    h.field->refreshBlockFaces();
    EXPECT_EQ(h.seams.solidPasses + h.seams.shadowPasses + h.seams.effectPasses +
                  h.seams.faceLinePasses,
              4);
}

// The first constructor argument is the capacity. A full list refuses a new particle and keeps its
// contents.
TEST(ParticleLists, FullListsDropAndRemovalSwapsTheLastIn) {
    ParticleList list(3, 8);
    for (int i = 0; i < 3; ++i) {
        Particle p;
        p.size = float(i);
        EXPECT_TRUE(list.add(p));
    }
    Particle extra;
    extra.size = 9.0f;
    EXPECT_FALSE(list.add(extra));
    EXPECT_EQ(list.count(), 3);
    // The last particle, size 2, takes the freed slot. Order is not kept, and a loop that removes
    // as it goes has to look at the same index again.
    list.removeAt(0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_FLOAT_EQ(list.at(0).size, 2.0f);
}

} // namespace
