/*
 * Runs the shadow, effect and bat drawing against a recording renderer and checks the logged
 * calls: how many quads, their corners and alpha, and the depth and blend state left behind. A
 * local camera is installed in the global gCameraStack before anything is drawn, and the old one
 * is put back before the local one dies. Recorded calls pile up, so tests that draw several cases
 * clear them in between.
 */
#include "core/Random.h"
#include "game/Ball.h"
#include "game/Bat.h"
#include "game/EffectDrawing.h"
#include "game/PlayCatalogue.h"
#include "game/Effect.h"
#include "game/PlayField.h"
#include "game/Sky.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stays where it is put, because update moves nothing, and can pose as a projectile, so tests
// choose positions and kinds without any play logic.
class StillBall final : public Ball {
public:
    explicit StillBall(bool projectile = false) : Ball(0.25f), m_projectile(projectile) {}
    bool isProjectile() const override { return m_projectile; }
    int update(float) override { return 1; }

private:
    bool m_projectile;
};

class DrawPasses : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gCameraStack;
        gCameraStack = &camera;
    }
    void TearDown() override {
        field.clear();
        deleteAllEffects();
        // The capability level is global, so a test that lowers it must not pass it on to the
        // next.
        setDrawCapabilityLevel(2);
        gCameraStack = saved;
    }
    std::vector<float> modesOf(const char* name) const {
        std::vector<float> out;
        for (const RecordedCall& c : renderer.callsNamed(name))
            out.push_back(c.values.at(0));
        return out;
    }

    RecordingRenderer renderer;
    Camera camera;
    Camera* saved = nullptr;
    PlayField field;
    GamePlayDrawing drawing;
};

TEST_F(DrawPasses, BallShadowsFadeWithHeightAndStopAtTheBatLine) {
    struct Case {
        Vec3 at;
        bool drawn;
        int alpha;
        float half;
    };
    // The cases fit a linear fade over 6 units above the resting height of 0.25: 3 units up, alpha
    // 128 becomes 64 and the half width 0.5 becomes 0.25. At 6 units nothing is drawn, nor at z =
    // -8.
    const Case cases[] = {{{0, 0.25f, 0}, true, 128, 0.5f},
                          {{0, 3.25f, 0}, true, 64, 0.25f},
                          {{0, 6.25f, 0}, false, 0, 0},
                          {{0, 0.25f, -8.0f}, false, 0, 0}};
    for (const Case& c : cases) {
        renderer.clearCalls();
        drawBallShadow(c.at, 0.25f);
        const auto quads = renderer.callsNamed("drawTexturedQuad3D");
        ASSERT_EQ(quads.size(), c.drawn ? 1u : 0u) << c.at.y << " " << c.at.z;
        if (!c.drawn)
            continue;
        EXPECT_EQ(int(quads[0].colours[0] >> 24), c.alpha);
        EXPECT_NEAR(quads[0].values[3] - quads[0].values[0], 2.0f * c.half, 1e-5f);
    }
}

TEST_F(DrawPasses, CapsuleShadowsFadeFastOnceBehindTheBatLine) {
    struct Case {
        Vec3 at;
        int alpha; // -1: not drawn
    };
    // At z = 0 the fade spans 3 units of height. At z = -9 a capsule sinking below 0 loses its
    // shadow much faster: half is gone by -0.125 and all of it by -0.3.
    const Case cases[] = {{{0, 0.0f, 0}, 128},      {{0, 1.5f, 0}, 64},
                          {{0, 3.0f, 0}, -1},       {{0, -0.125f, -9.0f}, 64},
                          {{0, -0.3f, -9.0f}, -1},  {{0, 0.0f, -9.0f}, 128}};
    for (const Case& c : cases) {
        renderer.clearCalls();
        drawCapsuleShadow(c.at);
        const auto quads = renderer.callsNamed("drawTexturedQuad3D");
        if (c.alpha < 0) {
            EXPECT_TRUE(quads.empty()) << c.at.y;
            continue;
        }
        ASSERT_EQ(quads.size(), 1u) << c.at.y;
        EXPECT_EQ(int(quads[0].colours[0] >> 24), c.alpha) << c.at.y;
    }
}

TEST_F(DrawPasses, ShadowsNeedACapabilityLevelAboveZeroAndRestoreTheState) {
    field.addBall(std::make_unique<StillBall>());
    field.addBall(std::make_unique<StillBall>(true));
    setDrawCapabilityLevel(0);
    drawing.drawShadows(field);
    EXPECT_TRUE(renderer.calls.empty());
    setDrawCapabilityLevel(1);
    drawing.drawShadows(field);
    EXPECT_EQ(renderer.countOf("drawTexturedQuad3D"), 2); // the ball and the projectile
    // Exactly two mode changes for two balls: the mode is set once for the whole pass and put back
    // to 20 after it.
    EXPECT_EQ(modesOf("setDepthMode"), (std::vector<float>{12.0f, 20.0f}));
    EXPECT_EQ(Renderer::blendModeWord() & kBlendLocked, 0);
    EXPECT_EQ(renderer.lightFlags & 1u, 1u);
}

