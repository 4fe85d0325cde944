// The bat on the play field alone: bounce directions, catching and launching, the lost-ball
// sequence with its lives and game over, size, mounts and the mouse steering.

#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PowerUp.h"
#include "level/LevelElement.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Plays the bat inside a harness and checks the state it leaves behind. The fixture builds a field
// with one block and a bat at x 0; a test then places balls, shots or capsules and advances time
// in 16 ms steps. Which call advances it matters: bat->update serves for size, mounts and motion,
// field->update for contacts, and h.step for a whole play step, which starts and runs the
// lost-ball sequence. Outward effects such as sounds, lives and camera calls are read back from
// h.seams. Catching is switched through the global gCatching, so the tests about it set it
// themselves.
constexpr float kDt = PlayHarness::kStepSeconds;

class BatTest : public ::testing::Test {
protected:
    PlayHarness h;
    Bat* bat = nullptr;

    void SetUp() override {
        ElementSpec spec;
        spec.position = Vec3{0.0f, 0.0f, 6.0f};
        h.addElement(spec); // a block left to break, so a lost ball counts
        h.build();
        bat = h.addBat(0.0f);
    }

    // A ball just in front of the bat at x offset cx moving straight at it.
    Ball* ballAt(float cx) {
        // At 6 units a second the ball covers 0.096 a step, so the 0.6 gap closes within seven
        // steps, well inside the 20-step limit of the loops that wait for contact.
        return h.addRealBall(Vec3{bat->position.x + cx, 0.25f, bat->position.z + 0.6f},
                             Vec3{0.0f, 0.0f, -6.0f});
    }
};

TEST_F(BatTest, PlacementFollowsTheSize) {
    // The expected places follow z = -7.8 + 0.3 x size and a half width of 1.1 x size: size 1
    // gives -7.5 and 1.1, size 2 gives -7.2 and 2.2.
    EXPECT_FLOAT_EQ(bat->position.z, -7.5f);
    EXPECT_FLOAT_EQ(bat->sweepHalfWidth, 1.1f);
    struct Row {
        float target, z, halfWidth;
    };
    for (const Row row : {Row{2.0f, -7.2f, 2.2f}, Row{0.75f, -7.575f, 0.825f}}) {
        bat->targetSize = row.target;
        // 250 steps are 4 s, time for sizeFactor to reach targetSize. The second row starts from
        // the first row's size 2, so shrinking is checked as well as growing.
        for (int i = 0; i < 250; ++i)
            bat->update(kDt);
        bat->placeForFrame();
        EXPECT_FLOAT_EQ(bat->sizeFactor, row.target);
        EXPECT_NEAR(bat->position.z, row.z, 1e-6f);
        EXPECT_NEAR(bat->sweepHalfWidth, row.halfWidth, 1e-6f);
        EXPECT_FLOAT_EQ(bat->halfDepth, row.target * 0.5f);
    }
}

TEST_F(BatTest, BounceDirectionTable) {
    struct Row {
        float cx, batSpeed;
        int sideSign; // sign of the exit vx
    };
    // The last row sets offset against motion: the ball lands right of centre while the bat moves
    // left at 40, and the motion decides the side.
    const Row rows[] = {{0.0f, 0.0f, 0},    {0.5f, 0.0f, 1},  {-0.5f, 0.0f, -1},
                        {1.1f, 0.0f, 1},    {-1.1f, 0.0f, -1}, {0.0f, 40.0f, 1},
                        {0.0f, -40.0f, -1}, {0.5f, -40.0f, -1}};
    float centreOffsetExit = 0.0f;
    for (const Row& row : rows) {
        // A harness for each row keeps the sounds and the ball of one row out of the checks of the
        // next.
        PlayHarness local;
        Bat* b = local.addBat(0.0f);
        b->velocity.x = row.batSpeed;
        Ball* ball = local.addRealBall(Vec3{row.cx, 0.25f, b->position.z + 0.6f},
                                       Vec3{0.0f, 0.0f, -6.0f});
        // Stops in the step that turns the ball round, so the exit velocity is read straight after
        // the bounce. The cap ends the loop if the ball never turns, and the assertion then names
        // the row.
        for (int i = 0; i < 20 && ball->velocity.z < 0.0f; ++i)
            local.field->update(kDt);
        ASSERT_GT(ball->velocity.z, 0.0f) << row.cx << " " << row.batSpeed;
        const float vx = ball->velocity.x;
        if (row.sideSign == 0)
            EXPECT_NEAR(vx, 0.0f, 1e-5f);
        else
            EXPECT_GT(vx * float(row.sideSign), 0.0f) << row.cx << " " << row.batSpeed;
        EXPECT_NEAR(vec3Length(ball->velocity), ball->speed, 1e-3f);
        // vx / vz is the slope of the exit path. It has to equal the slope of the normal, 0.5 /
        // 1.183 = 0.423: the ball leaves along the normal. Mirroring it about the normal would
        // give about 1.03.
        if (row.cx == 0.5f && row.batSpeed == 0.0f)
            centreOffsetExit = vx / ball->velocity.z;
        EXPECT_GE(local.seams.countSounds(GameSound::PuckHit), 1);
    }
    // Off centre by 0.5: the curved front's normal (0.5, 0, 0.45 + 0.6666 x 1.1) at the contact.
    EXPECT_NEAR(centreOffsetExit, 0.5f / (0.45f + 0.6666f * 1.1f), 0.01f);
}

