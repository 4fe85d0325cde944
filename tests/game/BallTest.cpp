// Balls and projectiles on the play field alone: the straight hit, combos, the bumper kick,
// the speed and energy rules, stuck handling, the bat line, projectiles, homing and huts.

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/PowerUp.h"
#include "level/BlockIds.h"
#include "level/Hut.h"
#include "level/LevelElement.h"
#include "level/PathRider.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives balls through a play field one fixed step at a time and compares motion, score, combo and
// block counts with worked numbers. Tests place elements, call build() to turn them into bodies in
// the field's lists, add a ball, and step until a condition holds. Results come from three places:
// the ball itself, the field's counters and lists, and the harness seams, which record score,
// sounds and broken blocks. The speed tests skip the field and update a ball directly. A step is
// 0.016 s (56250 steps make 900 s), so a ball at speed 6 moves 0.096 per step, and the step limits
// and tolerances rest on that.
constexpr float kDt = PlayHarness::kStepSeconds;

// googletest builds a new fixture for each test, so the field, score and sound records start
// afresh. Tests that go through a table make a harness per row instead, because the counts would
// otherwise carry over from one row to the next.
class BallTest : public ::testing::Test {
protected:
    PlayHarness h;

    // A unit cube (type 1, plain breakable material) standing on the floor at (x, 0, z).
    LevelElement* cube(float x, float z, std::uint16_t type = 1, std::uint16_t material = 1) {
        // The element must be placed before build(). The returned pointer allows changes until
        // then, as the homing test does when it raises a block.
        ElementSpec spec;
        spec.type = type;
        spec.material = material;
        spec.position = Vec3{x, 0.0f, z};
        return h.addElement(spec);
    }

    // Runs field steps until pred holds; the step number (1-based) or -1 within limit.
    template <typename P> int runUntil(P pred, int limit) {
        // The field is stepped before pred is asked, so a condition that already holds still costs
        // one step and returns 1. A pred that is always false makes this a plain run of limit
        // steps.
        for (int i = 1; i <= limit; ++i) {
            h.field->update(kDt);
            // Checked after every step and not fatal, so a broken invariant is reported near the
            // step that caused it while the run goes on.
            EXPECT_EQ(h.invariantFailure(), "");
            if (pred())
                return i;
        }
        // Most callers drop this result and assert the awaited state afterwards, which is what
        // reports a timeout.
        return -1;
    }
};

// Length over all three axes, so it includes vertical motion. It differs from Ball::speed, which
// leaves out the bumper kick and the loss of speed with height.
float speedOf(const Ball& b) {
    return vec3Length(b.velocity);
}

TEST_F(BallTest, AStraightHitOnACubeLandsInItsExactUpdateAndScores50) {
    cube(0.0f, 4.0f);
    h.build();
    // Installs the harness seams with the game's own power-ups in place of the harness's, so the
    // check for no capsules below runs against the real set. Score and block counts are still
    // recorded in h.seams.
    setPlaySeams([&] {
        PlaySeams s = h.seams.seams();
        s.powerUps = &gamePowerUps();
        return s;
    }());
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    const int hit = runUntil([&] { return h.seams.blocksDestroyed > 0; }, 100);
    // The cube's near face is at z 3.5 and the ball's radius is 0.25, so they touch with the
    // centre at 3.25. At 0.096 per step that is 33.85 steps, hence the 34th.
    EXPECT_EQ(hit, 34);
    EXPECT_EQ(h.seams.scoreValue, 50);
    // The hit scores the combo as it stood, 50, and then raises it by 50 for the next break.
    EXPECT_EQ(ball->combo, 100);
    EXPECT_FLOAT_EQ(ball->comboTimer, 1.5f);
    EXPECT_NEAR(ball->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ball->velocity.z, -ball->speed, 1e-3f); // 6 and the creep of the base speed
    EXPECT_NEAR(ball->speed, 6.0f, 0.01f);
    EXPECT_EQ(h.field->breakableCount, 0);
    EXPECT_EQ(h.field->capsules.count, 0); // the last block never drops a capsule
    // The combo falls back once 1.5 s pass without a break.
    runUntil([&] { return false; }, 93);
    // 93 steps are 1.488 s, just short of the 1.5 s timer. The next step makes 1.504 s and drops
    // the combo to 50.
    EXPECT_EQ(ball->combo, 100);
    runUntil([&] { return false; }, 1);
    EXPECT_EQ(ball->combo, 50);
}

