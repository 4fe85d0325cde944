// renderprobe --scene NAME --out FILE.png [--window] [--frames N] [--bits 16|24]
//
// Draws a named test scene through the OpenGL renderer and writes the frame as a PNG, taken the
// way the game takes a frame grab (end the frame, begin the next, grab into an 800 x 600
// texture). Headless by default (no window: the frame is drawn but not shown); --window opens a
// real window and shows each frame in it (for N frames, 16 ms apart; default 120) before the
// grab. --bits 16 draws as on a 16-bit display (an RGB565 frame). Exit status 0 on success.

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
#include "tools/renderprobe/ProbeScenes.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: renderprobe --scene NAME --out FILE.png [--window] [--frames N] "
                         "[--bits 16|24]\nscenes:");
    for (const std::string& name : ProbeScenes::names()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, "\n");
    return 2;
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
    bool withWindow = false;
    int frames = -1;
    int bits = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scene" && i + 1 < argc) {
            scene = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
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
    if (scene.empty() || outPath.empty()) {
        return usage();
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
            // As the game loop does: the grab after beginFrame reads the frame just shown.
            renderer->endFrame();
            std::unique_ptr<Texture> grab(createTexture(800, 600, nullptr));
            if (!grab || !renderer->beginFrame(holder.window, 0xFF000000, kClearDepth) ||
                renderer->grabFrame(grab.get()) != 1) {
                std::fprintf(stderr, "renderprobe: cannot grab the frame\n");
                result = 1;
            }
            renderer->endFrame();
            if (result == 0) {
                std::FILE* file = std::fopen(outPath.c_str(), "wb");
                const long written = file ? savePngFile(file, 800, 600, grab->pixels) : 0;
                if (!file || written <= 0 || std::fclose(file) != 0) {
                    std::fprintf(stderr, "renderprobe: cannot write %s\n", outPath.c_str());
                    result = 1;
                }
            }
        }
    }
    renderer->releaseDevice();
    return result;
}
