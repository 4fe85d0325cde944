/*
 * Builds the ten theme grounds and writes them into a GdModel, each under its own export id.
 * addThemeGrounds runs one function per world; that function paints or fetches textures, shapes
 * meshes and hands them as numbered items to a GroundBuilder, whose finish() must come last
 * because it writes the collected items out. In all ten worlds items 0 to 2 are the floor, the
 * car's strip and the walls or railings, and item 3 is the terrain, so the order of the item()
 * calls is part of the result. The field's rectangle is shared: the decks, the terrain's blending
 * and the scattering of props are all measured from it. Placement and noise use fixed seeds, and
 * changing one moves a world's scenery.
 */
#include "tools/blockmodels/parts/ThemeGrounds.h"

#include "tools/blockmodels/parts/Scenery.h"
#include "tools/blocktextures/parts/TexturePainter.h"
#include "tools/meshlib/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Material flags.
constexpr std::uint32_t kLitColour = 0x11;     // lit, material colour (with a texture: tinted)
// These flags combine bits: 0x01 turns lighting on, 0x10 takes the material's colour instead of
// the vertex colours, and 0x02 blends by alpha. A mesh coloured per vertex therefore needs a
// material without 0x10, or its colours are ignored.
constexpr std::uint32_t kLitVertex = 0x01;     // lit, vertex colours
constexpr std::uint32_t kGlowVertex = 0x00;    // unlit, vertex colours
constexpr std::uint32_t kGlowColour = 0x10;    // unlit, material colour
constexpr std::uint32_t kBlendedVertex = 0x03; // lit, vertex colours with their alpha

// The floor runs from -8 to 8 in x and z. Many prop positions below are plain numbers chosen
// around this value, such as fences at 8.5 and bulbs at 8.8, so changing it does not move them.
constexpr float kField = 8.0f;       // half width of the field; the back wall stands at z = 8
// The strip fills z from -11 to the field's near edge at -8, which makes it 3 units deep.
constexpr float kApronNear = -11.0f; // the near edge of the car's strip

// Texture coordinates from world positions, k texture repeats per unit, projected along each
// vertex's main normal axis (so long walls and wide floors tile instead of stretching).
Mesh worldUv(Mesh mesh, float k) {
    // The normals must be set before this runs, as they choose the projection. With k = 0.25 one
    // repeat covers 4 units, and two meshes that meet in the same plane continue each other's
    // pattern because the coordinates come from the world position and not from the mesh.
    mesh.mapUv([k](MeshVertex& v) {
        const Vec3& p = v.position;
        const Vec3& n = v.normal;
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        // Ties go to the vertical axis first and then to x, so a slope of exactly 45 degrees is
        // mapped like a floor.
        if (ay >= ax && ay >= az) {
            v.u = p.x * k;
            v.v = -p.z * k;
        } else if (ax >= az) {
            v.u = p.z * k;
            // The minus sign makes v fall as y rises, since v counts downwards in a picture;
            // without it the walls would show their pictures upside down.
            v.v = -p.y * k;
        } else {
            v.u = p.x * k;
            v.v = -p.y * k;
        }
    });
    return mesh;
}

// A flat rectangle facing up at height y.
Mesh deck(float x0, float z0, float x1, float z1, float y, float uvPerUnit) {
    Mesh m;
    // The quad is given by its centre and half sizes, so x0 must be below x1 and z0 below z1. For
    // the floor, -8 to 8 gives a centre of 0 and half sizes of 8.
    addQuad(m, {0.5f * (x0 + x1), y, 0.5f * (z0 + z1)}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},
            0.5f * (x1 - x0), 0.5f * (z1 - z0));
    return worldUv(m, uvPerUnit);
}

// The two side walls and the back wall, their inner faces on the field's edges.
Mesh fieldWalls(float height, float thickness, float backHeight) {
    // The side walls start at z = -8.8, a little in front of the field, and run on to the outer
    // face of the back wall. They thus own both back corners, and the back wall only fills x from
    // -8 to 8 between them without overlapping.
    Mesh m;
    for (const float side : {-1.0f, 1.0f}) {
        const float inner = side * kField;
        const float outer = side * (kField + thickness);
        // On the left side the outer face has the smaller x (-8.5 against -8 for a thickness of
        // 0.5), so min and max put the corners in low-to-high order for both sides.
        m.append(makeBoxBetween({std::min(inner, outer), 0.0f, kApronNear + 2.2f},
                                {std::max(inner, outer), height, kField + thickness}));
    }
    m.append(makeBoxBetween({-kField, 0.0f, kField}, {kField, backHeight, kField + thickness}));
    return m;
}

// The distance from (x, z) to the rectangle the field and the car's strip take, 0 inside.
float outsideField(float x, float z) {
    // The rectangle is wider than the floor: 8.6 to each side and at the back, which takes in
    // walls 0.5 thick, and -11.4 at the near edge. Past a corner the distance is the straight line
    // to it: (11.6, 12.6) is 3 out in x and 4 in z, so the result is 5.
    const float dx = std::max(0.0f, std::fabs(x) - (kField + 0.6f));
    const float dz = std::max({0.0f, z - (kField + 0.6f), (kApronNear - 0.4f) - z});
    return std::sqrt(dx * dx + dz * dz);
}

// The height of a ground's terrain: height(x, z) outside the field, sunk to `inside` under it
// and blended between over 3 units.
float terrainHeight(const std::function<float(float x, float z)>& height, float x, float z,
                    float inside = -0.08f) {
    // Inside the rectangle the result is exactly `inside`, and from 3 units out it is the full
    // height(x, z). The default of -0.08 keeps the terrain just under the floor at y = 0, so hills
    // do not poke through it and the two surfaces do not lie in one plane.
    return inside + (height(x, z) - inside) * smooth(0.0f, 3.0f, outsideField(x, z));
}

// Terrain around the field (terrainHeight); colour from (x, z, height).
Mesh terrain(const std::function<float(float x, float z)>& height,
             const std::function<Rgb(float x, float z, float y)>& colour, float uvPerUnit,
             float inside = -0.08f, float x0 = -70.0f, float z0 = -30.0f, float x1 = 70.0f,
             float z1 = 90.0f, int nx = 70, int nz = 60) {
    // The default area is 140 by 120 units in 70 by 60 steps, or 2 units a step. Height and colour
    // are sampled on that grid, so a detail narrower than 2 units may be missed or smeared to the
    // next vertex.
    return makeHeightField(
        x0, z0, x1, z1, nx, nz,
        [&](float x, float z) { return terrainHeight(height, x, z, inside); },
        [&](float x, float z, float y) { return packedColour(colour(x, z, y)); }, uvPerUnit);
}

// --- Pictures of the grounds ---

Canvas rightHalf(const Canvas& twoTexture) {
    // Pictures with names ending in _2tex hold two textures side by side, and the grounds tile
    // only one of them; tiling the whole picture would alternate the two.
    return cropped(twoTexture, twoTexture.width() / 2, 0, twoTexture.width() / 2,
                   twoTexture.height());
}

// egyptGround takes its walls from this half and its floor from the other half of the same
// picture.
Canvas leftHalf(const Canvas& twoTexture) {
    return cropped(twoTexture, 0, 0, twoTexture.width() / 2, twoTexture.height());
}