TEST_F(BallTest, AFireBallBreaksThroughARowWithARisingCombo) {
    for (float z : {3.0f, 5.0f, 7.0f})
        cube(0.0f, z);
    h.build();
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    ball->mode = BallMode::Fire;
    runUntil([&] { return h.seams.blocksDestroyed == 3; }, 200);
    // The blocks stand 2 apart, about a third of a second at speed 6, so the 1.5 s combo timer
    // does not run out between breaks. Each break scores the current combo and then adds 50, which
    // leaves 200 after the third.
    ASSERT_EQ(h.seams.scoreAdds, (std::vector<std::int32_t>{50, 100, 150}));
    EXPECT_EQ(ball->combo, 200);
    EXPECT_GT(ball->velocity.z, 0.0f); // straight through, no reflection
    EXPECT_GT(h.field->fireParticles.count() + h.field->explosionParticles.count(), 0);
}

TEST_F(BallTest, ABigBallPassesThroughAndTheComboStopsAt500) {
    cube(0.0f, 4.0f);
    cube(3.0f, 4.0f);
    h.build();
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.5f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    // All three radii are set together so that the ball has its big size from the first step and
    // has nothing left to grow towards.
    ball->radius = ball->drawRadius = ball->targetRadius = kBigBallRadius;
    // Starts at the cap: the break scores 500, and the usual rise of 50 would give 550 if it were
    // not held.
    ball->combo = 500;
    runUntil([&] { return h.seams.blocksDestroyed == 1; }, 100);
    EXPECT_EQ(h.seams.scoreAdds.back(), 500);
    EXPECT_EQ(ball->combo, 500);
    EXPECT_GT(ball->velocity.z, 0.0f);
}

TEST_F(BallTest, ABumperKicksTheBallAndStays) {
    ElementSpec spec;
    spec.type = kBumperType;
    spec.position = Vec3{0.0f, 0.0f, 3.0f};
    h.addElement(spec);
    h.build();
    // Taken after build() as the baseline, so the test does not depend on whether a bumper counts
    // as breakable.
    const int breakable = h.field->breakableCount;
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    const int hit = runUntil([&] { return ball->kick > 0.0f; }, 100);
    ASSERT_GT(hit, 0);
    EXPECT_FLOAT_EQ(ball->kick, 9.0f);
    EXPECT_EQ(h.seams.scoreValue, 100);
    // The step speed was fixed before the hit.
    EXPECT_NEAR(speedOf(*ball), ball->speed, 1e-3f);
    EXPECT_LT(ball->velocity.z, 0.0f);
    h.field->update(kDt);
    // The kick acts from the update after the hit, less one step of decay: 9 - 3 * 0.016 = 8.952
    // on top of a speed just above 6.
    EXPECT_NEAR(speedOf(*ball), ball->speed + 9.0f - 3.0f * kDt, 1e-3f);
    EXPECT_NEAR(speedOf(*ball), 15.0f, 0.05f);
    EXPECT_EQ(h.field->breakableCount, breakable);
    // The bumper is the one block placed, so a count of 1 shows that it survived the hit.
    EXPECT_EQ(h.field->blocks.count, 1);
}

