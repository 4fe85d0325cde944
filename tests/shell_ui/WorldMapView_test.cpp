#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/Lights.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/WorldMapView.h"
#include "tools/recording_renderer/RecordingRenderer.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
// The turns of bank 2, bank 3 and bank 5 on the globe.
constexpr float kBank2[2] = {-0.25f, -0.29f};
constexpr float kBank3[2] = {-0.03f, -0.26f};
constexpr float kBank5[2] = {-0.06f, -0.40f};

// The camera's distance along the swoop line, read back from its position.
float swoopDistance() {
    return (gWorldMapView.cameraPosition.y + 3.5f) / 0.939693f;
}

// Every field of two views the same.
::testing::AssertionResult sameView(const WorldMapView& a, const WorldMapView& b) {
    const auto floats = [](const WorldMapView& v) {
        std::vector<float> f(&v.targets[0][0], &v.targets[0][0] + 2 * kWorldMapWorlds);
        f.insert(f.end(), {v.offsetX,
                           v.offsetY,
                           v.offsetZ,
                           v.turnX,
                           v.turnY,
                           v.driftPhase,
                           v.wobble,
                           v.shownTurnX,
                           v.shownTurnY,
                           v.startX,
                           v.startY,
                           v.targetX,
                           v.targetY,
                           v.tilt,
                           v.targetTilt,
                           v.flightProgress,
                           v.swoopProgress,
                           v.elapsed,
                           v.duration,
                           v.cameraPitch,
                           v.cameraPosition.x,
                           v.cameraPosition.y,
                           v.cameraPosition.z,
                           float(v.world),
                           float(v.flying),
                           float(v.idle)});
        return f;
    };
    const std::vector<float> fa = floats(a);
    const std::vector<float> fb = floats(b);
    for (std::size_t i = 0; i < fa.size(); ++i) {
        if (fa[i] != fb[i]) {
            return ::testing::AssertionFailure()
                   << "field " << i << ": " << fa[i] << " vs " << fb[i];
        }
    }
    return ::testing::AssertionSuccess();
}

class WorldMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        gWorldMapView = WorldMapView{};
        worldMapInitTargets();
        worldMapCenterView();
    }
    void TearDown() override {
        gWorldMapView = WorldMapView{};
        for (Texture*& image : gBankImages) {
            image = nullptr;
        }
        resetGameState();
    }

    // The title's alpha (-1 when not drawn) and the wash's alpha (-1 when not drawn) of a frame.
    void drawTitle(int& title, int& wash) {
        renderer.clearCalls();
        drawWorldTitle(renderer);
        const auto sprites = renderer.callsNamed("drawSpriteTinted");
        const auto fills = renderer.callsNamed("fillRectColor");
        title = sprites.empty() ? -1 : int(sprites[0].colours[0] >> 24);
        wash = fills.empty() ? -1 : int(fills[0].colours[0] >> 24);
    }

    RecordingRenderer renderer;
};

