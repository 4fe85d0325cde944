#pragma once

#include <csignal>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "os/window/DisplayMode.h"
#include "os/window/MessageBox.h"
#include "os/window/StopSignal.h"
#include "os/window/WebLink.h"
#include "os/window/Window.h"
#include "platform/AppMain.h"
#include "platform/AppSettings.h"
#include "platform/DisplayModes.h"
#include "platform/GameLoop.h"
#include "platform/GameState.h"
#include "platform/InputState.h"
#include "platform/Window.h"
#include "platform/WorkerThread.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "tests/support/TempConfigHome.h"

// A renderer whose init and device creation succeed or fail as told, recording the frame and
// device operations into a shared log.
class ShellTestRenderer : public RecordingRenderer {
public:
    ShellTestRenderer(std::vector<std::string>& callLog, int rendererKind)
        : RecordingRenderer(callLog), kindValue(rendererKind) {}
    int kind() const override { return kindValue; }
    bool init() override { return initSucceeds; }
    bool createDevice() override {
        frameLog->push_back("createDevice");
        return createDeviceSucceeds;
    }

    int kindValue;
    bool initSucceeds = true;
    bool createDeviceSucceeds = true;
};

// A game state that records what the loop asks of it and can raise requests from its update.
class RecordingState : public GameState {
public:
    void onCommand(int) override {}
    bool start() override {
        log.push_back("start");
        return startSucceeds;
    }
    void update(int, bool firstStep) override {
        ++steps;
        if (firstStep) {
            ++batches;
        }
        if (quitAfterSteps > 0 && steps == quitAfterSteps) {
            batchAtQuit = batches;
            requestQuit();
        }
    }
    void drawOverlay(Renderer*) override {}
    void postDraw(Renderer*) override {}
    void stop() override { log.push_back("stop"); }
    void shutdown() override { log.push_back("shutdown"); }
    void pausedUpdate() override { ++pausedUpdates; }
    bool canClose() override { return closeAllowed; }

    std::vector<std::string> log;
    bool startSucceeds = true;
    bool closeAllowed = true;
    int quitAfterSteps = 0;
    int steps = 0;
    int batches = 0;      // ticks that ran steps (a tick runs as many as the time allows)
    int batchAtQuit = -1; // the batch whose step asked to quit
    int pausedUpdates = 0;
};

// The application object of the tests: a loop over the renderer driving the recording state at
// 60 steps per second; deleting it shuts the state down, as the game object does.
class TestApp : public GameLoop {
public:
    TestApp(Renderer* loopRenderer, RecordingState* gameState) : GameLoop(loopRenderer) {
        setState(gameState, 60);
    }
    ~TestApp() override { state->shutdown(); }
};

// Factories with a configurable Direct3D renderer (none, failing or working) and OpenGL renderer.
class TestFactories : public ShellFactories {
public:
    enum class Direct3D { None, Fails, Works };

    std::unique_ptr<Renderer> createD3D8Renderer(int, int) override {
        log.push_back("createD3D8Renderer");
        if (direct3D == Direct3D::None) {
            return nullptr;
        }
        auto r = std::make_unique<ShellTestRenderer>(rendererLog, kRendererKindD3D8);
        r->initSucceeds = direct3D == Direct3D::Works;
        r->createDeviceSucceeds = createDeviceSucceeds;
        return r;
    }
    std::unique_ptr<Renderer> createGLRenderer(int, int) override {
        log.push_back("createGLRenderer");
        auto r = std::make_unique<ShellTestRenderer>(rendererLog, kRendererKindOpenGL);
        r->createDeviceSucceeds = createDeviceSucceeds;
        return r;
    }
    void setDeviceWindow(Renderer&, os::NativeWindow* window) override {
        deviceWindows.push_back(window);
    }
    std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) override {
        log.push_back("createGameApp");
        return std::make_unique<TestApp>(&renderer, &state);
    }
    bool loaderFailed() override { return loaderFails; }

    Direct3D direct3D = Direct3D::None;
    bool createDeviceSucceeds = true;
    bool loaderFails = false;
    RecordingState state;
    std::vector<std::string> log;
    std::vector<std::string> rendererLog;
    std::vector<os::NativeWindow*> deviceWindows;
};

// The program's stop on SIGINT and SIGTERM for one case: installed, with no signal counted, and
// the system's default back afterwards.
class StopSignalsForTest {
public:
    StopSignalsForTest() {
        os::stopOnSignals();
        os::resetStopSignalsServedForTest();
    }
    ~StopSignalsForTest() {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        os::resetStopSignalsForTest();
        os::resetStopSignalsServedForTest();
    }
    StopSignalsForTest(const StopSignalsForTest&) = delete;
    StopSignalsForTest& operator=(const StopSignalsForTest&) = delete;
};

struct RecordedBox {
    std::string caption;
    std::string text;
};

// Every shell test starts with no classes, no messages, the display as it is, an empty settings
// store and a sink for the boxes.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(os::initWindowSystem()) << "these tests need an X server";
        os::unregisterWindowClassesForTest();
        os::clearDisplayModesForTest();
        os::restoreDisplayMode();
        os::clearMessagesForTest();
        os::resetActivationForTest();
        os::setMessageBoxSink([this](const std::string& caption, const std::string& text) {
            boxes.push_back(RecordedBox{caption, text});
        });
        os::setWebLinkLauncherForTest([this](const std::string& link) {
            launched.push_back(link);
            launchedInFullScreen.push_back(gFullScreen);
            return true;
        });
    }
    void TearDown() override {
        os::setMessageBoxSink({});
        os::setWebLinkLauncherForTest({});
        os::setWindowCallFailsForTest(os::WindowCall::RegisterClass, 0);
        os::setWindowCallFailsForTest(os::WindowCall::CreateWindow, 0);
        os::clearDisplayModesForTest();
        os::restoreDisplayMode();
        os::clearMessagesForTest();
    }

    // Pretends the display lists its desktop mode only, and nothing is offered beside it.
    static void offerNoFullScreenMode() {
        os::DisplayMode desktop;
        ASSERT_TRUE(os::desktopDisplayMode(desktop));
        os::clearDisplayModesForTest();
        os::setDisplayModesForTest(desktop, &desktop, 1);
    }

    // Pretends the display offers an 800 x 600 mode at its own depth beside its desktop mode.
    static void offerFullScreenMode() {
        os::DisplayMode desktop;
        ASSERT_TRUE(os::desktopDisplayMode(desktop));
        os::clearDisplayModesForTest();
        os::DisplayMode modes[2] = {desktop, desktop};
        modes[1].width = 800;
        modes[1].height = 600;
        os::setDisplayModesForTest(desktop, modes, 2);
    }

    TempConfigHome config;
    std::vector<RecordedBox> boxes;
    std::vector<std::string> launched;
    std::vector<bool> launchedInFullScreen;
};