TEST(BallSpeed, SpeedRulesTable) {
    // The first four values are the starting state, steps is the number of updates, and the last
    // three are the state expected after them.
    struct Row {
        float gameSpeed, baseSpeed, speed, kick;
        int steps;
        float baseAfter, speedAfter, kickAfter;
    };
    // Worked for a few rows: 100 steps are 1.6 s, so the base gains 0.016 and a kick of 9 loses
    // 4.8 to leave 4.2. At game speed 2, 50 steps add 2.4 to 15 for 17.4, while 200 steps would
    // add 9.6 and stop at 20. At half speed the target is half of 6.016, or 3.008. 188 steps are
    // 3.008 s, just enough to use up the kick.
    const Row rows[] = {
        // Base speed creeps up 0.01 per second; speed follows at 3 per second.
        {1.0f, 6.0f, 6.0f, 0.0f, 100, 6.0f + 100 * kDt * 0.01f, 6.0f + 100 * kDt * 0.01f, 0.0f},
        // The ceiling of 15.
        {1.0f, 14.9999f, 15.0f, 0.0f, 10, 15.0f, 15.0f, 0.0f},
        // Game speed 2 with base 15: the target 30 is clamped to 20, reached at 3 per second.
        {2.0f, 15.0f, 15.0f, 0.0f, 50, 15.0f, 15.0f + 50 * 3.0f * kDt, 0.0f},
        {2.0f, 15.0f, 15.0f, 0.0f, 200, 15.0f, 20.0f, 0.0f},
        // Half game speed: speed falls to 3.
        {0.5f, 6.0f, 6.0f, 0.0f, 100, 6.0f + 100 * kDt * 0.01f, 3.0f + 0.008f, 0.0f},
        // A bumper's kick of 9 decays at 3 per second, gone in 3 s.
        {1.0f, 6.0f, 6.0f, 9.0f, 100, 6.0f + 100 * kDt * 0.01f, 6.0f + 100 * kDt * 0.01f,
         9.0f - 100 * 3.0f * kDt},
        {1.0f, 6.0f, 6.0f, 9.0f, 188, 6.0f + 188 * kDt * 0.01f, 6.0f + 188 * kDt * 0.01f, 0.0f},
    };
    for (const Row& row : rows) {
        PlayHarness h;
        // This is a global, so it is put back to 1 at the end of the row. The checks between are
        // EXPECTs, which do not leave the loop early, so the reset is reached even when a row
        // fails.
        gGameSpeed = row.gameSpeed;
        Ball ball(kBallRadius);
        ball.position = Vec3{0.0f, 0.25f, 0.0f};
        // Gives a direction only: update rescales the velocity to the ball's own speed plus kick,
        // as the last check of the row shows.
        ball.velocity = Vec3{1.0f, 0.0f, 0.0f};
        ball.baseSpeed = row.baseSpeed;
        ball.speed = row.speed;
        ball.kick = row.kick;
        for (int i = 0; i < row.steps; ++i)
            ball.update(kDt);
        EXPECT_NEAR(ball.baseSpeed, row.baseAfter, 1e-3f) << row.steps;
        EXPECT_NEAR(ball.speed, row.speedAfter, 0.01f) << row.gameSpeed << " " << row.steps;
        EXPECT_NEAR(ball.kick, row.kickAfter, 1e-3f);
        // On the floor the energy rule gives the step speed.
        EXPECT_NEAR(speedOf(ball), ball.speed + ball.kick, 0.02f);
        gGameSpeed = 1.0f;
    }
}

TEST(BallSpeed, BaseSpeedReaches15After900Seconds) {
    PlayHarness h;
    Ball ball(kBallRadius);
    ball.position = Vec3{0.0f, 0.25f, 0.0f};
    ball.velocity = Vec3{1.0f, 0.0f, 0.0f};
    // The creep of 0.01 per second adds 9 in this time, which takes a base speed of 6 to the
    // ceiling of 15. The 0.02 tolerance leaves room for rounding summed over 56250 small
    // additions.
    for (int i = 0; i < 56250; ++i) { // 900 s
        ball.update(kDt);
        // Put back after each step so that 900 s of flight does not carry the ball off; only the
        // creep of the speed matters here.
        ball.position = Vec3{0.0f, 0.25f, 0.0f};
    }
    EXPECT_NEAR(ball.baseSpeed, 15.0f, 0.02f);
    for (int i = 0; i < 1000; ++i)
        ball.update(kDt);
    // Another 16 s of creep would add 0.16, so this shows that the ceiling holds once reached.
    EXPECT_LE(ball.baseSpeed, 15.0f);
}

TEST_F(BallTest, TheEnergyRuleTiesSpeedToHeight) {
    // A ball thrown straight up at step speed 6 turns back near 1.8 above its rest height.
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 6.0f, 0.01f});
    float top = 0.0f;
    for (int i = 0; i < 120; ++i) {
        h.field->update(kDt);
        top = std::max(top, ball->position.y);
    }
    // The rise is measured from the rest height, where the centre is one radius above the floor.
    // The rule ties it to speed squared over 20: 36 / 20 = 1.8.
    EXPECT_NEAR(top - ball->radius, 1.8f, 0.1f);
    EXPECT_LE(top - ball->radius, ball->speed * ball->speed / 20.0f + 1e-3f);
}

TEST_F(BallTest, AZeroVelocityBallGetsASmallHorizontalVelocityAndNoNaN) {
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{});
    h.field->update(kDt);
    EXPECT_EQ(h.invariantFailure(), "");
    EXPECT_LE(std::fabs(ball->velocity.x), 0.1f);
    EXPECT_LE(std::fabs(ball->velocity.z), 0.1f);
    // Without some horizontal motion there would be no direction to scale up to the ball's speed,
    // so the two components may be small but not both zero.
    EXPECT_GT(ball->velocity.x * ball->velocity.x + ball->velocity.z * ball->velocity.z, 0.0f);
    for (int i = 0; i < 50; ++i)
        h.field->update(kDt);
    EXPECT_EQ(h.invariantFailure(), "");
}