Canvas sand(std::uint32_t light, std::uint32_t dark, std::uint32_t seed) {
    Canvas c(64, 64);
    // Six whole ripples fit the height of the tile, so the bands meet where it repeats, and the
    // noise bends them out of straight lines.
    c.fill([&](float u, float v, int x, int y) {
        const float ripple =
            0.5f +
            0.5f * std::sin(2.0f * 3.14159265f * (v * 6.0f + 0.4f * fbm(u * 4, v * 4, 4, seed, 3)));
        const float grain = hash01(x, y, seed + 1);
        // The weight starts at 0.45 and reaches 1 only with full ripple and grain, so the plain
        // dark colour never appears; the darkest pixel is still 45 percent light.
        return mix(rgb(dark), rgb(light), 0.45f + 0.35f * ripple + 0.2f * grain);
    });
    return c;
}

Canvas checkerBoards() {
    Canvas c(64, 64);
    c.fill([](float u, float v, int x, int y) {
        // Squares are 16 pixels wide, four by four to the tile. sideshowGround repeats the tile
        // every 8 units, so a square measures 2 units and the 16-unit floor shows eight by eight
        // of them. The even count lets the colours alternate across the tile's edges.
        const bool red = ((x / 16) + (y / 16)) % 2 == 0;
        const float grain = 0.9f + 0.1f * fbm(u * 8.0f, v * 2.0f, 8, 201, 3);
        const bool seam = x % 16 == 0 || y % 16 == 0;
        Rgb col = red ? rgb(0xC02828) : rgb(0xF0E2C0);
        // A seam pixel takes the fixed factor 0.6 in place of the grain, so the joints stay evenly
        // dark. Only the first row and column of each square are seams, giving lines one pixel
        // wide.
        return scaled(col, seam ? 0.6f : grain);
    });
    return c;
}

Canvas candyStripes() {
    Canvas c(64, 64);
    c.fill([](float u, float v, int, int) {
        // Adding u and v turns the stripes diagonal. Both factors are the whole number 4, so the
        // sum changes by exactly 4 across the tile and the stripes join up when it repeats.
        const float s = std::fmod(u * 4.0f + v * 4.0f, 1.0f);
        const Rgb col = s < 0.5f ? rgb(0xE02A2A) : rgb(0xF8F4EC);
        return scaled(col, 0.92f + 0.08f * std::sin(v * 6.28f));
    });
    // A gold rail along the top edge.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x)
            c.set(x, y, scaled(rgb(0xE8C040), y < 2 ? 1.15f : 0.9f));
    return c;
}

Canvas regolith() {
    Canvas c(64, 64);
    c.fill([](float u, float v, int x, int y) {
        const float n = fbm(u * 8.0f, v * 8.0f, 8, 211, 4);
        // The coarse noise carries the shading, and the per-pixel term adds at most 0.04 either
        // way, as it is centred on zero.
        return scaled(rgb(0xB8B8BC), 0.75f + 0.35f * n + 0.08f * (hash01(x, y, 212) - 0.5f));
    });
    return c;
}

Canvas glowGrid() {
    Canvas c(64, 64);
    c.fill([](float u, float v, int x, int y) {
        // min(x % 32, 32 - x % 32) is the distance to the nearest multiple of 32: pixel 30 gives
        // min(30, 2) = 2. The edges of smooth() are reversed, so the line is full at distance 0
        // and gone at 3. Taking the larger of the two directions keeps crossings from becoming
        // brighter than the lines.
        const float line = std::max(smooth(3.0f, 0.0f, float(std::min(x % 32, 32 - x % 32))),
                                    smooth(3.0f, 0.0f, float(std::min(y % 32, 32 - y % 32))));
        const float glow = 0.4f + 0.3f * fbm(u * 4.0f, v * 4.0f, 4, 221, 3);
        return mix(scaled(rgb(0x103060), glow + 0.3f), rgb(0x60E0FF), line);
    });
    return c;
}

Canvas poster() {
    // A painted desert at sundown, shown until the game hangs the world's picture here.
    Canvas c(64, 32);
    // The sky is full purple at the top row and reaches plain orange at v = 0.625, which is row
    // 20, just above the ground painted from row 22 down.
    c.fill([](float, float v, int, int) {
        return mix(rgb(0xF0A040), rgb(0x603060), clamp01(1.0f - v * 1.6f));
    });
    // Painting order sets what covers what: the sun spans rows 12 to 24, so the ground painted
    // next hides its lower edge and makes it set behind the horizon. The cactus comes last and
    // stands in front of both.
    c.paint([](float x, float y) { return circleDistance(x, y, 40.0f, 18.0f, 6.0f); },
            rgb(0xFFE080));
    c.paint([](float, float y) { return 22.0f - y; }, rgb(0xC07030));
    // The minimum of several distances is the distance to their union, so the trunk and two arms
    // are painted as one shape.
    c.paint(
        [](float x, float y) {
            return std::min(boxDistance(x, y, 18.0f, 18.0f, 1.6f, 8.0f, 1.5f),
                            std::min(boxDistance(x, y, 14.5f, 15.0f, 1.2f, 3.5f, 1.2f),
                                     boxDistance(x, y, 21.5f, 14.0f, 1.2f, 3.0f, 1.2f)));
        },
        rgb(0x2E5A20));
    return c;
}

// --- Building one ground ---

class GroundBuilder {
public:
    // The model is held by reference and must outlive the builder. Nothing but the builder's own
    // lists is set up here; textures, materials and meshes go into the model as they are added,
    // the nodes and the export only in finish().
    GroundBuilder(GdModel& model, int theme) : m_model(model), m_theme(theme) {}

    std::uint16_t texture(const Canvas& canvas) {
        // The pixels are kept in a local so that the pointer passed on stays valid for the whole
        // call.
        const std::vector<std::uint32_t> pixels = canvas.pixels();
        return m_model.addTexture(canvas.width(), canvas.height(), pixels.data());
    }
    std::uint16_t material(std::uint32_t flags, ColorRGBA colour, std::uint16_t textureId = 0) {
        return m_model.addMaterial(flags, colour, textureId);
    }
    // A mesh drawn with a material; `textured` keeps its texture coordinates.
    void item(std::uint16_t material, const Mesh& mesh, bool textured = true) {
        // An empty mesh adds no item, so the items after it get lower numbers. Meshes whose item
        // number matters must therefore not be empty.
        if (mesh.vertices.empty())
            return;
        // Pass `textured` as false for materials without a texture; the mesh is then stored
        // through the untextured path.
        m_items.push_back(
            {material, textured ? m_model.addMesh(mesh) : m_model.addUntexturedMesh(mesh)});
    }
    // Every chunk of a prop set: the solid ones lit, the shining ones unlit.
    void props(const PropSet& set) {
        // Both materials are made at the first call and shared by all chunks, even if the set has
        // no shining parts. White leaves the vertex colours as they are.
        if (m_solid == 0)
            m_solid = material(kLitVertex, 0xFFFFFFFF);
        if (m_glow == 0)
            m_glow = material(kGlowVertex, 0xFFFFFFFF);
        // The number of items added here depends on how many chunks the set was split into, so
        // items with a fixed number have to be added before the props.
        for (const Mesh& chunk : set.solid.chunks)
            item(m_solid, chunk, false);
        for (const Mesh& chunk : set.glow.chunks)
            item(m_glow, chunk, false);
    }
    // Call this once, after the last item: the geometry node takes the list as it stands, and an
    // item added later would not be drawn.
    void finish() {
        const std::string name = "theme_" + std::to_string(m_theme);
        // The ground's geometry hangs under this transform node, and the export names the node, so
        // a user of the export gets the whole ground with a root that can be moved.
        const std::uint16_t root =
            m_model.addTransformNode(kGdLocalTransformNode, Transform{}, name, 0);
        m_model.addGeometryNode(m_items, name + "_ground", root);
        m_model.addExport(themeGroundExport(m_theme), root);
    }

private:
    GdModel& m_model;
    int m_theme;
    // Pairs of material and mesh ids. The position in this list is the item number that the notes
    // on item order refer to.
    std::vector<std::array<std::uint16_t, 2>> m_items;
    // Zero in these two fields means not made yet; props() fills them in.
    std::uint16_t m_solid = 0;
    std::uint16_t m_glow = 0;
};

