// Power-ups and capsules: the conflict and expiry tables, weapon uses, multi-ball, the drop
// weights and drop timing, the help-drop bands, capsule motion and the effect handles.

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/PowerUp.h"
#include "level/LevelElement.h"
#include "tests/play_support/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr float kDt = PlayHarness::kStepSeconds;

class PowerUpTest : public ::testing::Test {
protected:
    PlayHarness h;
    Bat* bat = nullptr;
    Ball* ball = nullptr;

    void SetUp() override {
        bat = h.addBat(0.0f);
        ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    }

    void collect(int type) {
        PowerUpCapsule capsule(type, Vec3{});
        collectPowerUp(capsule);
    }

    std::set<int> activeTypes() const {
        std::set<int> out;
        for (auto* list : {&gLeftIcons, &gRightIcons})
            for (const auto& icon : *list)
                if (icon->active)
                    out.insert(icon->type);
        return out;
    }

    // Breakable cubes in a row at the back, n of them.
    void blocks(int n) {
        for (int i = 0; i < n; ++i) {
            ElementSpec spec;
            spec.position = Vec3{float(i % 14) - 7.0f, float(i / 14), 7.0f};
            h.addElement(spec);
        }
        h.build(); // a new field: the bat and the ball again
        bat = h.addBat(0.0f);
        ball = h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
    }
};

TEST_F(PowerUpTest, ConflictTable) {
    struct Row {
        std::vector<int> before;
        int caught;
        std::set<int> activeAfter;
    };
    const Row rows[] = {
        // A big ball cancels small, launcher and homing and keeps fire.
        {{kFireBall, kSmallBall}, kBigBall, {kFireBall, kBigBall}},
        {{kLauncherBall}, kBigBall, {kBigBall}},
        {{kHomingBall}, kSmallBall, {kSmallBall}},
        // Launcher or homing cancel big, small, fire, launcher and homing.
        {{kFireBall, kBigBall}, kHomingBall, {kHomingBall}},
        {{kHomingBall}, kLauncherBall, {kLauncherBall}},
        // Fire cancels launcher and homing, keeps the radius power-ups.
        {{kHomingBall, kSmallBall}, kFireBall, {kSmallBall, kFireBall}},
        // Normal balls end faster balls and both game speeds, and every ball power-up.
        {{kFasterBalls, kFastGame, kFireBall, kBigBall}, kNormalBalls, {kNormalBalls}},
        // Catching, weapons and normal bat size switch each other off.
        {{kCatchingBat, kGuns}, kLasers, {kLasers}},
        {{kLasers, kMissiles}, kNormalBat, {kNormalBat}},
        {{kShield}, kShield, {kShield}},
        {{kFastGame}, kSlowGame, {kSlowGame}},
        // Bat size power-ups leave the weapons alone.
        {{kGuns}, kLongerBat, {kGuns, kLongerBat}},
    };
    for (const Row& row : rows) {
        resetPowerUpHud();
        expireAllPowerUps();
        for (int type : row.before)
            collect(type);
        collect(row.caught);
        EXPECT_EQ(activeTypes(), row.activeAfter) << "caught " << row.caught;
    }
}

