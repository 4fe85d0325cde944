/*
 * Steps effects by hand-picked times and checks phase, alpha, scale and state until they delete
 * themselves. A new effect joins the list headed by gActiveEffects, so tests may drop their
 * pointers and the fixture's teardown removes what is left. An update can destroy the effect it
 * runs on, so the list is asked whether an effect is still there before it is read again. Holder
 * pointers, pooled allocation and the ring mesh's index order are covered towards the end.
 */
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PlaySeams.h"
#include "scene/Primitive.h"
#include "scene/SceneNode.h"
#include "scene/VertexBuffer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float kStep = 0.001f;

class EffectTest : public ::testing::Test {
protected:
    void TearDown() override {
        deleteAllEffects();
        // The forced pool failure is a global switch, so it is turned off here even when a test
        // stops early at a failed ASSERT; left on, it would starve the tests that follow.
        failEffectPoolsForTesting(false);
    }
    // Steps of kStep until no effect is left (at most limit); the steps taken.
    static int stepsUntilEmpty(int limit) {
        int steps = 0;
        while (gActiveEffects && steps < limit) {
            updateAllEffects(kStep);
            ++steps;
        }
        return steps;
    }
    // Compares addresses only and never reads through e, so it can be asked about an effect that
    // has already deleted itself.
    static bool isActive(const Effect* e) {
        for (const Effect* p = gActiveEffects; p; p = p->next)
            if (p == e)
                return true;
        return false;
    }
};

TEST_F(EffectTest, BurstAndFlashLastANinthPlusASixthPlusAThirdAndGrowToThreeTimesTheirSize) {
    for (int kind = 0; kind < 2; ++kind) {
        Effect* e = kind == 0 ? static_cast<Effect*>(new BurstEffect({1, 2, 3}, 0xFFFF8000u, 2.0f))
                              : new RingFlashEffect({1, 2, 3}, 2.0f);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->state, EffectState::Appear);
        float largest = 0.0f;
        int steps = 0;
        while (isActive(e) && steps < 2000) {
            // Read before the update, because the update that ends the effect also deletes it and
            // e would dangle.
            largest = std::max(largest, e->node->transform.scale.x);
            updateAllEffects(kStep);
            ++steps;
        }
        // The phase runs at 9, 6 and 3 per second in turn: 0.111 + 0.167 + 0.333 = 0.611 s, or
        // about 611 steps. Scale is size times phase, so size 2 peaks at 2 * 3 = 6.
        const float expected = (1.0f / 9.0f + 1.0f / 6.0f + 1.0f / 3.0f) / kStep;
        EXPECT_NEAR(float(steps), expected, 4.0f) << "kind " << kind;
        EXPECT_NEAR(largest, 6.0f, 0.02f) << "kind " << kind;
    }
}

TEST_F(EffectTest, StatesAlphaAndScaleFollowThePhase) {
    BurstEffect* e = new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
    e->update(0.05f); // phase 0.45
    EXPECT_EQ(e->alpha, int(0.45f * 255.0f));
    EXPECT_NEAR(e->node->transform.scale.y, 0.45f, 1e-5f);
    e->update(0.07f); // phase 1.08: hold
    EXPECT_EQ(e->state, EffectState::Hold);
    e->update(0.16f); // phase 2.04: fade
    // The step that crosses phase 2 changes the state but still leaves alpha at 255; the fall
    // begins with the next step.
    EXPECT_EQ(e->alpha, 255);
    EXPECT_EQ(e->state, EffectState::Fade);
    e->update(0.2f); // phase 2.64
    // Fading uses the part of the phase above 2: 0.64 * 255 is cut to 163, so alpha is 255 - 163 =
    // 92.
    EXPECT_EQ(e->alpha, 255 - int((e->phase - 2.0f) * 255.0f));
    EXPECT_FALSE(e->node->hidden());
    e->update(0.2f); // phase 3: expire, hidden
    EXPECT_EQ(e->state, EffectState::Expire);
    EXPECT_TRUE(e->node->hidden());
    EXPECT_FLOAT_EQ(e->phase, 3.0f);
    // Expiry needs one further update to delete the effect, even one of zero length; e must not be
    // read afterwards.
    e->update(0.0f);
    EXPECT_EQ(gActiveEffects, nullptr);
}