// The floor, the car's strip and the walls, each in its own picture: items 0, 1 and 2.
void addField(GroundBuilder& g, const Canvas& floor, ColorRGBA floorTint, const Canvas& apron,
              const Canvas& walls, float wallHeight, float backHeight, float tile = 0.25f) {
    // `tile` is the number of texture repeats per unit for the floor and the strip: 0.25 puts four
    // repeats across the 16-unit floor. The walls keep a fixed 0.5, one repeat every 2 units,
    // since they are low.
    g.item(g.material(kLitColour, floorTint, g.texture(floor)),
           deck(-kField, -kField, kField, kField, 0.0f, tile));
    // The strip is 1.5 units wider than the field on both sides and ends where the floor begins,
    // so the two meet at z = -8 without overlapping.
    g.item(g.material(kLitColour, 0xFFFFFFFF, g.texture(apron)),
           deck(-kField - 1.5f, kApronNear, kField + 1.5f, -kField, 0.0f, tile));
    g.item(g.material(kLitColour, 0xFFFFFFFF, g.texture(walls)),
           worldUv(fieldWalls(wallHeight, 0.5f, backHeight), 0.5f));
}

// How far a prop reaches out from its vertical axis.
float reachOf(const Prop& prop) {
    // Measured on the unscaled prop, with its glowing parts included; scatter() multiplies it by
    // the scale. Turning the prop about the vertical leaves the value unchanged, so the turn need
    // not be considered. A prop without vertices gives 0.
    float reach = 0.0f;
    for (const Mesh* mesh : {&prop.solid, &prop.glow})
        for (const MeshVertex& v : mesh->vertices)
            reach = std::max(reach, std::hypot(v.position.x, v.position.z));
    return reach;
}

// Props scattered over a band around the field: n of them between the distances near and far
// from the field's edge (and never reaching over it), none in front of the camera's view of the
// field (z < -13 near the middle), placed by the hash of (i, seed).
template <typename Make>
void scatter(PropSet& set, int n, float near, float far, std::uint32_t seed, Make make,
             const std::function<float(float, float)>& groundAt) {
    // Candidates are drawn one after another and unsuitable ones skipped, up to 20 tries per
    // wanted prop. The limit guarantees an end if the band is too narrow for the props, at the
    // price that fewer than n may be placed.
    int placedCount = 0;
    for (int i = 0; placedCount < n && i < n * 20; ++i) {
        // Candidates fall in x from -60 to 60 and z from -24 to 76, so part of a band reaching
        // past that stays empty. The second argument of jitter() keeps the x, z, scale and turn of
        // one candidate independent.
        const float x = -60.0f + 120.0f * jitter(i, 0, seed);
        const float z = -24.0f + 100.0f * jitter(i, 1, seed);
        const float d = outsideField(x, z);
        // These tests need only the position, so they come before make(), which builds a whole
        // mesh.
        if (d < near || d > far || (z < -13.0f && std::fabs(x) < 20.0f))
            continue;
        const float scale = 0.75f + 0.5f * jitter(i, 2, seed);
        // make() gets the number of the try, not of the placed prop. Choices such as i % 3 in the
        // callers therefore vary the props but do not give exact shares among those that end up
        // standing.
        const Prop prop = make(i);
        // The prop's full scaled reach plus 0.3 must fit between its axis and the field's
        // rectangle. A palm reaching 3 units at scale 1.2 needs d of at least 3.9, even when
        // `near` is only 1.
        if (d < reachOf(prop) * scale + 0.3f)
            continue;
        // Sinking the prop by 0.05 hides the gap that sloping ground would leave under its base.
        set.add(prop, {x, groundAt(x, z) - 0.05f, z}, jitter(i, 3, seed) * 6.2831853f, scale);
        ++placedCount;
    }
}

// --- The ten worlds ---

void dinoGround(GdModel& model) {
    GroundBuilder g(model, 0);
    const Canvas grass = rightHalf(paintBlockTexture("grass_2tex"));
    addField(g, grass, 0xFFD8E8C8, rightHalf(paintBlockTexture("mud_2tex")),
             paintBlockTexture("rock1"), 0.9f, 1.6f);
    // A valley: hills rising to steep green slopes, a river bed of mud behind the field.
    auto height = [](float x, float z) {
        // The slopes start 12 units from the middle and grow with the square of the distance. Both
        // slopes together are capped at 18 before the factor 0.6, so they add at most 10.8; the
        // sides alone reach the cap at |x| = 42, where 0.02 * 30 * 30 = 18. The outer max makes
        // hollows flat ground at 0.
        const float hills = 6.0f * fbm(x * 0.03f + 5.0f, z * 0.03f, 64, 301, 4) - 2.0f;
        const float side = std::max(0.0f, std::fabs(x) - 12.0f);
        const float valley = 0.02f * side * side + std::max(0.0f, z - 20.0f) * 0.25f;
        return std::max(0.0f, hills + std::min(valley, 18.0f) * 0.6f);
    };
    // Brown earth starts to mix in at a height of 6 and reaches its full share of 60 percent at
    // 12, so only the upper slopes look bare.
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(grass)),
           terrain(
               height,
               [](float x, float z, float y) {
                   const float n = fbm(x * 0.1f, z * 0.1f, 64, 303, 3);
                   Rgb c = mix(rgb(0x9AD070), rgb(0x608A40), n);
                   return mix(c, rgb(0xB09060), smooth(6.0f, 12.0f, y) * 0.6f);
               },
               0.2f));
    PropSet props;
    // Props use the blended height with the same `inside` as the terrain, so they stand on the
    // surface that is drawn, also within the 3 units next to the field.
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    scatter(
        props, 16, 1.0f, 30.0f, 311,
        [](int i) { return palmTree(4.5f + float(i % 3), std::uint32_t(i)); }, groundAt);
    scatter(
        props, 18, 0.5f, 20.0f, 313,
        [](int i) { return fern(1.4f, i % 2 ? 0xFF4AA040u : 0xFF2E7A30u, std::uint32_t(i)); },
        groundAt);
    scatter(
        props, 9, 2.0f, 35.0f, 317,
        [](int i) { return leafyTree(6.0f, 0xFF3A8A30u, std::uint32_t(i)); }, groundAt);
    scatter(
        props, 10, 0.5f, 25.0f, 319,
        [](int i) { return rock(0.9f, 0.7f, 0xFF8A7E6Au, std::uint32_t(i)); }, groundAt);
    // The base is lowered by 1 because the ground under so wide a cone is uneven, and its rim
    // would otherwise show a gap on the low side.
    props.add(volcano(30.0f, 24.0f), {-18.0f, groundAt(-18.0f, 72.0f) - 1.0f, 72.0f});
    props.add(ribcage(5.0f), {13.5f, groundAt(13.5f, 3.0f), 3.0f}, 0.4f);
    props.add(ribcage(3.5f), {-12.0f, groundAt(-12.0f, 16.0f), 16.0f}, 2.0f);
    g.props(props);
    g.finish();
}

