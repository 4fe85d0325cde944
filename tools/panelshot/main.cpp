// panelshot [--data FOLDER] [--out FOLDER] [--list] [SCENE...]
//
// Pictures of the menu panels as the game shows them. Loads the game's data the way the game
// does (FOLDER/data.bwp, the working folder by default: the UI definition, the world pictures,
// the globe), builds the panels over their hosts as the game's build step does, and writes one
// 800 x 600 PNG per scene, OUT/<scene>.png (the working folder by default): all scenes, or the
// ones named. --list prints the scenes with what each shows.
//
// Runs headless over Mesa (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise); the
// load must succeed. Commands the UI sends to the game are printed. Exit status 0 when every
// picture was written.
//
// Scenes live in the probe's other files, each registered with a PanelSceneRegistration; a file
// that brings panels of its own registers their builder with a PanelBuilderRegistration.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/Sky.h"
#include "os/files/Files.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "scene/Lights.h"
#include "scene/Screen.h"
#include "shell/GameResources.h"
#include "shell/HighScoreTable.h"
#include "shell/LevelRecords.h"
#include "shell/LoaderTask.h"
#include "shell/PlayStats.h"
#include "shell/Tooltip.h"
#include "shell/WorldMapView.h"
#include "tools/panelshot/PanelStage.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/GameLights.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"

#include "assets/ui/UiIds.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

int usage() {
    std::fprintf(stderr, "usage: panelshot [--data FOLDER] [--out FOLDER] [--list] [SCENE...]\n");
    return 2;
}

// Prints what the UI sends to the game.
struct CommandPrinter {
    void onCommand(int id) { std::printf("panelshot: command 0x%X\n", unsigned(id)); }
};

// The globe behind the menus, as the front end draws it.
class GlobeScreen final : public Screen {
public:
    void onCommand(int) override {}
    void activate(int) override {}
    void deactivate(int) override {}
    void update(int) override {}
    void drawBackground(Renderer&) override {}
    void drawWorld() override { renderWorldMap(camera()); }
    void drawAfterWorld() override {}
    void drawOverlay(Renderer&) override {}
};

// A bare stage: nothing attached, no animation running, empty records.
void resetStage(PanelStage& stage, UiAnimationScheduler& scheduler) {
    scheduler.clear();
    releaseUiMouse();
    while (UiElement* child = gUiRoot->firstChild()) {
        gUiRoot->removeChild(child);
    }
    stage.clear();
    gPlayStats = PlayStats{};
    gHighScores.reset();
    freeLevelRecords();
    setCurrentLevel(nullptr);
    worldMapInitTargets();
    worldMapCenterView();
}

// Where the mouse is at a step: along the line between the keys around it, pressed on a key's
// own step.
PanelStage::MouseKey mouseAt(const std::vector<PanelStage::MouseKey>& keys, int step) {
    PanelStage::MouseKey at;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].step > step) {
            if (i > 0) {
                const PanelStage::MouseKey& a = keys[i - 1];
                const PanelStage::MouseKey& b = keys[i];
                const float t = float(step - a.step) / float(b.step - a.step);
                at.x = int(float(a.x) + float(b.x - a.x) * t);
                at.y = int(float(a.y) + float(b.y - a.y) * t);
            }
            return at;
        }
        at = keys[i];
        at.press = keys[i].press && keys[i].step == step;
    }
    return at;
}

// One frame in the game loop's order: the 3D pass (the globe), the UI, the tooltip, the cursor.
bool drawFrame(GLRenderer& renderer, GlobeScreen& screen, const PanelStage::MouseKey& at) {
    renderer.endFrame();
    if (!renderer.beginFrame(nullptr, 0xFF000000, kClearDepth)) {
        return false;
    }
    renderer.clearFrame(nullptr, 0xFF000000, kClearColor | kClearDepth);
    renderer.begin2D();
    screen.draw();
    renderer.begin2D();
    gUiRoot->render(&renderer);
    drawTooltip(renderer, tooltipText(), -1);
    const RectF* const pointer = gUiResources->rects.get(uiid::rect::kCursorOverUi);
    if (at.x >= 0 && gCursorImage && pointer) {
        renderer.drawSpriteTinted(gCursorImage, 0xFFFFFFFF, float(at.x), float(at.y),
                                  float(at.x) + pointer->w, float(at.y) + pointer->h, pointer->x,
                                  pointer->y, pointer->x + pointer->w, pointer->y + pointer->h);
    }
    return true;
}

bool writeShot(GLRenderer& renderer, const std::string& path) {
    golden::Image frame;
    std::string error;
    if (!grabShownFrame(renderer, 0xFF000000, frame, error)) {
        std::fprintf(stderr, "panelshot: %s\n", error.c_str());
        return false;
    }
    return golden::savePng(path, frame);
}

