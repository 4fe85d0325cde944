/*
 * Compares a frame drawn through Direct3D 8 with its OpenGL golden while letting known differences
 * pass. A scene name selects a list of rectangles, each with a reason and a rule, and for one
 * scene a larger share of differing pixels. Where a rule forgives a pixel, the golden's bytes are
 * copied over the actual ones, so the ordinary comparison that follows sees no difference there.
 * The rectangles and reasons also go into the message, on success as well as on failure.
 */
#include "tools/probe_support/Divergence.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// These reason strings are printed in the check's message after the rectangle they explain, so
// each must make sense alone in a report.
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
    "highlights are added after texturing, white (OpenGL adds them into the lit colour before "
    "the texture tints it, clamped at each vertex), so they only add light";
constexpr const char* kEnvMirror =
    "environment maps: OpenGL maps the negated normals its vertex buffers keep, so its "
    "reflection is the picture mirrored left to right; Direct3D 8 maps camera-space normals";
// The clear colour of the model scenes, which the highlight regions must still show.
constexpr std::uint32_t kModelClear = 0xFF182030;
constexpr auto kAddsLight = DivergenceRule::AddsLight;

// Scenes whose differences lie along the edges of shapes all over the frame, which no region
// can hold: the share of pixels that may differ, and why.
struct EdgeAllowance {
    double fraction;
    const char* name;
};
// Returns null for a scene without an allowance, which leaves the default tolerance in force. The
// name must match exactly.
const EdgeAllowance* edgeAllowance(const std::string& scene) {
    // Static, because the caller keeps a pointer to it after this function returns.
    static const EdgeAllowance kWipe{
        0.002, "the wipe's triangle batch is placed without the half-pixel shift, so its edge "
               "pixels differ"};
    return scene == "model_wipe_050" ? &kWipe : nullptr;
}

} // namespace

// The table is built on the first call and never changed, so the returned reference stays valid
// for later use.
const std::vector<DivergenceRegion>& direct3D8Divergences(const std::string& scene) {
    // Each entry reads reason, x, y, width, height, then optionally rule and value. An entry that
    // stops after four numbers is Excluded. An AddsLight entry without a value gets 0, which turns
    // the clear colour check off. Rectangles may overlap: in "2d_ops" the strip 476, 128, 6 x 124
    // covers columns 476 to 481 and the strip 278, 246, 204 x 6 covers rows 246 to 251, and both
    // end at the same corner.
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
        {"scene_lit_materials",
         {
             {kHighlight, 40, 105, 61, 59, kAddsLight},
             {kHighlight, 241, 102, 86, 78, kAddsLight},
             {kHighlight, 630, 125, 114, 40, kAddsLight},
             {kHighlight, 648, 384, 79, 66, kAddsLight},
             {kEnvMirror, 434, 100, 130, 130},
         }},
        {"model_test",
         {
             {kHighlight, 58, 294, 86, 131, kAddsLight, kModelClear},
             {kHighlight, 330, 161, 140, 179, kAddsLight, kModelClear},
             {kEnvMirror, 589, 279, 134, 127},
         }},
        {"model_door_0", {{kHighlight, 177, 175, 345, 362, kAddsLight, kModelClear}}},
        {"model_door_1000", {{kHighlight, 177, 175, 345, 362, kAddsLight, kModelClear}}},
        {"model_door_2000", {{kHighlight, 177, 175, 345, 362, kAddsLight, kModelClear}}},
        {"play_frame",
         {
             {kHighlight, 320, 240, 60, 50, kAddsLight},
             {kHighlight, 465, 345, 45, 45, kAddsLight},
             {kHighlight, 240, 325, 40, 40, kAddsLight},
             {kHighlight, 400, 235, 40, 35, kAddsLight},
         }},
        // The whole program's grabs (tests/probe_shell/run_smoke.sh).
        // Lit and textured nearly everywhere: the demo may only be brighter.
        {"frontend_demo", {{kHighlight, 0, 0, 800, 600, kAddsLight}}},
    };
    // An empty list that outlives the call, since the function returns a reference.
    static const std::vector<DivergenceRegion> kNone;
    const auto found = kScenes.find(scene);
    return found == kScenes.end() ? kNone : found->second;
}

namespace {

// The largest channel difference the golden comparison passes anyway.
constexpr int kChannelTolerance = golden::Tolerance{}.channelTolerance;

// The colour is packed as ARGB but the pixel bytes run R, G, B, A, so the channels are unpacked
// into byte order first: 0xFF182030 becomes 24, 32, 48. Alpha is ignored, and a difference of
// exactly levels still counts as near.
bool nearColour(const std::uint8_t* p, std::uint32_t argb, int levels) {
    const int want[3] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(p[c]) - want[c]) > levels) {
            return false;
        }
    }
    return true;
}