// A flight from rest: the globe stands at the target at once, the camera swoops in from 2.25 to
// 1.5 and back over 6.67 s, the title fades in from 3 s, the wash fades out over the first second
// and in over the last, the flight arrives at 6 s and the wash then stays.
TEST_F(WorldMapTest, FlightFromRestAtSixtyStepsASecond) {
    std::unique_ptr<Texture> picture(createTexture(256, 128, nullptr));
    gBankImages[3] = picture.get();
    for (int i = 0; i < 30; ++i) {
        worldMapUpdate(kStep); // the idle drift: the flight starts from turns that moved
    }
    worldMapFlyTo(3);

    struct Row {
        int step;       // 1/60 s steps into the flight
        float distance; // of the camera along the swoop
        int title;      // alpha of the world picture, -1 not drawn
        int wash;       // alpha of the light wash, -1 not drawn
        bool arrived;
    };
    const Row rows[] = {
        {1, 2.25f, -1, 250, false},    {90, 1.946f, -1, -1, false},
        {200, 1.5f, 85, -1, false},    {230, 1.534f, 212, -1, false},
        {245, 1.576f, 255, -1, false}, {330, 2.066f, 255, 127, false},
        {362, 2.196f, 255, 255, true}, {400, 2.25f, 255, 255, true},
        {600, 2.25f, 255, 255, true},
    };
    int step = 0;
    for (const Row& row : rows) {
        while (step < row.step) {
            worldMapUpdate(kStep);
            ++step;
        }
        SCOPED_TRACE(row.step);
        EXPECT_FLOAT_EQ(gWorldMapView.turnX, kBank3[0]);
        EXPECT_FLOAT_EQ(gWorldMapView.turnY, kBank3[1]);
        EXPECT_FLOAT_EQ(gWorldMapView.shownTurnX, kBank3[0]);
        EXPECT_NEAR(gWorldMapView.cameraPitch, -70.0f, 1e-3f);
        EXPECT_NEAR(swoopDistance(), row.distance, 0.01f);
        int title = 0;
        int wash = 0;
        drawTitle(title, wash);
        EXPECT_NEAR(title, row.title, 1);
        EXPECT_NEAR(wash, row.wash, 1);
        EXPECT_EQ(worldMapArrived(), row.arrived);
    }

    // The picture stands centred at 1.5 times its size with its top at y 32; the wash covers the
    // surface in the light blue; the wash's last second fades the music out.
    renderer.clearCalls();
    drawWorldTitle(renderer);
    const auto sprite = renderer.callsNamed("drawSpriteTinted").at(0);
    EXPECT_EQ(sprite.texture, picture.get());
    EXPECT_EQ(sprite.values, (std::vector<float>{208, 32, 592, 224, 0, 0, 256, 128}));
    const auto wash = renderer.callsNamed("fillRectColor").at(0);
    EXPECT_EQ(wash.colours[0], 0xFFC0C0FFu);
    EXPECT_EQ(wash.values, (std::vector<float>{0, 0, 800, 600}));
    EXPECT_TRUE(gMusicFadingOut);
    EXPECT_EQ(gRequestedSong, nullptr);
}

TEST_F(WorldMapTest, ArrivalTurnsTrueAtSixSeconds) {
    worldMapFlyTo(0);
    int steps = 0;
    while (!worldMapArrived() && steps < 1000) {
        worldMapUpdate(kStep);
        ++steps;
    }
    EXPECT_GE(steps, 359);
    EXPECT_LE(steps, 361);
}

// Jumping to a world places everything at the end of a flight there; flying on glides the turns
// to the next world over 4 s, half way at 2 s.
TEST_F(WorldMapTest, JumpThenFlyGlidesFromWorldToWorld) {
    worldMapJumpTo(2);
    EXPECT_FLOAT_EQ(gWorldMapView.shownTurnX, kBank2[0]);
    EXPECT_FLOAT_EQ(gWorldMapView.shownTurnY, kBank2[1]);
    EXPECT_EQ(gWorldMapView.cameraPosition.y, kWorldMapRestCamera.y);
    EXPECT_EQ(gWorldMapView.cameraPitch, -70.0f);
    worldMapFlyTo(5);
    EXPECT_EQ(gWorldMapView.world, 5);

    struct Row {
        int step;
        float fraction; // of the way from bank 2 to bank 5
    };
    const Row rows[] = {{1, 0.0f},     {60, 0.125f}, {120, 0.5f},
                        {180, 0.875f}, {241, 1.0f},  {300, 1.0f}};
    int step = 0;
    for (const Row& row : rows) {
        while (step < row.step) {
            worldMapUpdate(kStep);
            ++step;
        }
        SCOPED_TRACE(row.step);
        EXPECT_NEAR(gWorldMapView.turnX, kBank2[0] + row.fraction * (kBank5[0] - kBank2[0]), 1e-4f);
        EXPECT_NEAR(gWorldMapView.turnY, kBank2[1] + row.fraction * (kBank5[1] - kBank2[1]), 1e-4f);
        EXPECT_EQ(gWorldMapView.shownTurnY, gWorldMapView.turnY);
    }
}

// A bank outside the globe only moves the flight start, ends the idle view and lowers the target
// tilt.
TEST_F(WorldMapTest, FlyToAWorldThatIsNotThereChangesOnlyTheStart) {
    for (const int bank : {9, 40, -1}) {
        SetUp();
        gWorldMapView.idle = true;
        for (int i = 0; i < 50; ++i) {
            worldMapUpdate(kStep);
        }
        gWorldMapView.startX = 5.0f; // differs from the turns
        WorldMapView expected = gWorldMapView;
        expected.startX = gWorldMapView.turnX;
        expected.startY = gWorldMapView.turnY;
        expected.idle = false;
        expected.targetTilt = 0.0f;
        worldMapFlyTo(bank);
        EXPECT_TRUE(sameView(gWorldMapView, expected)) << bank;
    }
}