void stationGround(GdModel& model) {
    GroundBuilder g(model, 1);
    const Canvas plate = paintBlockTexture("solid_metal_base");
    addField(g, plate, 0xFFC8CCD4, paintBlockTexture("framework"), paintBlockTexture("metal_blue"),
             0.7f, 1.2f, 0.5f);
    // A deck of plating on girders, hanging over the dark.
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(plate)),
           terrain(
               [](float x, float z) { return std::fabs(x) > 40.0f || z > 60.0f ? -30.0f : -0.05f; },
               [](float x, float z, float) {
                   // fmod keeps the sign of its first argument, so 100 is added to keep z positive
                   // from -30 on. Vertices lie 2 units apart, and the 0.8-wide test catches the
                   // rows that fall on a multiple of 12: |x| = 8 gives 108, whose remainder is 0.
                   // The colour then fades out towards the neighbouring vertices.
                   const bool stripe = std::fmod(std::fabs(x) + 100.0f, 12.0f) < 0.8f ||
                                       std::fmod(z + 100.0f, 12.0f) < 0.8f;
                   return stripe ? rgb(0xE8C040) : rgb(0x8A909A);
               },
               0.25f, -0.08f, -44.0f, -30.0f, 44.0f, 64.0f, 44, 47));
    PropSet props;
    for (int i = 0; i < 10; ++i) {
        // Odd and even pieces stand on opposite sides, at 13, 17 or 21 units from the middle.
        const float x = (i % 2 ? 1.0f : -1.0f) * (13.0f + 4.0f * float(i % 3));
        const float z = -6.0f + float(i) * 6.0f;
        props.add(lattice(6.0f + float(i % 3) * 2.0f, 1.6f), {x, 0.0f, z});
        // A crate stands at three quarters of its lattice's x: the nearest is at 9.75, which still
        // clears the wall ending at 8.5.
        props.add(crate(1.2f), {x * 0.75f, 0.0f, z + 2.0f}, float(i));
    }
    props.add(dome(6.0f), {0.0f, 0.0f, 34.0f});
    props.add(radarDish(5.0f), {-16.0f, 0.0f, 26.0f}, 0.5f);
    props.add(rocket(14.0f), {18.0f, 0.0f, 30.0f});
    g.props(props);
    g.finish();
}

void spaceGround(GdModel& model) {
    // This world does not use addField because its floor lies lower and glows, but it adds the
    // floor, the strip and the walls in the same order, so items 0 to 2 mean the same as
    // elsewhere.
    GroundBuilder g(model, 2);
    // The field is a pool of light under the game's water: the floor is the pool's glowing grid
    // at the bottom, and the walls go down to it.
    g.item(g.material(kGlowColour, 0xFFFFFFFF, g.texture(glowGrid())),
           deck(-kField, -kField, kField, kField, -1.0f, 0.25f));
    g.item(g.material(kLitColour, 0xFFFFFFFF, g.texture(paintBlockTexture("solid_metal_base"))),
           deck(-kField - 1.5f, kApronNear, kField + 1.5f, -kField, 0.0f, 0.5f));
    Mesh walls = fieldWalls(0.5f, 0.5f, 1.0f);
    // Only the bottom corners, at y = 0, are pulled down to the pool's floor at -1; the tops keep
    // their height. This comes before worldUv so that the texture runs on down the lengthened
    // faces instead of being stretched.
    for (MeshVertex& v : walls.vertices)
        if (v.position.y < 0.01f)
            v.position.y = -1.0f;
    // The pool's near side under the car's strip.
    walls.append(makeBoxBetween({-kField, -1.0f, -kField - 0.3f}, {kField, 0.0f, -kField}));
    g.item(g.material(kLitColour, 0xFFFFFFFF, g.texture(paintBlockTexture("framework"))),
           worldUv(walls, 0.5f));
    auto height = [](float x, float z) {
        // Each crater has a radius r from 3 to 10, and d is the distance from its centre in radii.
        // The bowl is 0.3 * r deep in the middle, and both formulas give 0.12 * r at d = 1, so the
        // rim has no step: for r = 10 the middle lies at -3 and the rim at 1.2. Outside, the rim
        // fades exponentially. Overlapping craters add up.
        float h = 3.0f * fbm(x * 0.04f, z * 0.04f, 64, 331, 4);
        // Craters: rims around bowls.
        for (int i = 0; i < 10; ++i) {
            const float cx = -50.0f + 100.0f * hash01(i, 0, 333);
            const float cz = 10.0f + 70.0f * hash01(i, 1, 333);
            const float r = 3.0f + 7.0f * hash01(i, 2, 333);
            const float d = std::hypot(x - cx, z - cz) / r;
            h += d < 1.0f ? -1.5f * r * 0.2f * (1.0f - d * d) + 0.6f * r * 0.2f * d * d * d
                          : 0.6f * r * 0.2f * std::exp(-(d - 1.0f) * 4.0f);
        }
        return h;
    };
    // Under the field the terrain is sunk to -1.2 instead of the default, because the pool's floor
    // lies at -1 and would otherwise be covered.
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(regolith())),
           terrain(
               height,
               [](float x, float z, float) {
                   return scaled(rgb(0xD0D0D4),
                                 0.75f + 0.3f * fbm(x * 0.05f, z * 0.05f, 64, 335, 3));
               },
               0.15f, -1.2f));
    PropSet props;
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    props.add(dome(5.0f), {-15.0f, groundAt(-15.0f, 18.0f), 18.0f});
    props.add(dome(3.5f), {-20.0f, groundAt(-20.0f, 6.0f), 6.0f});
    props.add(dome(7.0f), {8.0f, groundAt(8.0f, 40.0f), 40.0f});
    props.add(radarDish(4.5f), {15.0f, groundAt(15.0f, 12.0f), 12.0f}, -0.6f);
    props.add(rocket(16.0f), {-6.0f, groundAt(-6.0f, 30.0f), 30.0f});
    props.add(lattice(9.0f, 1.4f), {17.0f, groundAt(17.0f, 26.0f), 26.0f});
    props.add(lattice(7.0f, 1.2f), {-13.0f, groundAt(-13.0f, -4.0f), -4.0f});
    scatter(
        props, 14, 1.0f, 30.0f, 341,
        [](int i) { return crystals(1.6f, i % 2 ? 0xFF60D8F0u : 0xFFB070F0u, std::uint32_t(i)); },
        groundAt);
    scatter(
        props, 18, 1.0f, 40.0f, 343,
        [](int i) { return rock(1.0f, 0.6f, 0xFF9A9AA0u, std::uint32_t(i)); }, groundAt);
    g.props(props);
    g.finish();
}

