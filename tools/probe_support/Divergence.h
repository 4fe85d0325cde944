#pragma once

#include <string>
#include <vector>

#include "tools/golden_support/Golden.h"

// Where a scene drawn through the Direct3D 8 renderer differs from its OpenGL golden by design:
// the two backends keep the differences their contracts give them (half-pixel placement, quad
// splitting, line drawing, the frame 3D primitives are drawn in, the normals that lighting and
// environment maps see). A cross-backend comparison leaves these regions out and names them.
struct DivergenceRegion {
    const char* name; // what differs, as the backends' contracts say
    int x, y, w, h;   // pixels of the 800 x 600 frame
};

// The regions of the golden named by its file name without ".png" ("2d_ops", "scene_lit_materials", "model_test", ...); none
// for a scene without known differences.
const std::vector<DivergenceRegion>& direct3D8Divergences(const std::string& scene);

// Copies expected into actual inside every region (both images of the same size), so that a
// comparison ignores them.
void excludeRegions(golden::Image& actual, const golden::Image& expected,
                    const std::vector<DivergenceRegion>& regions);

// Checks actual, drawn through the Direct3D 8 renderer, against the OpenGL golden of scene at
// goldenPath with the scene's divergences left out; names each left-out region in message. The
// golden is never rewritten from a Direct3D 8 picture. As golden::checkGolden otherwise.
bool checkDirect3D8AgainstGolden(const std::string& scene, const std::string& goldenPath,
                                 golden::Image actual, const std::string& outputDir,
                                 std::string& message);