// The offset view glides the shown turns one whole revolution on; the centred view back. The
// shown turns trail the drifting turns by about 0.0124 (the drift of 99 steps).
TEST_F(WorldMapTest, OffsetViewGlidesARevolutionAndBack) {
    worldMapOffsetView();
    for (int i = 0; i < 1200; ++i) {
        worldMapUpdate(kStep);
    }
    EXPECT_NEAR(gWorldMapView.shownTurnX - gWorldMapView.turnX, 1.0f - 0.0124f, 0.001f);
    EXPECT_NEAR(gWorldMapView.tilt, 0.0f, 0.01f);
    worldMapCenterView();
    for (int i = 0; i < 1200; ++i) {
        worldMapUpdate(kStep);
    }
    EXPECT_NEAR(gWorldMapView.shownTurnX - gWorldMapView.turnX, -0.0124f, 0.001f);
    EXPECT_NEAR(gWorldMapView.tilt, kWorldMapIdleTilt, 0.01f);
}

// Drawing turns the globe by the shown turns, aims the game's two scene lights from beside the
// camera (the fill mirrored) and gives the camera back as it was.
TEST_F(WorldMapTest, RenderTurnsTheGlobeAimsTheLightsAndRestoresTheCamera) {
    Ref<TransformNode> globe(new TransformNode);
    gWorldMapModel = globe.get();
    DirectionalLight key;
    DirectionalLight fill;
    clearLightSets();
    addLight(&key, 0);
    addLight(&fill, 0);
    Ref<Camera> camera(new Camera);
    camera->transform.translation = Vec3{1.0f, 2.0f, 3.0f};
    mat3RotationY(camera->transform.rotation, 0.5f);
    camera->nearClip = 0.25f;
    camera->setViewport(0, 0, 800, 600);
    const Transform before = camera->transform;

    struct Case {
        bool flying;
        float pitch; // degrees the lights are aimed from
    };
    for (const Case c : {Case{false, 0.0f}, Case{true, -70.0f}}) {
        SCOPED_TRACE(c.flying);
        if (c.flying) {
            worldMapJumpTo(4);
        } else {
            gWorldMapView.shownTurnX = 0.1f;
            gWorldMapView.shownTurnY = -0.2f;
        }
        begin3DView(nullptr, 0, 0);
        pushCamera(camera.get());
        renderWorldMap(*camera);
        flush3DView();
        return2DView();

        Mat3 turned;
        mat3RotationX(turned, gWorldMapView.shownTurnX * 2.0f * kPi);
        mat3RotateY(turned, (gWorldMapView.shownTurnY * 360.0f + 90.0f) * kPi / 180.0f);
        for (int i = 0; i < 9; ++i) {
            EXPECT_FLOAT_EQ(globe->transform.rotation.m[i], turned.m[i]) << i;
        }
        // d = 2 right - 3 up + forward of the camera pitched by c.pitch.
        const float p = c.pitch * kPi / 180.0f;
        const Vec3 d{2.0f, -3.0f * std::cos(p) - std::sin(p), -3.0f * std::sin(p) + std::cos(p)};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_NEAR(key.direction.x, d.x / len, 1e-5f);
        EXPECT_NEAR(key.direction.y, d.y / len, 1e-5f);
        EXPECT_NEAR(key.direction.z, d.z / len, 1e-5f);
        EXPECT_NEAR(fill.direction.x, -d.x / len, 1e-5f);
        EXPECT_NEAR(fill.direction.y, -d.y / len, 1e-5f);
        EXPECT_NEAR(fill.direction.z, d.z / len, 1e-5f);

        EXPECT_EQ(camera->nearClip, 0.25f);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(camera->transform.rotation.m[i], before.rotation.m[i]);
        }
        EXPECT_EQ(camera->transform.translation.z, 3.0f);
    }
    gWorldMapModel = nullptr;
    resetLights();
}

} // namespace
