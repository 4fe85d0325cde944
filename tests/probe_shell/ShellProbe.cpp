// The shell probe: runs the program's application main with the OpenGL renderer and a game state
// that draws a small moving scene, runs 120 steps, then asks to quit. Prints what it saw as one
// line and exits with the program's exit status. Error boxes go to stderr only (no modal box).

#include <cstdio>
#include <memory>

#include "os/window/MessageBox.h"
#include "platform/AppMain.h"
#include "platform/GameLoop.h"
#include "platform/GameState.h"
#include "platform/Window.h"
#include "render/ProgramRenderers.h"

namespace {

constexpr int kProbeSteps = 120;

class ProbeState : public GameState {
public:
    void onCommand(int) override {}
    bool start() override { return true; }
    void update(int, bool) override {
        ++steps;
        if (steps == kProbeSteps / 2) {
            sawFullScreen = isFullScreen();
            sawWindowedAllowed = gWindowedAllowed;
            sawOpenGL = gUsingOpenGL;
            sawWindow = gGameWindow != nullptr;
        }
        if (steps == kProbeSteps) {
            requestQuit();
        }
    }
    void drawOverlay(Renderer* renderer) override {
        // A wall of blocks and a ball that crosses the frame as the steps go by.
        const ColorRGBA band[4] = {0xFFD94C40, 0xFFF2B233, 0xFF4CBF66, 0xFF4C80E6};
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 10; ++col) {
                renderer->fillRectColor(band[row], 40.0f + col * 72.0f, 60.0f + row * 34.0f, 66.0f,
                                        28.0f);
            }
        }
        const float t = float(steps % kProbeSteps) / float(kProbeSteps);
        renderer->fillRectColor(0xFFF0F8FF, 80.0f + t * 620.0f, 420.0f - t * 180.0f, 24.0f, 24.0f);
        renderer->fillRectColor(0xFFB0B8C0, 340.0f, 540.0f, 120.0f, 16.0f);
    }
    void postDraw(Renderer*) override {}
    void stop() override { stopped = true; }
    void shutdown() override { shutDown = true; }
    void pausedUpdate() override {}

    int steps = 0;
    bool sawFullScreen = false;
    bool sawWindowedAllowed = false;
    bool sawOpenGL = false;
    bool sawWindow = false;
    bool stopped = false;
    bool shutDown = false;
};

class ProbeApp : public GameLoop {
public:
    ProbeApp(Renderer* loopRenderer, ProbeState* probeState) : GameLoop(loopRenderer) {
        setState(probeState, 60);
        clearColor = 0xFF101838;
        clearFlags = kClearColor | kClearDepth;
    }
    ~ProbeApp() override { state->shutdown(); }
};

class ProbeFactories : public ProgramRenderers {
public:
    std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) override {
        return std::make_unique<ProbeApp>(&renderer, &state);
    }
    bool loaderFailed() override { return false; }

    ProbeState state;
};

} // namespace

int main(int argc, char** argv) {
    os::setMessageBoxSink([](const std::string&, const std::string&) {});
    ProbeFactories factories;
    const int status = runMain(factories, argc, argv);
    std::printf("shell probe: status=%d steps=%d fullScreen=%d windowedAllowed=%d openGL=%d "
                "window=%d stopped=%d shutdown=%d\n",
                status, factories.state.steps, factories.state.sawFullScreen ? 1 : 0,
                factories.state.sawWindowedAllowed ? 1 : 0, factories.state.sawOpenGL ? 1 : 0,
                factories.state.sawWindow ? 1 : 0, factories.state.stopped ? 1 : 0,
                factories.state.shutDown ? 1 : 0);
    return status;
}