TEST_F(DrawPasses, ABallThatComesToRestKeepsItsWholeTrail) {
    // Sixteen steps of flight, then ten steps at rest: a repeated position is never kept, so the
    // ribbon still runs through the sixteen places of the flight.
    auto ball = std::make_unique<StillBall>();
    constexpr int kPoints = 16; // of a ball's trail
    for (int i = 0; i < kPoints; ++i)
        ball->trail.push({float(i) * 0.5f, 1.0f, float(i) * 0.25f});
    for (int i = 0; i < 10; ++i)
        ball->trail.push(ball->trail.at(ball->trail.count() - 1));
    EXPECT_EQ(ball->trail.count(), kPoints);
    field.addBall(std::move(ball));
    drawing.drawEffects(field);
    // The ribbon has two quads fewer than its points: 16 - 2 = 14.
    EXPECT_EQ(renderer.countOf("drawQuad3D"), kPoints - 2);
}

TEST_F(DrawPasses, TheTransparentPassLeavesNoLockAndEndsWithFullAlphaAndDepthMode20) {
    field.addBall(std::make_unique<StillBall>());
    Particle p;
    p.life = 1.0f;
    field.debrisParticles.add(p);
    field.ringParticles.add(p);
    // No pointer is kept: the effect sits on the active list and the teardown deletes it.
    new BurstEffect({}, 0xFFFFFFFFu, 1.0f);
    drawing.drawEffects(field);
    const std::vector<float> depth = modesOf("setDepthMode");
    ASSERT_FALSE(depth.empty());
    EXPECT_EQ(depth.front(), 8.0f);
    EXPECT_EQ(depth.back(), 20.0f);
    EXPECT_NE(std::find(depth.begin(), depth.end(), 17.0f), depth.end());
    EXPECT_EQ(Renderer::blendModeWord() & kBlendLocked, 0);
    EXPECT_EQ(gRenderFlags & kStateGlobalAlpha, 0u);
    EXPECT_EQ(renderer.cullMode, 2);
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    // Debris faded by its life: full until half its life is gone.
    EXPECT_EQ(field.debrisParticles.at(0).colour >> 24, 255u);
}

TEST_F(DrawPasses, BlockShadowsStretchAwayFromTheLightAndFadeWithHeight) {
    BlockBody block(0, 0);
    PlayBlockType type;
    type.sizeClass = 1;
    block.blockType = &type;
    block.halfWidth = 0.5f;
    block.halfDepth = 0.5f;
    block.position = Vec3{2.0f, 0.5f, 3.0f};
    drawBlockShadow(block, false);
    const auto quads = renderer.callsNamed("drawTexturedQuad3D");
    ASSERT_EQ(quads.size(), 1u);
    const std::vector<float>& v = quads[0].values; // far-left, far-right, near-left, near-right
    // The block is halfway to the height of 1, where no shadow is drawn any more, and alpha is
    // half of 255, cut to 127.
    EXPECT_EQ(int(quads[0].colours[0] >> 24), 127);
    // Twice the footprint; far-left neither stretched, far-right toward +x, near-left toward
    // -z, near-right both.
    EXPECT_FLOAT_EQ(v[0], 1.0f);
    // Doubling the half sizes of 0.5 around (2, 3) spans x 1 to 3 and z 2 to 4; the stretch then
    // moves the right edge to 3.25 and the near edge to 1.75. Corner k has its x at v[3k] and its
    // z at v[3k + 2].
    EXPECT_FLOAT_EQ(v[2], 4.0f);
    EXPECT_FLOAT_EQ(v[3], 3.25f);
    EXPECT_FLOAT_EQ(v[5], 4.0f);
    EXPECT_FLOAT_EQ(v[6], 1.0f);
    EXPECT_FLOAT_EQ(v[8], 1.75f);
    EXPECT_FLOAT_EQ(v[9], 3.25f);
    EXPECT_FLOAT_EQ(v[11], 1.75f);
    renderer.clearCalls();
    block.position.y = 1.0f;
    drawBlockShadow(block, false);
    EXPECT_EQ(renderer.countOf("drawTexturedQuad3D"), 0);
}

} // namespace

namespace {

TEST(BatDrawing, FlamesFlickerOffTheGameplayStreamAndOnlyWhileActive) {
    RecordingRenderer renderer;
    Camera camera;
    Camera* const saved = gCameraStack;
    // There is no fixture here, so the camera is swapped by hand; the inner block destroys the bat
    // before the old camera returns.
    gCameraStack = &camera;
    {
        Bat bat(2.0f);
        for (int i = 0; i < 5; ++i) {
            bat.leftTrail.push(Vec3{float(i), 0.2f, -8.0f - 0.1f * float(i)});
            bat.rightTrail.push(Vec3{float(i), 0.3f, -8.0f - 0.1f * float(i)});
        }
        resetRand15();
        // The first value after a reset is the reference: if drawBat took even one number from
        // this stream, the call after it would return a later one and the flicker would disturb
        // gameplay randomness.
        const int first = rand15();
        resetRand15();
        drawBat(bat, true);
        EXPECT_EQ(rand15(), first);
        // Five points in each trail give 5 - 2 = 3 quads, the same rule as a ball's ribbon.
        EXPECT_EQ(renderer.countOf("drawQuad3D"), 6); // three per flame
        EXPECT_EQ(Renderer::blendModeWord() & kBlendLocked, 0);
        renderer.clearCalls();
        drawBat(bat, false);
        EXPECT_EQ(renderer.countOf("drawQuad3D"), 0);
        EXPECT_FLOAT_EQ(bat.position.z, -7.5f); // placed for the frame
    }
    gCameraStack = saved;
}

} // namespace
