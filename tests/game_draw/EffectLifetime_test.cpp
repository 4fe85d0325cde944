// Effects held by play objects that outlive them or die before them: the glow of a missed
// capsule and the shield beam across levels. Run under AddressSanitizer these show any touch of
// a freed effect.
#include "game/Capsule.h"
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlayField.h"
#include "game/PlaySeams.h"
#include "game/PowerUp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class HeldEffects : public ::testing::Test {
protected:
    void SetUp() override {
        PlaySeams seams;
        seams.effects = &effects;
        setPlaySeams(seams);
    }
    void TearDown() override {
        field.clear();
        setShield(false);
        deleteAllEffects();
        setPlaySeams(PlaySeams{});
    }
    GamePlayEffects effects;
    PlayField field;
};

TEST_F(HeldEffects, AMissedCapsuleFallsOutOfTheFieldWithItsGlowEndedOnce) {
    PowerUpCapsule* capsule =
        field.addCapsule(std::make_unique<PowerUpCapsule>(0, Vec3{2.0f, 1.0f, -6.0f}));
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->hasGlow());
    EXPECT_EQ(activeEffectCount(), 1);
    int steps = 0;
    while (field.capsules.count > 0 && steps < 2000) {
        field.update(0.016f);
        ++steps;
    }
    EXPECT_EQ(field.capsules.count, 0);
    EXPECT_GT(steps, 100);            // it drifted from z -6 to beyond -16
    EXPECT_EQ(activeEffectCount(), 0); // the glow faded out and deleted itself on the way
    for (int i = 0; i < 100; ++i)
        field.update(0.016f);
}

TEST_F(HeldEffects, ACapsuleClearedWithTheFieldWhileItsGlowShows) {
    field.addCapsule(std::make_unique<PowerUpCapsule>(0, Vec3{0.0f, 2.0f, 0.0f}));
    field.update(0.016f);
    field.clear(); // deletes the capsule (ending the glow) and every effect
    EXPECT_EQ(activeEffectCount(), 0);
    field.update(0.016f);
}

TEST_F(HeldEffects, AShieldExpiresThenABallIsLostThenANewLevelStarts) {
    setShield(true);
    for (int i = 0; i < 60; ++i)
        field.update(0.016f);
    ASSERT_EQ(activeEffectCount(), 1);
    EXPECT_EQ(gActiveEffects->state, EffectState::Hold);
    setShield(false); // expiry: the beam fades out and deletes itself
    for (int i = 0; i < 60; ++i)
        field.update(0.016f);
    EXPECT_EQ(activeEffectCount(), 0);
    expireAllPowerUps(); // a lost ball
    setShield(false);
    field.clear(); // a new level
    expireAllPowerUps();
    setShield(true);
    EXPECT_EQ(activeEffectCount(), 1);
}

TEST_F(HeldEffects, AShieldStillOnWhenTheLevelEnds) {
    setShield(true);
    field.update(0.016f);
    field.clear(); // deleteAllEffects takes the beam while the shield still holds it
    EXPECT_EQ(activeEffectCount(), 0);
    setShield(false);
    expireAllPowerUps();
    setShield(true);
    setShield(true); // a running shield is stopped before the new one
    for (int i = 0; i < 100; ++i)
        field.update(0.016f);
    EXPECT_EQ(activeEffectCount(), 1);
}

TEST_F(HeldEffects, ADoorwayHandleOutlivingItsEffect) {
    std::unique_ptr<HutDoorwayEffect> door = effects.startDoorway({}, Vec3{0, 0, -1}, 2.0f);
    ASSERT_NE(door, nullptr);
    deleteAllEffects();
    door.reset();
    std::unique_ptr<PlayEffectHandle> fan = effects.startCatchFan();
    ASSERT_NE(fan, nullptr);
    fan->setRunning(true);
    for (int i = 0; i < 50; ++i)
        updateAllEffects(0.016f);
    EXPECT_EQ(gActiveEffects->state, EffectState::Hold);
    fan.reset(); // the bat goes: its fan goes with it
    EXPECT_EQ(activeEffectCount(), 0);
}

} // namespace