TEST_F(BatTest, CatchingHoldsTheBallAtTheClampedFractionAndLaunchesWhenItEnds) {
    gCatching = true;
    Ball* ball = ballAt(1.0f);
    for (int i = 0; i < 20 && bat->heldCount == 0; ++i)
        h.field->update(kDt);
    ASSERT_EQ(bat->heldCount, 1);
    // A catch moves the ball from the field's count to the bat's, so it is counted in one place at
    // a time.
    EXPECT_EQ(h.field->ballCount, 0);
    EXPECT_EQ(bat->heldBalls.head, ball);
    // The held x is the contact offset divided by the half width, 1.0 / 1.1 = 0.909, and not the
    // 1.0 at which the ball arrived.
    EXPECT_NEAR(ball->position.x, 1.0f / 1.1f, 1e-5f);
    EXPECT_EQ(h.invariantFailure(), "");
    // A held ball is not a lost ball: steps go on without the lost-ball sequence.
    for (int i = 0; i < 30; ++i)
        h.step();
    EXPECT_FALSE(bat->lostBall);
    EXPECT_EQ(bat->heldCount, 1);
    // Clearing the flag is enough: the next step launches what is held without a call to
    // launchHeldBalls.
    gCatching = false;
    h.step();
    EXPECT_EQ(bat->heldCount, 0);
    EXPECT_EQ(h.field->ballCount, 1);
    EXPECT_GT(ball->velocity.z, 0.0f);
    EXPECT_GT(ball->velocity.x, 0.0f); // leaves towards its side
    EXPECT_EQ(h.seams.livesValue, 3);
}

TEST_F(BatTest, AClickInTheStepOrAProjectilePreventsTheCatch) {
    gCatching = true;
    h.seams.leftPressed = true;
    Ball* ball = ballAt(0.0f);
    for (int i = 0; i < 20 && ball->velocity.z < 0.0f; ++i)
        h.field->update(kDt);
    EXPECT_EQ(bat->heldCount, 0);
    EXPECT_GT(ball->velocity.z, 0.0f);

    // The press has to be cleared first, or it alone could explain why the projectile is not held.
    h.seams.leftPressed = false;
    auto shot = std::make_unique<Projectile>(0.1f);
    shot->position = Vec3{0.5f, 0.25f, bat->position.z + 0.4f};
    shot->velocity = Vec3{0.0f, 0.0f, -6.0f};
    Ball* projectile = h.field->addBall(std::move(shot));
    for (int i = 0; i < 20 && projectile->velocity.z < 0.0f; ++i)
        h.field->update(kDt);
    EXPECT_EQ(bat->heldCount, 0);
    EXPECT_TRUE(h.field->balls.contains(projectile));
    EXPECT_GT(projectile->velocity.z, 0.0f); // a shot hitting the first bat goes on
}

