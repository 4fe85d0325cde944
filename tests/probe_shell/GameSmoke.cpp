// game_smoke OUTDIR [switches]: the whole program (the application main with the program's
// renderers, the real game and its data in the working folder) run on a clock of its own, so
// that a run with "-forcedx" and one with "-forcegl" show the same moments. Time stands still
// while the loader works and then runs a fixed 1 ms per ms slept, without waiting; every frame
// drawn is therefore a fixed number of milliseconds after the load. The program shows its
// start-up images, the main menu over the turning globe and, once the globe's period ends, the
// attract demo: a level played behind the menu. Two frames are grabbed the way the game grabs
// its frames (the loop's capture request): OUTDIR/menu.png 14 s after the load and
// OUTDIR/demo.png 31 s after it; then the game is asked to quit. Prints one line:
// "game smoke: status=S openGL=O ticks=T menu=M demo=D draws=N refused=R" (N: device draws,
// R: device calls refused, both Direct3D 8 only) and exits with the program's status, or 1 when a
// frame is missing.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "editor/EditorScreen.h"
#include "editor/UndoHistory.h"
#include "os/d3d8/Device.h"
#include "os/system/Clock.h"
#include "os/window/MessageBox.h"
#include "platform/AppMain.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "platform/WorkerThread.h"
#include "render/D3D8Renderer.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "shell/BuildAfterLoading.h"
#include "shell/FrontEndScreen.h"
#include "shell/Game.h"
#include "shell/GameParts.h"
#include "tools/golden_support/Golden.h"
#include "render/ProgramRenderers.h"
#include "tools/probe_support/Divergence.h"
#include "ui/UiElement.h"

namespace {

constexpr std::uint64_t kMenuMs = 14000;
constexpr std::uint64_t kDemoMs = 31000;
constexpr std::uint64_t kQuitMs = 31500;

void onMainThreadSleep(std::uint64_t sinceLoadMs);

// Microseconds that stand still until the loader is done and then advance by what is slept.
// Each sleep of the main thread (one a tick of the game loop) looks after the grabs.
class SmokeClock final : public os::TimeSource {
public:
    SmokeClock() : m_mainThread(std::this_thread::get_id()) {}
    std::uint64_t counter() override { return m_now.load(); }
    void sleep(int ms) override {
        const bool main = std::this_thread::get_id() == m_mainThread;
        if (!gLoaderDone.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms < 1 ? 1 : ms));
        } else {
            if (main && m_loadedAt.load() == 0) {
                m_loadedAt.store(m_now.load() + 1);
            }
            m_now.fetch_add(std::uint64_t(ms < 1 ? 1 : ms) * 1000);
        }
        if (main) {
            onMainThreadSleep(sinceLoad());
        }
    }
    // Milliseconds since the main thread first slept after the load; 0 before.
    std::uint64_t sinceLoad() const {
        const std::uint64_t at = m_loadedAt.load();
        return at == 0 ? 0 : (m_now.load() - (at - 1)) / 1000;
    }

private:
    const std::thread::id m_mainThread;
    std::atomic<std::uint64_t> m_now{1000000};
    std::atomic<std::uint64_t> m_loadedAt{0};
};

// One grab of the frame shown at a given time after the load.
struct Grab {
    std::uint64_t atMs;
    const char* name;
    FrameCaptureRequest request;
    bool saved = false;
};

struct Run {
    std::string outDir;
    Grab grabs[2] = {{kMenuMs, "menu", {}}, {kDemoMs, "demo", {}}};
    int ticks = 0;
    bool quitAsked = false;
    std::uint64_t refused = 0; // device calls refused, Direct3D 8 only
    std::uint64_t draws = 0;   // device draws that reached OpenGL, Direct3D 8 only
};

Run gRun;

void onMainThreadSleep(std::uint64_t t) {
    ++gRun.ticks;
    if (gD3DDevice) {
        const os::d3d8::DeviceCounters c = gD3DDevice->counters();
        gRun.refused = c.sceneRuleViolations + c.invalidCalls + c.glCallsOffDeviceThread;
        gRun.draws = c.draws;
    }
    for (Grab& g : gRun.grabs) {
        if (g.request.status == FrameCaptureRequest::kDone && !g.saved) {
            const Texture* const frame = g.request.target;
            g.saved =
                golden::savePng(gRun.outDir + "/" + g.name + ".png",
                                golden::fromPixels(frame->pixels, int(frame->width),
                                                   int(frame->height), int(frame->paddedWidth)));
            // A texture of the renderer's kind: gone before the renderer is.
            delete g.request.target;
            g.request.target = nullptr;
        }
        if (g.request.status == FrameCaptureRequest::kIdle && !g.saved && t >= g.atMs &&
            gGameLoop) {
            if (!g.request.target) {
                g.request.target = createTexture(800, 600, nullptr);
            }
            gGameLoop->requestCapture(&g.request);
        }
    }
    if (t >= kQuitMs && !gRun.quitAsked) {
        gRun.quitAsked = true;
        requestQuit();
    }
}

SmokeClock gClock;

// The program's parts.
class SmokeFactories final : public ProgramRenderers {
public:
    std::unique_ptr<GameLoop> createGameApp(Renderer& renderer) override {
        return ::createGameApp(&renderer);
    }
    bool loaderFailed() override { return ::loaderFailed(); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--compare") {
        golden::Image actual;
        if (!golden::loadPng(argv[3], actual)) {
            std::fprintf(stderr, "game smoke: cannot read %s\n", argv[3]);
            return 1;
        }
        std::string message;
        const bool same = checkDirect3D8AgainstGolden(
            argv[2], argv[4], actual, std::filesystem::path(argv[3]).parent_path().string(),
            message);
        std::printf("%s%s\n", message.c_str(), same ? "matches" : "");
        return same ? 0 : 1;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: game_smoke OUTDIR [switches] | game_smoke --compare SCENE "
                             "D3D8.png OPENGL.png\n");
        return 2;
    }
    gRun.outDir = argv[1];
    os::setMessageBoxSink([](const std::string& title, const std::string& text) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    });
    UiRootHooks uiHooks;
    uiHooks.start = startUiRoot;
    uiHooks.stop = stopUiRoot;
    setUiRootHooks(uiHooks);
    setGameParts(programGameParts());
    installUndoHistory();
    installEditorScreen();

    os::setTimeSource(&gClock);
    // The program's own name and its switches, as the application main reads them.
    argv[1] = argv[0];
    SmokeFactories factories;
    const int status = runMain(factories, argc - 1, argv + 1);
    os::setTimeSource(nullptr);
    for (Grab& g : gRun.grabs) {
        if (g.request.status == FrameCaptureRequest::kPending && gGameLoop) {
            gGameLoop->requestCapture(nullptr);
        }
    }
    std::printf(
        "game smoke: status=%d openGL=%d ticks=%d menu=%d demo=%d draws=%llu refused=%llu\n",
        status, gUsingOpenGL ? 1 : 0, gRun.ticks, gRun.grabs[0].saved ? 1 : 0,
        gRun.grabs[1].saved ? 1 : 0, static_cast<unsigned long long>(gRun.draws),
        static_cast<unsigned long long>(gRun.refused));
    if (status != 0) {
        return status;
    }
    return gRun.grabs[0].saved && gRun.grabs[1].saved ? 0 : 1;
}
