/*
 * Runs a Screen's 3D pass over a live OpenGL context while its renderer calls are recorded, and
 * checks the order of the steps, the camera stack and the viewport. SpyScreen notes in its public
 * fields what the globals and the recorder hold while each hook runs, because draw() has emptied
 * the camera stack again by the time it returns. The item it queues is a probe that writes to the
 * fixture's log when flushed, so the log's size tells whether a hook ran before or after the
 * flush.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "scene/Screen.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// A screen that notes what it saw at each step of the 3D pass.
class SpyScreen final : public Screen {
public:
    // The recorder and the log are held by reference and must outlive the screen. An item without
    // a material, as {} gives, means that drawWorld queues nothing.
    SpyScreen(GLSpyRenderer& spy, std::vector<ProbeDraw>& log, GeometryItem queued)
        : m_spy(spy), m_log(log), m_item(queued) {}

    void onCommand(int commandId) override { events.push_back("command " + std::to_string(commandId)); }
    void activate(int) override { clearSwitching(); }
    void deactivate(int) override {}
    void update(int) override {}
    void drawBackground(Renderer&) override { events.push_back("background"); }
    void drawWorld() override {
        events.push_back("world");
        cameraOnTopInWorld = gCameraStack == &camera();
        clearsBeforeWorld = 0;
        for (const RecordedCall& call : m_spy.callsNamed("clear")) {
            // A clear whose last recorded value is 0 does not count as clearing. The size test
            // comes first because back() on an empty vector is undefined.
            clearsBeforeWorld += call.values.size() > 0 && call.values.back() != 0.0f ? 1 : 0;
        }
        cullModeInWorld = m_spy.cullMode;
        if (m_item.material) {
            RenderQueue::enqueue(m_item);
        }
        if (moveViewport) {
            camera().setViewport(100, 50, 400, 300);
        }
    }
    void drawAfterWorld() override {
        events.push_back("after world");
        cameraOnTopAfterWorld = gCameraStack == &camera();
        drawsBeforeAfterWorld = int(m_log.size());
        // Read from the real context, since the recorder does not see direct GL calls.
        glGetIntegerv(GL_VIEWPORT, viewportAfterWorld);
    }
    void drawOverlay(Renderer&) override { events.push_back("overlay"); }

    std::vector<std::string> events;
    bool cameraOnTopInWorld = false;
    bool cameraOnTopAfterWorld = false;
    // Starts at -1 so that a hook that never ran cannot pass for a count of 0.
    int clearsBeforeWorld = -1;
    int cullModeInWorld = -1;
    int drawsBeforeAfterWorld = -1;
    bool moveViewport = false;
    GLint viewportAfterWorld[4] = {};

private:
    GLSpyRenderer& m_spy;
    std::vector<ProbeDraw>& m_log;
    GeometryItem m_item;
};

std::vector<int> gSwitches;
void noteSwitch(int screen) { gSwitches.push_back(screen); }

class ScreenTest : public GLSpyTest {
protected:
    void SetUp() override {
        GLSpyTest::SetUp();
        // The fixture's own camera is not part of a screen's pass.
        resetSceneGlobals();
        // The reset flushes the queue, which may itself record calls; they are dropped so the
        // tests count only those of the screen.
        spy->clearCalls();
    }
};

} // namespace

TEST_F(ScreenTest, TheCameraCoversTheWholeSurface) {
    SpyScreen screen(*spy, log, {});
    // Read before any activate or draw, so construction alone has to set up the camera.
    const Camera& c = screen.camera();
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.right, 800);
    EXPECT_EQ(c.bottom, 600);
    EXPECT_FLOAT_EQ(c.aspect, 800.0f / 600.0f);
    EXPECT_GT(c.yScale, 0.0f);
    EXPECT_EQ(c.transform.translation.x, 0.0f);
    EXPECT_EQ(c.transform.scale.y, 1.0f);
    EXPECT_FALSE(screen.switching());
    EXPECT_EQ(screen.transitionShape(), nullptr);
}

// The 3D pass runs in its fixed order: nothing cleared, the camera on top while the world is
// queued and still after the flush, the flush before drawAfterWorld, then the view closed and
// 2D drawing restored with the camera stack empty.
TEST_F(ScreenTest, DrawRunsTheThreeDPassInOrder) {
    Ref<RenderMaterial> m = material(0);
    Ref<ProbePrimitive> p = probe("item");
    SpyScreen screen(*spy, log, {m.get(), p.get()});
    screen.draw();
    EXPECT_EQ(screen.events, (std::vector<std::string>{"world", "after world"}));
    EXPECT_TRUE(screen.cameraOnTopInWorld);
    EXPECT_TRUE(screen.cameraOnTopAfterWorld);
    EXPECT_EQ(screen.clearsBeforeWorld, 0);
    EXPECT_EQ(screen.cullModeInWorld, 2);
    EXPECT_EQ(screen.drawsBeforeAfterWorld, 1);
    EXPECT_EQ(gCameraStack, nullptr);
    EXPECT_EQ(RenderQueue::liveStates(), 0);
    const std::vector<std::string> names = spy->names();
    // With fewer than two names, size() - 2 below would wrap round to a huge index, so this check
    // must stop the test.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), "begin2D");
    EXPECT_EQ(names[names.size() - 2], "setDepthMode");
    EXPECT_EQ(spy->callsNamed("setDepthMode").back().values.at(0), 16.0f);
    EXPECT_EQ(spy->countOf("endView"), 1);
}

TEST_F(ScreenTest, AnEmptyWorldClearsNothingAndLeavesNoCamera) {
    SpyScreen screen(*spy, log, {});
    screen.draw();
    for (const RecordedCall& call : spy->callsNamed("clear")) {
        // The loop also passes when no clear was recorded at all.
        EXPECT_EQ(call.values.back(), 0.0f);
    }
    EXPECT_EQ(spy->countOf("resetAndClear"), 0);
    EXPECT_EQ(gCameraStack, nullptr);
    EXPECT_TRUE(log.empty());
}

// A viewport changed while the world is queued takes effect at the flush, which reloads the
// top camera (OpenGL's viewport has its origin at the bottom-left).
TEST_F(ScreenTest, ViewportChangedInDrawWorldTakesEffectAtTheFlush) {
    Ref<RenderMaterial> m = material(0);
    Ref<ProbePrimitive> p = probe("item");
    SpyScreen screen(*spy, log, {m.get(), p.get()});
    screen.moveViewport = true;
    screen.draw();
    EXPECT_EQ(screen.viewportAfterWorld[0], 100);
    // The lower edge lies at 50 + 300 = 350 from the top, which is 600 - 350 = 250 from the
    // bottom.
    EXPECT_EQ(screen.viewportAfterWorld[1], 600 - 350);
    EXPECT_EQ(screen.viewportAfterWorld[2], 400);
    EXPECT_EQ(screen.viewportAfterWorld[3], 300);
}

TEST_F(ScreenTest, RequestSwitchSetsTheFlagAndCallsTheInstalledSwitch) {
    SpyScreen screen(*spy, log, {});
    screen.requestSwitch(kScreenPlay);
    EXPECT_TRUE(screen.switching());
    gSwitches.clear();
    // The handler is global, so the previous one is kept and put back before the test ends.
    const ScreenSwitchHandler previous = setScreenSwitchHandler(noteSwitch);
    screen.requestSwitch(kScreenEditor);
    EXPECT_EQ(gSwitches, std::vector<int>{kScreenEditor});
    setScreenSwitchHandler(previous);
    // The flag stays set after both requests until SpyScreen::activate calls clearSwitching.
    screen.activate(0);
    EXPECT_FALSE(screen.switching());
}
