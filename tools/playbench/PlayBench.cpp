#include "tools/playbench/PlayBench.h"

#include "core/Random.h"
#include "game/PlayField.h"
#include "game/PlaySeams.h"
#include "game/PlayState.h"
#include "game/Water.h"
#include "level/Level.h"
#include "os/files/Files.h"
#include "os/gl/GLContext.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Screen.h"
#include "shell/Game.h"
#include "shell/GameResources.h"
#include "shell/LoaderTask.h"
#include "tools/benchfixture/BusyLevel.h"
#include "tools/benchfixture/data/BusyCatalogue.h"
#include "tools/common/RunSpread.h"
#include "tools/golden_support/Golden.h"
#include "tools/headless_game/HeadlessGame.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepMs = 16;
constexpr int kWarmUpFrames = 120;

// A start folder holding only a link to the data archive, and a settings folder, both made in
// the temporary folder and current while the object lives; removed with it.
class ScratchStart {
public:
    explicit ScratchStart(const std::string& programFolder) {
        m_start = makeFolder("playbench-start");
        m_config = makeFolder("playbench-config");
        if (m_start.empty() || m_config.empty())
            return;
        std::error_code error;
        std::filesystem::create_symlink(
            std::filesystem::absolute(programFolder + "/" + kDataArchiveFile, error),
            m_start + "/" + kDataArchiveFile, error);
        m_ready = !error;
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        os::setStartDirectory(m_start);
    }
    ~ScratchStart() {
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        if (!m_start.empty())
            std::filesystem::remove_all(m_start, ignored);
        if (!m_config.empty())
            std::filesystem::remove_all(m_config, ignored);
    }
    ScratchStart(const ScratchStart&) = delete;
    ScratchStart& operator=(const ScratchStart&) = delete;
    bool ready() const { return m_ready; }

private:
    static std::string makeFolder(const char* stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }
    std::string m_start;
    std::string m_config;
    bool m_ready = false;
};

bool cursorAtCentre(int& x, int& y) {
    x = 400;
    y = 300;
    return true;
}

double processCpuMs() {
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// CPU of the calling thread alone: the game's own work and the GL driver's vertex work, without
// the rasteriser's threads.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Parts of the play frame that --leave-out can take away, to see what each costs.
enum LeftOut : unsigned {
    kLeaveSky = 1,      // the backdrop of sky layers
    kLeaveScenery = 2,  // the theme's scenery around the field
    kLeaveSea = 4,      // the rippling water under the field
    kLeaveShadows = 8,  // the floor shadows
    kLeaveSolid = 16,   // bricks, balls, capsules and huts
    kLeaveEffects = 32, // effects, trails, particles, pop-ups and the faint balls
};
struct PartName {
    const char* name;
    unsigned bit;
};
constexpr PartName kPartNames[] = {{"sky", kLeaveSky},     {"scenery", kLeaveScenery},
                                   {"sea", kLeaveSea},     {"shadows", kLeaveShadows},
                                   {"solid", kLeaveSolid}, {"effects", kLeaveEffects}};

// The play field's drawing with the passes left out that the bits name.
class PartialDrawing final : public PlayDrawing {
public:
    PartialDrawing(PlayDrawing& drawing, unsigned leftOut) : m_drawing(drawing), m_out(leftOut) {}
    void drawSolid(const PlayField& field) override {
        if (!(m_out & kLeaveSolid))
            m_drawing.drawSolid(field);
    }
    void drawShadows(const PlayField& field) override {
        if (!(m_out & kLeaveShadows))
            m_drawing.drawShadows(field);
    }
    void drawEffects(const PlayField& field) override {
        if (!(m_out & kLeaveEffects))
            m_drawing.drawEffects(field);
    }
    void drawFaceLines(const PlayField& field) override { m_drawing.drawFaceLines(field); }
    void buildHutVisuals(Hut& hut) override { m_drawing.buildHutVisuals(hut); }
    PlayDrawing& drawing() { return m_drawing; }

private:
    PlayDrawing& m_drawing;
    unsigned m_out;
};

struct Options {
    bool window = false;
    bool paced = true;
    long frames = 600;
    int runs = 5;
    std::string programFolder;
    std::string shot;     // PNG of the last frame, when named
    unsigned leftOut = 0; // LeftOut bits
    std::string leftOutNames;
};

// Parts named in a comma-separated list; false for an unknown name.
bool parseParts(const char* list, Options& options) {
    std::string rest = list;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string name = rest.substr(0, comma);
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        bool known = false;
        for (const PartName& part : kPartNames) {
            if (name == part.name) {
                options.leftOut |= part.bit;
                known = true;
            }
        }
        if (!known)
            return false;
    }
    options.leftOutNames = list;
    return true;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: playbench [--window] [--unpaced] [--frames N] [--runs R] [--program FOLDER] "
        "[--shot PNG] [--leave-out sky,scenery,sea,shadows,solid,effects]\n");
    return 2;
}

