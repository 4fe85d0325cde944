// renderprobe --scene NAME --out FILE.png [--window] [--frames N] [--bits 16|24] [--backend B]
// renderprobe --scene lit_materials [--steps N] (--out FILE.png | --check GOLDEN.png)
// renderprobe --scene wipe --factor F | --scene morph_door --time MS | --scene model [--model FILE]
//             (--out FILE.png | --check GOLDEN.png)
//
// Draws a named test scene through the renderer of --backend (gl, the default, or d3d8) and
// writes the frame as a PNG, taken the way the game takes a frame grab (end the frame, begin the
// next, grab into an 800 x 600 texture). The 2D scenes are headless by default (no window: the
// frame is drawn but not shown); --window opens a real window and shows each frame in it (for N
// frames, 16 ms apart; default 120) before the grab. --bits 16 draws as on a 16-bit display (an
// RGB565 frame). The 3D scenes of the scene library (lit_materials: N steps of 250 ms on an
// injected clock) and of the model formats (the wipe shape at an opening factor, the morphing
// door at a time, the test model or a ".gd" file) are always headless. --check compares the
// frame with a golden instead of writing it (UPDATE_GOLDENS=1 rewrites an OpenGL golden); a
// Direct3D 8 frame is checked against the OpenGL golden with the scene's known divergences left
// out and named. Exit status 0 on success, 1 on a failure or mismatch, 2 on bad usage.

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
#include "render/Texture.h"
#include "tools/golden_support/Golden.h"
#include "tools/modelprobe/ModelProbe.h"
#include "tools/probe_support/Divergence.h"
#include "tools/probe_support/FrameGrab.h"
#include "tools/probe_support/ProbeRenderer.h"
#include "tools/renderprobe/ProbeScenes.h"
#include "tools/sceneprobe/SceneProbeScenes.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: renderprobe --scene NAME (--out FILE.png | --check GOLDEN.png) "
                         "[--window] [--frames N] [--bits 16|24] [--steps N] [--factor F] "
                         "[--time MS] [--model FILE] [--backend gl|d3d8]\nscenes:");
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

// The golden's file name without its folder and ".png".
std::string goldenName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        name.resize(name.size() - 4);
    }
    return name;
}

// Writes or checks the frame. Under Direct3D 8 the check is against the OpenGL golden with the
// scene's known divergences left out (and named).
int finishImage(const golden::Image& image, const std::string& outPath,
                const std::string& goldenPath, ProbeBackend backend) {
    if (!outPath.empty()) {
        if (!golden::savePng(outPath, image)) {
            std::fprintf(stderr, "renderprobe: cannot write %s\n", outPath.c_str());
            return 1;
        }
        return 0;
    }
    std::string message;
    const bool matches =
        backend == ProbeBackend::OpenGL
            ? golden::checkGolden(goldenPath, image, ".", message)
            : checkDirect3D8AgainstGolden(goldenName(goldenPath), goldenPath, image, ".", message);
    if (!matches) {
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
    ProbeBackend backend = ProbeBackend::OpenGL;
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
        } else if (arg == "--backend" && i + 1 < argc) {
            if (!parseProbeBackend(argv[++i], backend)) {
                return usage();
            }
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
            model.backend = backend;
            drawn = renderModelProbe(model, image, error);
        } else {
            drawn = renderProbeScene(scene, steps, image, error, backend);
        }
        if (!drawn) {
            std::fprintf(stderr, "renderprobe: %s\n", error.c_str());
            return 1;
        }
        return finishImage(image, outPath, goldenPath, backend);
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

    std::string deviceError;
    std::unique_ptr<Renderer> renderer = makeProbeRenderer(backend, holder.window, deviceError);
    if (!renderer) {
        std::fprintf(stderr, "renderprobe: %s\n", deviceError.c_str());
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
            } else {
                result = finishImage(image, outPath, goldenPath, backend);
            }
        }
    }
    renderer->releaseDevice();
    return result;
}