TEST_F(BallTest, AHitTooFlatAcrossTheFieldGainsDepth) {
    // The plane faces -x at distance -8, so it bounds the field at x = 8. The ball touches it at x
    // = 7.75, which is 0.15 away and within two steps.
    h.field->addBoundaryPlane(BoundaryPlane{Vec3{-1.0f, 0.0f, 0.0f}, -8.0f});
    Ball* ball = h.addRealBall(Vec3{7.6f, 0.25f, 0.0f}, Vec3{6.0f, 0.0f, 0.5f});
    runUntil([&] { return ball->velocity.x < 0.0f; }, 10);
    ASSERT_LT(ball->velocity.x, 0.0f);
    // (6, 0, 0.5) reflects to (-6, 0, 0.5) and gains 0.5 of depth before the rescale.
    EXPECT_NEAR(ball->velocity.z / ball->velocity.x, -1.0f / 6.0f, 1e-3f);
}

TEST_F(BallTest, AWedgedBallReversesOnceThenShrinksWhileStuckAndRecovers) {
    // Floor and a plane 0.5 above it: a ball of radius 0.25 touches both and every sweep is a
    // push-out of fraction 0.
    h.field->addBoundaryPlane(BoundaryPlane{Vec3{0.0f, 1.0f, 0.0f}, 0.0f});
    h.field->addBoundaryPlane(BoundaryPlane{Vec3{0.0f, -1.0f, 0.0f}, -0.5f});
    const Vec3 start{0.0f, 0.25f, 0.0f};
    Ball* ball = h.addRealBall(start, Vec3{6.0f, 0.0f, 1.0f});
    h.field->update(kDt);
    // The first stuck step reverses the velocity and leaves the position and the radius alone.
    // Shrinking begins with the second.
    EXPECT_EQ(ball->stuckCount, 1);
    EXPECT_FLOAT_EQ(ball->radius, 0.25f);
    EXPECT_FLOAT_EQ(ball->position.x, start.x);
    EXPECT_FLOAT_EQ(ball->position.z, start.z);
    EXPECT_LT(ball->velocity.x, 0.0f);
    EXPECT_LT(ball->velocity.z, 0.0f);
    h.field->update(kDt);
    EXPECT_EQ(ball->stuckCount, 2);
    // The radii asserted from here on fit 0.25 * (1 - 0.09 * stuckCount): a count of 2 gives
    // 0.205, a count of 1 gives 0.2275, and the cap of 10 gives 0.025.
    EXPECT_NEAR(ball->radius, 0.205f, 1e-6f);
    // With the smaller radius the ball moves freely; each free step gives back a ninth.
    h.field->update(kDt);
    EXPECT_EQ(ball->stuckCount, 1);
    EXPECT_NEAR(ball->radius, 0.2275f, 1e-6f);
    EXPECT_EQ(h.invariantFailure(), "");
}

TEST_F(BallTest, AStuckCountIsCappedAt10) {
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.26f, 0.0f}, Vec3{6.0f, 0.0f, 1.0f});
    ball->stuckCount = 10;
    // A gap narrower than even a tenth of the ball keeps it stuck.
    h.field->addBoundaryPlane(BoundaryPlane{Vec3{0.0f, 1.0f, 0.0f}, 0.24f});
    // The planes bound y to 0.24 and 0.28, a gap of 0.04, while a ball of radius 0.025 is 0.05
    // across. It touches both even at its smallest size.
    h.field->addBoundaryPlane(BoundaryPlane{Vec3{0.0f, -1.0f, 0.0f}, -0.28f});
    ball->radius = 0.025f;
    h.field->update(kDt);
    EXPECT_EQ(ball->stuckCount, 10);
    EXPECT_NEAR(ball->radius, 0.025f, 1e-6f);
}