TEST_F(PowerUpTest, WhatEachPowerUpDoesAndUndoes) {
    collect(kFireBall);
    EXPECT_EQ(ball->mode, BallMode::Fire);
    EXPECT_EQ(h.seams.countSounds(GameSound::FireStart), 1);
    collect(kBigBall);
    EXPECT_FLOAT_EQ(ball->targetRadius, kBigBallRadius);
    EXPECT_EQ(ball->mode, BallMode::Fire);
    collect(kFasterBalls);
    EXPECT_FLOAT_EQ(ball->baseSpeed, 7.0f);
    collect(kFastGame);
    EXPECT_FLOAT_EQ(gGameSpeed, 2.0f);
    collect(kNormalBalls);
    EXPECT_EQ(ball->mode, BallMode::Normal);
    EXPECT_FLOAT_EQ(ball->targetRadius, kBallRadius);
    EXPECT_FLOAT_EQ(ball->baseSpeed, 6.0f);
    EXPECT_FLOAT_EQ(gGameSpeed, 1.0f);
    for (int i = 0; i < 3; ++i)
        collect(kSlowerBalls);
    EXPECT_FLOAT_EQ(ball->baseSpeed, 4.0f); // never below 4
    collect(kCatchingBat);
    EXPECT_TRUE(isCatching());
    collect(kGuns);
    EXPECT_FALSE(isCatching());
    EXPECT_TRUE(bat->gunsOn);
    for (int i = 0; i < 6; ++i)
        collect(kLongerBat);
    EXPECT_FLOAT_EQ(bat->targetSize, 2.0f);
    for (int i = 0; i < 6; ++i)
        collect(kShorterBat);
    EXPECT_FLOAT_EQ(bat->targetSize, 0.75f);
    collect(kShield);
    EXPECT_TRUE(gShieldOn);
    EXPECT_EQ(h.seams.handlesAlive, 2); // the catch fan and the shield
    expireAllPowerUps();
    EXPECT_FALSE(gShieldOn);
    EXPECT_EQ(h.seams.handlesAlive, 1);
    EXPECT_FLOAT_EQ(bat->targetSize, 1.0f);
    EXPECT_FALSE(isCatching());
    EXPECT_TRUE(activeTypes().empty());
    // Guns stay mounted: only the bat's reset takes weapons off.
    EXPECT_TRUE(bat->gunsOn);
    bat->resetPowerUps();
    EXPECT_FALSE(bat->gunsOn);
}

TEST_F(PowerUpTest, TimedPowerUpsExpireWithTheirIconsAndInstantOnesShowForASecond) {
    collect(kHomingBall);
    collect(kLongerBat);
    ASSERT_EQ(gRightIcons.size(), 1u);
    ASSERT_EQ(gLeftIcons.size(), 1u);
    EXPECT_TRUE(gRightIcons[0]->timed);
    EXPECT_FLOAT_EQ(gRightIcons[0]->remaining, 8.0f);
    EXPECT_FALSE(gLeftIcons[0]->showCount);
    EXPECT_EQ(gPowerUpBannerType, kLongerBat);
    EXPECT_FLOAT_EQ(gPowerUpBannerTimer, 5.0f);
    int steps = 0;
    while (ball->mode == BallMode::Homing && steps < 1000) {
        tickPowerUpHud(kDt);
        ++steps;
    }
    EXPECT_NEAR(steps, 500, 1); // 8 s
    // The instant icon went out after 1 s and was removed once faded; the homing icon fades.
    EXPECT_TRUE(gLeftIcons.empty());
    ASSERT_EQ(gRightIcons.size(), 1u);
    EXPECT_FALSE(gRightIcons[0]->active);
    for (int i = 0; i < 70; ++i)
        tickPowerUpHud(kDt);
    EXPECT_TRUE(gRightIcons.empty());
}

TEST_F(PowerUpTest, IconsSlideIntoTheirRows) {
    collect(kGuns);
    collect(kCatchingBat); // switches the guns' icon off; it fades out in its place
    collect(kFireBall);
    collect(kBigBall);
    tickPowerUpHud(kDt);
    ASSERT_EQ(gLeftIcons.size(), 2u);
    EXPECT_FLOAT_EQ(gLeftIcons[0]->targetX, 240.0f);
    EXPECT_FLOAT_EQ(gLeftIcons[1]->targetX, 288.0f);
    ASSERT_EQ(gRightIcons.size(), 2u);
    EXPECT_FLOAT_EQ(gRightIcons[1]->targetX, 512.0f);
    EXPECT_FLOAT_EQ(gRightIcons[1]->x, 400.0f);
    tickPowerUpHud(kDt);
    EXPECT_FLOAT_EQ(gRightIcons[1]->x, 400.0f + 512.0f * kDt);
    for (int i = 0; i < 30; ++i)
        tickPowerUpHud(kDt);
    EXPECT_FLOAT_EQ(gRightIcons[1]->x, 512.0f);
}

