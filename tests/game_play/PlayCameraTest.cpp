#include "game/PlayCamera.h"

#include "core/Random.h"
#include "platform/InputState.h"
#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {


// A path of `keys` keys on a straight line along x at height 5, looking at the origin.
std::unique_ptr<CameraPath> linePath(int keys, float x0, float dx) {
    auto path = std::make_unique<CameraPath>();
    path->keyCount = keys;
    path->keys = std::make_unique<CameraPathKey[]>(std::size_t(keys));
    for (int i = 0; i < keys; ++i) {
        path->keys[i].position = Vec3{x0 + dx * float(i), 5.0f, -10.0f};
        path->keys[i].tangent = Vec3{dx / 3.0f, 0.0f, 0.0f};
        path->keys[i].target = Vec3{0.0f, 0.0f, 0.0f};
    }
    return path;
}

class PlayCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetRand15();
        resetPlayCamera();
        for (auto& p : gPlayCameraPaths)
            p = nullptr;
    }
    void TearDown() override {
        for (auto& p : gPlayCameraPaths)
            p = nullptr;
    }
    void install(const std::vector<std::unique_ptr<CameraPath>>& paths) {
        for (std::size_t i = 0; i < paths.size() && i < kCameraPathCount; ++i)
            gPlayCameraPaths[i] = paths[i].get();
    }
    Camera camera;
};

TEST_F(PlayCameraTest, BlendFromFirstToLastPresetStopsAfter161Steps) {
    setCameraPreset(0, true);
    EXPECT_FALSE(gPlayCamera.cameraMoving);
    setCameraPreset(8, false);
    ASSERT_TRUE(gPlayCamera.cameraMoving);
    int steps = 0;
    while (gPlayCamera.cameraMoving && steps < 1000) {
        blendPlayCamera();
        ++steps;
    }
    EXPECT_EQ(steps, 161);
    EXPECT_NEAR(gPlayCamera.cameraEye.y, 31.4f, 0.01f);
    EXPECT_NEAR(gPlayCamera.cameraPitch, 66.0f, 0.01f);
}

TEST_F(PlayCameraTest, PresetChoiceRules) {
    // The preset already reached starts no blend; one outside 0..8 changes nothing.
    setCameraPreset(4, true);
    setCameraPreset(4, false);
    EXPECT_FALSE(gPlayCamera.cameraMoving);
    setCameraPreset(9, false);
    setCameraPreset(-1, true);
    EXPECT_EQ(gPlayCamera.cameraPreset, 4);
    // A key '1'..'9' picks preset key - '1' by a blend and reports it.
    EXPECT_EQ(handleCameraKey('7', camera, false), 6);
    EXPECT_TRUE(gPlayCamera.cameraMoving);
    // Free-camera keys work in test play only and leave the target alone.
    placePlayCamera(camera, CameraStep{});
    const Vec3 eye = gPlayCamera.cameraEye;
    EXPECT_EQ(handleCameraKey('w', camera, false), -1);
    EXPECT_EQ(gPlayCamera.cameraEye.z, eye.z);
    const float pitch = gPlayCamera.cameraPitch;
    handleCameraKey('w', camera, true);
    EXPECT_EQ(gPlayCamera.cameraPitch, pitch + 1.0f);
    handleCameraKey(kInputUp, camera, true);
    const Vec3 forward{camera.transform.rotation.m[6], camera.transform.rotation.m[7],
                       camera.transform.rotation.m[8]};
    EXPECT_NEAR(gPlayCamera.cameraEye.z, eye.z + 0.5f * forward.z, 1e-5f);
    EXPECT_EQ(gPlayCamera.targetEye.z, kCameraPresets[6].eye.z);
}

TEST_F(PlayCameraTest, PresetViewRotatesByPitchThenYaw) {
    setCameraPreset(1, true);
    gPlayCamera.followingPath = false;
    placePlayCamera(camera, CameraStep{});
    // Yaw 0, pitch 34 degrees: the view leans down toward +z.
    const Mat3& m = camera.transform.rotation;
    EXPECT_NEAR(m.m[7], -std::sin(34.0f * 0.017453292f), 1e-5f);
    EXPECT_NEAR(m.m[8], std::cos(34.0f * 0.017453292f), 1e-5f);
    EXPECT_EQ(camera.transform.translation.y, 19.4f);
}