TEST_F(BallTest, BehindTheBatLineTable) {
    struct Row {
        bool shield;
        int screen;
        bool projectile;
        bool turnsBack;
    };
    const Row rows[] = {
        {true, kPlayScreenId, false, true},
        {false, kFrontEndScreenId, false, true}, // the attract demo bounces like the shield
        {false, kPlayScreenId, false, false},
        {true, kPlayScreenId, true, false}, // projectiles always fall away
    };
    for (const Row& row : rows) {
        PlayHarness local;
        gShieldOn = row.shield;
        // The screen and the shield flag both decide whether the ball turns back, so both are set
        // before the only step that the first checks look at.
        local.seams.requestedScreen = row.screen;
        std::unique_ptr<Ball> made;
        if (row.projectile)
            made = std::make_unique<Projectile>(0.1f);
        else
            made = std::make_unique<Ball>(kBallRadius);
        // Starts past the bat line and, for a full ball, partly over the side limit at x = 8.
        // Turning back also pulls it inside, to 8 - 0.25 = 7.75.
        made->position = Vec3{7.95f, 0.25f, -9.0f};
        made->velocity = Vec3{0.0f, 0.0f, -6.0f};
        Ball* ball = local.field->addBall(std::move(made));
        local.field->update(kDt);
        if (row.turnsBack) {
            EXPECT_GT(ball->velocity.z, 0.0f);
            EXPECT_FLOAT_EQ(ball->position.x, 8.0f - ball->radius);
        } else {
            EXPECT_LT(ball->velocity.z, 0.0f);
            EXPECT_LT(ball->velocity.y, 0.0f); // falling away under gravity 20
            // Counts the update already made above. The bounds of 55 and 80 steps are 0.88 s and
            // 1.28 s of falling before the field drops the ball.
            int steps = 1;
            // Watches ballCount and not the ball pointer, since the ball leaves the field during
            // this loop. The limit of 500 turns a ball that stays into a failure, not a hang.
            while (local.field->ballCount > 0 && steps < 500) {
                local.field->update(kDt);
                ++steps;
            }
            EXPECT_EQ(local.field->ballCount, 0);
            EXPECT_GT(steps, 55);
            EXPECT_LT(steps, 80);
        }
        // The shield flag is a global and outlives the row's harness, so it is cleared for the
        // rows and tests that follow.
        gShieldOn = false;
    }
}

TEST_F(BallTest, ProjectileImpactsTable) {
    // A bullet hitting a cube's side breaks it and goes; a laser bolt passes an unbreakable
    // block; a missile's blast breaks what stands near.
    cube(0.0f, 4.0f, 1, 1);
    cube(3.0f, 4.0f, 1, 41); // unbreakable
    cube(3.0f, 6.0f, 1, 1);  // behind it
    cube(-3.0f, 4.0f, 1, 1);
    cube(-2.0f, 4.0f, 1, 1); // next to the missile's target
    h.build();
    // Shots start at z 2 and fly straight along z, so x alone picks the target. The field takes
    // ownership of the shot.
    auto fire = [&](float x, ProjectileKind kind) {
        auto shot = std::make_unique<Projectile>(0.1f);
        shot->kind = kind;
        shot->position = Vec3{x, 0.35f, 2.0f};
        shot->velocity = Vec3{0.0f, 0.0f, kWeaponShotSpeed};
        shot->speed = shot->baseSpeed = kWeaponShotSpeed;
        return h.field->addBall(std::move(shot));
    };
    // The three shots share one field and blocksDestroyed is cumulative, so their order matters: 1
    // after the bullet, 2 after the bolt, 4 after the missile.
    fire(0.0f, ProjectileKind::Bullet);
    runUntil([&] { return h.field->ballCount == 0; }, 60);
    EXPECT_EQ(h.field->ballCount, 0);
    EXPECT_EQ(h.seams.blocksDestroyed, 1);
    EXPECT_EQ(h.seams.scoreAdds, (std::vector<std::int32_t>{100})); // a projectile scores 100

    fire(3.0f, ProjectileKind::LaserBolt);
    runUntil([&] { return h.seams.blocksDestroyed == 2; }, 60);
    EXPECT_EQ(h.seams.blocksDestroyed, 2); // through the unbreakable block to the one behind
    EXPECT_GT(h.field->ringParticles.count(), 0);
    // The bolt's sparks slow down by their drag.
    int sparks = 0;
    for (int i = 0; i < h.field->explosionParticles.count(); ++i)
        sparks += h.field->explosionParticles.at(i).drag == 2.0f;
    EXPECT_GT(sparks, 0);

    fire(-3.0f, ProjectileKind::Missile);
    runUntil([&] { return h.field->ballCount == 0; }, 60);
    EXPECT_EQ(h.seams.blocksDestroyed, 4); // its target and the block beside it
    EXPECT_GE(h.seams.countSounds(GameSound::Explode), 1);
    EXPECT_EQ(h.invariantFailure(), "");
}

TEST_F(BallTest, AHomingBallFindsOnlyBlocksOnTheFloor) {
    LevelElement* raised = cube(4.0f, 4.0f);
    // Lifted before build(), so the block's body is made at height 2, off the floor.
    raised->position.y = 2.0f;
    h.build();
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    ball->mode = BallMode::Homing;
    h.field->update(kDt);
    EXPECT_EQ(ball->homingTarget, nullptr);
    EXPECT_NEAR(ball->velocity.x, 0.0f, 1e-6f); // flies straight

    // A second field with the same layout but the block on the floor shows that height makes the
    // difference. The first harness is not stepped again after this.
    PlayHarness other;
    ElementSpec spec;
    spec.position = Vec3{4.0f, 0.0f, 4.0f};
    other.addElement(spec);
    other.build();
    Ball* homing = other.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    homing->mode = BallMode::Homing;
    other.field->update(kDt);
    ASSERT_NE(homing->homingTarget, nullptr);
    EXPECT_GT(homing->velocity.x, 0.0f); // steered towards the block
}

