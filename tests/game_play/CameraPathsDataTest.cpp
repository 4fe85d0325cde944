/*
 * Checks the built-in camera flights by writing each one to bytes and reading it back with the
 * game's own reader. One test compares the recipes' order and whether each path can be flown; the
 * other installs the paths in the game's global table and lets the pause flight run, watching
 * where the eye goes and which paths are picked.
 */
#include "core/Random.h"
#include "core/Stream.h"
#include "game/PlayCamera.h"
#include "scene/Camera.h"
#include "tools/camerapaths/CameraPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

// The nine built-in flights, written as the data step writes them and read by the game's reader.
std::vector<std::unique_ptr<CameraPath>> readBuiltInPaths() {
    std::vector<std::unique_ptr<CameraPath>> paths;
    for (int i = 0; i < kCameraPathCount; ++i) {
        const std::vector<std::uint8_t> bytes = writeGcp(makeCameraPath(i));
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        paths.push_back(readCameraPath(stream));
    }
    return paths;
}

TEST(CameraPathsData, NineFlyablePathsInTheGameOrder) {
    const std::vector<const char*> names = {"overhead_lr", "overhead_rl", "curve1",
                                            "simple_du",   "simple_du2",  "simple_lr",
                                            "corner1",     "corner2",     "simple_rl"};
    // The sizes must agree before the loop indexes the recipes by the names' positions.
    ASSERT_EQ(cameraPathRecipes().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(cameraPathRecipes()[i].name, names[i]);
    // Valid indices are 0 to 8; the one just past them gives an empty path.
    EXPECT_TRUE(makeCameraPath(9).empty());
    const auto paths = readBuiltInPaths();
    for (const auto& path : paths) {
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(isFlyableCameraPath(path.get()));
    }
}

TEST(CameraPathsData, TheFlightCyclesThroughDifferentPathsOutsideTheField) {
    const auto paths = readBuiltInPaths();
    for (int i = 0; i < kCameraPathCount; ++i)
        gPlayCameraPaths[i] = paths[std::size_t(i)].get();
    resetRand15();
    resetPlayCamera();
    setCameraPreset(0, true);
    gPlayCamera.followingPath = false;
    Camera camera;
    CameraStep pause;
    // This flag makes placePlayCamera fly the paths instead of holding the preset view.
    pause.pathFlight = true;
    std::set<int> flown;
    int changes = 0;
    int last = -1;
    for (int step = 0; step < 60 * 62; ++step) { // a minute of pause menu
        placePlayCamera(camera, pause);
        const Vec3& eye = camera.transform.translation;
        // A NaN would fail each comparison below and so pass as outside, hence this check comes
        // first.
        ASSERT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
        // The eye stays out of the play area's box, beyond the near plane of 8 from its centre.
        const bool inside = std::fabs(eye.x) < 8.0f && eye.y < 10.0f && std::fabs(eye.z) < 8.0f;
        // y has no lower limit, so an eye beneath the field counts as inside too, while (0, 12, 0)
        // is above the box and passes.
        ASSERT_FALSE(inside) << "step " << step;
        if (gPlayCamera.pathIndex != last) {
            ASSERT_NE(gPlayCamera.pathIndex, last);
            last = gPlayCamera.pathIndex;
            flown.insert(last);
            ++changes;
        }
    }
    // The first path counts as a change because last starts at -1, so four changes mean three
    // switches.
    EXPECT_GE(changes, 4);
    EXPECT_GE(flown.size(), 3u);
    // The table holds raw pointers to objects owned by paths, which are freed when the test
    // returns.
    for (auto& p : gPlayCameraPaths)
        p = nullptr;
}

} // namespace
