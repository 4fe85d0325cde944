#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/meshlib/GdWriter.h"

// The model file "models\bat.gd". This generator owns the file: every part of it is written by
// one builder, in the order of batModelParts, into one GdModel, and the file is written once:
// the hut and hoop below, the ball and shots (PlayModels.h), the car with its driver and paddle,
// the weapons and the cart (CarModel.h). Each part has export ids of its own.
//
// The game finds the meshes by node name (ModelSet::findMesh) and the door clip by its channel's
// second name (ModelSet::findClipByChannel).

// Export ids of the parts written so far.
constexpr std::uint16_t kBatExportHut = 0x0700;  // "hut"
constexpr std::uint16_t kBatExportHoop = 0x0701; // "hoop"

// The channels of the door clip: opening (second name "hut", weight 0 to 1) and closing
// ("hut_close", 1 to 0), each 0.6 s.
constexpr const char* kHutDoorOpenChannel = "hut";
constexpr const char* kHutDoorCloseChannel = "hut_close";

// The hut: unit footprint centred on the origin, base at height 0, top at 1, the door in the
// -z wall (the doorway a ball enters), a textured plank wall and a roof; the door panel is
// morphable and rolls up when the clip's open target is weighted 1. Root "hut" is a
// LocalTransformNode with the identity, so the game places it with a transform above it.
void addHutPart(GdModel& model);
// The hoop: a ring of radius 0.45 in the plane z = 0 (a ball on the track passes through it
// along z), standing on its lowest point at height 0. Root "hoop", a LocalTransformNode.
void addHoopPart(GdModel& model);

struct BatModelPart {
    const char* name;
    void (*build)(GdModel& model);
};
// Every part of the file, in the order they are written.
const std::vector<BatModelPart>& batModelParts();

// The whole model.
GdModel makeBatModel();

// Side of the hut textures in texels.
constexpr int kHutTextureSize = 64;

// The default plank texture of the hut (64 x 64, bytes R, G, B, A), tinted by theme colour;
// the nine theme textures share its layout.
std::vector<std::uint32_t> makeHutTexturePixels(std::uint32_t plankRgb, std::uint32_t trimRgb);

// The nine hut textures by file name (without folder and extension), each with its colours.
struct HutTextureStyle {
    const char* name; // "hut_tex_sideshow" ...
    std::uint32_t plankRgb;
    std::uint32_t trimRgb;
};
const std::vector<HutTextureStyle>& hutTextureStyles();
