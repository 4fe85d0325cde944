// Whole frames drawn through the Renderer interface against reference pictures in tests/golden/.
// UPDATE_GOLDENS=1 rewrites the references from what is drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "tools/golden_support/Golden.h"
#include "tests/render/RenderTestSupport.h"
#include "tools/renderprobe/ProbeScenes.h"

namespace {

// Draws scene in the game's frame order and grabs it as the game does: end the frame, begin the
// next, grab into an 800 x 600 texture.
golden::Image drawAndGrab(const std::string& scene) {
    resetBlendWord();
    GLRenderer renderer(800, 600);
    EXPECT_TRUE(renderer.createDevice());
    golden::Image image;
    {
        ProbeScenes scenes;
        renderer.endFrame();
        EXPECT_TRUE(renderer.beginFrame(nullptr, 0xFF000000, kClearDepth));
        renderer.clearFrame(nullptr, 0xFF000000, kClearDepth);
        renderer.begin2D();
        EXPECT_TRUE(scenes.drawScene(scene, renderer, 0));
        renderer.endFrame();
        EXPECT_TRUE(renderer.beginFrame(nullptr, 0xFF000000, kClearDepth));
        std::unique_ptr<Texture> grab(createTexture(800, 600, nullptr));
        EXPECT_EQ(renderer.grabFrame(grab.get()), 1);
        renderer.endFrame();
        image = golden::fromPixels(grab->pixels, 800, 600, 800);
    }
    renderer.releaseDevice();
    resetBlendWord();
    return image;
}

} // namespace

TEST(GoldenFrames, TwoDimensionalOperations) {
    const golden::Image image = drawAndGrab("2d_ops");
    std::string message;
    EXPECT_TRUE(golden::checkGolden(TW_SOURCE_DIR "/tests/golden/2d_ops.png", image, ".", message))
        << message;
}

TEST(GoldenFrames, UnknownSceneIsRefused) {
    resetBlendWord();
    GLRenderer renderer(800, 600);
    ASSERT_TRUE(renderer.createDevice());
    ProbeScenes scenes;
    EXPECT_FALSE(scenes.drawScene("no_such_scene", renderer, 0));
}

// The comparison itself: within tolerance, beyond it, and a size mismatch.
TEST(GoldenCompare, ToleranceTable) {
    golden::Image base;
    base.width = 100;
    base.height = 10;
    base.rgba.assign(100 * 10 * 4, 100);
    struct Case {
        int changedPixels;
        int delta;
        bool matches;
    };
    for (const Case c :
         {Case{1000, 2, true}, Case{1, 50, true}, Case{2, 3, false}, Case{0, 0, true}}) {
        golden::Image other = base;
        for (int i = 0; i < c.changedPixels; ++i) {
            other.rgba[i * 4 + 1] = static_cast<std::uint8_t>(100 + c.delta);
        }
        const golden::Comparison result = golden::compare(other, base);
        EXPECT_EQ(result.matches, c.matches) << c.changedPixels << " pixels by " << c.delta;
        EXPECT_EQ(result.maxDifference, c.changedPixels ? c.delta : 0);
    }
    golden::Image smaller = base;
    smaller.height = 9;
    smaller.rgba.resize(100 * 9 * 4);
    EXPECT_FALSE(golden::compare(smaller, base).sameSize);
    EXPECT_FALSE(golden::compare(smaller, base).matches);
    const golden::Image diff = golden::differenceImage(base, base);
    EXPECT_EQ(diff.rgba[0], 25); // unchanged pixels show dimmed
}