void ghostGround(GdModel& model) {
    GroundBuilder g(model, 3);
    addField(g, paintBlockTexture("stone_block"), 0xFF8A8098,
             rightHalf(paintBlockTexture("mud_2tex")), paintBlockTexture("solid_dark_rock"), 0.6f,
             0.8f);
    auto height = [](float x, float z) {
        // Behind z = 25 the ground climbs by 0.15 per unit, which lifts the haunted house and the
        // trees at the back into view over those in front.
        return std::max(0.0f, 5.0f * fbm(x * 0.035f, z * 0.035f, 64, 351, 4) - 1.5f +
                                  std::max(0.0f, z - 25.0f) * 0.15f);
    };
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(rightHalf(paintBlockTexture("mud_2tex")))),
           terrain(
               height,
               [](float x, float z, float) {
                   return mix(rgb(0x6A6478), rgb(0x3A4A3A), fbm(x * 0.08f, z * 0.08f, 64, 353, 3));
               },
               0.2f));
    PropSet props;
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    // The fences start at y = 0.6, the height of the side walls given to addField, and the back
    // one below at 0.8 for the same reason. Their end points are already world positions, so they
    // are added at the origin.
    for (const float side : {-1.0f, 1.0f})
        props.add(ironFence({side * 8.5f, 0.6f, -8.5f}, {side * 8.5f, 0.6f, 8.5f}, 1.1f), {});
    props.add(ironFence({-8.5f, 0.8f, 8.5f}, {8.5f, 0.8f, 8.5f}, 1.1f), {});
    scatter(
        props, 24, 0.5f, 18.0f, 361, [](int i) { return gravestone(std::uint32_t(i)); }, groundAt);
    scatter(
        props, 12, 2.0f, 40.0f, 363,
        [](int i) { return deadTree(6.0f + float(i % 3) * 1.5f, std::uint32_t(i)); }, groundAt);
    // The remainder is taken from the number of the try, so roughly and not exactly two in three
    // pumpkins are lit.
    scatter(
        props, 12, 0.5f, 15.0f, 365, [](int i) { return pumpkin(0.5f, i % 3 != 0); }, groundAt);
    scatter(
        props, 10, 1.0f, 30.0f, 367,
        [](int i) { return rock(1.0f, 0.6f, 0xFF4A4654u, std::uint32_t(i)); }, groundAt);
    props.add(hauntedHouse(9.0f), {4.0f, groundAt(4.0f, 34.0f), 34.0f}, 0.1f);
    g.props(props);
    g.finish();
}

void sideshowGround(GdModel& model) {
    GroundBuilder g(model, 4);
    addField(g, checkerBoards(), 0xFFFFFFFF, paintBlockTexture("wood_plank"), candyStripes(), 0.7f,
             1.0f, 0.125f);
    const Canvas grass = rightHalf(paintBlockTexture("grass_2tex"));
    auto height = [](float x, float z) {
        return std::max(0.0f, 2.5f * fbm(x * 0.03f, z * 0.03f, 64, 371, 3) - 0.8f);
    };
    // The paths run along z where |x| + 3 leaves a remainder of 7 when divided by 14, so at |x| =
    // 4, 18, 32 and so on. They are fully trodden within 0.5 of those lines and fade out at 1.5.
    // Using |x| mirrors them about the middle.
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(grass)),
           terrain(
               height,
               [](float x, float z, float) {
                   // Paths of trodden earth between the attractions.
                   const float path =
                       smooth(1.5f, 0.5f, std::fabs(std::fmod(std::fabs(x) + 3.0f, 14.0f) - 7.0f));
                   return mix(rgb(0x6A9A50), rgb(0xB09070),
                              path * 0.7f + 0.1f * fbm(x * 0.2f, z * 0.2f, 64, 373, 2));
               },
               0.25f));
    PropSet props;
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    props.add(stripedTent(7.0f, 9.0f, 0xFFE02A2Au, 0xFFF4F0E4u, 10),
              {-14.0f, groundAt(-14.0f, 30.0f), 30.0f});
    props.add(stripedTent(4.0f, 5.5f, 0xFF2A5AD0u, 0xFFF8D840u, 8),
              {14.0f, groundAt(14.0f, 14.0f), 14.0f});
    props.add(stripedTent(3.0f, 4.5f, 0xFF8A2AC0u, 0xFFF4F0E4u, 6),
              {-13.0f, groundAt(-13.0f, 2.0f), 2.0f});
    props.add(stripedTent(3.2f, 4.0f, 0xFF2AA050u, 0xFFF8D840u, 6),
              {15.0f, groundAt(15.0f, -4.0f), -4.0f});
    props.add(ferrisWheel(8.0f), {12.0f, groundAt(12.0f, 40.0f), 40.0f}, 0.3f);
    // Strings of bulbs over the back wall and along the sides.
    for (int i = 0; i < 4; ++i) {
        // Each string starts where the one before ends, so the four of them span the back wall
        // from -8 to 8 in one line.
        const float x0 = -8.0f + float(i) * 4.0f;
        props.add(bulbString({x0, 3.0f, 8.8f}, {x0 + 4.0f, 3.0f, 8.8f}, 8, 0.6f, 0xFFFFE070u), {});
    }
    for (const float side : {-1.0f, 1.0f})
        for (int i = 0; i < 4; ++i) {
            // The strings end at z = -8, -4, 0, 4 and 8, where the side flags below have their
            // poles at the same x, so the strings seem to hang from them.
            const float z0 = -8.0f + float(i) * 4.0f;
            props.add(bulbString({side * 8.8f, 2.5f, z0}, {side * 8.8f, 2.5f, z0 + 4.0f}, 8, 0.5f,
                                 0xFFFFE070u),
                      {});
        }
    for (int i = 0; i <= 4; ++i) {
        // Five flags at steps of 4.4 run from -8.8 to 8.8, so the outer two stand at the back
        // corners.
        props.add(flag(3.2f, i % 2 ? 0xFF2A5AD0u : 0xFFE8C020u),
                  {-8.8f + float(i) * 4.4f, 0.0f, 9.0f});
        // The side flags fly outwards, away from the field.
        for (const float side : {-1.0f, 1.0f})
            props.add(flag(2.7f, i % 2 ? 0xFFE02A2Au : 0xFF2AA050u),
                      {side * 8.8f, 0.0f, -8.0f + float(i) * 4.0f}, side < 0.0f ? kPi : 0.0f);
    }
    scatter(
        props, 12, 6.0f, 40.0f, 381,
        [](int i) { return leafyTree(5.0f, 0xFF2E5A2Au, std::uint32_t(i)); }, groundAt);
    props.add(woodenFront(4.0f, 4.0f, 3.0f, 0xFFE0B040u, 0xFFE02A2Au, 7),
              {-16.0f, groundAt(-16.0f, 14.0f), 14.0f}, 1.2f);
    g.props(props);
    g.finish();
}