bool shoot(const PanelScene& scene, PanelStage& stage, UiAnimationScheduler& scheduler,
           UiContext& context, GLRenderer& renderer, GlobeScreen& screen,
           const std::string& outFolder) {
    resetStage(stage, scheduler);
    scene.setUp(stage);
    PanelStage::MouseKey at;
    for (int step = 0; step < std::max(stage.steps, 1); ++step) {
        at = mouseAt(stage.mouseKeys, step);
        gInput->mouseX = at.x;
        gInput->mouseY = at.y;
        gInput->pressed = at.press ? kButtonLeft : 0;
        gInput->buttons = at.press ? kButtonLeft : 0;
        gUiHasMouse = false;
        setTooltipText(nullptr);
        scheduler.advance(PanelStage::kStepMs);
        gUiRoot->update(PanelStage::kStepMs);
        if ((gInput->pressed & kButtonLeft) && !gUiMouseCapture) {
            gUiRoot->dispatchClick(at.x, at.y, context);
        }
        worldMapUpdate(float(PanelStage::kStepMs) * 0.001f);
        animateBackdrop(float(PanelStage::kStepMs) * 0.001f);
        stage.runHooks(step);
        if (!drawFrame(renderer, screen, at)) {
            std::fprintf(stderr, "panelshot: %s: cannot begin a frame\n", scene.name);
            return false;
        }
    }
    const std::string path = outFolder + "/" + scene.name + ".png";
    if (!writeShot(renderer, path)) {
        std::fprintf(stderr, "panelshot: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("panelshot: %s\n", path.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string dataFolder = os::currentDirectory();
    std::string outFolder = os::currentDirectory();
    bool list = false;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            dataFolder = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            outFolder = argv[++i];
        } else if (arg == "--list") {
            list = true;
        } else if (!arg.empty() && arg[0] != '-') {
            wanted.push_back(arg);
        } else {
            return usage();
        }
    }
    const std::vector<PanelScene> scenes = panelScenes();
    if (list) {
        for (const PanelScene& scene : scenes) {
            std::printf("%-24s %s\n", scene.name, scene.about);
        }
        return 0;
    }
    std::vector<const PanelScene*> chosen;
    for (const PanelScene& scene : scenes) {
        bool take = wanted.empty();
        for (const std::string& name : wanted) {
            take = take || name == scene.name;
        }
        if (take) {
            chosen.push_back(&scene);
        }
    }
    for (const std::string& name : wanted) {
        bool known = false;
        for (const PanelScene& scene : scenes) {
            known = known || name == scene.name;
        }
        if (!known) {
            std::fprintf(stderr, "panelshot: no scene named %s (see --list)\n", name.c_str());
            return 2;
        }
    }

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GLRenderer renderer(kWidth, kHeight);
    renderer.setDeviceWindow(nullptr);
    if (!renderer.init() || !renderer.createDevice()) {
        std::fprintf(stderr, "panelshot: cannot create the OpenGL device\n");
        return 1;
    }

    os::setStartDirectory(dataFolder);
    LoaderTask loader;
    loader.run();
    if (!loaderFailure().empty() || !gUiResources) {
        std::fprintf(stderr, "panelshot: %s/data.bwp did not load: %s\n", dataFolder.c_str(),
                     loaderFailure().c_str());
        unloadResources();
        renderer.releaseDevice();
        return 1;
    }

    int result = 0;
    {
        gInput = std::make_unique<InputState>();
        startUiRoot(kWidth, kHeight);
        CommandPrinter printer;
        UiContext context;
        UiAnimationScheduler scheduler(&context);
        context.resources = gUiResources;
        context.scheduler = &scheduler;
        context.setHandler(&printer);
        gUiContext = &context;

        SceneNode* const backdrops[6] = {gSkyModels[2], gSkyModels[3], gSkyModels[1],
                                         gSkyModels[4], gSkyModels[5], gSkyModels[6]};
        setBackdropModels(gSkyModels[0], backdrops);
        initBackdrop();
        GameLights lights;
        lights.install();
        GlobeScreen screen;
        buildPanels();

        PanelStage stage;
        for (const PanelScene* scene : chosen) {
            if (!shoot(*scene, stage, scheduler, context, renderer, screen, outFolder)) {
                result = 1;
            }
        }
        resetStage(stage, scheduler);
        clearLightSets();
        releaseBackdrop();
        gUiContext = nullptr;
        stopUiRoot();
        gInput.reset();
    }
    unloadResources();
    renderer.releaseDevice();
    return result;
}
