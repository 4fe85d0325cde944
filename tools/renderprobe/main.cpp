// renderprobe --scene NAME --out FILE.png [--window] [--frames N] [--bits 16|24]
// renderprobe --scene lit_materials [--steps N] (--out FILE.png | --check GOLDEN.png)
// renderprobe --scene wipe --factor F | --scene morph_door --time MS | --scene model [--model FILE]
//             (--out FILE.png | --check GOLDEN.png)
//
// Draws a named test scene through the OpenGL renderer and writes the frame as a PNG, taken the
// way the game takes a frame grab (end the frame, begin the next, grab into an 800 x 600
// texture). The 2D scenes are headless by default (no window: the frame is drawn but not shown);
// --window opens a real window and shows each frame in it (for N frames, 16 ms apart; default
// 120) before the grab. --bits 16 draws as on a 16-bit display (an RGB565 frame). The 3D scenes
// of the scene library (lit_materials: N steps of 250 ms on an injected clock) and of the model
// formats (the wipe shape at an opening factor, the morphing door at a time, the test model or a
// ".gd" file) are always headless; --check compares the frame with a golden instead of writing it
// (UPDATE_GOLDENS=1 rewrites the golden). Exit status 0 on success, 1 on a failure or mismatch,
// 2 on bad usage.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/PixelImage.h"
#include "os/gl/GLContext.h"
#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "tools/golden_support/Golden.h"
#include "tools/modelprobe/ModelProbe.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/renderprobe/ProbeScenes.h"
#include "tools/sceneprobe/SceneProbeScenes.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: renderprobe --scene NAME (--out FILE.png | --check GOLDEN.png) "
                         "[--window] [--frames N] [--bits 16|24] [--steps N] [--factor F] "
                         "[--time MS] [--model FILE]\nscenes:");
    for (const std::string& name : ProbeScenes::names()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    for (const std::string& name : SceneProbeScenes::names()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, " wipe morph_door model\n");
    return 2;
}

bool isModelScene(const std::string& name) {
    return name == "wipe" || name == "morph_door" || name == "model";
}

bool isSceneLibraryScene(const std::string& name) {
    for (const std::string& known : SceneProbeScenes::names()) {
        if (known == name) {
            return true;
        }
    }
    return false;
}

// Writes or checks the frame of a 3D scene.
int finishImage(const golden::Image& image, const std::string& outPath,
                const std::string& goldenPath) {
    if (!outPath.empty()) {
        if (!golden::savePng(outPath, image)) {
            std::fprintf(stderr, "renderprobe: cannot write %s\n", outPath.c_str());
            return 1;
        }
        return 0;
    }
    std::string message;
    if (!golden::checkGolden(goldenPath, image, ".", message)) {
        std::fprintf(stderr, "renderprobe: %s\n", message.c_str());
        return 1;
    }
    if (!message.empty()) {
        std::printf("%s\n", message.c_str());
    }
    return 0;
}

bool parseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0';
}

bool parseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The window of the probe, destroyed on every way out.
struct WindowHolder {
    os::NativeWindow* window = nullptr;
    ~WindowHolder() { os::destroyGLWindow(window); }
};

} // namespace

int main(int argc, char** argv) {
    std::string scene;
    std::string outPath;
    std::string goldenPath;
    bool withWindow = false;
    int frames = -1;
    int bits = 0;
    int steps = SceneProbeScenes::kDefaultSteps;
    ModelProbeRequest model;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        float number = 0.0f;
        if (arg == "--scene" && i + 1 < argc) {
            scene = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else if (arg == "--check" && i + 1 < argc) {
            goldenPath = argv[++i];
        } else if (arg == "--steps" && i + 1 < argc) {
            if (!parseInt(argv[++i], 1, 100000, steps)) {
                return usage();
            }
        } else if (arg == "--factor" && i + 1 < argc && parseFloat(argv[i + 1], number)) {
            model.factor = number;
            ++i;
        } else if (arg == "--time" && i + 1 < argc && parseFloat(argv[i + 1], number) &&
                   number >= 0.0f && number <= 1e6f) {
            model.timeMs = int(number);
            ++i;
        } else if (arg == "--model" && i + 1 < argc) {
            model.modelPath = argv[++i];
        } else if (arg == "--window") {
            withWindow = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            if (!parseInt(argv[++i], 1, 100000, frames)) {
                return usage();
            }
        } else if (arg == "--bits" && i + 1 < argc) {
            if (!parseInt(argv[++i], 16, 32, bits) || (bits != 16 && bits != 24 && bits != 32)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (scene.empty() || outPath.empty() == goldenPath.empty()) {
        return usage();
    }
    if (isModelScene(scene) || isSceneLibraryScene(scene)) {
        golden::Image image;
        std::string error;
        bool drawn = false;
        if (isModelScene(scene)) {
            model.scene = scene;
            drawn = renderModelProbe(model, image, error);
        } else {
            drawn = renderProbeScene(scene, steps, image, error);
        }
        if (!drawn) {
            std::fprintf(stderr, "renderprobe: %s\n", error.c_str());
            return 1;
        }
        return finishImage(image, outPath, goldenPath);
    }
    if (outPath.empty()) {
        return usage(); // the 2D scenes are checked with imgcmp
    }
    if (frames < 0) {
        frames = withWindow ? 120 : 1;
    }
    if (bits != 0) {
        os::setDisplayBitsPerPixel(bits);
    }

    WindowHolder holder;
    if (withWindow) {
        holder.window = os::createGLWindow("renderprobe", os::kFrameWidth, os::kFrameHeight, true);
        if (!holder.window) {
            std::fprintf(stderr, "renderprobe: cannot open a window\n");
            return 1;
        }
    }

    auto renderer = std::make_unique<GLRenderer>(800, 600);
    renderer->setDeviceWindow(holder.window);
    if (!renderer->init() || !renderer->createDevice()) {
        std::fprintf(stderr, "renderprobe: cannot create the OpenGL device\n");
        return 1;
    }

    int result = 0;
    {
        ProbeScenes scenes;
        for (int frame = 0; frame < frames && result == 0; ++frame) {
            renderer->endFrame();
            if (!renderer->beginFrame(holder.window, 0xFF000000, kClearDepth)) {
                std::fprintf(stderr, "renderprobe: cannot begin a frame\n");
                result = 1;
                break;
            }
            renderer->clearFrame(holder.window, 0xFF000000, kClearDepth);
            renderer->begin2D();
            if (!scenes.drawScene(scene, *renderer, frame)) {
                std::fprintf(stderr, "renderprobe: unknown scene %s\n", scene.c_str());
                result = 2;
                break;
            }
            if (withWindow) {
                if (!os::pumpGLWindowEvents()) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
        if (result == 0) {
            golden::Image image;
            std::string error;
            if (!grabShownFrame(*renderer, 0xFF000000, image, error)) {
                std::fprintf(stderr, "renderprobe: %s\n", error.c_str());
                result = 1;
            } else if (!golden::savePng(outPath, image)) {
                std::fprintf(stderr, "renderprobe: cannot write %s\n", outPath.c_str());
                result = 1;
            }
        }
    }
    renderer->releaseDevice();
    return result;
}
