// sceneprobe --scene NAME --out FILE.png [--steps N]
//
// Draws a named 3D test scene headless through the scene library and the OpenGL renderer and
// writes the frame as a PNG. The scene is drawn N times (default 8), the injected clock moved
// 250 ms before each frame, so animated materials stand at a fixed time; the last frame is
// grabbed as the game grabs one. Exit status 0 on success.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/golden_support/Golden.h"
#include "tools/sceneprobe/SceneProbeScenes.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: sceneprobe --scene NAME --out FILE.png [--steps N]\nscenes:");
    for (const std::string& name : SceneProbeScenes::names()) {
        std::fprintf(stderr, " %s", name.c_str());
    }
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string scene;
    std::string outPath;
    int steps = SceneProbeScenes::kDefaultSteps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scene" && i + 1 < argc) {
            scene = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            outPath = argv[++i];
        } else if (arg == "--steps" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1 || value > 100000) {
                return usage();
            }
            steps = int(value);
        } else {
            return usage();
        }
    }
    if (scene.empty() || outPath.empty()) {
        return usage();
    }
    golden::Image image;
    std::string error;
    if (!renderProbeScene(scene, steps, image, error)) {
        std::fprintf(stderr, "sceneprobe: %s\n", error.c_str());
        return 1;
    }
    if (!golden::savePng(outPath, image)) {
        std::fprintf(stderr, "sceneprobe: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