void westernGround(GdModel& model) {
    GroundBuilder g(model, 5);
    addField(g, paintBlockTexture("wood_plank"), 0xFFE8D8C0,
             rightHalf(paintBlockTexture("scrubgrass2_2tex")), paintBlockTexture("crate_wood2"),
             0.8f, 1.0f);
    auto height = [](float x, float z) {
        return std::max(0.0f, 3.0f * fbm(x * 0.025f, z * 0.025f, 64, 391, 3) - 1.0f);
    };
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(sand(0xE8C890, 0xB08A50, 393))),
           terrain(
               height,
               [](float x, float z, float) {
                   return mix(rgb(0xF0D8A8), rgb(0xD0A070), fbm(x * 0.06f, z * 0.06f, 64, 395, 3));
               },
               0.25f));
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    // From here the order of the items is fixed up to the billboard's picture (item 6): the
    // billboard's frame and posts (4), the town (5), the picture (6), then the desert.
    const float bx = 0.0f, by = 4.0f, bz = 24.0f, hw = 6.0f, hh = 3.4f;
    Mesh frame = makeBoxBetween({bx - hw - 0.3f, by - 0.3f, bz - 0.2f},
                                {bx + hw + 0.3f, by + 2.0f * hh + 0.3f, bz + 0.2f});
    // The posts start 0.5 below the ground at their own x, so no gap shows on a slope, and end
    // inside the frame, whose lower edge is at 3.7.
    for (const float x : {bx - hw + 1.0f, bx + hw - 1.0f})
        frame.append(makeBoxBetween({x - 0.25f, groundAt(x, bz) - 0.5f, bz - 0.1f},
                                    {x + 0.25f, by, bz + 0.3f}));
    g.item(g.material(kLitColour, 0xFF6A4A2C), frame, false);
    // Main street: wooden fronts on both sides facing the field, a water tower, wheels, barrels.
    PropSet town;
    const ColorRGBA walls[4] = {0xFFB07A48u, 0xFF9A6A3Cu, 0xFFC89A60u, 0xFF8A5A34u};
    for (int i = 0; i < 4; ++i) {
        // Four fronts a side stand 7 units apart, at z = -2, 5, 12 and 19. Opposite turns of a
        // quarter circle make the rows face each other across the field, and the right row uses
        // the colours in reverse and other seeds so that it does not mirror the left one.
        town.add(
            woodenFront(5.0f, 5.0f + float(i % 2), 5.0f, walls[i], 0xFF5A3A20u, std::uint32_t(i)),
            {-13.5f, groundAt(-13.5f, -2.0f + float(i) * 7.0f), -2.0f + float(i) * 7.0f},
            0.5f * kPi);
        town.add(woodenFront(5.0f, 4.5f + float((i + 1) % 2), 5.0f, walls[3 - i], 0xFF5A3A20u,
                             std::uint32_t(i + 5)),
                 {13.5f, groundAt(13.5f, -2.0f + float(i) * 7.0f), -2.0f + float(i) * 7.0f},
                 -0.5f * kPi);
    }
    town.add(waterTower(9.0f), {-16.0f, groundAt(-16.0f, 30.0f), 30.0f});
    town.add(wagonWheel(0.9f), {-9.2f, 0.0f, -5.0f}, 0.5f * kPi + 0.1f);
    town.add(wagonWheel(0.9f), {9.3f, 0.0f, 3.0f}, 0.5f * kPi - 0.2f);
    for (int i = 0; i < 5; ++i)
        town.add(barrel(1.1f), {(i % 2 ? 9.5f : -9.6f), 0.0f, -7.0f + float(i) * 3.7f});
    // The town is one chunk: its lit windows join it, drawn lit as well.
    Mesh street = town.solid.chunks.front();
    for (const Mesh& windows : town.glow.chunks)
        street.append(windows);
    g.item(g.material(kLitVertex, 0xFFFFFFFF), street, false);
    Mesh picture;
    // The picture sits at z = 23.79, just 0.01 in front of the frame's near face at 23.8. In the
    // same plane the two would flicker. It is not passed through worldUv, which would tile the
    // poster by world position.
    addQuad(picture, {bx, by + hh, bz - 0.21f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, hw, hh);
    // Unlit: a painted sign shows its picture whatever the light.
    g.item(g.material(kGlowColour, 0xFFFFFFFF, g.texture(poster())), picture);
    // The desert comes last because its number of chunks is not fixed; added earlier it would
    // shift the picture's item number.
    PropSet desert;
    scatter(
        desert, 22, 3.0f, 40.0f, 401,
        [](int i) { return cactus(2.5f + float(i % 3), std::uint32_t(i)); }, groundAt);
    scatter(
        desert, 10, 4.0f, 40.0f, 403,
        [](int i) { return rock(1.2f, 0.6f, 0xFFB07A50u, std::uint32_t(i)); }, groundAt);
    desert.add(mesa(14.0f, 14.0f, 1), {-30.0f, groundAt(-30.0f, 70.0f) - 1.0f, 70.0f});
    desert.add(mesa(10.0f, 11.0f, 2), {26.0f, groundAt(26.0f, 62.0f) - 1.0f, 62.0f});
    g.props(desert);
    g.finish();
}

void egyptGround(GdModel& model) {
    GroundBuilder g(model, 6);
    const Canvas stone = paintBlockTexture("stone_egypt1_2tex");
    addField(g, rightHalf(stone), 0xFFFFFFFF, sand(0xE8C890, 0xC09A60, 411), leftHalf(stone), 0.8f,
             1.4f);
    // The absolute value of the sine gives two rounded crests per period with sharp troughs
    // between them. Before the noise bends them, crests lie about 24 units apart (pi divided by
    // the slope's length of 0.13). The second noise varies their height, and subtracting 0.4
    // before the max leaves flat sand in the troughs.
    auto height = [](float x, float z) {
        // Dunes: long ridges across the wind.
        const float ridge = std::fabs(
            std::sin((x * 0.12f + z * 0.05f) + 2.0f * fbm(x * 0.02f, z * 0.02f, 64, 413, 3)));
        return std::max(0.0f, 2.5f * ridge * fbm(x * 0.03f, z * 0.03f, 64, 415, 2) * 2.0f - 0.4f);
    };
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(sand(0xF0D8A0, 0xC8A060, 417))),
           terrain(
               height,
               [](float x, float z, float y) {
                   return mix(rgb(0xF4E0B0), rgb(0xD8B078),
                              clamp01(y * 0.3f + 0.2f * fbm(x * 0.1f, z * 0.1f, 64, 419, 2)));
               },
               0.25f));
    PropSet props;
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    // The pyramids are lowered a little more than the dunes' unevenness at their middle would
    // need, as the broad bases cross ground of differing height.
    props.add(pyramid(34.0f, 22.0f), {-22.0f, groundAt(-22.0f, 58.0f) - 0.5f, 58.0f}, 0.3f);
    props.add(pyramid(22.0f, 14.0f), {16.0f, groundAt(16.0f, 44.0f) - 0.5f, 44.0f}, -0.2f);
    props.add(pyramid(12.0f, 7.5f), {30.0f, groundAt(30.0f, 28.0f) - 0.3f, 28.0f}, 0.1f);
    for (int i = 0; i < 2; ++i)
        props.add(obelisk(7.0f), {i ? 6.0f : -6.0f, 0.0f, 12.0f});
    // Columns along both sides of the field.
    for (int i = 0; i < 5; ++i)
        for (const float side : {-1.0f, 1.0f})
            props.add(column(4.5f), {side * 10.0f, 0.0f, -7.0f + float(i) * 4.0f});
    scatter(
        props, 10, 6.0f, 30.0f, 421, [](int i) { return palmTree(5.0f, std::uint32_t(i)); },
        groundAt);
    scatter(
        props, 8, 3.0f, 30.0f, 423,
        [](int i) { return rock(1.1f, 0.6f, 0xFFC8A070u, std::uint32_t(i)); }, groundAt);
    g.props(props);
    g.finish();
}

