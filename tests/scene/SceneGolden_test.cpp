#include <gtest/gtest.h>

#include <string>

#include "tools/golden_support/Golden.h"
#include "tools/sceneprobe/SceneProbeScenes.h"

// The lit_materials scene at the default clock steps: lit, textured, environment-mapped,
// alpha-tested and scrolling materials, a tinted and a faded object, sorted blended panes and an
// additive glow, against its reference picture.
TEST(SceneGoldenTest, LitMaterialsMatchesItsGolden) {
    golden::Image image;
    std::string error;
    ASSERT_TRUE(renderProbeScene("lit_materials", SceneProbeScenes::kDefaultSteps, image, error))
        << error;
    std::string message;
    EXPECT_TRUE(golden::checkGolden(TW_SOURCE_DIR "/tests/golden/scene_lit_materials.png", image,
                                    ".", message))
        << message;
}

// The scrolling material moves with the injected clock: a different number of steps gives a
// different picture, the same number the same one.
TEST(SceneGoldenTest, ScrollingFollowsTheClockSteps) {
    golden::Image a, b, c;
    std::string error;
    ASSERT_TRUE(renderProbeScene("lit_materials", 2, a, error)) << error;
    ASSERT_TRUE(renderProbeScene("lit_materials", 2, b, error)) << error;
    ASSERT_TRUE(renderProbeScene("lit_materials", 3, c, error)) << error;
    EXPECT_TRUE(golden::compare(a, b, golden::Tolerance{0, 0.0}).matches);
    const golden::Comparison moved = golden::compare(a, c, golden::Tolerance{0, 0.0});
    EXPECT_FALSE(moved.matches);
    // Only the scrolling pane changes (with the glow over it): a small part of the frame.
    EXPECT_LT(moved.pixelsOver, 800 * 600 / 20);
}

TEST(SceneGoldenTest, UnknownSceneFails) {
    golden::Image image;
    std::string error;
    EXPECT_FALSE(renderProbeScene("no_such_scene", 1, image, error));
    EXPECT_NE(error.find("no_such_scene"), std::string::npos);
}