TEST_F(BallTest, ALauncherBallFiresHomingBulletsFromTheField) {
    cube(0.0f, 6.0f);
    cube(2.0f, 6.0f);
    h.build();
    Ball* ball = h.addRealBall(Vec3{0.0f, 0.25f, -2.0f}, Vec3{1.0f, 0.0f, 0.0f});
    ball->mode = BallMode::MissileLauncher;
    h.field->update(kDt);
    EXPECT_EQ(h.field->ballCount, 2);
    // New balls go in at the head of the list, so the head is the shot and not the launcher.
    const Ball* shot = h.field->balls.head;
    ASSERT_TRUE(shot->isProjectile());
    EXPECT_FLOAT_EQ(shot->radius, 0.09f);
    EXPECT_FLOAT_EQ(shot->baseSpeed, kWeaponShotSpeed);
    EXPECT_EQ(h.seams.countSounds(GameSound::Shoot), 1);
    // The bound allows for one step having already been taken off the half second: 0.484.
    EXPECT_GE(ball->modeTimer, 0.5f - kDt);
}

TEST_F(BallTest, CloneCopiesTheMotionButNotTheRiderOrCombo) {
    Ball* ball = h.addRealBall(Vec3{1.0f, 0.25f, 2.0f}, Vec3{0.0f, 0.0f, 6.0f});
    ball->mode = BallMode::Fire;
    ball->combo = 300;
    ball->targetRadius = kBigBallRadius;
    ball->stuckCount = 3;
    // Adding the ball may itself have counted as a new ball, so the clone is measured against this
    // value.
    const int before = h.seams.newBalls;
    std::unique_ptr<Ball> copy = ball->clone();
    EXPECT_EQ(copy->mode, BallMode::Fire);
    // Back to the starting combo, although the original stands at 300.
    EXPECT_EQ(copy->combo, 50);
    EXPECT_FLOAT_EQ(copy->targetRadius, kBigBallRadius);
    EXPECT_EQ(copy->stuckCount, 3);
    EXPECT_EQ(copy->rider, nullptr);
    EXPECT_FLOAT_EQ(copy->position.x, 1.0f);
    EXPECT_EQ(h.seams.newBalls, before + 1);
}