TEST_F(PowerUpTest, WeaponUsesTable) {
    struct Row {
        int type;
        bool (*use)();
        int uses;
        bool Bat::*flag;
    };
    const Row rows[] = {{kLasers, &useLaser, 5, &Bat::lasersOn},
                        {kGuns, &useGun, 10, &Bat::gunsOn},
                        {kMissiles, &useMissile, 5, &Bat::missilesOn}};
    for (const Row& row : rows) {
        EXPECT_FALSE(row.use()); // nothing collected
        collect(row.type);
        for (int i = 1; i <= row.uses; ++i) {
            EXPECT_TRUE(bat->*row.flag) << i;
            EXPECT_TRUE(row.use()) << i; // the last use still fires
        }
        EXPECT_FALSE(bat->*row.flag);
        EXPECT_FALSE(row.use());
        EXPECT_EQ(h.seams.countSounds(GameSound::Reload), 1);
        h.seams.sounds.clear();
    }
}

TEST_F(PowerUpTest, MultiBallSplitsAndStopsAt16) {
    ball->velocity = Vec3{0.0f, 0.0f, 6.0f};
    multiBall();
    ASSERT_EQ(h.field->ballCount, 2);
    const Ball* copy = h.field->balls.head;
    EXPECT_NEAR(copy->velocity.x, 6.0f * std::sin(0.3926991f), 1e-4f);
    EXPECT_NEAR(ball->velocity.x, -6.0f * std::sin(0.3926991f), 1e-4f);
    EXPECT_EQ(copy->combo, 50);
    for (int i = 0; i < 5; ++i)
        multiBall();
    EXPECT_EQ(ballsInPlay(*h.field), 16);
    // Projectiles do not count and are not copied.
    auto shot = std::make_unique<Projectile>(0.1f);
    h.field->addBall(std::move(shot));
    multiBall();
    EXPECT_EQ(ballsInPlay(*h.field), 16);
    EXPECT_EQ(h.field->ballCount, 17);
}

TEST_F(PowerUpTest, MultiBallOnHeldBallsSpreadsThemAlongTheBat) {
    h.field->removeBall(ball, true);
    struct Row {
        float place, first, copy;
    };
    for (const Row row : {Row{0.25f, 0.15f, 0.35f}, Row{0.95f, 0.8f, 1.0f},
                          Row{-1.0f, -1.0f, -0.8f}}) {
        while (Ball* held = bat->heldBalls.head) {
            bat->heldBalls.unlink(held);
            delete held;
        }
        bat->heldCount = 0;
        Ball* held = new Ball(kBallRadius);
        held->position.x = row.place;
        held->velocity = Vec3{0.0f, 0.0f, 1.0f};
        bat->holdBall(held);
        multiBall();
        ASSERT_EQ(bat->heldCount, 2);
        EXPECT_NEAR(held->position.x, row.first, 1e-6f);
        EXPECT_NEAR(bat->heldBalls.head->position.x, row.copy, 1e-6f);
        EXPECT_NEAR(bat->heldBalls.head->velocity.x, std::sin(0.7853982f), 1e-5f);
    }
}