TEST_F(EffectTest, KillSendsAStartedEffectToFadeAndANeverStartedOneToExpire) {
    BurstEffect* started = new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
    started->kill();
    EXPECT_EQ(started->state, EffectState::Fade);

    // A glow forced back to idle, then killed: deleted on its next update, never drawn.
    CapsuleGlowEffect* idle = new CapsuleGlowEffect({}, 0xFFFFFFFFu, 1.0f);
    idle->state = EffectState::Idle;
    idle->kill();
    EXPECT_EQ(idle->state, EffectState::Expire);
    idle->update(kStep);
    EXPECT_FALSE(isActive(idle));
    EXPECT_TRUE(isActive(started));

    // A catch fan killed while idle goes through expire back to idle and stays.
    CatchFanEffect* fan = new CatchFanEffect;
    EXPECT_EQ(fan->state, EffectState::Idle);
    fan->kill();
    fan->update(kStep);
    EXPECT_EQ(fan->state, EffectState::Idle);
    EXPECT_TRUE(isActive(fan));
    // Started and killed, it fades and returns to idle after phase 2.
    fan->start();
    // 300 steps are 0.3 s, more than the 0.278 s a burst needs to reach phase 2, so still being in
    // hold shows that the fan waits for a kill.
    for (int i = 0; i < 300; ++i)
        fan->update(kStep);
    EXPECT_EQ(fan->state, EffectState::Hold);
    EXPECT_EQ(fan->alpha, 255);
    fan->kill();
    for (int i = 0; i < 400; ++i)
        fan->update(kStep);
    EXPECT_EQ(fan->state, EffectState::Idle);
    EXPECT_EQ(fan->alpha, 0);
    EXPECT_TRUE(isActive(fan));
}

TEST_F(EffectTest, GlowsAndDoorwaysHoldUntilKilled) {
    CapsuleGlowEffect* glow = new CapsuleGlowEffect({}, 0xFFFFFFFFu, 1.5f);
    DoorwayEffect* door = new DoorwayEffect({}, Vec3{0.0f, 0.0f, 1.0f}, 2.0f);
    for (int i = 0; i < 5000; ++i)
        updateAllEffects(kStep);
    EXPECT_EQ(glow->state, EffectState::Hold);
    EXPECT_FLOAT_EQ(glow->node->transform.scale.x, 1.5f);
    EXPECT_FLOAT_EQ(door->node->transform.scale.z, 2.0f);
    // The doorway's rows: second row the direction, third up x direction, first their cross.
    const Mat3& r = door->node->transform.rotation;
    // With direction (0,0,1) the second row is (0,0,1), the third (1,0,0) and the first (0,1,0).
    // The matrix is stored row by row, which puts the ones at 5, 6 and 1.
    EXPECT_FLOAT_EQ(r.m[5], 1.0f);
    EXPECT_FLOAT_EQ(r.m[6], 1.0f);
    EXPECT_FLOAT_EQ(r.m[1], 1.0f);
    glow->kill();
    door->kill();
    EXPECT_LT(stepsUntilEmpty(5000), 5000);
}

TEST_F(EffectTest, ShieldHoldsWhileItsFlagIsOnThenFades) {
    bool on = true;
    // The shield keeps reading the flag through this pointer, so the variable has to outlive it;
    // the list is drained below before the scope ends.
    ShieldEffect* shield = new ShieldEffect({0, 0.3f, -8.3f}, 0xFFFFFFFFu, 16.0f, 1.0f, &on);
    shield->update(0.1f); // phase 0.5
    EXPECT_FLOAT_EQ(shield->node->transform.scale.x, 16.0f);
    EXPECT_FLOAT_EQ(shield->node->transform.scale.y, 0.5f);
    for (int i = 0; i < 1000; ++i)
        shield->update(kStep);
    EXPECT_EQ(shield->state, EffectState::Hold);
    EXPECT_FLOAT_EQ(shield->node->transform.scale.z, 1.0f);
    on = false;
    shield->update(kStep);
    EXPECT_EQ(shield->state, EffectState::Fade);
    const int steps = stepsUntilEmpty(5000);
    EXPECT_NEAR(float(steps), 1.0f / 3.0f / kStep, 3.0f);
}

TEST_F(EffectTest, BurstMeshIsTheGreenOneOnlyWhenRedIsBelowBlue) {
    struct Case {
        ColorRGBA colour;
        bool green;
    };
    // Red is the third byte from the right and blue the lowest. Equal channels stay with the first
    // mesh while 0x7F against 0x80 takes the green one, which pins a strict less-than.
    const Case cases[] = {{0xFF1000FFu, true}, {0xFF808080u, false}, {0xFFFF0010u, false},
                          {0xFF7F0080u, true}};
    for (const Case& c : cases) {
        BurstEffect* e = new BurstEffect({}, c.colour, 1.0f);
        const SceneNode* mesh = e->node->firstChild;
        EXPECT_EQ(mesh, c.green ? static_cast<SceneNode*>(EffectResources::burstRingMeshB())
                                : static_cast<SceneNode*>(EffectResources::burstRingMeshA()))
            << std::hex << c.colour;
        delete e;
    }
}

TEST_F(EffectTest, ABurstOfSizeZeroStaysInvisible) {
    BurstEffect* e = new BurstEffect({}, 0xFFFFFFFFu, 0.0f);
    // There is no step limit here: the loop ends because a burst expires by itself, whatever its
    // size.
    while (isActive(e)) {
        const Vec3& s = e->node->transform.scale;
        ASSERT_EQ(s.x, 0.0f);
        ASSERT_EQ(s.y, 0.0f);
        ASSERT_EQ(s.z, 0.0f);
        updateAllEffects(0.01f);
    }
}