// Whether the region's rule forgives actual pixel a against expected pixel e (RGBA bytes).
bool forgiven(const DivergenceRegion& r, const std::uint8_t* a, const std::uint8_t* e) {
    switch (r.rule) {
    case DivergenceRule::Excluded:
        return true;
    case DivergenceRule::AddsLight:
        // The golden shows background here, so the pixel is not forgiven and the comparison judges
        // it. Without this test a highlight or object drawn in the wrong place would pass as added
        // light.
        if (r.value != 0 && nearColour(e, r.value, kChannelTolerance)) {
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            // The limit is one-sided: a channel may be any amount brighter but at most the
            // tolerance darker. One channel that is too dark is enough to refuse the pixel.
            if (int(a[c]) < int(e[c]) - kChannelTolerance) {
                return false;
            }
        }
        return true;
    case DivergenceRule::Near:
        // Unlike AddsLight, this rule also compares alpha, the fourth byte.
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int(a[c]) - int(e[c])) > int(r.value)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Words the rule for the message, so that a reader can tell how much each region let through.
std::string ruleText(const DivergenceRegion& r) {
    switch (r.rule) {
    case DivergenceRule::Excluded:
        return "excluded";
    case DivergenceRule::AddsLight:
        return "brighter allowed";
    case DivergenceRule::Near:
        return "within " + std::to_string(r.value) + " levels";
    }
    return "";
}

} // namespace

void excludeRegions(golden::Image& actual, const golden::Image& expected,
                    const std::vector<DivergenceRegion>& regions) {
    // One byte offset is used for both images below, which only works when their sizes agree.
    // Otherwise actual stays untouched and the later comparison gets the mismatch.
    if (actual.width != expected.width || actual.height != expected.height) {
        return;
    }
    for (const DivergenceRegion& r : regions) {
        // Clamps the region to the image. The end is exclusive: x 698 with width 86 covers columns
        // 698 to 783. A region wholly outside gives an empty range and the loops do not run.
        const int x0 = std::max(0, r.x), x1 = std::min(actual.width, r.x + r.w);
        const int y0 = std::max(0, r.y), y1 = std::min(actual.height, r.y + r.h);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Four bytes per pixel, rows from the top of the buffer. In an 800 wide image, x
                // 158 and y 18 give (18 * 800 + 158) * 4 = 58232.
                const std::size_t at =
                    (std::size_t(y) * std::size_t(actual.width) + std::size_t(x)) * 4;
                std::uint8_t* const a = actual.rgba.data() + at;
                const std::uint8_t* const e = expected.rgba.data() + at;
                if (forgiven(r, a, e)) {
                    // Copies alpha too. In overlapping regions one forgiving rule is enough,
                    // because a pixel already equal to the golden is not changed by a later
                    // region.
                    std::memcpy(a, e, 4);
                }
            }
        }
    }
}

// The frame is taken by value because the regions are written into it; the caller's image keeps
// its own pixels.
bool checkDirect3D8AgainstGolden(const std::string& scene, const std::string& goldenPath,
                                 golden::Image actual, const std::string& outputDir,
                                 std::string& message) {
    golden::Image expected;
    if (!golden::loadPng(goldenPath, expected)) {
        message = "cannot read the golden " + goldenPath;
        return false;
    }
    const std::vector<DivergenceRegion>& regions = direct3D8Divergences(scene);
    // Must run before the comparison, which knows nothing of regions.
    excludeRegions(actual, expected, regions);
    std::string excluded;
    for (const DivergenceRegion& r : regions) {
        excluded += ruleText(r) + " (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
                    std::to_string(r.w) + " x " + std::to_string(r.h) + "): " + r.name + "\n";
    }
    golden::Tolerance tolerance;
    if (const EdgeAllowance* allowance = edgeAllowance(scene)) {
        // Replaces only the permitted share of pixels; the channel tolerance stays. For an 800 x
        // 600 frame 0.002 allows 960 of 480000 pixels, reported as "0.200000%".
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
        // A difference picture needs pixels that correspond, so it is written only for equal
        // sizes.
        if (c.sameSize) {
            golden::savePng(base + "_diff.png",
                            golden::differenceImage(actual, expected, tolerance));
        }
        message = excluded + "differs from " + goldenPath + ": " + std::to_string(c.pixelsOver) +
                  " pixels beyond the tolerance, largest channel difference " +
                  std::to_string(c.maxDifference) + "; see " + base + "_actual.png";
        return false;
    }
    // On success the message lists what was forgiven, and is empty for a scene with no regions or
    // allowance.
    message = excluded;
    return true;
}