TEST_F(PowerUpTest, DropTimingRules) {
    blocks(30);
    h.seams.levelClock = 100.0f;
    // One block left: no drop and no timing change.
    {
        const int n = h.field->breakableCount;
        h.field->breakableCount = 1;
        EXPECT_EQ(choosePowerUpDrop(), nullptr);
        EXPECT_EQ(gLastBreakTime, 0);
        h.field->breakableCount = n;
    }
    // Within 2 s of a drop: refused, and the last drop moves 100 ms earlier.
    gLastDropTime = 99000;
    EXPECT_EQ(choosePowerUpDrop(), nullptr);
    EXPECT_EQ(gLastDropTime, 98900);
    EXPECT_EQ(gLastBreakTime, 100000);
    // A drop time in the future (a new level's clock restarted): t - 100.
    gLastDropTime = 500000;
    EXPECT_EQ(choosePowerUpDrop(), nullptr);
    EXPECT_EQ(gLastDropTime, 99900);
}

TEST_F(PowerUpTest, DropWeightTable) {
    blocks(30);
    h.seams.levelClock = 100.0f;
    const std::int32_t t = 100000;
    // The starting weights: no capsule falls or runs, bat at size 1.
    DropWeights w = computeDropWeights(30, t);
    EXPECT_FLOAT_EQ(w.effectiveBalls, 1.0f);
    EXPECT_FLOAT_EQ(w.weight[kNormalBat], 0.0f);  // target size exactly 1
    EXPECT_FLOAT_EQ(w.weight[kNormalBalls], 0.0f); // nothing to cancel
    EXPECT_FLOAT_EQ(w.weight[kFastGame], 0.0f);    // fewer than 2 balls
    EXPECT_GT(w.weight[kLongerBat], 0.0f);
    EXPECT_GT(w.weight[kMultiBall], 0.0f);
    EXPECT_GT(w.weight[kExtraLife], 0.0f); // 3 lives, no extra life earned yet
    // The previous drop's type is excluded.
    gLastDropType = kLongerBat;
    EXPECT_FLOAT_EQ(computeDropWeights(30, t).weight[kLongerBat], 0.0f);
    gLastDropType = -1;
    // Bat-size exclusions.
    bat->targetSize = 2.0f;
    w = computeDropWeights(30, t);
    EXPECT_FLOAT_EQ(w.weight[kLongerBat], 0.0f);
    EXPECT_GT(w.weight[kNormalBat], 0.0f);
    bat->targetSize = 0.75f;
    EXPECT_FLOAT_EQ(computeDropWeights(30, t).weight[kShorterBat], 0.0f);
    bat->targetSize = 1.0f;
    // A falling capsule or a running power-up of a type excludes it.
    PowerUpCapsule falling(kGuns, Vec3{});
    collect(kHomingBall);
    w = computeDropWeights(30, t);
    EXPECT_FLOAT_EQ(w.weight[kGuns], 0.0f);
    EXPECT_FLOAT_EQ(w.weight[kHomingBall], 0.0f);
    EXPECT_GT(w.weight[kNormalBalls], 0.0f); // now something to cancel
    // The first 20 s: no multi-ball.
    h.seams.levelClock = 10.0f;
    EXPECT_FLOAT_EQ(computeDropWeights(30, 10000).weight[kMultiBall], 0.0f);
}

TEST_F(PowerUpTest, ExtraLifeWeightTable) {
    blocks(30);
    h.seams.levelClock = 100.0f;
    struct Row {
        int lives, score, earned;
        bool allowed;
        bool positive;
    };
    const Row rows[] = {
        {2, 0, 0, true, true},        {4, 0, 0, true, false},
        {2, 199999, 1, true, false},  {2, 200000, 1, true, true},
        {2, 599999, 2, true, false},  {2, 600000, 2, true, true},
        {2, 1200000, 3, true, true},  {2, 1199999, 3, true, false},
        {2, 5000000, 0, false, false},
    };
    for (const Row& row : rows) {
        h.seams.livesValue = row.lives;
        h.seams.scoreValue = row.score;
        h.seams.extraLivesEarnedValue = row.earned;
        gExtraLifeAllowed = row.allowed;
        const float w = computeDropWeights(30, 100000).weight[kExtraLife];
        EXPECT_EQ(w > 0.0f, row.positive) << row.lives << " " << row.score << " " << row.earned;
    }
    gExtraLifeAllowed = true;
    h.seams.livesValue = 3;
    gainExtraLife();
    EXPECT_EQ(h.seams.livesValue, 4);
    gainExtraLife();
    EXPECT_EQ(h.seams.livesValue, 4); // at most 4
    EXPECT_EQ(h.seams.extraLivesCounted, 2);
}