// The whole game made and started as the program makes it, over a renderer, until the loader
// has finished and the game has built itself.
bool startGame(GameApp& app, std::string& error) {
    startUi(app);
    Game& game = *app.game;
    if (!game.start()) {
        error = "the game does not start";
        return false;
    }
    // No start-up images in the start folder: straight to waiting for the loader.
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
    while (gStartupState != kStartupRunning && !loaderFailed() && Clock::now() < deadline) {
        game.update(kStepMs, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (loaderFailed()) {
        error = "the data does not load: " + loaderFailure();
        return false;
    }
    if (gStartupState != kStartupRunning || gPlayScreen == nullptr) {
        error = "the game did not build itself after loading";
        return false;
    }
    return true;
}

// The busy level started by the play screen as the front end starts its attract demo, the front
// end being the screen last asked for (balls come back at the bat line), and brought to life.
// The gameplay stream starts afresh, so every run plays the same.
bool startBusyLevel(Level& busy) {
    gPlayScreen->deactivate(0);
    // What the screen's start put up (the help pages a first level opens with) goes, as it goes
    // whenever a screen becomes current.
    stopAllUiAnimations();
    setCurrentLevel(&busy);
    gRequestedScreenId = kFrontEndScreenId;
    resetRand15();
    gPlayScreen->activate(1);
    return livenBusyLevel();
}

// What one run of the measure gives, each figure per frame measured.
struct RunFigures {
    long frames = 0;
    long steps = 0;
    long missed = 0;
    long levelStarts = 1;
    double cpuMs = 0.0;     // process CPU per frame, all threads
    double mainCpuMs = 0.0; // CPU per frame of the thread that plays and draws
    double workMs = 0.0;    // wall time of a frame's work
    double longestMs = 0.0; // the longest frame's work
    double seconds = 0.0;   // wall time of the run
    int mostBalls = 0;
    int mostCapsules = 0;
};

// One run: warm-up frames, then options.frames frames measured, the level started again (outside
// the measure) whenever half its bricks are broken. False when the level does not start again.
bool measureRun(GameApp& app, Level& busy, const Options& options, RunFigures& out) {
    Game& game = *app.game;
    RunFigures f;
    const long total = options.frames + kWarmUpFrames;
    Clock::time_point next = Clock::now();
    Clock::time_point runStart = next;
    double runCpu = processCpuMs();
    double runMainCpu = threadCpuMs();
    for (long frame = 0; frame < total; ++frame) {
        if (frame == kWarmUpFrames) {
            runStart = Clock::now();
            runCpu = processCpuMs();
            runMainCpu = threadCpuMs();
            next = runStart;
        }
        if (options.paced)
            std::this_thread::sleep_until(next);
        const Clock::time_point start = Clock::now();
        // The steps due: one, and those a late frame left behind.
        int due = 1;
        if (options.paced) {
            due = 0;
            while (next <= start) {
                next += std::chrono::milliseconds(kStepMs);
                ++due;
            }
        }
        for (int s = 0; s < due; ++s) {
            gFrameElapsed = kStepMs;
            game.update(kStepMs, s == 0);
        }
        app.drawFrame();
        if (options.window)
            os::pumpGLWindowEvents();
        const double ms = msBetween(start, Clock::now());
        if (frame >= kWarmUpFrames) {
            ++f.frames;
            f.steps += due;
            f.missed += options.paced ? due - 1 : (ms > double(kStepMs) ? 1 : 0);
            f.workMs += ms;
            f.longestMs = std::max(f.longestMs, ms);
            f.mostBalls = std::max(f.mostBalls, gPlayField ? gPlayField->ballCount : 0);
            f.mostCapsules = std::max(f.mostCapsules, gPlayField ? gPlayField->capsules.count : 0);
        }
        if (gPlayField && gPlayField->breakableCount <= kBusyBricks / 2) {
            // Outside the measure: the level's new start is no frame of play.
            const Clock::time_point pause = Clock::now();
            const double pauseCpu = processCpuMs();
            const double pauseMainCpu = threadCpuMs();
            if (!startBusyLevel(busy))
                return false;
            ++f.levelStarts;
            const Clock::time_point resume = Clock::now();
            runStart += resume - pause;
            runCpu += processCpuMs() - pauseCpu;
            runMainCpu += threadCpuMs() - pauseMainCpu;
            next = resume;
        }
    }
    f.cpuMs = (processCpuMs() - runCpu) / double(f.frames);
    f.mainCpuMs = (threadCpuMs() - runMainCpu) / double(f.frames);
    f.seconds = msBetween(runStart, Clock::now()) / 1000.0;
    f.workMs /= double(f.frames);
    out = f;
    return true;
}

void printRuns(const Options& options, const std::vector<RunFigures>& runs) {
    const RunSpread cpu = spreadOver(runs, [](const RunFigures& r) { return r.cpuMs; });
    const RunSpread mainCpu = spreadOver(runs, [](const RunFigures& r) { return r.mainCpuMs; });
    const RunSpread work = spreadOver(runs, [](const RunFigures& r) { return r.workMs; });
    const RunSpread longest = spreadOver(runs, [](const RunFigures& r) { return r.longestMs; });
    const RunSpread missed = spreadOver(runs, [](const RunFigures& r) { return r.missed; });
    const RunSpread steps = spreadOver(runs, [](const RunFigures& r) { return r.steps; });
    const RunSpread seconds = spreadOver(runs, [](const RunFigures& r) { return r.seconds; });
    long starts = 0;
    int balls = 0;
    int capsules = 0;
    for (const RunFigures& r : runs) {
        starts += r.levelStarts;
        balls = std::max(balls, r.mostBalls);
        capsules = std::max(capsules, r.mostCapsules);
    }
    std::printf("playbench %s %s, %zu runs of %ld frames, median (range):\n",
                options.window ? "window 800x600" : "headless",
                options.paced ? "paced at 60 steps/s" : "unpaced", runs.size(), options.frames);
    std::printf("  CPU per frame (all threads)   %7.2f ms (%.2f..%.2f)\n", cpu.median, cpu.low,
                cpu.high);
    std::printf("  of which the main thread      %7.2f ms (%.2f..%.2f)\n", mainCpu.median,
                mainCpu.low, mainCpu.high);
    std::printf("  work per frame (wall)         %7.2f ms (%.2f..%.2f)\n", work.median, work.low,
                work.high);
    std::printf("  longest frame                 %7.2f ms (%.2f..%.2f)\n", longest.median,
                longest.low, longest.high);
    std::printf("  missed 16 ms steps            %7.0f    (%.0f..%.0f)\n", missed.median,
                missed.low, missed.high);
    std::printf("  steps run, in                 %7.0f    (%.0f..%.0f), %.2f s (%.2f..%.2f)\n",
                steps.median, steps.low, steps.high, seconds.median, seconds.low, seconds.high);
    std::printf("  %ld level starts; up to %d balls, %d capsules%s%s\n", starts, balls, capsules,
                options.leftOut ? "; left out: " : "", options.leftOutNames.c_str());
}

} // namespace

int runPlayBench(int argc, char** argv) {
    Options options;
    options.programFolder = std::filesystem::path(benchDataDir()).parent_path().string();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0) {
            options.window = true;
        } else if (std::strcmp(argv[i], "--unpaced") == 0) {
            options.paced = false;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            options.frames = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || options.frames <= 0)
                return usage();
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long runs = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || runs <= 0 || runs > 100)
                return usage();
            options.runs = int(runs);
        } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
            options.programFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            options.shot = argv[++i];
        } else if (std::strcmp(argv[i], "--leave-out") == 0 && i + 1 < argc) {
            if (!parseParts(argv[++i], options))
                return usage();
        } else {
            return usage();
        }
    }
    ScratchStart scratch(options.programFolder);
    if (!scratch.ready()) {
        std::fprintf(stderr, "playbench: no scratch start folder for %s/%s\n",
                     options.programFolder.c_str(), kDataArchiveFile);
        return 1;
    }

    installHeadlessGame(cursorAtCentre);

    os::NativeWindow* window = nullptr;
    if (options.window) {
        window = os::createGLWindow("playbench", os::kFrameWidth, os::kFrameHeight, true);
        if (!window) {
            std::fprintf(stderr, "playbench: no window: %s\n", os::displayFailureReason().c_str());
            return 1;
        }
        gGameWindow = window;
    }
    int result = 0;
    {
        GLRenderer renderer(os::kFrameWidth, os::kFrameHeight);
        renderer.setDeviceWindow(window);
        if (!renderer.init() || !renderer.createDevice()) {
            std::fprintf(stderr, "playbench: no OpenGL device: %s\n",
                         os::displayFailureReason().c_str());
            result = 1;
        }
        std::unique_ptr<GameApp> app = result == 0 ? createGameApp(&renderer) : nullptr;
        Level busy;
        buildBusyLevel(busy);
        if (options.leftOut & kLeaveSky)
            busy.backdrop = 7;        // a mode that draws nothing
        SceneNode* scenery = nullptr; // the theme's scenery while it is left out
        std::unique_ptr<PartialDrawing> partial;
        std::string error;
        if (app && !startGame(*app, error)) {
            std::fprintf(stderr, "playbench: %s\n", error.c_str());
            result = 1;
        }
        if (result == 0 && options.leftOut != 0) {
            if (options.leftOut & kLeaveScenery)
                scenery = std::exchange(gThemeModels[kBusyTheme], nullptr);
            if (options.leftOut & kLeaveSea)
                freeWaterSurface();
            PlaySeams seams = playSeams();
            if (seams.drawing) {
                partial = std::make_unique<PartialDrawing>(*seams.drawing, options.leftOut);
                seams.drawing = partial.get();
                setPlaySeams(seams);
            }
        }
        if (result == 0) {
            // The game switches to the play screen as it does for a level of the worlds; the
            // play screen then starts the busy level as the front end starts its demo.
            gFrameElapsed = kStepMs;
            gPlayMode = PlayMode::WorldGame;
            switchScreen(kPlayScreenId);
            for (int i = 0; i < 400 && gCurrentScreen != gPlayScreen; ++i)
                app->game->update(kStepMs, true);
            if (!startBusyLevel(busy)) {
                std::fprintf(stderr, "playbench: the busy level does not start\n");
                result = 1;
            }
        }
        if (result == 0) {
            std::vector<RunFigures> runs;
            for (int run = 0; run < options.runs && result == 0; ++run) {
                RunFigures figures;
                if (!measureRun(*app, busy, options, figures)) {
                    std::fprintf(stderr, "playbench: the busy level does not start again\n");
                    result = 1;
                } else {
                    runs.push_back(figures);
                }
            }
            if (result == 0)
                printRuns(options, runs);
        }
        if (result == 0 && !options.shot.empty()) {
            // The last frame, taken as the game takes its shots: a capture request that the next
            // frame serves from the frame just shown.
            FrameCaptureRequest shot;
            shot.target = createTexture(os::kFrameWidth, os::kFrameHeight, nullptr);
            app->requestCapture(&shot);
            app->drawFrame();
            const golden::Image frame =
                golden::fromPixels(shot.target->pixels, os::kFrameWidth, os::kFrameHeight,
                                   int(shot.target->paddedWidth));
            if (shot.status != FrameCaptureRequest::kDone ||
                !golden::savePng(options.shot, frame)) {
                std::fprintf(stderr, "playbench: the frame does not go to %s\n",
                             options.shot.c_str());
                result = 1;
            }
        }
        if (partial) {
            PlaySeams seams = playSeams();
            seams.drawing = &partial->drawing();
            setPlaySeams(seams);
        }
        if (scenery)
            gThemeModels[kBusyTheme] = scenery;
        if (app) {
            setCurrentLevel(nullptr);
            app->shutdown();
            app.reset();
            stopUi();
        }
        renderer.releaseDevice();
    }
    gGameWindow = nullptr;
    os::destroyGLWindow(window);
    uninstallHeadlessGame();
    return result;
}