TEST_F(EffectTest, EffectsDeletingThemselvesDuringTheWalkDoNotBreakIt) {
    Effect* a = new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
    Effect* b = new RingFlashEffect({}, 1.0f);
    Effect* c = new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
    Effect* keep = new CapsuleGlowEffect({}, 0xFFFFFFFFu, 1.0f);
    // Forcing expire makes three effects created in a row delete themselves within one walk, so
    // the walk cannot follow next from an effect it has just updated.
    a->state = EffectState::Expire;
    b->state = EffectState::Expire;
    c->state = EffectState::Expire;
    updateAllEffects(kStep);
    EXPECT_EQ(activeEffectCount(), 1);
    EXPECT_EQ(gActiveEffects, keep);
    EXPECT_EQ(keep->prev, nullptr);
    EXPECT_EQ(keep->next, nullptr);
}

TEST_F(EffectTest, RepeatingFlashIsDeletedAfterExactlyTwoFlashes) {
    RepeatingRingFlashEffect* e = new RepeatingRingFlashEffect({}, 0.25f);
    int restarts = 0;
    EffectState last = e->state;
    int steps = 0;
    while (isActive(e) && steps < 5000) {
        updateAllEffects(kStep);
        ++steps;
        if (isActive(e)) {
            // Only a change into appear counts, so the first flash is not a restart and two
            // flashes give exactly one.
            if (last != EffectState::Appear && e->state == EffectState::Appear)
                ++restarts;
            last = e->state;
        }
    }
    EXPECT_EQ(restarts, 1);
    const float flash = (1.0f / 9.0f + 1.0f / 6.0f + 1.0f / 3.0f) / kStep;
    EXPECT_NEAR(float(steps), 2.0f * flash, 8.0f);
}

TEST_F(EffectTest, HoldersLearnWhenTheirEffectIsGone) {
    Effect* held = new CapsuleGlowEffect({}, 0xFFFFFFFFu, 1.0f);
    // The effect gets the address of the holder's own pointer and nulls it when deleted, so that
    // variable must stay in place while the effect lives.
    held->holdIn(&held);
    Effect* burst = new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
    burst->holdIn(&burst);
    for (int i = 0; i < 10; ++i)
        updateAllEffects(1.0f); // the burst fades and deletes itself; the glow holds
    EXPECT_EQ(burst, nullptr);
    ASSERT_NE(held, nullptr);
    deleteAllEffects();
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(gActiveEffects, nullptr);
}

TEST_F(EffectTest, PoolsReuseTheirBlocksAndAFailedBatchMakesNoEffect) {
    const int before = effectPoolBlocks(0);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i)
            new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
        deleteAllEffects();
    }
    // 40 live at a time, 120 in all: staying within 64 blocks shows that deleted effects hand
    // theirs back. The earlier count allows for a pool already grown by other tests.
    EXPECT_LE(effectPoolBlocks(0), std::max(before, 64));

    // Take every free block of the shield pool, then let the refill fail.
    std::vector<Effect*> taken;
    failEffectPoolsForTesting(true);
    for (int i = 0; i < 64; ++i) {
        // A null result from new needs a non-throwing operator new; the constructor is then
        // skipped, so nothing half-built enters the active list.
        Effect* e = new ShieldEffect({}, 0xFFFFFFFFu, 1.0f, 1.0f, nullptr);
        if (!e)
            break;
        taken.push_back(e);
    }
    EXPECT_EQ(new ShieldEffect({}, 0xFFFFFFFFu, 1.0f, 1.0f, nullptr), nullptr);
    EXPECT_EQ(activeEffectCount(), int(taken.size()));
    GamePlayEffects seam;
    EXPECT_EQ(seam.startShield({}, 0xFFFFFFFFu, 16.0f, 1.0f), nullptr);
}

TEST(EffectMeshes, RingMeshIsOneStripAlternatingTheTwoRings) {
    GeometryNode* mesh = buildRingMesh(1.0f, 0xFFFFFFFFu, 0.5f, 0u, 0.2f, 8, 0.5f, nullptr, false);
    ASSERT_EQ(mesh->itemCount(), 1);
    const auto* strip = static_cast<const TriangleList*>(mesh->item(0).primitive);
    ASSERT_NE(strip->indices(), nullptr);
    const std::vector<std::uint16_t>& idx = strip->indices()->indices;
    ASSERT_EQ(idx.size(), 18u);
    // The 8 passed in gives nine points per ring, numbered 0 to 8 and 9 to 17, so the strip runs
    // 0, 9, 1, 10 up to 8, 17: 18 indices.
    for (int j = 0; j < 9; ++j) {
        EXPECT_EQ(idx[std::size_t(2 * j)], j);
        EXPECT_EQ(idx[std::size_t(2 * j + 1)], 9 + j);
    }
    mesh->release();
}

} // namespace
