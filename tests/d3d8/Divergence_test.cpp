// The rules that forgive the known differences of a Direct3D 8 frame from its OpenGL golden:
// each forgives only its own kind of difference and only inside its region.

#include <cstdint>
#include <vector>

#include "tools/probe_support/Divergence.h"

#include <gtest/gtest.h>

namespace {

// Alpha is fixed at 255, so two of these images differ in colour alone.
golden::Image onePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    golden::Image image;
    image.width = 1;
    image.height = 1;
    image.rgba = {r, g, b, 255};
    return image;
}

TEST(Direct3D8Divergence, EachRuleForgivesOnlyItsOwnDifference) {
    // The first region covers the single pixel at 0, 0. The second starts at x 1 and so misses it.
    // Their rule and value are filled in from each case.
    const DivergenceRegion inside{"test", 0, 0, 1, 1};
    const DivergenceRegion beside{"test", 1, 0, 4, 4};
    struct Case {
        const char* what;
        DivergenceRegion region;
        DivergenceRule rule;
        // Its meaning depends on the rule: for AddsLight a clear colour that must stay visible,
        // for Near the largest difference per channel, and for Excluded it is left at 0.
        std::uint32_t value;
        std::uint8_t actual[3];
        std::uint8_t expected[3];
        bool forgiven;
    };
    // AddsLight lets a channel be 2 darker (118 against 120) but not 3 (57 against 60). The clear
    // colour 0xFF182030 is 24, 32, 48, so an expected pixel of exactly that may not brighten,
    // while one with blue 60 may. Near with 14 accepts 134 against 120 and 46 against 60, and
    // refuses 135.
    const Case cases[] = {
        {"excluded: anything", inside, DivergenceRule::Excluded, 0, {255, 0, 0}, {0, 0, 255}, true},
        {"a region elsewhere forgives nothing",
         beside,
         DivergenceRule::Excluded,
         0,
         {255, 0, 0},
         {0, 0, 255},
         false},
        {"a highlight adds light",
         inside,
         DivergenceRule::AddsLight,
         0,
         {250, 200, 180},
         {120, 60, 40},
         true},
        {"a highlight never darkens",
         inside,
         DivergenceRule::AddsLight,
         0,
         {120, 57, 40},
         {120, 60, 40},
         false},
        {"darker within the tolerance",
         inside,
         DivergenceRule::AddsLight,
         0,
         {118, 58, 40},
         {120, 60, 40},
         true},
        {"the clear colour must still show",
         inside,
         DivergenceRule::AddsLight,
         0xFF182030,
         {200, 200, 200},
         {24, 32, 48},
         false},
        {"other colours than the clear one brighten",
         inside,
         DivergenceRule::AddsLight,
         0xFF182030,
         {200, 200, 200},
         {24, 32, 60},
         true},
        {"near: at the limit",
         inside,
         DivergenceRule::Near,
         14,
         {134, 46, 40},
         {120, 60, 40},
         true},
        {"near: beyond it", inside, DivergenceRule::Near, 14, {135, 60, 40}, {120, 60, 40}, false},
    };
    for (const Case& c : cases) {
        DivergenceRegion region = c.region;
        region.rule = c.rule;
        region.value = c.value;
        golden::Image actual = onePixel(c.actual[0], c.actual[1], c.actual[2]);
        const golden::Image expected = onePixel(c.expected[0], c.expected[1], c.expected[2]);
        // Forgiving works by changing the actual image to agree with the expected one inside the
        // region, so plain equality afterwards shows whether the rule applied.
        excludeRegions(actual, expected, {region});
        EXPECT_EQ(actual.rgba == expected.rgba, c.forgiven) << c.what;
        if (!c.forgiven) {
            EXPECT_EQ(actual.rgba[0], c.actual[0]) << c.what << ": the pixel is left as drawn";
        }
    }
}

} // namespace
