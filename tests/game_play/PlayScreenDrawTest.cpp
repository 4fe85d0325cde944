#include "tools/play_harness/HeadlessPlay.h"

#include "game/Bat.h"
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/PowerUp.h"
#include "level/draw/ElementDrawing.h"
#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "scene/Lights.h"
#include "scene/RenderQueue.h"
#include "tools/golden_support/Golden.h"
#include "tools/probe_support/FrameGrab.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr ColorRGBA kClear = 0xFF203040u;

// The busy level after a few seconds of test play, drawn through the play screen's own 3D pass
// and overlay by the OpenGL backend, with the real effects and play-field drawing, compared with
// its golden.
TEST(PlayScreenDraw, ABusyLevelDrawsThroughTheRealScreen) {
    HeadlessPlay p;
    GamePlayEffects effects;
    GamePlayDrawing drawing;
    PlaySeams seams = p.harness.seams.seams();
    seams.shell = &p.screen->shellSeam();
    seams.powerUps = &gamePowerUps();
    seams.effects = &effects;
    seams.drawing = &drawing;
    setPlaySeams(seams);
    {
        GLRenderer renderer(800, 600);
        ASSERT_EQ(Renderer::current(), &renderer);
        ASSERT_TRUE(renderer.init());
        ASSERT_TRUE(renderer.createDevice());
        p.buildBusyLevel();
        p.start(PlayMode::TestPlay, 4);
        for (int i = 0; i < 400; ++i) {
            p.step(true);
            ASSERT_EQ(p.invariantFailure(), "") << "step " << i;
        }
        DirectionalLight key, fill;
        key.red = 1.0f, key.green = 0.95f, key.blue = 0.85f;
        key.setDirection(2.0f, -3.0f, 1.0f);
        fill.red = 0.3f, fill.green = 0.3f, fill.blue = 0.45f;
        fill.setDirection(-2.0f, 3.0f, 1.0f);
        golden::Image frame;
        std::string error;
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(renderer.beginFrame(nullptr, kClear, kClearColor | kClearDepth));
            renderer.clearFrame(nullptr, kClear, kClearColor | kClearDepth);
            renderer.begin2D();
            resetDrawState(ClipRect{0, 0, 800, 600});
            clearLightSets();
            setAmbientLight(0xFF606060u);
            addLight(&key, 0);
            addLight(&fill, 0);
            p.screen->draw();
            p.screen->drawOverlay(renderer);
            if (pass == 0)
                renderer.endFrame();
        }
        ASSERT_TRUE(grabShownFrame(renderer, kClear, frame, error)) << error;
        // The frame matches its golden: the blocks left after the test play where they stand,
        // the bat's rail and the trails, over the clear colour (UPDATE_GOLDENS=1 rewrites it; a
        // mismatch leaves the frame and its difference beside the test binary).
        std::string message;
        EXPECT_TRUE(golden::checkGolden(std::string(TW_SOURCE_DIR) + "/tests/golden/play_screen.png",
                                        frame, std::string(TW_BINARY_DIR) + "/tests", message))
            << message;
        p.harness.field->clear();
        releaseEffectResources();
        freeBuiltInBlockDrawing();
        renderer.releaseDevice();
    }
    setPlaySeams(p.harness.seams.seams());
}

} // namespace
