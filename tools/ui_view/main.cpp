// ui_view FILE.uie [--frames N] [--shot OUT.png] [--window]
//         [--run LIST]... [--play ANIM]... [--attach TREE]...
//         [--slider ID] [--scrollbar ID,TOTAL,VISIBLE] [--button ID,IMAGE,NORMAL,HOVER,TOGGLED]
//         [--counter ID,VALUE] [--lives ID,COUNT] [--mouse FRAME:X,Y[,BUTTONS]]...
//
// Loads a UI definition, builds the UI the way the game does (root, context, animation
// scheduler), hangs widgets on elements found by id (a tree index or a name id), runs N steps of
// 16 ms (default 120) with scripted mouse input and writes the last frame as an 800 x 600 PNG.
//
// --run and --play start action lists and animations before the first step; --attach puts a
// tree under the root. Widgets cover their host element: a slider, a vertical scroll bar with
// the range TOTAL / VISIBLE, a button drawn from image IMAGE with the three rects, a number
// counter counting up to VALUE, a row of COUNT life icons. --mouse keys the mouse: from step
// FRAME on it moves in a straight line to the next key (held buttons: 1 left, 4 right, as of the
// earlier key). Headless by default; --window shows every step in a real window. Commands the
// UI sends to the game are printed. Exit status 0 on success.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "os/gl/GLContext.h"
#include "platform/GameLoop.h"
#include "platform/InputState.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "ui/UiAnimation.h"
#include "ui/UiContext.h"
#include "ui/UiElement.h"
#include "ui/UiResources.h"
#include "ui/UiWidgets.h"

namespace {

constexpr int kStepMs = 16;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

int usage() {
    std::fprintf(
        stderr,
        "usage: ui_view FILE.uie [--frames N] [--shot OUT.png] [--window] [--run LIST]\n"
        "         [--play ANIM] [--attach TREE] [--slider ID] [--scrollbar ID,TOTAL,VISIBLE]\n"
        "         [--button ID,IMAGE,NORMAL,HOVER,TOGGLED] [--counter ID,VALUE]\n"
        "         [--lives ID,COUNT] [--mouse FRAME:X,Y[,BUTTONS]]\n");
    return 2;
}

// Whole numbers separated by ',' or ':'; false unless there are exactly count of them.
bool parseInts(const std::string& text, std::size_t count, std::vector<int>& out) {
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < -100000 || v > 100000) {
            return false;
        }
        out.push_back(int(v));
        p = end;
        if (*p == ',' || *p == ':') {
            ++p;
        } else if (*p) {
            return false;
        }
    }
    return out.size() == count;
}

struct MouseKey {
    int frame = 0;
    int x = 0;
    int y = 0;
    std::uint32_t buttons = 0;
};

// Where the mouse is at a step: along the line between the keys around it.
MouseKey mouseAt(const std::vector<MouseKey>& keys, int frame) {
    MouseKey at;
    at.x = -1;
    at.y = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].frame > frame) {
            if (i > 0) {
                const MouseKey& a = keys[i - 1];
                const MouseKey& b = keys[i];
                const float t = float(frame - a.frame) / float(b.frame - a.frame);
                at.x = int(float(a.x) + float(b.x - a.x) * t);
                at.y = int(float(a.y) + float(b.y - a.y) * t);
            }
            return at;
        }
        at = keys[i];
        at.frame = frame;
    }
    return at;
}

// Prints what the UI sends to the game.
struct CommandPrinter {
    void onCommand(int id) { std::printf("ui_view: command 0x%X\n", unsigned(id)); }
};

struct WindowHolder {
    os::NativeWindow* window = nullptr;
    ~WindowHolder() { os::destroyGLWindow(window); }
};

