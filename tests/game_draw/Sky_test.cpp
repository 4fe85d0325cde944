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
        gCameraStack = saved;
    }

    RecordingRenderer renderer;
    Camera camera;
    Camera* saved = nullptr;
    Ref<SceneNode> sky;
    Ref<TransformNode> models[6];
};

TEST_F(SkyTest, TheNearPlaneAndProjectionAreRestoredForEveryMode) {
    const float zOffset = camera.zOffset;
    for (int mode = -1; mode <= 7; ++mode) {
        setBackdropMode(mode);
        const int drawn = drawBackdrop();
        EXPECT_FLOAT_EQ(camera.nearClip, 0.25f) << "mode " << mode;
        EXPECT_FLOAT_EQ(camera.zOffset, zOffset) << "mode " << mode;
        EXPECT_EQ(drawn, mode == 0 ? 3 : (mode >= 1 && mode <= 6 ? 1 : 0)) << "mode " << mode;
    }
    EXPECT_EQ(RenderQueue::queuedEntries(), 0);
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
    EXPECT_FLOAT_EQ(models[1]->transform.translation.y, -300.0f);
    EXPECT_FLOAT_EQ(models[1]->transform.scale.x, 500.0f);
    camera.transform.translation = Vec3{1, 2, 3};
    setBackdropMode(3);
    drawBackdrop();
    EXPECT_FLOAT_EQ(models[2]->transform.translation.z, 3.0f);
    EXPECT_FLOAT_EQ(models[2]->transform.scale.y, 10000.0f);
}

TEST_F(SkyTest, AnglesTurnAtTheirOwnRates) {
    const BackdropState before = gBackdrop;
    animateBackdrop(2.0f);
    const float rates[6] = {0.05f, 0.025f, -0.025f, -0.05f, 0.025f, -0.05f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(gBackdrop.layerAngles[i], before.layerAngles[i] + 2.0f * rates[i], 1e-6f);
    EXPECT_EQ(gBackdrop.skyMaterial->colour, 0xFFFF8080u);
}

} // namespace