TEST_F(PowerUpTest, BreaksDropCapsulesAndNeverTwoWithin2Seconds) {
    blocks(30);
    setPlaySeams([&] {
        PlaySeams s = h.seams.seams();
        s.powerUps = &gamePowerUps();
        return s;
    }());
    std::vector<std::int32_t> dropTimes;
    std::vector<int> dropTypes;
    for (int i = 0; i < 400; ++i) {
        h.seams.levelClock = 30.0f + float(i) * 0.5f;
        BlockBody* block = h.field->blocks.head;
        ASSERT_NE(block, nullptr);
        const int before = h.field->capsules.count;
        h.seams.onBreakingHit(*block, nullptr); // the recording seam: nothing happens
        gamePowerUps().onBreakingHit(*block, ball);
        if (h.field->capsules.count > before) {
            dropTimes.push_back(playLevelClockMs());
            dropTypes.push_back(h.field->capsules.head->type);
            EXPECT_EQ(h.field->capsules.head->position.z, block->position.z);
            // Clear it so the next drops are not excluded for ever.
            PowerUpCapsule* c = h.field->capsules.head;
            h.field->capsules.unlink(c);
            delete c;
        }
    }
    ASSERT_GE(dropTimes.size(), 3u);
    for (std::size_t i = 1; i < dropTimes.size(); ++i) {
        EXPECT_GE(dropTimes[i] - dropTimes[i - 1], 2000);
        EXPECT_NE(dropTypes[i], dropTypes[i - 1]);
    }
}

TEST_F(PowerUpTest, HelpDropBands) {
    struct Row {
        int n;
        int candidates;
        std::int32_t interval;
    };
    const Row rows[] = {{1, 3, 15000}, {5, 3, 15000},  {6, 4, 15000},
                        {10, 4, 15000}, {11, 5, 25000}, {20, 5, 25000},
                        {21, 8, 35000}, {40, 8, 35000}, {41, 0, 0}};
    const int order[8] = {kHomingBall, kLauncherBall, kLasers,  kMultiBall,
                          kMissiles,   kGuns,         kBigBall, kFireBall};
    for (const Row& row : rows) {
        std::set<int> seen;
        for (int attempt = 0; attempt < 40; ++attempt) {
            h.field->clear();
            gBat = nullptr;
            resetPowerUpHud();
            h.addRealBall(Vec3{0.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f});
            h.field->breakableCount = row.n;
            gLastDropTime = 0;
            gLastBreakTime = 0;
            if (row.candidates == 0) {
                h.seams.levelClock = 100.0f;
                EXPECT_EQ(dropHelpPowerUp(), nullptr);
                continue;
            }
            h.seams.levelClock = float(row.interval - 16) / 1000.0f;
            EXPECT_EQ(dropHelpPowerUp(), nullptr) << row.n;
            h.seams.levelClock = float(row.interval) / 1000.0f;
            PowerUpCapsule* c = dropHelpPowerUp();
            ASSERT_NE(c, nullptr) << row.n;
            seen.insert(c->type);
            EXPECT_TRUE(c->position.x == -4.0f || c->position.x == 0.0f || c->position.x == 4.0f);
            EXPECT_EQ(gLastDropType, c->type);
            EXPECT_EQ(gLastBreakTime, row.interval);
            // Within 2 s of it nothing more.
            EXPECT_EQ(dropHelpPowerUp(), nullptr);
        }
        if (row.candidates == 0)
            continue;
        for (int type : seen) {
            const int* at = std::find(order, order + 8, type);
            EXPECT_LT(at - order, row.candidates) << row.n;
        }
        EXPECT_GE(int(seen.size()), 2) << row.n;
    }
}