TEST(BallTexture, ByPlayerBankOrByTheme) {
    struct Row {
        int bank, theme, slot;
    };
    // A bank of -1 leaves the choice to the theme, and themes outside the known range, such as 10
    // and -3, give 0. Banks 2 and 8 are used as the slot whatever the theme. A bank of 12 gives 0
    // and not theme 0's slot 4, so a bank that is too high does not fall back to the theme.
    const Row rows[] = {{-1, 0, 4}, {-1, 1, 3}, {-1, 2, 3}, {-1, 3, kBallModelTextureSlot},
                        {-1, 4, 0}, {-1, 5, 1}, {-1, 6, 5}, {-1, 7, kEnvironmentTextureSlot},
                        {-1, 8, 2}, {-1, 9, 8}, {-1, 10, 0}, {-1, -3, 0},
                        {2, 9, 2},  {8, 0, 8},  {12, 0, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(ballTextureSlot(row.bank, row.theme), row.slot) << row.bank << " " << row.theme;
}

// A hut on the floor at z 4 with a straight track going back, open from the start.
class HutRideTest : public BallTest {
protected:
    Hut* hut = nullptr;
    BlockBody* doorway = nullptr;

    // The doorway is looked up after build() because it is a body in the field's block list,
    // recognised by having neither a block type nor a material.
    void makeHut(std::uint8_t endKind) {
        hut = h.addHut(Vec3{0.0f, 0.0f, 4.0f},
                       {Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.25f, 1.5f}, Vec3{0.0f, 0.25f, 3.0f}},
                       endKind);
        cube(-5.0f, 6.0f); // something left to break
        h.build();
        for (BlockBody* b = h.field->blocks.head; b; b = b->next)
            if (!b->blockType && !b->material)
                doorway = b;
        ASSERT_NE(doorway, nullptr);
    }
    // Hut numbers start at 1, the same numbering that an element's hutLink uses.
    Hut* playHut() const { return h.field->hutAt(1); }
};

TEST_F(HutRideTest, ABallEntersRidesAndLeavesAsAFireBall) {
    makeHut(1);
    EXPECT_EQ(h.invariantFailure(), "");
    Ball* ball =
        h.addRealBall(Vec3{doorway->position.x, 0.25f, doorway->position.z - 3.0f},
                      Vec3{0.0f, 0.0f, 6.0f});
    runUntil([&] { return ball->rider != nullptr; }, 100);
    ASSERT_NE(ball->rider, nullptr);
    // Entering pays 1000 at once. Leaving by an end kind that gives a bonus pays 1000 more, which
    // makes the 2000 below.
    EXPECT_EQ(h.seams.scoreValue, 1000);
    // Track points are relative to the hut, so the door in field space is the hut's position plus
    // the first point.
    const Vec3 door = vec3Add(playHut()->position, playHut()->path.points[0].vec());
    EXPECT_NEAR(ball->position.z, door.z, 0.2f);
    runUntil([&] { return ball->rider == nullptr; }, 300);
    EXPECT_EQ(ball->rider, nullptr);
    EXPECT_EQ(ball->mode, BallMode::Fire);
    EXPECT_EQ(h.seams.scoreValue, 2000);
    EXPECT_GT(ball->velocity.z, 0.0f); // leaves along the track's last segment
    EXPECT_GT(h.seams.ballDistance, 2.5f);
    EXPECT_EQ(h.seams.countSounds(GameSound::FireStart), 1);
}

TEST(HutRide, EndKindTable) {
    struct Row {
        std::uint8_t endKind;
        BallMode mode;
        float targetRadius;
        int balls;
        int score;
    };
    // End kind 0 changes nothing and pays for the entry alone. Kinds 1 to 3 give fire, a big ball
    // or a second ball, and pay another 1000 on leaving.
    const Row rows[] = {{0, BallMode::Normal, kBallRadius, 1, 1000},
                        {1, BallMode::Fire, kBallRadius, 1, 2000},
                        {2, BallMode::Normal, kBigBallRadius, 1, 2000},
                        {3, BallMode::Normal, kBallRadius, 2, 2000}};
    for (const Row& row : rows) {
        PlayHarness h;
        h.addHut(Vec3{0.0f, 0.0f, 2.0f}, {Vec3{0, 0, 0}, Vec3{0, 0, 1.5f}, Vec3{0, 0, 3.0f}},
                 row.endKind);
        h.build();
        BlockBody* doorway = nullptr;
        for (BlockBody* b = h.field->blocks.head; b; b = b->next)
            if (!b->blockType && !b->material)
                doorway = b;
        ASSERT_NE(doorway, nullptr);
        Ball* ball = h.addRealBall(Vec3{doorway->position.x, 0.25f, doorway->position.z - 1.0f},
                                   Vec3{0.0f, 0.0f, 6.0f});
        bool rode = false;
        // Stops at the first step where the ball has ridden and is off the track again, so the
        // checks see it as it leaves. The limit covers a ball that does not enter.
        for (int i = 0; i < 200 && !(rode && !ball->rider); ++i) {
            h.field->update(kDt);
            rode = rode || ball->rider;
        }
        EXPECT_TRUE(rode);
        EXPECT_EQ(ball->rider, nullptr);
        EXPECT_EQ(ball->mode, row.mode) << int(row.endKind);
        // Looks at the target radius because the end kind sets the size to grow to; the actual
        // radius may still be on its way.
        EXPECT_FLOAT_EQ(ball->targetRadius, row.targetRadius) << int(row.endKind);
        EXPECT_EQ(h.field->ballCount, row.balls) << int(row.endKind);
        EXPECT_EQ(h.seams.scoreValue, row.score) << int(row.endKind);
    }
}

TEST(HutRide, BreakingTheLastTargetOpensTheDoorForTheBall) {
    PlayHarness h;
    h.addHut(Vec3{3.0f, 0.0f, 4.0f}, {Vec3{0, 0, 0}, Vec3{0, 0, 1.5f}, Vec3{0, 0, 3.0f}}, 0);
    ElementSpec target;
    target.type = kRailTargetType;
    target.position = Vec3{0.0f, 0.0f, 4.0f};
    // Ties the target to the first hut, whose door stays shut while the target stands.
    target.hutLink = 1;
    h.addElement(target);
    ElementSpec other;
    other.position = Vec3{-5.0f, 0.0f, 6.0f};
    h.addElement(other);
    h.build();
    auto doorways = [&] {
        int n = 0;
        for (BlockBody* b = h.field->blocks.head; b; b = b->next)
            n += !b->blockType && !b->material ? 1 : 0;
        return n;
    };
    EXPECT_EQ(doorways(), 0);
    // The rail target and the plain block; the hut adds nothing to the count.
    EXPECT_EQ(h.field->breakableCount, 2);
    h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    for (int i = 0; i < 60 && h.seams.blocksDestroyed == 0; ++i) {
        h.field->update(kDt);
        ASSERT_EQ(h.invariantFailure(), "");
    }
    EXPECT_EQ(h.seams.blocksDestroyed, 1);
    // The loop ends on the step that breaks the target, so this also shows that the door opens in
    // that same update.
    EXPECT_EQ(doorways(), 1);
    EXPECT_EQ(h.seams.countSounds(GameSound::Door), 1);
    EXPECT_EQ(h.field->breakableCount, 1); // the doorway is not a block to break
}

TEST_F(HutRideTest, AFireBallAtAnOpenDoorwayNeitherEntersNorPassesButIsTurnedBackOnceStuck) {
    makeHut(0);
    Ball* ball =
        h.addRealBall(Vec3{doorway->position.x, 0.25f, doorway->position.z - 3.0f},
                      Vec3{0.0f, 0.0f, 6.0f});
    ball->mode = BallMode::Fire;
    // The doorway body keeps the default breakable flag, so a pass-through ball meets a
    // breaking face and does not reflect or enter; the body has no block type, so nothing breaks
    // and the ball keeps meeting the same face until its 20 sweeps run out: the stuck rule turns
    // it back.
    int flips = 0;
    for (int i = 0; i < 60; ++i) {
        // Sampled before the step so that a change of sign can be pinned to it. Counting the
        // changes shows that the ball turns once and then keeps going away.
        const float vz = ball->velocity.z;
        h.field->update(kDt);
        if (vz > 0.0f && ball->velocity.z < 0.0f) {
            ++flips;
            EXPECT_EQ(ball->stuckCount, 1);
            EXPECT_LT(ball->position.z, doorway->position.z - doorway->halfDepth);
        }
    }
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(ball->rider, nullptr);
    EXPECT_EQ(h.seams.scoreValue, 0);
    EXPECT_EQ(ball->mode, BallMode::Fire);
}

TEST_F(HutRideTest, MultiBallOnARidingBallRidesACopyBehind) {
    makeHut(0);
    Ball* ball =
        h.addRealBall(Vec3{doorway->position.x, 0.25f, doorway->position.z - 1.0f},
                      Vec3{0.0f, 0.0f, 6.0f});
    runUntil([&] { return ball->rider != nullptr; }, 100);
    ASSERT_NE(ball->rider, nullptr);
    // Lets the ball get some way along the track so that there is room behind it for the copy. The
    // assert that follows makes sure the ride has not ended by then.
    for (int i = 0; i < 20; ++i)
        h.field->update(kDt);
    ASSERT_NE(ball->rider, nullptr);
    multiBall();
    ASSERT_EQ(h.field->ballCount, 2);
    Ball* copy = h.field->balls.head;
    ASSERT_NE(copy->rider, nullptr);
    // A straight-line distance, which equals the distance along the track because makeHut lays a
    // straight one.
    const float gap = vec3Length(vec3Sub(ball->rider->worldPosition, copy->rider->worldPosition));
    EXPECT_NEAR(gap, 1.25f, 0.05f);
}

TEST_F(HutRideTest, AHutWithAOnePointTrackIsNotEntered) {
    // One point makes no segment to ride along. The hut still gets a doorway body, so the ball has
    // something to bounce off.
    hut = h.addHut(Vec3{0.0f, 0.0f, 4.0f}, {Vec3{0.0f, 0.25f, 0.0f}}, 0);
    cube(-5.0f, 6.0f);
    h.build();
    for (BlockBody* b = h.field->blocks.head; b; b = b->next)
        if (!b->blockType && !b->material)
            doorway = b;
    ASSERT_NE(doorway, nullptr);
    Ball* ball = h.addRealBall(Vec3{doorway->position.x, 0.25f, doorway->position.z - 2.0f},
                               Vec3{0.0f, 0.0f, 6.0f});
    runUntil([&] { return ball->velocity.z < 0.0f; }, 100);
    EXPECT_EQ(ball->rider, nullptr);
    EXPECT_LT(ball->velocity.z, 0.0f); // bounced off it
    // No entry bonus was paid, so the ball did not ride briefly and come back out between checks.
    EXPECT_EQ(h.seams.scoreValue, 0);
}

} // namespace
