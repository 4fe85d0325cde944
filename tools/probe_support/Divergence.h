#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/golden_support/Golden.h"

// Where a scene drawn through the Direct3D 8 renderer differs from its OpenGL golden by design:
// the two backends keep the differences their contracts give them (half-pixel placement, quad
// splitting, line drawing, the frame 3D primitives are drawn in, the normals environment maps
// see, highlights added after texturing). A cross-backend comparison forgives these regions
// only as far as the difference goes, and names them.
enum class DivergenceRule {
    Excluded, // anything goes inside the region
    // The Direct3D 8 frame may only be brighter (highlights add light, never take it), except
    // where the golden shows the clear colour: an object out of place still shows.
    AddsLight,
    Near, // every channel within `levels` of the golden
};

struct DivergenceRegion {
    const char* name; // what differs, as the backends' contracts say
    int x, y, w, h;   // pixels of the 800 x 600 frame
    DivergenceRule rule = DivergenceRule::Excluded;
    // AddsLight: the frame's clear colour (0xAARRGGBB); 0 when the scene has no clear area.
    // Near: the largest channel difference forgiven.
    std::uint32_t value = 0;
};

// The regions of the golden named by its file name without ".png" ("2d_ops",
// "scene_lit_materials", "model_test", ...); none for a scene without known differences.
const std::vector<DivergenceRegion>& direct3D8Divergences(const std::string& scene);

// Inside every region, copies expected into actual at each pixel the region's rule forgives
// (both images of the same size), so that a comparison passes them and still sees the rest.
void excludeRegions(golden::Image& actual, const golden::Image& expected,
                    const std::vector<DivergenceRegion>& regions);

// Checks actual, drawn through the Direct3D 8 renderer, against the OpenGL golden of scene at
// goldenPath with the scene's divergences left out; names each left-out region in message. The
// golden is never rewritten from a Direct3D 8 picture. As golden::checkGolden otherwise.
bool checkDirect3D8AgainstGolden(const std::string& scene, const std::string& goldenPath,
                                 golden::Image actual, const std::string& outputDir,
                                 std::string& message);
