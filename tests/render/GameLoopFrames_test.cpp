// The OpenGL renderer driven by the game loop: frames in the loop's order, each cleared, and a
// capture that reads the frame shown before it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/gl/GLContext.h"
#include "platform/GameLoop.h"
#include "platform/GameState.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Draws a bar whose colour tells the frame number; counts drawn frames.
class FrameCountingState : public GameState {
public:
    void onCommand(int) override {}
    bool start() override { return true; }
    void update(int, bool) override {}
    void drawOverlay(Renderer* renderer) override {
        ++frames;
        renderer->fillRectColor(colourOf(frames), 0.0f, 0.0f, 100.0f, 50.0f);
    }
    void postDraw(Renderer*) override {}
    void stop() override {}
    void shutdown() override {}
    void pausedUpdate() override { ++pausedUpdates; }

    static ColorRGBA colourOf(int frame) { return 0xFF000000u | std::uint32_t(frame * 40) << 8; }

    int frames = 0;
    int pausedUpdates = 0;
};

} // namespace

TEST(GameLoopFrames, FramesAreClearedShownAndGrabbedInOrder) {
    resetBlendWord();
    GLRenderer renderer(800, 600);
    gGameWindow = nullptr; // headless: frames are kept, not shown
    GameLoop loop(&renderer);
    ASSERT_TRUE(loop.createDevice());
    FrameCountingState state;
    loop.setState(&state, 60);
    loop.clearColor = 0xFF336699;
    loop.clearFlags = kClearColor | kClearDepth;
    ASSERT_TRUE(initMsClock());
    gStepAccumulator = loop.tickMs; // as a started loop: the first tick runs one step
    resetFrameClock();

    for (int i = 0; i < 200 && state.frames < 2; ++i) {
        loop.tick();
    }
    ASSERT_EQ(state.frames, 2);

    FrameCaptureRequest request;
    request.target = createTexture(800, 600, nullptr);
    EXPECT_EQ(loop.requestCapture(&request), &request);
    for (int i = 0; i < 200 && state.frames < 3; ++i) {
        loop.tick();
    }
    ASSERT_EQ(state.frames, 3);
    ASSERT_EQ(request.status, FrameCaptureRequest::kDone);
    // The grab holds frame 2, the one shown when frame 3 began, on the cleared background.
    const auto rgbOf = [](std::uint32_t pixel) {
        return (pixel & 0xFF) << 16 | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
    };
    EXPECT_EQ(rgbOf(request.target->pixels[10 * 800 + 10]),
              FrameCountingState::colourOf(2) & 0xFFFFFFu);
    EXPECT_EQ(rgbOf(request.target->pixels[300 * 800 + 400]), 0x336699u);

    // The frame being drawn is frame 3; a paused tick only ends it, and that shows it.
    gPausedUpdate = true;
    loop.tick();
    gPausedUpdate = false;
    EXPECT_EQ(state.pausedUpdates, 1);
    EXPECT_FALSE(renderer.inFrame());
    std::vector<std::uint8_t> shown;
    ASSERT_TRUE(os::readFrameRGBA(renderer.renderingContext(), shown));
    EXPECT_EQ(shown[(10 * 800 + 10) * 4 + 1], 120); // frame 3's green
    EXPECT_EQ(loop.releaseDevice(), 1);
    resetBlendWord();
}
