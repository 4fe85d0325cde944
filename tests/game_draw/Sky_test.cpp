/*
 * Checks sky and backdrop drawing through the number of draws reported, the depth modes a
 * recording renderer notes, and the state left in the camera, the nodes and gBackdrop. The fixture
 * puts its own camera on the global stack, hands over a sky node and six backdrop nodes, then
 * calls initBackdrop. Mode and capability level are global too, so teardown sets them back for
 * whichever test runs next.
 */
#include "game/Sky.h"
#include "scene/Camera.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "tools/recording_renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace {

class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gCameraStack;
        camera.nearClip = 0.25f;
        camera.updateProjection();
        gCameraStack = &camera;
        Ref<RenderMaterial> material(new RenderMaterial);
        material->flags = kMaterialLit;
        Ref<GeometryNode> geometry(new GeometryNode);
        // The item carries a material but no primitive: these tests look at draw counts and state,
        // not at geometry.
        geometry->addItem(material.get(), nullptr);
        sky.reset(new SceneNode);
        sky->appendChild(geometry.get());
        SceneNode* backdrops[6];
        for (int i = 0; i < 6; ++i) {
            models[i].reset(new TransformNode);
            backdrops[i] = models[i].get();
        }
        setBackdropModels(sky.get(), backdrops);
        initBackdrop();
    }
    void TearDown() override {
        releaseBackdrop();
        setDrawCapabilityLevel(2);
        setBackdropMode(0);
        // The camera is a member of the fixture and dies with it, so the global stack must stop
        // pointing at it here.
        gCameraStack = saved;
    }

    RecordingRenderer renderer;
    Camera camera;
    Camera* saved = nullptr;
    Ref<SceneNode> sky;
    Ref<TransformNode> models[6];
};

TEST_F(SkyTest, TheNearPlaneAndProjectionAreRestoredForEveryMode) {
    // Drawn first every mode draws; drawn behind the scene only the sky of mode 0 does, and the
    // camera's depth range comes back too.
    const float zOffset = camera.zOffset;
    camera.minDepth = 0.0f;
    // A far limit below 1 tells a range that was put back from one merely reset to 0..1.
    camera.maxDepth = 0.75f;
    for (const bool behind : {false, true}) {
        for (int mode = -1; mode <= 7; ++mode) {
            setBackdropMode(mode);
            EXPECT_EQ(backdropDrawsBehind(), mode == 0);
            const int drawn = behind ? drawBackdropBehind() : drawBackdrop();
            const char* const how = behind ? "behind" : "first";
            EXPECT_FLOAT_EQ(camera.nearClip, 0.25f) << how << " mode " << mode;
            EXPECT_FLOAT_EQ(camera.zOffset, zOffset) << how << " mode " << mode;
            EXPECT_FLOAT_EQ(camera.minDepth, 0.0f) << how << " mode " << mode;
            EXPECT_FLOAT_EQ(camera.maxDepth, 0.75f) << how << " mode " << mode;
            // At level 2 the sky of mode 0 counts three layers either way. Modes 1 to 6 count one
            // model when drawn first and none behind; -1 and 7, just outside the range, count
            // nothing.
            const int expected = mode == 0 ? 3 : (mode >= 1 && mode <= 6 && !behind ? 1 : 0);
            EXPECT_EQ(drawn, expected) << how << " mode " << mode;
        }
    }
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
}

TEST_F(SkyTest, TheSkyBehindIsTestedAgainstTheSceneAndWritesNoDepth) {
    // Every layer is drawn less-or-equal without depth writes; the solid mode comes back after.
    setBackdropMode(0);
    renderer.clearCalls();
    ASSERT_EQ(drawBackdropBehind(), 3);
    const std::vector<RecordedCall> modes = renderer.callsNamed("setDepthMode");
    // Three layers and the closing restore make at least four calls; the loop stops short of the
    // last, which is checked on its own.
    ASSERT_GE(modes.size(), 4u);
    for (std::size_t i = 0; i + 1 < modes.size(); ++i)
        EXPECT_EQ(std::uint32_t(modes[i].values[0]), kDepthLessEqual | kDepthWriteOff) << i;
    EXPECT_EQ(std::uint32_t(modes.back().values[0]), 0x10u | kDepthLessEqual);
}

TEST_F(SkyTest, TheSkyHasOneLayerPerCapabilityLevelPlusOne) {
    setBackdropMode(0);
    for (int level = 0; level <= 2; ++level) {
        setDrawCapabilityLevel(level);
        renderer.clearCalls();
        EXPECT_EQ(drawBackdrop(), level + 1);
        int seventeen = 0;
        for (const RecordedCall& c : renderer.callsNamed("setDepthMode"))
            if (c.values[0] == 17.0f)
                ++seventeen;
        // Mode 17 is set once less than the number of layers: level 0 draws one layer without it,
        // level 2 draws three and sets it twice.
        EXPECT_EQ(seventeen, level);
    }
    // The last layer drawn leaves the material blended and additive, coloured c2.
    ASSERT_NE(gBackdrop.skyMaterial, nullptr);
    EXPECT_EQ(gBackdrop.skyMaterial->colour, gBackdrop.layerColours[2]);
    EXPECT_TRUE(gBackdrop.skyMaterial->flags & kMaterialAdditive);
}

TEST_F(SkyTest, BackdropModelsArePlacedByMode) {
    setBackdropMode(2);
    drawBackdrop();
    // Mode n places models[n - 1], so mode 2 moves the second node.
    EXPECT_FLOAT_EQ(models[1]->transform.translation.y, -300.0f);
    EXPECT_FLOAT_EQ(models[1]->transform.scale.x, 500.0f);
    camera.transform.translation = Vec3{1, 2, 3};
    setBackdropMode(3);
    drawBackdrop();
    // Here the node's z follows the camera, which was moved to (1, 2, 3) before the draw.
    EXPECT_FLOAT_EQ(models[2]->transform.translation.z, 3.0f);
    EXPECT_FLOAT_EQ(models[2]->transform.scale.y, 10000.0f);
}

TEST_F(SkyTest, AnglesTurnAtTheirOwnRates) {
    // A copy by value, so the angles before the step survive it: a step of 2 adds 0.1 to the first
    // and takes 0.05 from the third.
    const BackdropState before = gBackdrop;
    animateBackdrop(2.0f);
    const float rates[6] = {0.05f, 0.025f, -0.025f, -0.05f, 0.025f, -0.05f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(gBackdrop.layerAngles[i], before.layerAngles[i] + 2.0f * rates[i], 1e-6f);
    EXPECT_EQ(gBackdrop.skyMaterial->colour, 0xFFFF8080u);
}

} // namespace