void medievalGround(GdModel& model) {
    GroundBuilder g(model, 7);
    addField(g, paintBlockTexture("grey_stone_block"), 0xFFFFFFFF, paintBlockTexture("snow"),
             paintBlockTexture("grey_stone_block"), 0.8f, 1.2f);
    auto height = [](float x, float z) {
        return std::max(0.0f, 4.0f * fbm(x * 0.03f, z * 0.03f, 64, 431, 4) - 1.2f +
                                  std::max(0.0f, z - 30.0f) * 0.2f);
    };
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(paintBlockTexture("snow"))),
           terrain(
               height,
               [](float x, float z, float) {
                   return mix(rgb(0xF8FAFF), rgb(0xC8D8F0), fbm(x * 0.08f, z * 0.08f, 64, 433, 3));
               },
               0.25f));
    PropSet props;
    auto groundAt = [&](float x, float z) { return terrainHeight(height, x, z); };
    // Battlements along the walls, towers at the corners, the keep behind.
    for (const float side : {-1.0f, 1.0f})
        props.add(castleWall({side * 8.25f, 0.0f, -8.5f}, {side * 8.25f, 0.0f, 8.5f}, 0.8f, 0.5f),
                  {});
    props.add(castleWall({-8.5f, 0.0f, 8.25f}, {8.5f, 0.0f, 8.25f}, 1.2f, 0.5f), {});
    for (const float side : {-1.0f, 1.0f}) {
        // The towers stand at 9 in x and z, just outside the wall's centre line, so they cover the
        // corners where the battlements meet.
        props.add(castleTower(1.3f, 5.0f, 0xFF2A4AA0u), {side * 9.0f, 0.0f, 9.0f});
        props.add(castleTower(1.0f, 3.5f, 0xFFA02A2Au), {side * 9.0f, 0.0f, -9.0f});
        props.add(flag(3.0f, side > 0 ? 0xFFC02020u : 0xFF2040A0u), {side * 9.0f, 7.8f, 9.0f});
    }
    props.add(castleTower(4.0f, 16.0f, 0xFF2A4AA0u), {0.0f, groundAt(0.0f, 40.0f), 40.0f});
    props.add(castleTower(2.5f, 11.0f, 0xFFA02A2Au), {-9.0f, groundAt(-9.0f, 36.0f), 36.0f});
    props.add(castleTower(2.5f, 11.0f, 0xFFA02A2Au), {9.0f, groundAt(9.0f, 36.0f), 36.0f});
    // The wall joins the centres of the two smaller keep towers, so its ends disappear inside
    // them. It takes the ground height at each end separately, as the slope may differ.
    props.add(castleWall({-9.0f, groundAt(-9.0f, 36.0f), 36.0f},
                         {9.0f, groundAt(9.0f, 36.0f), 36.0f}, 6.0f, 1.5f),
              {});
    scatter(
        props, 28, 1.5f, 40.0f, 441,
        [](int i) { return firTree(5.0f + float(i % 4), true, std::uint32_t(i)); }, groundAt);
    scatter(
        props, 10, 2.0f, 30.0f, 443,
        [](int i) { return rock(1.0f, 0.6f, 0xFFD8E0EAu, std::uint32_t(i)); }, groundAt);
    g.props(props);
    g.finish();
}

void orientalGround(GdModel& model) {
    GroundBuilder g(model, 8);
    // The field is a deck on posts over the pond; its railings are the walls.
    const Canvas wood = paintBlockTexture("wood_plank");
    // The floor, the strip and the railings are added by hand in addField's order, so they are
    // still items 0 to 2.
    g.item(g.material(kLitColour, 0xFFE8C0A0, g.texture(wood)),
           deck(-kField, -kField, kField, kField, 0.0f, 0.25f));
    g.item(g.material(kLitColour, 0xFFD0A080, g.texture(wood)),
           deck(-kField - 1.5f, kApronNear, kField + 1.5f, -kField, 0.0f, 0.25f));
    Mesh rails;
    for (const float side : {-1.0f, 1.0f}) {
        // The lower beam's inner face lies on the field's edge at x = 8 and its top is at 0.25.
        // The narrower upper beam runs from 0.75 to 0.9, which leaves the railing open between
        // them.
        rails.append(makeBoxBetween({side > 0 ? kField : -kField - 0.3f, 0.0f, -kField - 1.0f},
                                    {side > 0 ? kField + 0.3f : -kField, 0.25f, kField + 0.3f}));
        rails.append(
            makeBoxBetween({side > 0 ? kField + 0.05f : -kField - 0.25f, 0.75f, -kField - 1.0f},
                           {side > 0 ? kField + 0.25f : -kField - 0.05f, 0.9f, kField + 0.3f}));
        // Nine posts 2.15 apart run from z = -9 to 8.2, within the beams, which end at 8.3.
        for (int i = 0; i <= 8; ++i)
            rails.append(makeBoxBetween(
                {side * (kField + 0.15f) - 0.08f, 0.0f, -kField - 1.0f + float(i) * 2.15f - 0.08f},
                {side * (kField + 0.15f) + 0.08f, 0.9f,
                 -kField - 1.0f + float(i) * 2.15f + 0.08f}));
    }
    rails.append(makeBoxBetween({-kField, 0.0f, kField}, {kField, 0.3f, kField + 0.3f}));
    rails.append(makeBoxBetween({-kField, 0.85f, kField + 0.05f}, {kField, 1.0f, kField + 0.25f}));
    // Posts under the deck, down into the pond.
    for (int i = 0; i < 5; ++i)
        for (const float side : {-1.0f, 1.0f})
            rails.append(makeBoxBetween(
                {side * (kField - 0.5f) - 0.15f, -1.4f, -kField + float(i) * 4.0f - 0.15f},
                {side * (kField - 0.5f) + 0.15f, 0.0f, -kField + float(i) * 4.0f + 0.15f}));
    g.item(g.material(kLitColour, 0xFFD02A1E), rails, false);
    // The pond: a basin under the water square (26.4 units around (0, -0.75)), banks of stones,
    // then the garden.
    constexpr float kPondHalf = 13.2f;
    // `out` is negative inside the pond's square and otherwise the larger of the two distances
    // past its edges. The bank climbs 2 units per unit from -1.4 and levels off at 0.4 after 0.9
    // units. Garden hills are blended in only from 1 to 6 units out, so the bank keeps an even
    // shape all round.
    auto height = [](float x, float z) {
        const float dx = std::fabs(x) - kPondHalf;
        const float dz = std::max(-0.75f - kPondHalf - z, z - (-0.75f + kPondHalf));
        const float out = std::max(dx, dz);
        if (out < 0.0f)
            return -1.4f;
        return std::min(0.4f, -1.4f + out * 2.0f) +
               std::max(0.0f, 3.0f * fbm(x * 0.04f, z * 0.04f, 64, 451, 3) - 1.0f) *
                   smooth(1.0f, 6.0f, out);
    };
    // The height field is made directly and not through terrain(), whose blending would lift the
    // ground under the deck to -0.08 and fill the pond.
    g.item(
        g.material(kLitVertex, 0xFFFFFFFF, g.texture(rightHalf(paintBlockTexture("grass_2tex")))),
        makeHeightField(
            -70.0f, -30.0f, 70.0f, 90.0f, 70, 60, height,
            [&](float x, float z, float y) {
                const Rgb moss =
                    mix(rgb(0x7AB060), rgb(0x4A8040), fbm(x * 0.1f, z * 0.1f, 64, 453, 3));
                // Ground below -0.5 is dark pond bed. Above it the colour is stone grey up to a
                // height of 0 and turns to moss by 0.35, so the grey forms a band along the bank.
                return packedColour(y < -0.5f ? rgb(0x3A4A40)
                                              : mix(rgb(0x9A9890), moss, smooth(0.0f, 0.35f, y)));
            },
            0.25f));
    PropSet props;
    // The plain height is right here, since the ground is drawn from the same function without
    // blending.
    auto groundAt = height;
    // Stones along the pond's edge.
    for (int i = 0; i < 44; ++i) {
        // t runs once round the square, its whole part naming the edge and the rest the place on
        // it, so an edge has 11 stones 2.4 units apart. Stone 11 gives t = 1, the start of edge 1.
        // Edges 2 and 3 run backwards, which makes the path a closed loop that visits each corner
        // once.
        const float t = float(i) / 44.0f * 4.0f;
        const int edge = int(t);
        const float k = t - float(edge);
        const float along = -kPondHalf + 2.0f * kPondHalf * k;
        const Vec3 at = edge == 0   ? Vec3{along, 0.0f, -0.75f - kPondHalf}
                        : edge == 1 ? Vec3{kPondHalf, 0.0f, -0.75f + along}
                        : edge == 2 ? Vec3{-along, 0.0f, -0.75f + kPondHalf}
                                    : Vec3{-kPondHalf, 0.0f, -0.75f - along};
        // Stones on the near edge with |x| below 10 are left out, so that none stands between the
        // camera and the car's strip. The other edges lie at |x| = 13.2 or further back and lose
        // none.
        if (at.z < -12.0f && std::fabs(at.x) < 10.0f)
            continue;
        props.add(rock(0.6f, 0.6f, 0xFF8A8A84u, std::uint32_t(i)), {at.x, -0.3f, at.z}, float(i),
                  0.8f + 0.4f * jitter(i, 0, 461));
    }
    props.add(pagoda(5.0f, 4), {0.0f, groundAt(0.0f, 32.0f), 32.0f}, 0.0f);
    props.add(shrineGate(3.5f, 6.0f), {0.0f, groundAt(0.0f, 16.0f), 16.0f});
    props.add(archBridge(9.0f, 2.0f), {-16.0f, -0.4f, 4.0f}, 0.5f * kPi);
    for (const float side : {-1.0f, 1.0f})
        for (int i = 0; i < 3; ++i)
            props.add(stoneLantern(2.2f),
                      {side * 15.0f, groundAt(side * 15.0f, -4.0f + float(i) * 7.0f),
                       -4.0f + float(i) * 7.0f});
    // Paper lanterns hung along the railings.
    for (const float side : {-1.0f, 1.0f})
        for (int i = 0; i < 5; ++i) {
            // The lanterns hang at x = 8.4, just outside the beams that end at 8.3, level with the
            // top of the upper beam.
            const Vec3 at{side * (kField + 0.4f), 0.9f, -6.0f + float(i) * 3.5f};
            props.add(paperLantern(0.22f, i % 2 ? 0xFFFF5030u : 0xFFFFB040u), at);
        }
    // The distance of 7 keeps the trunks out of the water: the pond's back corners are about 6
    // units from the field's rectangle and its sides 4.6.
    scatter(
        props, 16, 7.0f, 35.0f, 463,
        [](int i) { return bonsai(2.5f + float(i % 2), std::uint32_t(i)); }, groundAt);
    scatter(
        props, 14, 8.0f, 40.0f, 465,
        [](int i) { return leafyTree(5.5f, i % 3 ? 0xFF3A8A40u : 0xFFE080A0u, std::uint32_t(i)); },
        groundAt);
    g.props(props);
    g.finish();
}

