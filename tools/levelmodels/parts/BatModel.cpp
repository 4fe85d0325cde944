/*
 * Assembles the whole model by running a fixed list of builders over one GdModel, each adding its
 * materials, meshes, nodes and exports to what is already there. The hut with its door clip and
 * the hoop are built here, while the remaining builders come from the two included part headers.
 * The plank painter and the style table serve two uses: the hut builder embeds the first style as
 * the model's own wall texture, and the tool's main program paints every style into a separate
 * picture. Ids returned by the model tie the steps together, so a texture comes before its
 * material and a mesh before the node or clip that names it.
 */
#include "tools/levelmodels/parts/BatModel.h"

#include "tools/effectassets/parts/PlayModels.h"
#include "tools/levelmodels/parts/CarModel.h"

#include <cmath>

namespace {

// Takes 0xRRGGBB and swaps red and blue, so that a little-endian word lies in memory as R, G, B,
// A. For example 0xD04848 at shade 1 becomes 0xFF4848D0. Shading truncates: red 208 at 0.45 gives
// 93. The clamp keeps a shade above 1 from spilling into the next channel.
std::uint32_t texel(std::uint32_t rgb, float shade) {
    const auto channel = [&](int shift) {
        const float v = float((rgb >> shift) & 0xFFu) * shade;
        return std::uint32_t(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
    };
    // Bytes R, G, B, A in memory.
    return 0xFF000000u | channel(0) << 16 | channel(8) << 8 | channel(16);
}

} // namespace

// Rows run from y = 0 and the texture is square, so the index is y * 64 + x. Trim is tested before
// seams, so the bands at rows 0 to 5 and 58 to 63 run unbroken across the eight planks.
std::vector<std::uint32_t> makeHutTexturePixels(std::uint32_t plankRgb, std::uint32_t trimRgb) {
    std::vector<std::uint32_t> pixels(std::size_t(kHutTextureSize * kHutTextureSize));
    for (int y = 0; y < kHutTextureSize; ++y) {
        for (int x = 0; x < kHutTextureSize; ++x) {
            // Vertical planks 8 texels wide with dark seams, a grain that varies per plank, and
            // a trim band along the top and bottom.
            const int plank = x / 8;
            const bool seam = x % 8 == 0;
            const bool trim = y < 6 || y >= kHutTextureSize - 6;
            // The sine gives each plank its own phase, and the last term adds a fixed step of 0 to
            // 0.05: planks 0 to 4 get remainders 0, 2, 4, 1, 3. Together the grain stays between
            // about 0.75 and 1, so it darkens the plank colour but does not brighten it.
            const float grain = 0.85f + 0.1f * std::sin(float(y) * 0.35f + float(plank) * 1.7f) +
                                0.05f * float((plank * 37) % 5) / 4.0f;
            std::uint32_t value = 0;
            if (trim)
                value = texel(trimRgb, y % 6 == 0 ? 0.7f : 1.0f);
            else
                value = texel(plankRgb, seam ? 0.45f : grain);
            pixels[std::size_t(y * kHutTextureSize + x)] = value;
        }
    }
    return pixels;
}

// Built on the first call and kept for the whole run, so references into it stay valid. The order
// matters at the front: addHutPart embeds the first entry as the hut's own texture.
const std::vector<HutTextureStyle>& hutTextureStyles() {
    static const std::vector<HutTextureStyle> kStyles = {
        {"hut_tex_sideshow", 0xD04848, 0xF0E060}, {"hut_tex_western", 0xA07040, 0x604020},
        {"hut_tex_oriental", 0xB03030, 0x202020}, {"hut_tex_space", 0x8090A8, 0x40E0F0},
        {"hut_tex_dino", 0x708040, 0xC0A060},     {"hut_tex_egypt", 0xD8C080, 0x3060A0},
        {"hut_tex_ghost", 0x605870, 0x90F090},    {"hut_tex_medieval", 0x909088, 0x504838},
        {"hut_tex_sea", 0x4080A0, 0xF0F0E0},
    };
    return kStyles;
}

void addHutPart(GdModel& model) {
    const HutTextureStyle& style = hutTextureStyles().front();
    const std::vector<std::uint32_t> planks = makeHutTexturePixels(style.plankRgb, style.trimRgb);
    const std::uint16_t texture = model.addTexture(kHutTextureSize, kHutTextureSize, planks.data());
    // Lit, material colour; the theme's hut texture replaces this texture at run time.
    const std::uint16_t wallMaterial = model.addMaterial(0x11, 0xFFFFFFFF, texture);
    const std::uint16_t roofMaterial = model.addMaterial(0x11, 0xFF804030);
    const std::uint16_t doorMaterial = model.addMaterial(0x11, 0xFF6A4828);
    const std::uint16_t darkMaterial = model.addMaterial(0x10, 0xFF100808);

    // Walls 0.7 high; a gable roof of two ramps meeting at the ridge along x, up to height 1.
    const std::uint16_t walls = model.addMesh(placed(makeBox({1.0f, 0.7f, 1.0f}), {0, 0.35f, 0}));
    // The wedge's high edge lies at its -z end, so centring it at z 0.275 puts that edge on the
    // ridge at z = 0. It spans heights 0.7 to 1 and reaches z 0.55, an overhang of 0.05 beyond the
    // wall.
    Mesh roof = makeWedge({1.1f, 0.3f, 0.55f});
    roof.transform(Mat3{}, {0, 0.85f, 0.275f});
    Mesh front = makeWedge({1.1f, 0.3f, 0.55f});
    Mat3 half;
    // The half turn about y brings the second ramp's high edge to the ridge as well; a plain shift
    // would leave it at the eaves.
    mat3RotationY(half, kPi);
    front.transform(half, {0, 0.85f, -0.275f});
    roof.append(front);
    const std::uint16_t roofMesh = model.addMesh(roof);
    // The dark doorway behind the door panel, and the panel itself just in front of the wall.
    const std::uint16_t doorway =
        model.addMesh(placed(makeBox({0.42f, 0.52f, 0.01f}), {0, 0.26f, -0.505f}));
    // The wall ends at z -0.5, the doorway fills -0.51 to -0.5 and the panel -0.545 to -0.515. The
    // small gaps keep the surfaces from sharing a plane, which would make them flicker. The panel
    // is kept as a Mesh because the door clip below picks its vertices by height.
    const Mesh panel = placed(makeBox({0.4f, 0.5f, 0.03f}), {0, 0.25f, -0.53f});
    const std::uint16_t doorMesh = model.addMesh(panel, kGdMorphTriangleList);

    const std::uint16_t root = model.addTransformNode(kGdLocalTransformNode, Transform{}, "hut", 0);
    model.addGeometryNode({{wallMaterial, walls},
                           {roofMaterial, roofMesh},
                           {darkMaterial, doorway},
                           {doorMaterial, doorMesh}},
                          "hut_body", root);
    model.addExport(kBatExportHut, root);

    // The door clip: the open target lifts the panel's lower edge to its upper edge.
    GdAnimation animation;
    // Numbered from 1 by what the model already holds. The hut is the first part built, so its
    // clip gets id 1.
    animation.id = std::uint16_t(model.animations.size() + 1);
    animation.type = 1;
    GdMorphClip& clip = animation.clip;
    clip.targetSetName = "hut_door";
    clip.primitiveIds = {doorMesh};
    GdMorphTarget open;
    open.name = "open";
    GdDeltaSet deltas;
    deltas.bufferIndex = 0;
    // The panel spans heights 0 to 0.5, so the test at 0.25 picks its lower vertices. They rise by
    // 0.48, not 0.5, which leaves a strip 0.02 high rather than a panel squashed to nothing. The
    // indices are those of the panel's own vertex list.
    for (std::size_t i = 0; i < panel.vertices.size(); ++i)
        if (panel.vertices[i].position.y < 0.25f)
            deltas.deltas.push_back({std::uint16_t(i), {0.0f, 0.48f, 0.0f}});
    open.deltaSets.push_back(deltas);
    clip.targets.push_back(open);
    GdChannel opening;
    opening.name = "door_open";
    opening.secondName = kHutDoorOpenChannel;
    opening.rate = 10;
    // Six frames at a rate of 10 last 0.6 s. The keys must end on this frame for the weight to
    // reach its final value.
    opening.length = 6;
    opening.tracks.push_back({0, {{0, 0.0f}, {6, 1.0f}}});
    clip.channels.push_back(opening);
    // Copied once the opening channel is complete, so rate and length stay equal; the names and
    // the keys are then replaced.
    GdChannel closing = opening;
    closing.name = "door_close";
    closing.secondName = kHutDoorCloseChannel;
    closing.tracks = {{0, {{0, 1.0f}, {6, 0.0f}}}};
    clip.channels.push_back(closing);
    model.animations.push_back(animation);
}

void addHoopPart(GdModel& model) {
    // Lit, material colour, two-sided (the ring is seen from both sides along the track).
    const std::uint16_t gold = model.addMaterial(0x31, 0xFFF0C040);
    Mesh ring = makeTorus(0.45f, 0.06f, 32, 8);
    // Ring radius 0.45 plus tube radius 0.06 gives 0.51, the lift that puts the lowest point at
    // height 0.
    ring.transform(Mat3{}, {0, 0.51f, 0});
    const std::uint16_t ringMesh = model.addMesh(ring);
    const std::uint16_t root =
        model.addTransformNode(kGdLocalTransformNode, Transform{}, "hoop", 0);
    model.addGeometryNode({{gold, ringMesh}}, "hoop_ring", root);
    model.addExport(kBatExportHoop, root);
}

const std::vector<BatModelPart>& batModelParts() {
    static const std::vector<BatModelPart> kParts = {
        {"hut", addHutPart},
        {"hoop", addHoopPart},
        {"ball and shots", addShotAndBallModels},
        {"car, driver and paddle", addCarAndBatParts},
        {"weapons", addWeaponParts},
        {"cart", addCartPart},
    };
    return kParts;
}

GdModel makeBatModel() {
    GdModel model;
    for (const BatModelPart& part : batModelParts())
        part.build(model);
    return model;
}
