#include "tools/probe_support/Divergence.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr const char* kCornerDiagonal =
    "per-corner colours interpolate across the strip's diagonal (OpenGL quads split the other "
    "way)";
constexpr const char* kFreeQuad =
    "free image quads are a strip split along the other diagonal than OpenGL's quads";
constexpr const char* kRectImage =
    "rectangle images are half a pixel narrower and shorter, so a stretched region samples its "
    "texels a little apart";
constexpr const char* kLines =
    "2D lines lie half a pixel up; wide lines are strips, not smoothed OpenGL lines";
constexpr const char* kBatch = "triangle batches are placed without the half-pixel shift";
constexpr const char* kFrame3D =
    "3D primitives use the 3D layer's transforms, not OpenGL's 2D projection";
constexpr const char* kHighlight =
    "highlights: the device's non-local viewer looks along +z, away from the camera, so "
    "front highlights are not drawn";
constexpr const char* kEnvMirror =
    "environment maps: OpenGL reflects its negated normals, so its reflection is mirrored";

// Scenes whose differences lie along the edges of shapes all over the frame, which no region
// can hold: the share of pixels that may differ, and why.
struct EdgeAllowance {
    double fraction;
    const char* name;
};
const EdgeAllowance* edgeAllowance(const std::string& scene) {
    static const EdgeAllowance kWipe{
        0.002, "the wipe's triangle batch is placed without the half-pixel shift, so its edge "
               "pixels differ"};
    return scene == "model_wipe_050" ? &kWipe : nullptr;
}

} // namespace

const std::vector<DivergenceRegion>& direct3D8Divergences(const std::string& scene) {
    static const std::map<std::string, std::vector<DivergenceRegion>> kScenes = {
        {"2d_ops",
         {
             {kCornerDiagonal, 158, 18, 164, 84},
             {kCornerDiagonal, 148, 208, 104, 64},
             {kFreeQuad, 618, 128, 154, 114},
             {kFreeQuad, 18, 206, 116, 66},
             {kRectImage, 476, 128, 6, 124},
             {kRectImage, 278, 246, 204, 6},
             {kRectImage, 498, 128, 100, 100},
             {kLines, 16, 286, 468, 98},
             {kBatch, 498, 288, 76, 94},
             {kBatch, 586, 286, 108, 106},
             {kFrame3D, 698, 286, 86, 98},
             {kFrame3D, 18, 398, 124, 64},
             {kFrame3D, 158, 398, 144, 64},
             {kFrame3D, 318, 398, 84, 64},
         }},
        {"model_test", {{kHighlight, 50, 140, 680, 290}}},
        {"model_door_0", {{kHighlight, 180, 170, 340, 380}}},
        {"model_door_1000", {{kHighlight, 180, 170, 340, 380}}},
        {"model_door_2000", {{kHighlight, 180, 170, 340, 380}}},
        {"scene_lit_materials",
         {
             {kHighlight, 38, 102, 82, 82},
             {kHighlight, 242, 104, 82, 80},
             {kHighlight, 622, 120, 142, 58},
             {kHighlight, 642, 382, 92, 82},
             {kEnvMirror, 434, 100, 130, 130},
         }},
    };
    static const std::vector<DivergenceRegion> kNone;
    const auto found = kScenes.find(scene);
    return found == kScenes.end() ? kNone : found->second;
}

void excludeRegions(golden::Image& actual, const golden::Image& expected,
                    const std::vector<DivergenceRegion>& regions) {
    if (actual.width != expected.width || actual.height != expected.height) {
        return;
    }
    for (const DivergenceRegion& r : regions) {
        const int x0 = std::max(0, r.x), x1 = std::min(actual.width, r.x + r.w);
        const int y0 = std::max(0, r.y), y1 = std::min(actual.height, r.y + r.h);
        for (int y = y0; y < y1 && x0 < x1; ++y) {
            const std::size_t at = (std::size_t(y) * std::size_t(actual.width) + std::size_t(x0)) * 4;
            std::memcpy(actual.rgba.data() + at, expected.rgba.data() + at,
                        std::size_t(x1 - x0) * 4);
        }
    }
}

bool checkDirect3D8AgainstGolden(const std::string& scene, const std::string& goldenPath,
                                 golden::Image actual, const std::string& outputDir,
                                 std::string& message) {
    golden::Image expected;
    if (!golden::loadPng(goldenPath, expected)) {
        message = "cannot read the golden " + goldenPath;
        return false;
    }
    const std::vector<DivergenceRegion>& regions = direct3D8Divergences(scene);
    excludeRegions(actual, expected, regions);
    std::string excluded;
    for (const DivergenceRegion& r : regions) {
        excluded += "excluded (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
                    std::to_string(r.w) + " x " + std::to_string(r.h) + "): " + r.name + "\n";
    }
    golden::Tolerance tolerance;
    if (const EdgeAllowance* allowance = edgeAllowance(scene)) {
        tolerance.maxFractionOver = allowance->fraction;
        excluded += "allowed " + std::to_string(allowance->fraction * 100.0) +
                    "% of the pixels: " + allowance->name + "\n";
    }
    const golden::Comparison c = golden::compare(actual, expected, tolerance);
    if (!c.matches) {
        // The pictures for a look: the Direct3D 8 frame (with the regions left out) and where it
        // differs.
        const std::string base = outputDir + "/" + scene + "_d3d8";
        golden::savePng(base + "_actual.png", actual);
        if (c.sameSize) {
            golden::savePng(base + "_diff.png",
                            golden::differenceImage(actual, expected, tolerance));
        }
        message = excluded + "differs from " + goldenPath + ": " + std::to_string(c.pixelsOver) +
                  " pixels beyond the tolerance, largest channel difference " +
                  std::to_string(c.maxDifference) + "; see " + base + "_actual.png";
        return false;
    }
    message = excluded;
    return true;
}