TEST_F(BatTest, ALostBallBurnsTakesALifeAndPlacesANewBall) {
    h.seams.livesValue = 2;
    // With a half width of 1.1 the bat covers x 4.9 to 7.1, so the ball at x 0 gets past it.
    bat->position.x = 6.0f;
    h.addRealBall(Vec3{0.0f, 0.25f, -7.0f}, Vec3{0.0f, 0.0f, -6.0f});
    int removedAt = -1;
    for (int i = 1; i <= 200 && removedAt < 0; ++i) {
        h.step();
        if (h.field->ballCount == 0)
            removedAt = i;
    }
    // Passing the bat does not remove the ball at once: 60 steps at 6 units a second are 5.76
    // units, from z -7 to below -12.
    ASSERT_GT(removedAt, 60);
    EXPECT_FALSE(bat->lostBall);
    h.step(); // the next step starts the sequence, once
    EXPECT_TRUE(bat->lostBall);
    EXPECT_EQ(h.seams.cameraSetups, 1);
    // The step that starts the sequence already counts down, so one step is gone from the 4 s.
    EXPECT_NEAR(bat->burnTimer, 4.0f - kDt, 1e-5f);
    int strongExplosions = 0;
    // Starts at 1 because the step that began the sequence is part of its length.
    int steps = 1;
    while (bat->lostBall && steps < 400) {
        const float before = bat->burnTimer;
        // Remembers the end of the sound log, so the loop below looks only at sounds this step
        // added.
        const std::size_t sounds = h.seams.sounds.size();
        h.step();
        ++steps;
        for (std::size_t k = sounds; k < h.seams.sounds.size(); ++k)
            if (h.seams.sounds[k].sound == GameSound::Explode) {
                if (before > 1.0f && bat->burnTimer <= 1.0f) {
                    EXPECT_FLOAT_EQ(h.seams.sounds[k].volume, 2.0f);
                }
                strongExplosions += h.seams.sounds[k].volume == 2.0f ? 1 : 0;
                // Below 1.4 s left only the crossing step explodes.
                if (before < 1.4f && !(before > 1.0f && bat->burnTimer <= 1.0f))
                    ADD_FAILURE() << "explosion at " << before;
            }
    }
    EXPECT_EQ(steps, 250); // 4 s of 16 ms steps
    // At least one and not exactly one, since explosions earlier in the burn may have volume 2 as
    // well.
    EXPECT_GE(strongExplosions, 1);
    EXPECT_EQ(h.seams.cameraSetups, 1);
    EXPECT_EQ(h.seams.livesValue, 1);
    EXPECT_EQ(bat->heldCount, 1);
    EXPECT_TRUE(bat->awaitingLaunch);
    EXPECT_FLOAT_EQ(bat->heldBalls.head->position.x, 0.25f);
    EXPECT_EQ(h.seams.cameraPresetsReapplied, 1);
    // It waits on the bat until launched.
    for (int i = 0; i < 100; ++i)
        h.step();
    // The field has no ball during these steps, yet the held one keeps a second sequence from
    // starting.
    EXPECT_EQ(bat->heldCount, 1);
    EXPECT_FALSE(bat->lostBall);
    Ball* launched = bat->launchHeldBalls();
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(h.field->ballCount, 1);
    EXPECT_FALSE(bat->awaitingLaunch);
    EXPECT_GT(launched->position.x, bat->position.x); // right of centre
}

TEST_F(BatTest, TheLastLifeEndsTheGame) {
    struct Row {
        int playMode;
        bool places;
        int inserts;
        bool placedFlag;
    };
    // Mode 1 inserts no score even though it would place, mode 0 inserts one and reports true, and
    // mode 2 inserts one that does not place and reports false.
    for (const Row row : {Row{1, true, 0, false}, Row{0, true, 1, true}, Row{2, false, 1, false}}) {
        PlayHarness local;
        ElementSpec spec;
        spec.position = Vec3{0.0f, 0.0f, 6.0f};
        local.addElement(spec);
        local.build();
        Bat* b = local.addBat(0.0f);
        // No ball is added, so the sequence starts by itself; the life it takes leads from 0 to
        // -1, which ends the game instead of placing a new ball.
        local.seams.livesValue = 0;
        local.seams.playModeValue = row.playMode;
        local.seams.highScorePlaces = row.places;
        b->resetPowerUps();
        // The sequence lasts 250 steps. The extra ten would show a repeated ending as surplus
        // entries in the exact lists below.
        for (int i = 0; i < 260; ++i)
            local.step();
        EXPECT_EQ(local.seams.livesValue, -1);
        EXPECT_EQ(b->heldCount, 0);
        EXPECT_EQ(local.seams.uiAnimations, (std::vector<int>{42, 55}));
        EXPECT_EQ(local.seams.mouseCaptures, (std::vector<bool>{false}));
        EXPECT_EQ(local.seams.highScoreInserts, row.inserts);
        ASSERT_EQ(local.seams.results.size(), 1u);
        EXPECT_EQ(local.seams.results[0], std::make_pair(1, row.placedFlag));
    }
}

