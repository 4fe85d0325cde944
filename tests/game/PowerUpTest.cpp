// Power-ups and capsules: the conflict and expiry tables, weapon uses, multi-ball, the drop
// weights and drop timing, the help-drop bands, capsule motion and the effect handles.

#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/Capsule.h"
#include "game/Hud.h"
#include "game/PowerUp.h"
#include "level/Hut.h"
#include "render/Texture.h"
#include "level/LevelElement.h"
#include "tools/play_harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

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

TEST_F(PowerUpTest, EachTypeTimesOrCountsItsIconAndDrawsItsCell) {
    // Seconds of a timed type, uses of a counted one (instant types show for one second with no
    // count), the row of the HUD, and the 48-pixel cell of the icon sheet (column, row).
    struct Row {
        int type;
        bool leftRow; // bat power-ups
        float seconds;
        float uses;
        int column, row;
    };
    const Row rows[] = {
        {kMultiBall, false, 0, 0, 0, 2},  {kFireBall, false, 10, 0, 1, 1},
        {kBigBall, false, 10, 0, 0, 1},   {kSmallBall, false, 10, 0, 2, 3},
        {kLauncherBall, false, 10, 0, 2, 2}, {kFasterBalls, false, 0, 0, 2, 0},
        {kSlowerBalls, false, 0, 0, 3, 3}, {kNormalBalls, false, 0, 0, 1, 3},
        {kHomingBall, false, 8, 0, 1, 2}, {kCatchingBat, true, 30, 0, 0, 0},
        {kLongerBat, true, 0, 0, 1, 0},   {kShorterBat, true, 0, 0, 0, 3},
        {kLasers, true, 0, 5, 3, 0},      {kGuns, true, 0, 10, 3, 1},
        {kMissiles, true, 0, 5, 2, 1},    {kNormalBat, true, 0, 0, 3, 2},
        {kFastGame, false, 5, 0, 2, 0},   {kSlowGame, false, 5, 0, 3, 3},
        {kShield, true, 20, 0, 4, 0},     {kExtraLife, true, 0, 0, 4, 1},
    };
    std::unique_ptr<Texture> sheet(createTexture(256, 256, nullptr));
    HudResources resources;
    resources.iconSheet = sheet.get();
    setHudResources(resources);
    for (const Row& row : rows) {
        clearPowerUpHud();
        collect(row.type);
        const auto& icons = row.leftRow ? gLeftIcons : gRightIcons;
        ASSERT_EQ(icons.size(), 1u) << row.type;
        ASSERT_TRUE((row.leftRow ? gRightIcons : gLeftIcons).empty()) << row.type;
        const PowerUpIcon& icon = *icons.front();
        const bool instant = row.seconds == 0 && row.uses == 0;
        EXPECT_EQ(bool(icon.timed), row.seconds > 0 || instant) << row.type;
        EXPECT_EQ(bool(icon.showCount), !instant) << row.type;
        EXPECT_FLOAT_EQ(icon.remaining, instant ? 1.0f : row.seconds + row.uses) << row.type;
        h.renderer.clearCalls();
        drawPowerUpHud(&h.renderer);
        const auto calls = h.renderer.callsNamed("drawImageRectRegionTinted");
        ASSERT_EQ(calls.size(), 1u) << row.type;
        EXPECT_FLOAT_EQ(calls[0].values.at(4), float(row.column * 48)) << row.type;
        EXPECT_FLOAT_EQ(calls[0].values.at(5), float(row.row * 48)) << row.type;
    }
    clearPowerUpHud();
    setHudResources(HudResources{});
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

// The whole weight vector, the chance, the pressure and the slack of the drop choice for play
// states that between them take every branch of it. Each expected value is worked out by hand
// from the rules: one ball at base speed 6 gives pressure 1 x (2/11 + 0.5) = 0.6818182; a level
// clock of L seconds gives the base 8 (L/100)^2 + 0.75; the last drop 3 s ago gives h = 0.2.
TEST(DropWeights, ExactWeightsForEveryBranchOfTheChoice) {
    struct State {
        const char* name;
        int n;              // breakable blocks
        float levelSeconds; // the level clock
        int balls;          // real balls in play, base speed `speed`
        float speed;
        std::vector<int> capsules; // types with a capsule in play
        std::vector<int> icons;    // types collected, in order
        std::vector<std::uint8_t> hutEnds; // one hut per end kind
        bool hutTargets;           // the first hut still has a Rail Target
        float batSize;
        int lives, score, earned;
        int lastDrop;
        float weight[kPowerUpTypeCount];
        float chance, pressure, slack, effectiveBalls;
    };
    const State states[] = {
        {"one ball, plenty of slack", 30, 100, 1, 6, {}, {}, {}, false, 1.0f, 3, 0, 0, -1,
         {16, 1, 1, 1, 1, 1, 0.12f, 0, 1, 1, 1, 1, 3, 3, 3, 0, 0, 0, 1, 0.125f},
         0.4f, 0.6818182f, 8.0681818f, 1},
        // A lasers capsule adds 10: slack -1.93, and with 10 blocks left the few-blocks rule
        // still applies (g 1.5).
        {"no slack, few blocks", 10, 100, 1, 6, {kLasers}, {}, {}, false, 1.0f, 3, 0, 0, -1,
         {0, 0, 0, 1, 0, 1, 0.04f, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.0625f},
         0.25f, 10.6818182f, -1.9318182f, 1},
        // Lasers and guns capsules: slack -6.93, too little for the few-blocks rule.
        {"far below the base", 10, 100, 1, 6, {kLasers, kGuns}, {}, {}, false, 1.0f, 3, 0, 0, -1,
         {0, 0, 0, 1, 0, 1, 0.04f, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.0625f},
         0.1f, 15.6818182f, -6.9318182f, 1},
        // Base 2.75, slack 2.07: the middle band with little pressure, then g 1.5.
        {"middle band, few blocks", 10, 50, 1, 6, {}, {}, {}, false, 1.0f, 3, 0, 0, -1,
         {36, 1, 1.5f, 1, 1.5f, 1, 0.04f, 0, 1.5f, 1, 1, 1, 1.5f, 1.5f, 1.5f, 0, 0, 0, 1, 0.125f},
         0.4f, 0.6818182f, 2.0681818f, 1},
        // Three balls (w0 0.625) and a fire ball: pressure 3 x 0.6818 x 3, slack 2.61; the fire
        // icon quarters big ball and lets normal balls drop; slow game a x 3/4.
        {"middle band, three fire balls", 30, 100, 3, 6, {}, {kFireBall}, {}, false, 1.0f, 3, 0,
         0, -1,
         {0.625f, 0, 0.25f, 1, 1, 1, 0.12f, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0.09f, 1, 0.125f},
         0.25f, 6.1363636f, 2.6136364f, 3},
        // Five balls doubled by a multi-ball capsule: B 10 > 8; base 32.75; a longer bat at its
        // limit; the last drop was a shield; 2 lives and 300000 points with one life earned.
        {"many balls late in the level", 30, 200, 5, 6, {kMultiBall}, {}, {}, false, 2.0f, 2,
         300000, 1, kShield,
         {0, 0, 0, 1, 1, 1, 0.12f, 0, 0, 1, 0, 1, 3, 3, 3, 1, 1, 0.3f, 0, 0.35f},
         0.4f, 6.8181818f, 25.9318182f, 10},
        // 15 s into the level, one slow ball: base 0.93, pressure 0.5; no multi-ball yet,
        // homing and slower balls scaled down; 4 lives leave no room for an extra one.
        {"early in the level", 30, 15, 1, 4, {}, {}, {}, false, 1.0f, 4, 0, 0, -1,
         {0, 1, 1, 1, 1, 1, 0.024f, 0, 0.3f, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0},
         0.25f, 0.5f, 0.43f, 1},
        // Every pressure term: launcher x1.5, big ball x3, homing x2, small-ball icon x0.75,
        // shield +2, missiles icon 5 uses +10, lasers capsule +10, guns capsule +5.
        {"every pressure term", 30, 300, 1, 6,
         {kLauncherBall, kBigBall, kHomingBall, kLasers, kGuns}, {kSmallBall, kShield, kMissiles},
         {}, false, 1.0f, 3, 0, 0, -1,
         {16, 1, 0, 0, 0, 1, 0.12f, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0.125f},
         0.4f, 31.6022727f, 41.1477273f, 1},
        // Huts ending in kinds 2 and 3, the first still locked: no fire or big ball, half the
        // multi-ball, twice the catching bat.
        {"huts with a locked door", 30, 100, 1, 6, {}, {}, {2, 3}, true, 1.0f, 3, 0, 0, -1,
         {8, 0, 0, 1, 1, 1, 0.12f, 0, 1, 2, 1, 1, 3, 3, 3, 0, 0, 0, 1, 0.125f},
         0.4f, 0.6818182f, 8.0681818f, 1},
        // A hut of end kind 1, the shortest bat, and 150000 points with one life earned (below
        // the 200000 needed for another).
        {"short bat, no life yet", 30, 100, 1, 6, {}, {}, {1}, false, 0.75f, 3, 150000, 1, -1,
         {16, 0, 0, 1, 1, 1, 0.12f, 0, 1, 1, 1, 0, 3, 3, 3, 1, 0, 0, 1, 0},
         0.4f, 0.6818182f, 8.0681818f, 1},
    };
    const std::int32_t t = 100000;
    for (const State& state : states) {
        PlayHarness h;
        float hutX = -3.0f;
        for (const std::uint8_t end : state.hutEnds) {
            h.addHut(Vec3{hutX, 0.0f, 4.0f}, {Vec3{0, 0, 0}, Vec3{0, 0, 1.5f}, Vec3{0, 0, 3.0f}},
                     end);
            hutX += 6.0f;
        }
        h.build();
        if (state.hutTargets)
            h.field->huts.front()->targetCount = 1;
        Bat* const bat = h.addBat(0.0f);
        bat->targetSize = state.batSize;
        for (int i = 0; i < state.balls; ++i)
            h.addRealBall(Vec3{float(i) - 2.0f, 0.25f, 0.0f}, Vec3{0.0f, 0.0f, 6.0f})->baseSpeed =
                state.speed;
        std::vector<std::unique_ptr<PowerUpCapsule>> capsules;
        for (const int type : state.capsules)
            capsules.push_back(std::make_unique<PowerUpCapsule>(type, Vec3{}));
        for (const int type : state.icons) {
            PowerUpCapsule capsule(type, Vec3{});
            collectPowerUp(capsule);
        }
        h.seams.levelClock = state.levelSeconds;
        h.seams.livesValue = state.lives;
        h.seams.scoreValue = state.score;
        h.seams.extraLivesEarnedValue = state.earned;
        gLastDropTime = t - 3000;
        gLastDropType = state.lastDrop;
        const DropWeights w = computeDropWeights(state.n, t);
        for (int type = 0; type < kPowerUpTypeCount; ++type)
            EXPECT_NEAR(w.weight[type], state.weight[type], 1e-5f)
                << state.name << ": type " << type;
        EXPECT_NEAR(w.chance, state.chance, 1e-5f) << state.name;
        EXPECT_NEAR(w.pressure, state.pressure, 1e-4f) << state.name;
        EXPECT_NEAR(w.slack, state.slack, 1e-4f) << state.name;
        EXPECT_FLOAT_EQ(w.effectiveBalls, state.effectiveBalls) << state.name;
    }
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