void seaGround(GdModel& model) {
    GroundBuilder g(model, 9);
    addField(g, sand(0xF0E0B0, 0xC8B080, 471), 0xFFFFFFFF, sand(0xE0CC98, 0xB09868, 473),
             paintBlockTexture("pirates"), 0.6f, 1.0f);
    // A sand island around the field sloping into the sea, which a sheet of water covers.
    auto height = [](float x, float z) {
        // The island drops by 0.12 per unit away from the field and the sea bed is held at -3.
        // Where the noise is 0, the land meets the water at -0.35 about 12.9 units out; higher
        // noise pushes the shore further, which makes it irregular.
        const float d = outsideField(x, z);
        const float island = 1.2f - d * 0.12f + 1.5f * fbm(x * 0.05f, z * 0.05f, 64, 475, 3);
        return std::max(-3.0f, island);
    };
    g.item(g.material(kLitVertex, 0xFFFFFFFF, g.texture(sand(0xF4E4B8, 0xD0B888, 477))),
           terrain(
               height,
               [](float, float, float y) {
                   // Dry land has one colour. Below 0 the sand turns blue-green with depth: half
                   // mixed at -1 and fully at -2.
                   return y > 0.0f ? rgb(0xF8ECC8)
                                   : mix(rgb(0x60A8B0), rgb(0xF0E0B8), clamp01(1.0f + y * 0.5f));
               },
               0.25f));
    // The sheet reaches 20 units or more past the terrain at the sides and back and 10 at the
    // front, so the island's square edge stays under water. Below the field it passes under the
    // terrain, which lies at -0.08 there.
    Mesh sea = makeHeightField(
        -90.0f, -40.0f, 90.0f, 120.0f, 30, 26, [](float, float) { return -0.35f; },
        [](float x, float z, float) {
            const float d = outsideField(x, z);
            // The alpha rises from 0.55 near the shore to 0.9 far out, so the shallows show the
            // sand and the deep water hides the sea bed. It takes effect only with the blended
            // material.
            return packedColour(mix(rgb(0x40C8D8), rgb(0x1A6AB0), smooth(6.0f, 40.0f, d)),
                                0.55f + 0.35f * smooth(4.0f, 30.0f, d));
        },
        0.05f);
    g.item(g.material(kBlendedVertex, 0xFFFFFFFF), sea, false);
    PropSet props;
    auto groundAt = height;
    props.add(shipwreck(12.0f), {-16.0f, groundAt(-16.0f, 22.0f) - 0.5f, 22.0f}, 0.6f);
    props.add(treasureChest(1.2f), {11.0f, groundAt(11.0f, 5.0f), 5.0f}, -0.5f);
    // Barrels alternate between the two sides, 4 units apart along z, just outside the side walls
    // that end at 8.5.
    for (int i = 0; i < 5; ++i)
        props.add(barrel(1.0f),
                  {(i % 2 ? 9.6f : -9.8f), groundAt(i % 2 ? 9.6f : -9.8f, -6.0f + float(i) * 4.0f),
                   -6.0f + float(i) * 4.0f});
    scatter(
        props, 11, 1.0f, 16.0f, 481,
        [](int i) { return palmTree(5.0f + float(i % 3), std::uint32_t(i)); }, groundAt);
    scatter(
        props, 16, 0.5f, 14.0f, 483,
        [](int i) { return starfish(0.4f, i % 2 ? 0xFFF07A3Cu : 0xFFE8506Au); }, groundAt);
    scatter(
        props, 14, 0.5f, 14.0f, 485,
        [](int i) { return coral(1.2f, i % 2 ? 0xFFF06A8Au : 0xFFF09A40u, std::uint32_t(i)); },
        groundAt);
    scatter(
        props, 12, 1.0f, 25.0f, 487,
        [](int i) { return rock(1.0f, 0.7f, 0xFF8A8478u, std::uint32_t(i)); }, groundAt);
    g.props(props);
    g.finish();
}

} // namespace

// Themes 2, 0 and 1 take 0x520 to 0x522 in that order, and from theme 3 on the ids follow the
// theme number: 3 gives 0x523 and 9 gives 0x529. The argument must lie in 0 to 9, as other values
// would give ids outside the grounds' range.
std::uint16_t themeGroundExport(int theme) {
    if (theme == 2)
        return 0x520;
    if (theme == 0)
        return 0x521;
    if (theme == 1)
        return 0x522;
    return std::uint16_t(0x523 + theme - 3);
}

// The calls follow the ids of themeGroundExport, so the exports enter the model in rising order
// from 0x520 to 0x529. That is why the space ground, theme 2, comes first.
void addThemeGrounds(GdModel& model) {
    // In export order.
    spaceGround(model);
    dinoGround(model);
    stationGround(model);
    ghostGround(model);
    sideshowGround(model);
    westernGround(model);
    egyptGround(model);
    medievalGround(model);
    orientalGround(model);
    seaGround(model);
}
