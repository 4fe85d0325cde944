// modelprobe --scene wipe --factor F | --scene morph_door --time MS | --scene model [--model FILE]
//            (--out FILE.png | --check GOLDEN.png)
//
// Draws one model-format test scene headless through the OpenGL renderer and writes the frame
// as a PNG, or compares it with a golden image (UPDATE_GOLDENS=1 writes the golden instead; on
// a mismatch the frame and a difference picture are left in the working folder). Exit status
// 0 on success, 1 on a failure or mismatch, 2 on bad usage.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/golden_support/Golden.h"
#include "tools/modelprobe/ModelProbe.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: modelprobe --scene wipe|morph_door|model [--factor F] "
                         "[--time MS] [--model FILE] (--out FILE.png | --check GOLDEN.png)\n");
    return 2;
}

bool parseFloat(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    ModelProbeRequest request;
    std::string outPath;
    std::string goldenPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        float number = 0.0f;
        if (arg == "--scene") {
            request.scene = value;
        } else if (arg == "--factor" && parseFloat(value, number)) {
            request.factor = number;
        } else if (arg == "--time" && parseFloat(value, number) && number >= 0.0f &&
                   number <= 1e6f) {
            request.timeMs = int(number);
        } else if (arg == "--model") {
            request.modelPath = value;
        } else if (arg == "--out") {
            outPath = value;
        } else if (arg == "--check") {
            goldenPath = value;
        } else {
            return usage();
        }
    }
    if (request.scene.empty() || outPath.empty() == goldenPath.empty()) {
        return usage();
    }
    golden::Image image;
    std::string error;
    if (!renderModelProbe(request, image, error)) {
        std::fprintf(stderr, "modelprobe: %s\n", error.c_str());
        return 1;
    }
    if (!outPath.empty()) {
        if (!golden::savePng(outPath, image)) {
            std::fprintf(stderr, "modelprobe: cannot write %s\n", outPath.c_str());
            return 1;
        }
        return 0;
    }
    std::string message;
    if (!golden::checkGolden(goldenPath, image, ".", message)) {
        std::fprintf(stderr, "modelprobe: %s\n", message.c_str());
        return 1;
    }
    if (!message.empty()) {
        std::printf("%s\n", message.c_str());
    }
    return 0;
}