TEST_F(PowerUpTest, HelpDropNeverWrapsAndHomingBlocksIt) {
    // Everything of the order present except homing: only homing can come, at k = 0.
    for (int type : {kLauncherBall, kLasers, kMultiBall, kMissiles, kGuns, kBigBall, kFireBall})
        gPowerUpTypes[type].capsulesInPlay = 1;
    h.field->breakableCount = 3;
    int drops = 0;
    for (int attempt = 0; attempt < 30; ++attempt) {
        gLastDropTime = gLastBreakTime = 0;
        h.seams.levelClock = 20.0f;
        if (PowerUpCapsule* c = dropHelpPowerUp()) {
            EXPECT_EQ(c->type, kHomingBall);
            ++drops;
            // A homing capsule present blocks every later help drop.
            gLastDropTime = gLastBreakTime = 0;
            EXPECT_EQ(dropHelpPowerUp(), nullptr);
            PowerUpCapsule* raw = h.field->capsules.head;
            h.field->capsules.unlink(raw);
            delete raw;
        }
    }
    EXPECT_GT(drops, 0);
    EXPECT_LT(drops, 30);
    // No ball in play: nothing.
    h.field->removeBall(ball, true);
    gLastDropTime = gLastBreakTime = 0;
    EXPECT_EQ(dropHelpPowerUp(), nullptr);
}

TEST_F(PowerUpTest, AMissedCapsuleFallsBouncesAndIsGoneBehindTheLineWithItsGlowEndedOnce) {
    h.field->removeBall(ball, true);
    bat->position.x = 6.0f;
    PowerUpCapsule* c =
        h.field->addCapsule(std::make_unique<PowerUpCapsule>(kGuns, Vec3{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(h.seams.countSounds(GameSound::PowerUpAppear), 1);
    EXPECT_EQ(gPowerUpTypes[kGuns].capsulesInPlay, 1);
    EXPECT_EQ(powerUpCount(kGuns), 1);
    const int handles = h.seams.handlesAlive;
    float lowest = 10.0f;
    bool bounced = false;
    float previousSpeed = c->verticalSpeed;
    int steps = 0;
    while (h.field->capsules.count > 0 && steps < 1000) {
        h.field->update(kDt);
        ++steps;
        if (h.field->capsules.count == 0)
            break;
        lowest = std::min(lowest, c->position.y);
        bounced = bounced || (previousSpeed < 0.0f && c->verticalSpeed > 0.0f);
        previousSpeed = c->verticalSpeed;
        if (c->position.z < -8.0f) {
            EXPECT_FALSE(c->hasGlow());
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_NEAR(float(steps) * kDt * 2.0f, 16.0f, 0.05f); // drifting 2 per second to z -16
    EXPECT_EQ(h.seams.handlesAlive, handles - 1);
    EXPECT_EQ(gPowerUpTypes[kGuns].capsulesInPlay, 0);
}

TEST_F(PowerUpTest, AnExpiredShieldThenALostBallThenANewLevelUseNoStaleEffect) {
    collect(kShield);
    EXPECT_EQ(h.seams.shieldsStarted, 1);
    for (int i = 0; i < 1300; ++i) // 20 s and the fade
        tickPowerUpHud(kDt);
    EXPECT_FALSE(gShieldOn);
    bat->resetPowerUps(); // expires everything again, shield off again
    bat->spawnHeldBall();
    collect(kShield);
    collect(kShield); // a running shield is ended before the new one starts
    EXPECT_EQ(h.seams.shieldsStarted, 3);
    h.field->clear();
    setShield(false);
    EXPECT_EQ(h.seams.handlesAlive, 0);
}

} // namespace