// A small arrow where the mouse is, so a screenshot shows it.
void drawCursor(Renderer& renderer, int x, int y) {
    for (int row = 0; row < 12; ++row) {
        renderer.fillRectColor(0xFF000000, float(x - 1), float(y + row - 1), float(row / 2 + 3), 1);
        renderer.fillRectColor(0xFFFFFFFF, float(x), float(y + row), float(row / 2 + 1), 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string path;
    std::string shotPath;
    int frames = 120;
    bool withWindow = false;
    std::vector<int> runs, plays, attaches;
    std::vector<std::vector<int>> sliders, scrollBars, buttons, counters, lives;
    std::vector<MouseKey> mouse;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        std::vector<int> v;
        auto take = [&](std::size_t count) { return hasValue && parseInts(argv[++i], count, v); };
        if (arg == "--frames" && take(1) && v[0] > 0) {
            frames = v[0];
        } else if (arg == "--shot" && hasValue) {
            shotPath = argv[++i];
        } else if (arg == "--window") {
            withWindow = true;
        } else if (arg == "--run" && take(1)) {
            runs.push_back(v[0]);
        } else if (arg == "--play" && take(1)) {
            plays.push_back(v[0]);
        } else if (arg == "--attach" && take(1)) {
            attaches.push_back(v[0]);
        } else if (arg == "--slider" && take(1)) {
            sliders.push_back(v);
        } else if (arg == "--scrollbar" && take(3)) {
            scrollBars.push_back(v);
        } else if (arg == "--button" && take(5)) {
            buttons.push_back(v);
        } else if (arg == "--counter" && take(2)) {
            counters.push_back(v);
        } else if (arg == "--lives" && take(2)) {
            lives.push_back(v);
        } else if (arg == "--mouse" && hasValue) {
            const std::string key = argv[++i];
            if (!parseInts(key, 3, v) && !parseInts(key, 4, v)) {
                return usage();
            }
            mouse.push_back({v[0], v[1], v[2], v.size() > 3 ? std::uint32_t(v[3]) : 0u});
        } else if (path.empty() && !arg.empty() && arg[0] != '-') {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.empty()) {
        return usage();
    }
    std::stable_sort(mouse.begin(), mouse.end(),
                     [](const MouseKey& a, const MouseKey& b) { return a.frame < b.frame; });

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "ui_view: cannot read %s\n", path.c_str());
        return 1;
    }

    WindowHolder holder;
    if (withWindow) {
        holder.window = os::createGLWindow("ui_view", os::kFrameWidth, os::kFrameHeight, true);
        if (!holder.window) {
            std::fprintf(stderr, "ui_view: cannot open a window\n");
            return 1;
        }
    }
    auto renderer = std::make_unique<GLRenderer>(kWidth, kHeight);
    renderer->setDeviceWindow(holder.window);
    if (!renderer->init() || !renderer->createDevice()) {
        std::fprintf(stderr, "ui_view: cannot create the OpenGL device\n");
        return 1;
    }

    int result = 0;
    {
        auto resources = std::make_unique<UiResources>();
        MemoryStream stream(bytes.data(), 0, int(bytes.size()));
        if (bytes.empty() || !resources->read(stream)) {
            std::fprintf(stderr, "ui_view: %s is not a UI definition the game can read\n",
                         path.c_str());
            renderer->releaseDevice();
            return 1;
        }
        gInput = std::make_unique<InputState>();
        startUiRoot(kWidth, kHeight);
        CommandPrinter printer;
        UiContext context;
        UiAnimationScheduler scheduler(&context);
        context.resources = resources.get();
        context.scheduler = &scheduler;
        context.setHandler(&printer);
        gUiResources = resources.get();
        gUiContext = &context;

        auto host = [&](int id) -> UiElement* {
            UiElement* e = resources->trees.findElement(id);
            if (!e) {
                std::fprintf(stderr, "ui_view: no element %d\n", id);
            }
            return e;
        };
        for (const int tree : attaches) {
            if (UiElement* e = host(tree)) {
                gUiRoot->addChild(e);
            }
        }
        for (const std::vector<int>& s : sliders) {
            if (UiElement* e = host(s[0])) {
                e->addChild(new UiSlider(0, 0, e->w, e->h));
            }
        }
        for (const std::vector<int>& s : scrollBars) {
            if (UiElement* e = host(s[0])) {
                auto* bar = new UiScrollBar(true, e->w, e->h, nullptr);
                e->addChild(bar);
                bar->setRange(s[1], s[2]);
            }
        }
        for (const std::vector<int>& b : buttons) {
            if (UiElement* e = host(b[0])) {
                auto* button = new UiButton(0, 0, e->w, e->h);
                Texture* image = resources->images.get(b[1]);
                button->normalImage = button->hoverImage = button->toggledImage = image;
                const RectF none;
                const RectF* r0 = resources->rects.get(b[2]);
                const RectF* r1 = resources->rects.get(b[3]);
                const RectF* r2 = resources->rects.get(b[4]);
                button->normalRect = r0 ? *r0 : none;
                button->hoverRect = r1 ? *r1 : none;
                button->toggledRect = r2 ? *r2 : none;
                button->onLeftClick = [](int) { std::printf("ui_view: button clicked\n"); };
                e->insertChildFirst(button);
            }
        }
        for (const std::vector<int>& c : counters) {
            if (UiElement* e = host(c[0])) {
                (new UiCounter(e, 0))->setTarget(c[1]);
            }
        }
        for (const std::vector<int>& l : lives) {
            if (UiElement* e = host(l[0])) {
                auto* counter = new UiCounter(e, 0);
                counter->mode = kUiCounterIcons;
                counter->setTarget(l[1]);
            }
        }
        for (const int list : runs) {
            context.runActionList(list);
        }
        for (const int anim : plays) {
            context.playAnimation(resources->animations.get(anim), false);
        }

        std::uint32_t held = 0;
        MouseKey at;
        for (int frame = 0; frame < frames; ++frame) {
            at = mouseAt(mouse, frame);
            gInput->mouseX = at.x;
            gInput->mouseY = at.y;
            gInput->pressed = at.buttons & ~held;
            gInput->released = held & ~at.buttons;
            gInput->buttons = at.buttons;
            held = at.buttons;
            gUiHasMouse = false;
            scheduler.advance(kStepMs);
            gUiRoot->update(kStepMs);
            if ((gInput->pressed & kButtonLeft) && !gUiMouseCapture) {
                gUiRoot->dispatchClick(at.x, at.y, context);
            }

            renderer->endFrame();
            if (!renderer->beginFrame(holder.window, 0xFF000000, kClearDepth)) {
                std::fprintf(stderr, "ui_view: cannot begin a frame\n");
                result = 1;
                break;
            }
            renderer->clearFrame(holder.window, 0xFF1E2230, kClearColor | kClearDepth);
            renderer->begin2D();
            gUiRoot->render(renderer.get());
            if (at.x >= 0) {
                drawCursor(*renderer, at.x, at.y);
            }
            if (withWindow) {
                if (!os::pumpGLWindowEvents()) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
            }
        }
        if (result == 0 && !shotPath.empty()) {
            // As the game loop does: the grab after beginFrame reads the frame just shown.
            renderer->endFrame();
            std::unique_ptr<Texture> grab(createTexture(kWidth, kHeight, nullptr));
            if (!grab || !renderer->beginFrame(holder.window, 0xFF000000, kClearDepth) ||
                renderer->grabFrame(grab.get()) != 1) {
                std::fprintf(stderr, "ui_view: cannot grab the frame\n");
                result = 1;
            }
            renderer->endFrame();
            if (result == 0) {
                std::FILE* file = std::fopen(shotPath.c_str(), "wb");
                const long written = file ? savePngFile(file, kWidth, kHeight, grab->pixels) : 0;
                if (!file || written <= 0 || std::fclose(file) != 0) {
                    std::fprintf(stderr, "ui_view: cannot write %s\n", shotPath.c_str());
                    result = 1;
                }
            }
        }
        scheduler.clear();
        gUiContext = nullptr;
        gUiResources = nullptr;
        stopUiRoot();
        gInput.reset();
    }
    renderer->releaseDevice();
    return result;
}