TEST_F(PlayCameraTest, PathPickIsBoundedWithNineIdenticalPaths) {
    // Every path starts where the follower stands, so no draw meets the distance rule.
    std::vector<std::unique_ptr<CameraPath>> paths;
    for (int i = 0; i < kCameraPathCount; ++i)
        paths.push_back(linePath(6, 0.0f, 2.0f));
    install(paths);
    const Vec3 here = paths[0]->keys[0].position;
    for (int current = 0; current < kCameraPathCount; ++current) {
        const int next = pickNextCameraPath(current, here);
        EXPECT_NE(next, current);
        EXPECT_GE(next, 0);
    }
    // Far away, a random path that differs is taken.
    const int far = pickNextCameraPath(3, Vec3{100.0f, 0.0f, 0.0f});
    EXPECT_NE(far, 3);
    // Only unflyable paths (missing, or under four keys): none, and the preset view stays.
    auto shortPath = linePath(3, 0.0f, 5.0f);
    for (auto& p : gPlayCameraPaths)
        p = nullptr;
    gPlayCameraPaths[2] = shortPath.get();
    EXPECT_EQ(pickNextCameraPath(0, Vec3{}), -1);
    setCameraPreset(2, true);
    CameraStep pause;
    pause.pathFlight = true;
    placePlayCamera(camera, pause);
    EXPECT_EQ(camera.transform.translation.x, kCameraPresets[2].eye.x);
    EXPECT_EQ(camera.transform.translation.z, kCameraPresets[2].eye.z);
    // A single flyable path: it is reused.
    gPlayCameraPaths[5] = paths[5].get();
    EXPECT_EQ(pickNextCameraPath(5, Vec3{}), 5);
}

TEST_F(PlayCameraTest, PathFlightNeverRepeatsAPathAndSnapsBackToThePreset) {
    // Nine paths far apart along x; each is flown to its end and the next one is picked.
    std::vector<std::unique_ptr<CameraPath>> paths;
    for (int i = 0; i < kCameraPathCount; ++i)
        paths.push_back(linePath(5, -40.0f + 10.0f * float(i), 1.0f));
    install(paths);
    setCameraPreset(3, true);
    gPlayCamera.followingPath = false;
    CameraStep pause;
    pause.pathFlight = true;
    pause.levelTheme = 2;
    std::vector<int> flown;
    int last = -1;
    for (int step = 0; step < 5000 && flown.size() < 12; ++step) {
        placePlayCamera(camera, pause);
        if (gPlayCamera.pathIndex != last) {
            flown.push_back(gPlayCamera.pathIndex);
            last = gPlayCamera.pathIndex;
        }
        ASSERT_TRUE(std::isfinite(camera.transform.translation.x));
    }
    ASSERT_GE(flown.size(), 4u);
    for (std::size_t i = 1; i < flown.size(); ++i)
        EXPECT_NE(flown[i], flown[i - 1]);
    EXPECT_EQ(gPlayCamera.pathScale, 1.75f);
    EXPECT_TRUE(gPlayCamera.followingPath);
    // Back to play: the preset at once, without a blend.
    placePlayCamera(camera, CameraStep{});
    EXPECT_FALSE(gPlayCamera.followingPath);
    EXPECT_FALSE(gPlayCamera.cameraMoving);
    EXPECT_EQ(camera.transform.translation.y, kCameraPresets[3].eye.y);
    EXPECT_EQ(camera.transform.translation.z, kCameraPresets[3].eye.z);
}

TEST_F(PlayCameraTest, LostBallSwingReachesItsEndAfter250Steps) {
    setCameraPreset(0, true);
    gPlayCamera.followingPath = false;
    placePlayCamera(camera, CameraStep{});
    initPlayCamera(camera, 2.0f);
    EXPECT_EQ(gPlayCamera.targetYaw, 80.0f);
    EXPECT_EQ(gPlayCamera.targetPitch, 34.0f);
    EXPECT_EQ(gPlayCamera.swingEndEye.x, -8.0f); // away from the bat
    CameraStep burn;
    burn.batBurning = true;
    burn.batPosition = Vec3{2.0f, 0.0f, -7.5f};
    for (int i = 0; i < 249; ++i)
        placePlayCamera(camera, burn);
    EXPECT_GT(std::fabs(camera.transform.translation.x + 8.0f), 1e-4f);
    placePlayCamera(camera, burn);
    EXPECT_NEAR(camera.transform.translation.x, -8.0f, 1e-3f);
    EXPECT_NEAR(camera.transform.translation.y, 10.0f, 1e-3f);
    EXPECT_NEAR(camera.transform.translation.z, -25.0f, 1e-3f);
    // At the end it looks straight at the bat.
    Vec3 toBat = vec3Sub(burn.batPosition, camera.transform.translation);
    vec3Normalize(toBat);
    EXPECT_NEAR(camera.transform.rotation.m[6], toBat.x, 1e-3f);
    EXPECT_NEAR(camera.transform.rotation.m[8], toBat.z, 1e-3f);
    // The new ball snaps back to the preset.
    reapplyCameraPreset();
    EXPECT_FALSE(gPlayCamera.cameraMoving);
    EXPECT_EQ(gPlayCamera.cameraEye.z, kCameraPresets[0].eye.z);
}

} // namespace
