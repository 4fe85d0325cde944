// imgcmp ACTUAL.png EXPECTED.png [--diff OUT.png] [--channel N] [--fraction F]
//
// Compares two PNG images within the golden tolerance (each channel within N, default 2; at most
// the fraction F of pixels beyond it, default 0.001). Prints what differed. Writes a difference
// image to OUT.png when asked, and next to ACTUAL (ACTUAL_diff.png) on a mismatch. Exit status 0
// when the images match, 1 when they differ, 2 on a usage or file error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/golden_support/Golden.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: imgcmp ACTUAL.png EXPECTED.png [--diff OUT.png] [--channel N] "
                         "[--fraction F]\n");
    return 2;
}

std::string defaultDiffPath(const std::string& actual) {
    const std::string suffix = ".png";
    if (actual.size() > suffix.size() &&
        actual.compare(actual.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return actual.substr(0, actual.size() - suffix.size()) + "_diff.png";
    }
    return actual + "_diff.png";
}

} // namespace

int main(int argc, char** argv) {
    std::string paths[2];
    int pathCount = 0;
    std::string diffPath;
    golden::Tolerance tolerance;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--diff" && i + 1 < argc) {
            diffPath = argv[++i];
        } else if (arg == "--channel" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 255) {
                return usage();
            }
            tolerance.channelTolerance = static_cast<int>(value);
        } else if (arg == "--fraction" && i + 1 < argc) {
            char* end = nullptr;
            const double value = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(value >= 0.0 && value <= 1.0)) {
                return usage();
            }
            tolerance.maxFractionOver = value;
        } else if (!arg.empty() && arg[0] != '-' && pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            return usage();
        }
    }
    if (pathCount != 2) {
        return usage();
    }
    golden::Image actual;
    golden::Image expected;
    if (!golden::loadPng(paths[0], actual)) {
        std::fprintf(stderr, "imgcmp: cannot read %s\n", paths[0].c_str());
        return 2;
    }
    if (!golden::loadPng(paths[1], expected)) {
        std::fprintf(stderr, "imgcmp: cannot read %s\n", paths[1].c_str());
        return 2;
    }
    const golden::Comparison c = golden::compare(actual, expected, tolerance);
    if (!c.sameSize) {
        std::printf("size differs: %dx%d against %dx%d\n", actual.width, actual.height,
                    expected.width, expected.height);
        return 1;
    }
    if (!c.matches && diffPath.empty()) {
        diffPath = defaultDiffPath(paths[0]);
    }
    if (!diffPath.empty()) {
        if (!golden::savePng(diffPath, golden::differenceImage(actual, expected, tolerance))) {
            std::fprintf(stderr, "imgcmp: cannot write %s\n", diffPath.c_str());
            return 2;
        }
    }
    std::printf("%s: %lld of %lld pixels beyond %d, largest channel difference %d%s%s\n",
                c.matches ? "match" : "differ", static_cast<long long>(c.pixelsOver),
                static_cast<long long>(c.pixelCount), tolerance.channelTolerance, c.maxDifference,
                diffPath.empty() ? "" : "; difference image ", diffPath.c_str());
    return c.matches ? 0 : 1;
}
