// levelview --set FILE.plb [--slot N] [--seconds S] [--data DIR] (--shot FILE.png | --check G.png)
//
// Renders one level of a level set as a still 3D scene after S seconds of play time (cars
// moved, hut doors as their Rail Targets leave them) and writes the picture as a PNG. The blocks
// are drawn with the game's block catalogue from DIR (models/themes.gd, block_textures/,
// images/), the hut and hoop models are read from DIR/models/bat.gd (default DIR: the build's
// data folder). With --check the picture is compared with the golden image G.png instead
// (UPDATE_GOLDENS=1 writes it; a mismatch leaves levelview_actual.png and its difference in the
// working folder). Exit status 0 on success.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/levelview/LevelView.h"

#ifndef TW_DEFAULT_DATA_DIR
#define TW_DEFAULT_DATA_DIR "data"
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: levelview --set FILE.plb [--slot N] [--seconds S] [--data DIR] "
                         "(--shot FILE.png | --check GOLDEN.png)\n");
    return 2;
}

bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= low && value <= high))
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    LevelViewRequest request;
    request.dataDir = TW_DEFAULT_DATA_DIR;
    std::string shot;
    std::string goldenPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0.0;
        if (arg == "--set" && hasValue) {
            request.setPath = argv[++i];
        } else if (arg == "--shot" && hasValue) {
            shot = argv[++i];
        } else if (arg == "--check" && hasValue) {
            goldenPath = argv[++i];
        } else if (arg == "--data" && hasValue) {
            request.dataDir = argv[++i];
        } else if (arg == "--slot" && hasValue && parseNumber(argv[++i], 0, 14, number) &&
                   number == double(int(number))) {
            request.slot = int(number);
        } else if (arg == "--seconds" && hasValue && parseNumber(argv[++i], 0, 3600, number)) {
            request.seconds = float(number);
        } else {
            return usage();
        }
    }
    if (request.setPath.empty() || shot.empty() == goldenPath.empty())
        return usage();
    golden::Image image;
    std::string error;
    if (!renderLevelView(request, image, error)) {
        std::fprintf(stderr, "levelview: %s\n", error.c_str());
        return 1;
    }
    if (!goldenPath.empty()) {
        std::string message;
        const bool matches = golden::checkGolden(goldenPath, image, ".", message);
        std::fprintf(matches ? stdout : stderr, "levelview: %s\n", message.c_str());
        return matches ? 0 : 1;
    }
    if (!golden::savePng(shot, image)) {
        std::fprintf(stderr, "levelview: cannot write %s\n", shot.c_str());
        return 1;
    }
    return 0;
}