TEST_F(BatTest, TheCatchFanRunsWhileCatching) {
    EXPECT_EQ(h.seams.catchFansStarted, 1);
    // 18 frames are placed, but the fan is told only of changes: the first false matches its
    // initial state, repeats add nothing, and true, false, true remain.
    for (bool catching : {false, true, true, false, false, true}) {
        gCatching = catching;
        for (int i = 0; i < 3; ++i)
            bat->placeForFrame();
    }
    EXPECT_EQ(h.seams.catchFanRuns, (std::vector<bool>{true, false, true}));
    // It follows the car.
    bat->position.x = 3.25f;
    bat->placeForFrame();
    EXPECT_EQ(h.seams.catchFanPlace.x, 3.25f);
    EXPECT_EQ(h.seams.catchFanPlace.z, bat->position.z);
}

TEST_F(BatTest, WeaponMountsRunOutAndBack) {
    bat->setGuns(true);
    // Each step adds 2 x 0.016 = 0.032, so 31 steps reach 0.992; the 32nd would give 1.024 and is
    // held at 1.
    for (int i = 0; i < 31; ++i)
        bat->update(kDt);
    EXPECT_LT(bat->gunMount, 1.0f); // 2 per second
    bat->update(kDt);
    EXPECT_FLOAT_EQ(bat->gunMount, 1.0f);
    bat->markGunFired();
    EXPECT_FLOAT_EQ(bat->gunMount, 0.75f);
    bat->setGuns(false);
    // Firing left 0.75 of the mount out; 40 steps take back up to 1.28, enough to bring it in
    // fully.
    for (int i = 0; i < 40; ++i)
        bat->update(kDt);
    EXPECT_LE(bat->gunMount, 0.0f);
    EXPECT_FLOAT_EQ(bat->missileMount, 0.0f);
}

TEST_F(BatTest, SidewaysMotionCountsItsDistance) {
    bat->velocity.x = 10.0f;
    bat->update(kDt);
    EXPECT_NEAR(bat->position.x, 0.16f, 1e-6f);
    EXPECT_NEAR(h.seams.batDistance, 0.16f, 1e-6f);
    // One update brings the smoothed speed to a tenth of the velocity, 1.0 of 10.
    EXPECT_NEAR(bat->smoothedSpeed, 1.0f, 1e-6f);
}

TEST(BatSteering, AZeroMillisecondTickGivesANumber) {
    const float zero = mouseSteering(128.0f, 12.0f, 0, 16);
    EXPECT_TRUE(std::isfinite(zero));
    // A tick of 0 ms has to steer like one of 1 ms, which keeps the result finite.
    EXPECT_FLOAT_EQ(zero, mouseSteering(128.0f, 12.0f, 1, 16));
    EXPECT_FLOAT_EQ(mouseSteering(128.0f, 0.0f, 0, 16), 0.0f);
    EXPECT_FLOAT_EQ(mouseSteering(255.0f, 10000.0f, 16, 16), 0.3f);
    EXPECT_FLOAT_EQ(mouseSteering(255.0f, -10000.0f, 16, 16), -0.3f);
    // With a first argument of 0 a factor of 0.2 remains, so the mouse still steers: 0.2 x 20 x
    // 0.0025 = 0.01.
    EXPECT_NEAR(mouseSteering(0.0f, 20.0f, 16, 16), 0.2f * 20.0f * 0.0025f, 1e-7f);
}

TEST_F(BatTest, CapsulesAreCaughtOnlyOutsideTheLostBallSequence) {
    auto add = [&](int type) {
        // The capsule starts 0.3 behind the bat's z, within reach, so a single step decides
        // whether it is caught.
        return h.field->addCapsule(
            std::make_unique<PowerUpCapsule>(type, Vec3{0.0f, 0.0f, bat->position.z - 0.3f}));
    };
    h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f}); // a ball in play
    add(kLongerBat);
    h.step();
    EXPECT_EQ(h.field->capsules.count, 0);
    EXPECT_EQ(h.seams.scoreValue, 500);
    EXPECT_EQ(h.seams.capsulesCaught, 1);
    EXPECT_FLOAT_EQ(bat->targetSize, 1.25f);
    EXPECT_EQ(h.seams.countSounds(GameSound::PowerUpPickup), 1);
    EXPECT_EQ(h.seams.countSounds(GameSound::Grow), 1);
    ASSERT_EQ(gLeftIcons.size(), 1u);

    // The state is set by hand, so a capsule placed just as the caught one was must now be refused
    // because of the sequence.
    bat->lostBall = true;
    bat->burnTimer = 4.0f;
    add(kGuns);
    h.field->update(kDt);
    EXPECT_EQ(h.field->capsules.count, 1); // neither caught nor moved
    EXPECT_FALSE(bat->gunsOn);
}

} // namespace
