/*
 * Checks how HelpModelView places itself over a host element and how it sets up the camera,
 * material and transforms for each kind of model. The shared model globals are filled with nodes
 * that record the state in force at the moment they are drawn, since much of it is undone before
 * render returns. Most tests go through drawn, which places a view, updates the page, fixes the
 * spin and renders once; they then read the node's seen list, the recorded renderer calls or the
 * globals left behind. The fixture's destructor releases the globals so that no test passes its
 * models on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Math.h"
#include "scene/Camera.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/GameResources.h"
#include "shell/HelpModelView.h"
#include "shell/UnlockPanel.h"
#include "shell/WorldBanks.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "ui/UiElement.h"

namespace {

constexpr float kDegrees = kPi / 180.0f;

// What a model saw when the view drew it.
struct Seen {
    // Held by value: the view may change the node again after the draw, as it does when it gives
    // the shapes their rotation back.
    Transform placed;                // the node's own transform
    Transform camera;                // the preview camera's
    ModelTexture* texture = nullptr; // of the override material, when one is set
    TexCoordAnimator* animator = nullptr;
    std::uint32_t materialFlags = 0;
    std::uint32_t renderFlags = 0; // gRenderFlags: global alpha and its byte
};

// A model node that records every draw instead of queueing geometry.
class RecordingNode : public TransformNode {
public:
    // Runs inside the view's render, the only time when the override material, global alpha and
    // temporary rotation can be observed together. With no override set, the texture, animator and
    // material flags keep their empty defaults.
    void draw(std::uint32_t) override {
        Seen s;
        s.placed = transform;
        s.camera = gPreviewCamera.transform;
        if (const RenderMaterial* m = RenderQueue::overrideMaterial()) {
            s.texture = m->texture;
            s.animator = m->animator;
            s.materialFlags = m->flags;
        }
        s.renderFlags = gRenderFlags;
        seen.push_back(s);
    }
    std::vector<Seen> seen;
};

class LocalRecordingNode : public LocalTransformNode {
public:
    void draw(std::uint32_t) override { ++draws; }
    int draws = 0;
};

// Takes degrees and compares all nine entries with a small tolerance, so a leftover tilt about
// another axis fails as well as a wrong angle.
void expectRotationY(const Mat3& m, float degrees, const char* what) {
    Mat3 expected;
    mat3RotationY(expected, degrees * kDegrees);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(m.m[i], expected.m[i], 1e-4f) << what << " entry " << i;
    }
}

// The shared models and textures the views draw, as recording stand-ins; put back afterwards.
class HelpModelViewTest : public ::testing::Test {
protected:
    HelpModelViewTest() {
        page.addChild(host);
        // Each slot gets a texture object of its own, so comparing pointers is enough to tell
        // which one a pass used.
        for (int i = 0; i < kBallTextureCount; ++i) {
            gBallTextures[i] = retainRef(new ModelTexture);
        }
        gEnvMapper = retainRef(new TexCoordEnvMapper);
        // The ball is the one model set up for every test. Car, capsules and shapes are put in by
        // the tests that draw them.
        gBallModel = retainRef(new RecordingNode);
    }
    ~HelpModelViewTest() override {
        // The loop variable refers to the global slot itself, not to a copy of the pointer.
        for (ModelTexture*& t : gBallTextures) {
            releaseRef(t);
        }
        releaseRef(gEnvMapper);
        releaseRef(gBallModel);
        for (SceneNode*& capsule : gCapsuleModels) {
            releaseRef(capsule);
        }
        releaseRef(gShapeMeshes[0x400]);
        releaseRef(gShapeMeshes[0x401]);
        releaseRef(gCarModel);
        releaseRef(gBatModel);
        releaseRef(gBlokeModel);
        releaseRef(gLaserMount);
        releaseRef(gGunMount);
        releaseRef(gMissileMount);
    }

    // A view of kind over the host, its spin set, drawn once after one update of its position.
    HelpModelView& drawn(std::int32_t kind, float spin) {
        // Every call adds one more view to the same page and leaves the earlier ones there. Only
        // the new view is rendered, so they add nothing to the recording.
        HelpModelView* const view = HelpModelView::placeOver(host, kind);
        page.update(0);
        // Must follow placeOver, which starts a view at a spin somewhere from 0 up to 1; a test
        // needs a known angle.
        view->spin = spin;
        renderer.clearCalls();
        view->render(&renderer);
        return *view;
    }
    // The cast is unchecked, so it may be used only on a slot that the test or fixture filled with
    // a RecordingNode.
    static RecordingNode& recorder(SceneNode* node) { return *static_cast<RecordingNode*>(node); }

    RecordingRenderer renderer;
    // Page and host both have offsets, so a view that forgot its parent's position would be
    // caught. The fractions in the host's x and width show where edges are truncated.
    UiElement page{100.0f, 50.0f, 600.0f, 400.0f};
    UiElement* host = new UiElement(20.5f, 30.0f, 80.7f, 64.0f);
};

} // namespace

TEST_F(HelpModelViewTest, LiesOverItsHostInTheHostsParent) {
    EXPECT_EQ(HelpModelView::placeOver(nullptr, 0), nullptr);
    UiElement lonely(0.0f, 0.0f, 10.0f, 10.0f);
    // The view becomes a sibling of its host, so a host without a parent has nowhere to put it and
    // gets null, like a null host.
    EXPECT_EQ(HelpModelView::placeOver(&lonely, 0), nullptr);

    HelpModelView* const view = HelpModelView::placeOver(host, 3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), &page);
    EXPECT_EQ(host->nextSibling(), view) << "drawn after its host";
    EXPECT_FLOAT_EQ(view->x, host->x);
    EXPECT_FLOAT_EQ(view->y, host->y);
    EXPECT_FLOAT_EQ(view->w, host->w);
    EXPECT_FLOAT_EQ(view->h, host->h);
    EXPECT_EQ(view->modelKind, 3);
    EXPECT_GE(view->spin, 0.0f);
    EXPECT_LT(view->spin, 1.0f);
}

TEST_F(HelpModelViewTest, SpinTurnsOnceInFiveSecondsAndStaysBelowNine) {
    HelpModelView* const view = HelpModelView::placeOver(host, HelpModelView::kBall);
    const struct {
        float start;
        int ms;
        float expected;
    } cases[] = {
        {0.0f, 5000, 1.0f},
        {8.5f, 2500, 0.0f},
        {8.9f, 1000, 0.1f},
        {2.0f, 100000, 4.0f},
    };
    for (const auto& c : cases) {
        view->spin = c.start;
        view->update(c.ms);
        EXPECT_NEAR(view->spin, c.expected, 1e-3f) << c.start << " + " << c.ms << " ms";
        // Reaching 9 exactly must already give 0, as 8.5 plus 2500 ms shows, because the whole
        // part of the spin selects a ball texture.
        EXPECT_LT(view->spin, HelpModelView::kSpinCycle);
    }
}

// The camera starts at (0, 0.75, -1.5) looking 22 degrees down over the view's own rect; some
// capsules are drawn from higher up.
TEST_F(HelpModelViewTest, CameraHeightPerCapsule) {
    // Three heights occur: the basic 0.75, 0.95 for the capsules raised by 0.2, and 1.05 for types
    // 16 and 17.
    const struct {
        int type;
        float height;
    } cases[] = {
        {0, 0.95f},  {2, 0.95f},  {3, 0.95f},  {4, 0.75f},  {5, 0.95f},  {8, 0.95f},  {9, 0.75f},
        {12, 0.75f}, {15, 0.75f}, {16, 1.05f}, {17, 1.05f}, {18, 0.75f}, {19, 0.75f},
    };
    gPreviewCamera.fov = 1.5f; // as another user of the shared camera may leave it
    for (const auto& c : cases) {
        gCapsuleModels[c.type] = retainRef(new RecordingNode);
        // A capsule makes a full turn per unit of spin, so 0.25 gives the 90 degrees expected
        // below.
        drawn(c.type, 0.25f);
        const RecordingNode& capsule = recorder(gCapsuleModels[c.type]);
        ASSERT_EQ(capsule.seen.size(), 1u) << "type " << c.type;
        const Seen& s = capsule.seen[0];
        EXPECT_NEAR(s.camera.translation.y, c.height, 1e-5f) << "type " << c.type;
        EXPECT_FLOAT_EQ(s.camera.translation.x, 0.0f);
        EXPECT_FLOAT_EQ(s.camera.translation.z, -1.5f);
        // Entries 4 and 5 hold the cosine and sine of the downward tilt, which stays at 22 degrees
        // whatever the height.
        EXPECT_NEAR(s.camera.rotation.m[4], std::cos(22.0f * kDegrees), 1e-5f);
        EXPECT_NEAR(s.camera.rotation.m[5], std::sin(22.0f * kDegrees), 1e-5f);
        expectRotationY(s.placed.rotation, 90.0f, "capsule");
        EXPECT_FLOAT_EQ(s.placed.translation.y, -0.1f);
    }
    // The viewport is the view's rect on the screen, each edge truncated.
    EXPECT_EQ(gPreviewCamera.left, 120);
    EXPECT_EQ(gPreviewCamera.top, 80);
    // The right edge is 100 + 20.5 + 80.7 = 201.2, cut to 201, and the left is 120.5, cut to 120.
    EXPECT_EQ(gPreviewCamera.right, 201);
    EXPECT_EQ(gPreviewCamera.bottom, 144);
    // The aspect uses the view's own width cut to 80, not the 81 pixels between the truncated
    // edges.
    EXPECT_FLOAT_EQ(gPreviewCamera.aspect, 80.0f / 64.0f);
    EXPECT_FLOAT_EQ(gPreviewCamera.fov, Camera().fov) << "the camera's default view";
}

// The ball is drawn twice per frame: the texture of the spin's whole part, then the next one
// faded in by the fraction; texture 7 is the environment-mapped ball.
TEST_F(HelpModelViewTest, BallSpin) {
    // The second pass has the spin's fraction times 255, cut down: 0.99 x 255 = 252.45 gives 252.
    // After texture 8 comes texture 0. At a whole spin such as 3.0 the second pass is still drawn,
    // with alpha 0.
    const struct {
        float spin;
        int first;
        int second;
        int alpha;
    } cases[] = {
        {7.5f, 7, 8, 127},  {8.5f, 8, 0, 127}, {0.25f, 0, 1, 63},
        {6.99f, 6, 7, 252}, {3.0f, 3, 4, 0},
    };
    RecordingNode& ball = recorder(gBallModel);
    for (const auto& c : cases) {
        // The same ball node serves all the cases, so its record has to be emptied before the two
        // passes are counted.
        ball.seen.clear();
        HelpModelView& view = drawn(HelpModelView::kBall, c.spin);
        ASSERT_EQ(ball.seen.size(), 2u) << "spin " << c.spin;
        const int textures[2] = {c.first, c.second};
        for (int pass = 0; pass < 2; ++pass) {
            const Seen& s = ball.seen[std::size_t(pass)];
            const bool envMapped = textures[pass] == 7;
            EXPECT_EQ(s.texture, gBallTextures[textures[pass]])
                << "spin " << c.spin << " pass " << pass;
            EXPECT_EQ(s.animator, envMapped ? gEnvMapper : nullptr) << "spin " << c.spin;
            // These two bits and the animator must go with texture 7 alone. The 7.5 case has it in
            // the first pass and the 6.99 case in the second, so the setting has to be switched
            // both on and off between passes.
            EXPECT_EQ(s.materialFlags & 0x240u, envMapped ? 0x240u : 0u) << "spin " << c.spin;
            EXPECT_EQ(s.materialFlags & 0x11u, 0x11u) << "lit, in its own colour";
        }
        EXPECT_EQ(ball.seen[1].renderFlags & kStateGlobalAlpha, kStateGlobalAlpha);
        EXPECT_EQ(int(ball.seen[1].renderFlags & kStateAlphaMask), c.alpha) << "spin " << c.spin;
        EXPECT_FLOAT_EQ(ball.seen[0].placed.scale.x, 0.3f);
        EXPECT_FLOAT_EQ(ball.seen[0].placed.translation.y, 0.15f);
        // Nothing of the ball's drawing is left in force for what follows.
        EXPECT_EQ(gRenderFlags & kStateGlobalAlpha, 0u);
        EXPECT_EQ(RenderQueue::overrideMaterial(), nullptr);
        EXPECT_NE(view.ballMaterial, nullptr);
    }
}

TEST_F(HelpModelViewTest, CarIsDrawnWithoutItsWeaponsAndTheShapesGetTheirRotationBack) {
    gCarModel = retainRef(new RecordingNode);
    gBatModel = retainRef(new LocalTransformNode);
    gBlokeModel = retainRef(new LocalTransformNode);
    // Gives the driver a rotation that is not the identity, so the later check proves that drawing
    // the car resets it.
    mat3RotationZ(static_cast<LocalTransformNode*>(gBlokeModel)->transform.rotation, 1.0f);
    gLaserMount = retainRef(new LocalTransformNode);
    gGunMount = retainRef(new LocalTransformNode);
    gMissileMount = retainRef(new LocalTransformNode);
    drawn(HelpModelView::kCar, 0.5f);
    const RecordingNode& car = recorder(gCarModel);
    ASSERT_EQ(car.seen.size(), 1u);
    expectRotationY(car.seen[0].placed.rotation, 180.0f, "car");
    EXPECT_FLOAT_EQ(car.seen[0].placed.translation.y, -0.2f);
    EXPECT_FLOAT_EQ(car.seen[0].placed.translation.z, 0.45f);
    // The mounts start as ordinary nodes, and drawing the car is what hides them.
    for (const LocalTransformNode* mount : {gLaserMount, gGunMount, gMissileMount}) {
        EXPECT_TRUE(mount->hidden());
    }
    const Transform& bat = static_cast<LocalTransformNode*>(gBatModel)->transform;
    EXPECT_FLOAT_EQ(bat.scale.y, 0.7f);
    EXPECT_FLOAT_EQ(bat.translation.z, -0.5f);
    expectRotationY(static_cast<LocalTransformNode*>(gBlokeModel)->transform.rotation, 0.0f,
                    "driver");

    auto* const bumper = new RecordingNode;
    auto* const target = new RecordingNode;
    // The starting tilt serves two checks: the recorded rotation must be a pure turn about Y, so
    // the tilt is replaced and not combined, and afterwards the tilt must be back.
    mat3RotationX(bumper->transform.rotation, 0.3f);
    mat3RotationX(target->transform.rotation, 0.3f);
    // One copy is enough for both shapes because they were given the same rotation.
    const Mat3 kept = bumper->transform.rotation;
    gShapeMeshes[0x401] = retainRef(bumper);
    gShapeMeshes[0x400] = retainRef(target);
    drawn(HelpModelView::kBumper, 1.5f);
    drawn(HelpModelView::kRailTarget, 0.25f);
    ASSERT_EQ(bumper->seen.size(), 1u);
    ASSERT_EQ(target->seen.size(), 1u);
    // The bumper turns half as fast as the other models: 1.5 x 180 = 270 degrees, while the rail
    // target at 0.25 has already turned 90. Its camera also looks down more steeply, at 35
    // degrees.
    expectRotationY(bumper->seen[0].placed.rotation, 270.0f, "bumper: half a turn per unit");
    EXPECT_NEAR(bumper->seen[0].camera.rotation.m[4], std::cos(35.0f * kDegrees), 1e-5f);
    expectRotationY(target->seen[0].placed.rotation, 90.0f, "Rail Target");
    EXPECT_FLOAT_EQ(target->seen[0].placed.scale.z, 0.35f);
    for (const RecordingNode* shape : {bumper, target}) {
        for (int i = 0; i < 9; ++i) {
            EXPECT_FLOAT_EQ(shape->transform.rotation.m[i], kept.m[i]);
        }
    }
}

// Every view draws its faint panel first and hands the 2D overlay its states back last, with or
// without a model to draw.
TEST_F(HelpModelViewTest, DrawsItsPanelAndRestoresTheOverlayWithOrWithoutAModel) {
    // This test puts in no capsule or car node, and 0x1234 is a kind that no other test here uses.
    // The panel and the restoring call must come all the same.
    for (const std::int32_t kind : {0, int(HelpModelView::kCar), 0x1234}) {
        drawn(kind, 0.0f);
        const std::vector<RecordedCall> fills = renderer.callsNamed("fillRectColor");
        ASSERT_FALSE(fills.empty());
        // drawn clears the recorder just before rendering, so the front of the list is the view's
        // own first call.
        EXPECT_EQ(renderer.calls.front().name, "fillRectColor");
        EXPECT_EQ(fills[0].colours[0], 0x40FFFFFFu);
        // The panel keeps the fractional edge 120.5, unlike the camera's viewport, which is cut to
        // whole pixels.
        EXPECT_FLOAT_EQ(fills[0].values[0], 120.5f);
        EXPECT_FLOAT_EQ(fills[0].values[1], 80.0f);
        ASSERT_FALSE(renderer.calls.empty());
        EXPECT_EQ(renderer.calls.back().name, "resetAndClear");
        EXPECT_EQ(gCameraStack, nullptr) << "the preview camera is popped";
    }
}
