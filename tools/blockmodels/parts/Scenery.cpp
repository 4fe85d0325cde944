/*
 * Builds scenery props out of simple primitives such as rods, lathes, boxes and spheres, coloured
 * per vertex, with no textures of their own. A prop keeps its shining parts in a glow mesh apart
 * from its solid mesh, and is modelled around the origin with y up, except where a function takes
 * end points. PropSet::add then scales, turns and moves both meshes and hands them to MeshChunks,
 * which packs them into pieces small enough for 16-bit counts. Variation comes from the caller's
 * seed through jitter and the noise functions. Because tinted overwrites vertex colours, meshes
 * shaded vertex by vertex are appended without it.
 */
#include "tools/blockmodels/parts/Scenery.h"

#include "tools/meshlib/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// A model file's vertex and index counts are 16-bit.
constexpr std::size_t kChunkVertices = 60000;
// Both limits stay under 65535, the largest 16-bit number, which leaves some headroom. They are
// tested separately, since a mesh with shared vertices can run out of indices first.
constexpr std::size_t kChunkIndices = 60000;

// A frustum about the y axis from y0 (radius r0) to y1 (radius r1), closed at both ends.
Mesh frustum(float r0, float r1, float y0, float y1, int segments) {
    // Each rim point is listed twice so that the wall and its cap have separate rings there and
    // the edge stays hard. A radius of 0 is allowed and gives a point, which the roofs and spires
    // use. The segment count also sets the cross-section: 4 gives a square tower, 6 a hexagon.
    return makeLathe({{0.0f, y0}, {r0, y0}, {r0, y0}, {r1, y1}, {r1, y1}, {0.0f, y1}}, segments);
}

// An open rod from a to b: its ends are buried in what it joins, so they need no caps.
Mesh rod(const Vec3& a, const Vec3& b, float radius, int segments) {
    return makeTube(a, b, radius, segments, true);
}

// An open cone about the y axis from radius r at y0 to its tip at y1 (no base: it stands on
// something or is seen from above).
Mesh cone(float r, float y0, float y1, int segments) {
    return makeLathe({{r, y0}, {0.0f, y1}}, segments);
}

// The same surface seen from both sides: a copy with its normals and winding turned.
Mesh doubleSided(Mesh mesh) {
    // The copy is taken before anything changes, so the front keeps its normals and the back
    // carries the same positions and colours. The result has twice the vertices, which counts
    // towards the chunk limits.
    Mesh back = mesh;
    for (MeshVertex& v : back.vertices)
        v.normal = vec3Scaled(v.normal, -1.0f);
    // In a triangle strip the winding alternates, so one extra index at the front flips the whole
    // strip. For example 0 1 2 3 becomes 0 0 1 2 3: the triangle 0 0 1 has no area, and 0 1 2
    // moves to an odd place, where it is wound the other way. An empty strip must be skipped
    // because front() needs an element.
    if (!back.strip.empty())
        back.strip.insert(back.strip.begin(), back.strip.front());
    mesh.append(back);
    return mesh;
}

// A leaf or blade: a strip along a curve from `base` in direction `dir` (horizontal) of the
// given length, rising by `lift` and drooping by `droop` over its length, `width` at its widest.
Mesh leaf(const Vec3& base, const Vec3& dir, float length, float width, float lift, float droop) {
    // This is dir turned a quarter turn in the ground plane. It has unit length only if dir has,
    // so a longer dir would stretch the leaf in both directions.
    const Vec3 side = Vec3{-dir.z, 0.0f, dir.x};
    return doubleSided(makeSurface(2, 6, [&](float s, float t) {
        // w is the offset to either side of the midrib and reaches width at the two edges. The
        // factor 1.1 brings the sine to its zero at t = 0.91, and min holds it there, because
        // beyond pi the sine would turn negative and swap the edges.
        const float w = width * std::sin(kPi * std::min(1.0f, t * 1.1f)) * (s - 0.5f) * 2.0f;
        const float along = length * t;
        // The height follows a parabola. With the palm's lift of 0.25 and droop of 0.55 it peaks
        // near t = 0.23 and ends 0.30 below the base; with the fern's 0.9 and 0.8 the tip ends 0.1
        // above it.
        const float up = lift * t - droop * t * t;
        SurfacePoint p;
        // Lowering the edges by a fifth of their offset folds the blade along its midrib, so it
        // does not look like flat paper.
        p.position =
            vec3Add(vec3Add(base, vec3Scaled(dir, along)),
                    vec3Add(Vec3{0.0f, up - std::fabs(w) * 0.2f, 0.0f}, vec3Scaled(side, w)));
        p.u = s;
        p.v = t;
        return p;
    }));
}

} // namespace

// Adds a mesh to the last chunk, or opens a new chunk when it would not fit. Earlier chunks are
// not tried again, so the order of adding decides how well they fill. A mesh is kept whole, so it
// must stay within both limits by itself.
void MeshChunks::add(const Mesh& mesh) {
    // Without this test an empty mesh, such as the glow of a prop that has none, would open a
    // first chunk with nothing in it.
    if (mesh.vertices.empty())
        return;
    // With 59000 vertices in the chunk and 1200 in the mesh the sum is 60200, so a new chunk
    // starts. The 3 spare indices leave room for the ones that join two strips.
    if (chunks.empty() || chunks.back().vertices.size() + mesh.vertices.size() > kChunkVertices ||
        chunks.back().strip.size() + mesh.strip.size() + 3 > kChunkIndices)
        chunks.emplace_back();
    chunks.back().append(mesh);
}

// One position, turn and scale serve both meshes, so lamps and windows stay fitted to the body
// they belong to. The scale is the same on the three axes, which keeps the proportions of the
// prop.
void PropSet::add(const Prop& prop, const Vec3& at, float turn, float scale) {
    const Mat3 r = rotationY(turn);
    const Vec3 s{scale, scale, scale};
    solid.add(placed(prop.solid, at, r, s));
    glow.add(placed(prop.glow, at, r, s));
}

// Takes a mesh that is already in its final place, since no transform is applied here. The flag
// chooses which of the two chunk lists receives it.
void PropSet::addMesh(const Mesh& mesh, bool shining) {
    (shining ? glow : solid).add(mesh);
}

// Works on its own copy, so one mesh can be tinted several times in different colours. It replaces
// the colour of the whole mesh, which would wipe out any shading set vertex by vertex before.
Mesh tinted(Mesh mesh, ColorRGBA colour) {
    mesh.setColour(colour);
    return mesh;
}

// Scales the three low bytes by k and keeps the top byte, so opacity does not change with
// brightness. For example 0xFFD8B878 with k = 0.94 gives 203, 172 and 112, that is 0xFFCBAC70, as
// fractions are cut off.
ColorRGBA shade(ColorRGBA c, float k) {
    auto channel = [&](int shift) {
        const float v = float((c >> shift) & 0xFFu) * k;
        // A k above 1 is common here. Without the clamp a channel could pass 255 and spill its
        // extra bit into the neighbouring channel.
        return std::uint32_t(std::clamp(v, 0.0f, 255.0f));
    };
    return (c & 0xFF000000u) | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// A repeatable random number for item i of a prop. Within a prop, each random quantity uses its
// own salt, so one can be changed without disturbing the others; reusing a salt with the same i
// would tie two quantities together.
float jitter(int i, int salt, std::uint32_t seed) {
    // The factor keeps the result under 1 even for a hash of exactly 1.
    return hash01(i, salt, seed) * 0.99998f;
}

// --- Natural pieces ---

Prop palmTree(float height, std::uint32_t seed) {
    Prop p;
    // The lean lies between -0.25 and 0.25 of the height, in a direction drawn separately.
    const float lean = (jitter(0, 0, seed) - 0.5f) * 0.5f;
    const float leanTurn = jitter(0, 1, seed) * 2.0f * kPi;
    const Vec3 leanDir{std::cos(leanTurn), 0.0f, std::sin(leanTurn)};
    Vec3 at{};
    const int segments = 7;
    for (int i = 0; i < segments; ++i) {
        const float t = float(i + 1) / float(segments);
        // The sideways offset grows with t squared, so the trunk leaves the ground upright and
        // bends more towards the top. At t = 0.5 it has reached a quarter of its full lean.
        const Vec3 next{leanDir.x * lean * height * t * t, height * t,
                        leanDir.z * lean * height * t * t};
        const float r = height * (0.05f - 0.018f * t);
        p.solid.append(tinted(rod(at, next, r, 8), shade(0xFF8A6A40u, i % 2 ? 0.85f : 1.0f)));
        // Starting the next rod where this one ended keeps the trunk closed. After the loop the
        // point is the top of the trunk, and the fronds and nuts are attached there.
        at = next;
    }
    Mesh fronds;
    for (int i = 0; i < 7; ++i) {
        // Fronds are 0.90 radians apart and the jitter adds less than 0.4, so neighbours cannot
        // change places and no large gap opens in the crown.
        const float a = float(i) / 7.0f * 2.0f * kPi + jitter(i, 2, seed) * 0.4f;
        const Vec3 dir{std::cos(a), 0.0f, std::sin(a)};
        fronds.append(
            leaf(at, dir, height * 0.55f, height * 0.09f, height * 0.25f, height * 0.55f));
    }
    p.solid.append(tinted(fronds, shade(0xFF3E9A38u, 0.9f + 0.2f * jitter(0, 3, seed))));
    for (int i = 0; i < 3; ++i) {
        // Steps of 2.1 radians are close to a third of a turn, which spreads the three nuts around
        // the trunk.
        const float a = float(i) * 2.1f;
        Mesh nut = tinted(makeSphere(height * 0.035f, 6, 4), 0xFF5A3A1Cu);
        p.solid.append(placed(nut, vec3Add(at, Vec3{0.05f * height * std::cos(a), -0.04f * height,
                                                    0.05f * height * std::sin(a)})));
    }
    return p;
}

Prop firTree(float height, bool snow, std::uint32_t seed) {
    Prop p;
    p.solid.append(
        tinted(frustum(height * 0.05f, height * 0.04f, 0.0f, height * 0.25f, 8), 0xFF5A3C22u));
    const ColorRGBA needles = shade(0xFF1E5A30u, 0.85f + 0.3f * jitter(0, 0, seed));
    const int tiers = 4;
    for (int i = 0; i < tiers; ++i) {
        const float t = float(i) / float(tiers);
        // The tiers overlap: the first runs from 0.15 to 0.57 of the height and the second starts
        // at 0.35. The last ends at 0.99, so height is very nearly the full height. Changing the
        // tier count means retuning these three lines, as the radius falls by 0.07 a tier from
        // 0.34.
        const float y0 = height * (0.15f + 0.2f * float(i));
        const float y1 = y0 + height * (0.42f - 0.06f * float(i));
        const float r = height * (0.34f - 0.07f * float(i));
        p.solid.append(tinted(cone(r, y0, y1, 9), shade(needles, 1.0f + 0.1f * t)));
        if (snow) {
            // Snow lies on the upper part of each tier.
            const float ys = y0 + (y1 - y0) * 0.45f;
            // At 45 percent of its height the green cone has 0.55 of its base radius. The snow
            // starts with 0.58 and is shifted up a little, so it lies outside the needles instead
            // of sharing their surface.
            p.solid.append(tinted(cone(r * 0.58f, ys + 0.01f, y1 + 0.02f, 9), 0xFFF2F6FFu));
        }
    }
    return p;
}

Prop leafyTree(float height, ColorRGBA leaves, std::uint32_t seed) {
    Prop p;
    p.solid.append(
        tinted(frustum(height * 0.07f, height * 0.05f, 0.0f, height * 0.55f, 8), 0xFF6A4A2Cu));
    for (int i = 0; i < 4; ++i) {
        const float a = jitter(i, 0, seed) * 2.0f * kPi;
        // The first ball is the large one on the trunk axis; the other three are smaller and set
        // off to random sides. Ball centres lie between 0.70 and 0.82 of the height, so the crown
        // can reach about 1.08 times height.
        const float d = i == 0 ? 0.0f : height * 0.18f;
        const float r = height * (i == 0 ? 0.32f : 0.22f + 0.06f * jitter(i, 1, seed));
        const Vec3 c{d * std::cos(a), height * (0.7f + 0.12f * jitter(i, 2, seed)),
                     d * std::sin(a)};
        p.solid.append(
            placed(tinted(makeSphere(r, 9, 6), shade(leaves, 0.85f + 0.3f * jitter(i, 3, seed))), c,
                   Mat3{}, {1.0f, 0.8f, 1.0f}));
    }
    return p;
}

Prop deadTree(float height, std::uint32_t seed) {
    Prop p;
    const ColorRGBA bark = 0xFF4A4050u;
    // A crooked trunk, then branches that fork once.
    Vec3 at{};
    // Four trunk pieces rise 0.2 of the height each and drift sideways by up to 0.125 in x and in
    // z. The trunk therefore ends at 0.8, and the last branches bring the tree to about 0.94 of
    // height.
    for (int i = 0; i < 4; ++i) {
        const Vec3 next{at.x + (jitter(i, 0, seed) - 0.5f) * 0.25f * height, at.y + height * 0.2f,
                        at.z + (jitter(i, 1, seed) - 0.5f) * 0.25f * height};
        p.solid.append(tinted(rod(at, next, height * (0.06f - 0.012f * float(i)), 7), bark));
        at = next;
        // The lowest joint stays bare. From the second joint on, two branches start at the point
        // just reached, so this must come after the move to next.
        if (i >= 1) {
            for (int b = 0; b < 2; ++b) {
                // The index i * 2 + b runs from 2 to 7 without repeats, which gives each branch
                // its own direction. The twig then carries on from the tip, turned by 0.8 radians.
                const float a = jitter(i * 2 + b, 2, seed) * 2.0f * kPi;
                const float len = height * (0.35f - 0.06f * float(i));
                const Vec3 tip{at.x + std::cos(a) * len, at.y + len * 0.5f,
                               at.z + std::sin(a) * len};
                p.solid.append(tinted(rod(at, tip, height * 0.018f, 5), bark));
                const Vec3 twig{tip.x + std::cos(a + 0.8f) * len * 0.4f, tip.y + len * 0.35f,
                                tip.z + std::sin(a + 0.8f) * len * 0.4f};
                p.solid.append(tinted(rod(tip, twig, height * 0.01f, 4), bark));
            }
        }
    }
    return p;
}

Prop fern(float size, ColorRGBA colour, std::uint32_t seed) {
    Prop p;
    Mesh fronds;
    for (int i = 0; i < 7; ++i) {
        // The jitter here can be a whole radian, more than the 0.90 between fronds, so they may
        // cross and bunch up like a wild plant.
        const float a = float(i) / 7.0f * 2.0f * kPi + jitter(i, 0, seed);
        fronds.append(leaf({0.0f, 0.02f, 0.0f}, {std::cos(a), 0.0f, std::sin(a)}, size,
                           size * 0.16f, size * 0.9f, size * 0.8f));
    }
    p.solid = tinted(fronds, colour);
    return p;
}

Prop cactus(float height, std::uint32_t seed) {
    Prop p;
    const ColorRGBA green = shade(0xFF4C8C3Cu, 0.9f + 0.2f * jitter(0, 0, seed));
    const float r = height * 0.09f;
    // The upper end point is lowered by r because the capsule's round cap adds r again, so the top
    // lies exactly at height. The lower cap goes into the ground.
    p.solid.append(tinted(makeCapsule({0.0f, 0.0f, 0.0f}, {0.0f, height - r, 0.0f}, r, 10), green));
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        // The arm joints lie between 0.35 and 0.5 of the height and the arms rise 0.25 to 0.4
        // more, so they stay below the top of the stem. Both arms lie in the x direction; the turn
        // given when the prop is placed provides variety.
        const float y = height * (0.35f + 0.15f * jitter(i, 1, seed));
        const float reach = height * 0.22f;
        const float up = height * (0.25f + 0.15f * jitter(i, 2, seed));
        p.solid.append(
            tinted(makeCapsule({0.0f, y, 0.0f}, {side * reach, y, 0.0f}, r * 0.65f, 8), green));
        p.solid.append(
            tinted(makeCapsule({side * reach, y, 0.0f}, {side * reach, y + up, 0.0f}, r * 0.65f, 8),
                   green));
    }
    return p;
}

Prop rock(float radius, float squash, ColorRGBA colour, std::uint32_t seed) {
    Prop p;
    // Shifts the place where the noise is sampled, so rocks of different seeds differ in shape.
    // The remainder keeps the number small enough for float precision to stay good.
    const float o = float(seed % 97);
    p.solid = makeSurface(10, 6, [&](float s, float t) {
        const float a = 2.0f * kPi * s;
        const float polar = kPi * t;
        const Vec3 d{std::cos(a) * std::sin(polar), std::cos(polar), std::sin(a) * std::sin(polar)};
        // The noise is read at the direction on the sphere and not at s and t. The two ends of the
        // surface, s = 0 and s = 1, have the same direction and so the same radius, and no seam
        // opens.
        const float k = 0.75f + 0.5f * spaceFbm(d.x * 1.6f + o, d.y * 1.6f, d.z * 1.6f, seed, 3);
        SurfacePoint sp;
        // The underside is cut flat at -0.1 radius and the whole rock is raised by 0.1 radius
        // times squash. With squash 1 the flat base lies at y = 0; with 0.5 it lies 0.05 radius
        // below the ground.
        sp.position =
            Vec3{d.x * radius * k,
                 std::max(-0.1f * radius, d.y * radius * k * squash) + 0.1f * radius * squash,
                 d.z * radius * k};
        sp.u = s;
        sp.v = t;
        return sp;
    });
    // Dividing by the radius gives the pattern the same number of patches on a pebble as on a
    // boulder. The shifted seed keeps the tones from following the bumps.
    for (MeshVertex& v : p.solid.vertices)
        v.colour = shade(colour, 0.8f + 0.35f * spaceNoise(v.position.x * 3.0f / radius,
                                                           v.position.y * 3.0f / radius,
                                                           v.position.z * 3.0f / radius, seed + 5));
    return p;
}

Prop volcano(float radius, float height) {
    // The rim point is repeated so that the outer slope and the crater wall meet in a sharp edge.
    Prop p;
    // Up the slope, over the rim and down into the crater.
    p.solid = makeLathe({{radius, 0.0f},
                         {radius * 0.7f, height * 0.25f},
                         {radius * 0.35f, height * 0.7f},
                         {radius * 0.16f, height},
                         {radius * 0.16f, height},
                         {radius * 0.12f, height * 0.82f},
                         {0.0f, height * 0.82f}},
                        28);
    for (MeshVertex& v : p.solid.vertices) {
        // Rim and crater floor, at 1.0 and 0.82 of the height, pass the 0.8 test and become dark
        // rock; the outer slope up to 0.7 keeps the brown. Since k divides by height, height must
        // not be 0.
        const float k = v.position.y / height;
        const float streak =
            0.85f + 0.15f * std::sin(std::atan2(v.position.z, v.position.x) * 9.0f);
        v.colour = shade(k > 0.8f ? 0xFF3A2C28u : 0xFF5A4636u, streak * (1.05f - 0.3f * k));
    }
    // The glowing lava pool in the crater.
    p.glow = tinted(
        placed(makeCylinder(radius * 0.13f, height * 0.02f, 16), {0.0f, height * 0.84f, 0.0f}),
        0xFFFF6020u);
    return p;
}

Prop mesa(float radius, float height, std::uint32_t seed) {
    Prop p;
    p.solid = makeLathe({{radius, 0.0f},
                         {radius * 0.82f, height * 0.5f},
                         {radius * 0.78f, height * 0.96f},
                         {radius * 0.75f, height},
                         {0.0f, height}},
                        18);
    for (MeshVertex& v : p.solid.vertices) {
        const float a = std::atan2(v.position.z, v.position.x);
        // The noise is read on a circle through cos and sin, not from the angle, because the angle
        // jumps from pi to -pi on one side and would tear the cliff open there.
        const float wobble =
            1.0f +
            0.12f * (spaceNoise(std::cos(a) * 2.0f, std::sin(a) * 2.0f, float(seed), seed) - 0.5f);
        v.position.x *= wobble;
        v.position.z *= wobble;
        // Colour is set at the lathe's rings, so only their heights count. At half height sin(9)
        // is about 0.41 and takes the lighter tone; at 0.96 it is about -1 and takes the darker.
        // More rings would show more bands.
        const float band = std::sin(v.position.y / height * 18.0f);
        v.colour = shade(band > 0.3f ? 0xFFB86A40u : 0xFFA05A34u, 0.9f + 0.1f * band);
    }
    return p;
}

Prop ribcage(float length) {
    Prop p;
    const ColorRGBA bone = 0xFFE8E0C8u;
    p.solid.append(tinted(
        makeCapsule({0.0f, 0.12f, -length * 0.5f}, {0.0f, 0.2f, length * 0.5f}, length * 0.05f, 8),
        bone));
    for (int i = 0; i < 6; ++i) {
        const float z = -length * 0.4f + float(i) * length * 0.16f;
        // The ribs are widest at the third one, 0.28 of the length, and shrink to 0.22 at the
        // sixth, behind the skull. The torus already stands across z, the direction of the spine,
        // so it needs no turn.
        const float r = length * (0.28f - 0.02f * float(std::abs(i - 2)));
        // A ring standing across the spine, its lower half pressed flat into the ground.
        Mesh rib = makeTorus(r, length * 0.025f, 16, 5);
        for (MeshVertex& v : rib.vertices)
            if (v.position.y < -0.02f * r)
                v.position.y = -0.02f * r;
        p.solid.append(tinted(placed(rib, {0.0f, 0.15f, z}, Mat3{}, {1.0f, 1.1f, 1.0f}), bone));
    }
    // The skull reaches back to about 0.44 of the length, while the spine ends at 0.5, so the two
    // overlap and look joined.
    p.solid.append(tinted(placed(makeSphere(length * 0.13f, 10, 6), {0.0f, 0.25f, length * 0.6f},
                                 Mat3{}, {0.8f, 0.7f, 1.2f}),
                          bone));
    return p;
}

Prop coral(float size, ColorRGBA colour, std::uint32_t seed) {
    Prop p;
    for (int i = 0; i < 6; ++i) {
        const float a = jitter(i, 0, seed) * 2.0f * kPi;
        const float lean = 0.2f + 0.4f * jitter(i, 1, seed);
        const Vec3 tip{std::cos(a) * lean * size, size * (0.6f + 0.4f * jitter(i, 2, seed)),
                       std::sin(a) * lean * size};
        p.solid.append(tinted(makeCapsule({0.0f, 0.0f, 0.0f}, tip, size * 0.07f, 7),
                              shade(colour, 0.85f + 0.3f * jitter(i, 3, seed))));
        // The twig leaves the stem at 60 percent of its length and ends 1.3 times as far out as
        // the stem's tip, so it reads as a side branch.
        const Vec3 twig{tip.x * 1.3f, tip.y * 0.8f + size * 0.3f, tip.z * 1.3f};
        p.solid.append(tinted(makeCapsule(vec3Scaled(tip, 0.6f), twig, size * 0.05f, 6), colour));
    }
    return p;
}

Prop starfish(float radius, ColorRGBA colour) {
    Prop p;
    for (int arm = 0; arm < 5; ++arm) {
        const float a = float(arm) / 5.0f * 2.0f * kPi;
        // The arm capsules are thicker than their height above the ground, so the underside sinks
        // in and the starfish lies flat. With the round ends the full reach is 1.18 times radius.
        p.solid.append(
            tinted(makeCapsule({0.0f, radius * 0.1f, 0.0f},
                               {std::cos(a) * radius, radius * 0.08f, std::sin(a) * radius},
                               radius * 0.18f, 8),
                   colour));
    }
    return p;
}

Prop bonsai(float height, std::uint32_t seed) {
    Prop p;
    p.solid.append(tinted(makeBoxBetween({-0.4f * height, 0.0f, -0.25f * height},
                                         {0.4f * height, 0.15f * height, 0.25f * height}),
                          0xFF3A4A6Au));
    const Vec3 bend{0.12f * height, 0.55f * height, 0.0f};
    // The trunk starts inside the pot, at 0.1 of the height against the pot's top at 0.15, which
    // hides its open end.
    p.solid.append(tinted(rod({0.0f, 0.1f * height, 0.0f}, bend, 0.05f * height, 7), 0xFF5A3E28u));
    p.solid.append(tinted(rod(bend, {-0.15f * height, 0.85f * height, 0.0f}, 0.035f * height, 7),
                          0xFF5A3E28u));
    for (int i = 0; i < 3; ++i) {
        const Vec3 c{(-0.25f + 0.25f * float(i)) * height,
                     (0.7f + 0.15f * jitter(i, 0, seed)) * height, 0.0f};
        p.solid.append(tinted(
            placed(makeSphere(0.2f * height, 10, 6), c, Mat3{}, {1.3f, 0.45f, 1.0f}), 0xFF2E7A3Au));
    }
    return p;
}

Prop pumpkin(float radius, bool lit) {
    Prop p;
    Mesh body = makeSphere(radius, 16, 9);
    for (MeshVertex& v : body.vertices) {
        const float a = std::atan2(v.position.z, v.position.x);
        // The absolute sine of four times the angle gives eight lobes with creases between them.
        // Sixteen segments are just enough for one vertex on each lobe and one in each crease, so
        // a lower count would lose the ribs.
        const float rib = 1.0f - 0.08f * std::fabs(std::sin(a * 4.0f));
        v.position.x *= rib;
        v.position.z *= rib;
        // Squashing to 0.75 and raising by the same 0.75 radius puts the bottom at y = 0 and the
        // top at 1.5 radius. The stem starts at 1.4, inside the body.
        v.position.y = v.position.y * 0.75f + radius * 0.75f;
        v.colour = shade(0xFFE87818u, 0.8f + 0.2f * rib);
    }
    p.solid.append(body);
    p.solid.append(tinted(
        rod({0.0f, radius * 1.4f, 0.0f}, {0.05f * radius, radius * 1.75f, 0.0f}, radius * 0.1f, 6),
        0xFF3A5A20u));
    if (lit) {
        // Two eyes and a grin facing -z, glowing.
        for (const float side : {-0.35f, 0.35f})
            p.glow.append(tinted(placed(makeSphere(radius * 0.14f, 6, 4),
                                        {side * radius, radius * 0.95f, -radius * 0.9f}),
                                 0xFFFFD040u));
        p.glow.append(tinted(placed(makeBox({radius * 0.8f, radius * 0.14f, radius * 0.1f}),
                                    {0.0f, radius * 0.55f, -radius * 0.9f}),
                             0xFFFFC030u));
    }
    return p;
}

// --- Built pieces ---

Prop stripedTent(float radius, float height, ColorRGBA a, ColorRGBA b, int stripes) {
    Prop p;
    const float wall = height * 0.45f;
    // An even number of panels lets the two colours alternate right round the tent without two
    // equal ones meeting. At least two stripes are needed: with one, mid falls on the axis and
    // gives the walls no outward direction.
    const int segments = stripes * 2;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * kPi * float(i) / float(segments);
        const float a1 = 2.0f * kPi * float(i + 1) / float(segments);
        const ColorRGBA c = i % 2 == 0 ? a : b;
        const Vec3 p0{radius * std::cos(a0), 0.0f, radius * std::sin(a0)};
        const Vec3 p1{radius * std::cos(a1), 0.0f, radius * std::sin(a1)};
        const Vec3 mid = vec3Scaled(vec3Add(p0, p1), 0.5f);
        Mesh side;
        // The last argument tells the triangle which way is out. From mid, the middle of the
        // panel's base, that is straight away from the pole, so the walls face outwards whatever
        // order the corners come in.
        addFlatTriangle(side, p0, p1, vec3Add(p1, Vec3{0.0f, wall, 0.0f}), mid);
        addFlatTriangle(side, p0, vec3Add(p1, Vec3{0.0f, wall, 0.0f}),
                        vec3Add(p0, Vec3{0.0f, wall, 0.0f}), mid);
        // The roof panel up to the pole; its eave overhangs the wall a little.
        const Vec3 e0 = vec3Add(vec3Scaled(p0, 1.12f), Vec3{0.0f, wall - 0.05f * height, 0.0f});
        const Vec3 e1 = vec3Add(vec3Scaled(p1, 1.12f), Vec3{0.0f, wall - 0.05f * height, 0.0f});
        const Vec3 apex{0.0f, height, 0.0f};
        const Vec3 out = vec3Add(mid, Vec3{0.0f, radius * 0.9f, 0.0f});
        // The outward hint also points up here, because the roof slopes. The eaves lie 0.05 of the
        // height below the wall's top and so cover the joint.
        addFlatTriangle(side, e0, e1, apex, out);
        p.solid.append(tinted(side, c));
    }
    p.solid.append(
        tinted(rod({0.0f, height * 0.9f, 0.0f}, {0.0f, height * 1.25f, 0.0f}, height * 0.015f, 6),
               0xFFB0B0B8u));
    Mesh pennant;
    addFlatTriangle(pennant, {0.0f, height * 1.24f, 0.0f}, {0.0f, height * 1.12f, 0.0f},
                    {height * 0.2f, height * 1.18f, 0.0f}, {0.0f, 0.0f, -1.0f});
    p.solid.append(tinted(doubleSided(pennant), b));
    return p;
}

Prop ferrisWheel(float radius) {
    Prop p;
    // With the hub at 1.15 radius the rim clears the ground by 0.15 radius.
    const float hub = radius * 1.15f;
    const ColorRGBA steel = 0xFFD8D8E0u;
    for (const float z : {-radius * 0.12f, radius * 0.12f}) {
        p.solid.append(
            tinted(placed(makeTorus(radius, radius * 0.025f, 40, 6), {0.0f, hub, z}), steel));
        for (int i = 0; i < 16; ++i) {
            const float a = 2.0f * kPi * float(i) / 16.0f;
            p.solid.append(
                tinted(rod({0.0f, hub, z}, {radius * std::cos(a), hub + radius * std::sin(a), z},
                           radius * 0.01f, 4),
                       steel));
        }
        // The A-frame legs.
        p.solid.append(tinted(
            rod({-radius * 0.7f, 0.0f, z * 2.5f}, {0.0f, hub, z}, radius * 0.03f, 6), 0xFF9098A8u));
        // The feet stand 2.5 times as far out in z as the rim they carry, so the frame is splayed
        // and looks stable.
        p.solid.append(tinted(
            rod({radius * 0.7f, 0.0f, z * 2.5f}, {0.0f, hub, z}, radius * 0.03f, 6), 0xFF9098A8u));
    }
    const ColorRGBA cabins[4] = {0xFFE03030u, 0xFF3070E0u, 0xFFF0C020u, 0xFF30B050u};
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * kPi * float(i) / 8.0f;
        // The cabin hangs 0.12 radius below its point on the rim. Only its position goes round the
        // wheel and the box is not turned, so the cabins stay level. In z it takes up 0.2 radius
        // and fits between the two rims, which are 0.24 apart.
        const Vec3 c{radius * std::cos(a), hub + radius * std::sin(a) - radius * 0.12f, 0.0f};
        p.solid.append(tinted(placed(makeBox({radius * 0.16f, radius * 0.14f, radius * 0.2f}), c),
                              cabins[i % 4]));
        p.glow.append(tinted(placed(makeSphere(radius * 0.025f, 6, 4),
                                    {radius * 1.03f * std::cos(a + 0.2f),
                                     hub + radius * 1.03f * std::sin(a + 0.2f), -radius * 0.13f}),
                             0xFFFFF0A0u));
    }
    p.glow.append(tinted(placed(makeSphere(radius * 0.07f, 10, 6), {0.0f, hub, -radius * 0.14f}),
                         0xFFFFE070u));
    return p;
}

Prop bulbString(const Vec3& from, const Vec3& to, int bulbs, float sag, ColorRGBA bulb) {
    Prop p;
    Vec3 last = from;
    const ColorRGBA colours[4] = {bulb, 0xFFFF5050u, 0xFF60C0FFu, 0xFF80FF80u};
    // The wire has one piece per count of bulbs, but the lamp at the far end is left out, so 8
    // gives 8 pieces and 7 lamps. This lets strings be chained without doubled lamps at the
    // joints. A count of 0 gives an empty prop.
    for (int i = 1; i <= bulbs; ++i) {
        const float t = float(i) / float(bulbs);
        // The term 4 * t * (1 - t) is 0 at both ends and 1 in the middle, so sag is the drop below
        // the straight line at mid-span.
        const Vec3 at{from.x + (to.x - from.x) * t,
                      from.y + (to.y - from.y) * t - 4.0f * sag * t * (1.0f - t),
                      from.z + (to.z - from.z) * t};
        p.solid.append(tinted(rod(last, at, 0.015f, 4), 0xFF303030u));
        if (i < bulbs)
            p.glow.append(
                tinted(placed(makeSphere(0.07f, 6, 4), vec3Add(at, Vec3{0.0f, -0.07f, 0.0f})),
                       colours[i % 4]));
        last = at;
    }
    return p;
}

Prop flag(float height, ColorRGBA cloth) {
    Prop p;
    p.solid.append(
        tinted(rod({0.0f, 0.0f, 0.0f}, {0.0f, height, 0.0f}, height * 0.015f, 6), 0xFFB8B8C0u));
    p.solid.append(
        tinted(placed(makeSphere(height * 0.03f, 8, 5), {0.0f, height, 0.0f}), 0xFFE8C040u));
    // The wave is 0 at s = 0, which keeps the cloth's edge on the pole. The cloth is a single
    // sheet, hence doubleSided below.
    const Mesh banner = makeSurface(6, 3, [&](float s, float t) {
        SurfacePoint sp;
        sp.position = Vec3{height * 0.4f * s, height * (0.97f - 0.25f * t),
                           height * 0.04f * std::sin(s * 5.0f)};
        sp.u = s;
        sp.v = t;
        return sp;
    });
    p.solid.append(tinted(doubleSided(banner), cloth));
    return p;
}

Prop woodenFront(float width, float height, float depth, ColorRGBA wall, ColorRGBA trim,
                 std::uint32_t seed) {
    Prop p;
    // The building behind a false front taller than its roof, with a porch roof, windows and a
    // door facing -z.
    const float roof = height * 0.72f;
    p.solid.append(
        tinted(makeBoxBetween({-width * 0.5f, 0.0f, 0.0f}, {width * 0.5f, roof, depth}), wall));
    p.solid.append(
        tinted(makeBoxBetween({-width * 0.52f, roof, 0.05f}, {width * 0.52f, roof + 0.12f, depth}),
               shade(wall, 0.7f)));
    p.solid.append(
        tinted(makeBoxBetween({-width * 0.5f, 0.0f, -0.12f}, {width * 0.5f, height, 0.0f}),
               shade(wall, 1.1f)));
    p.solid.append(tinted(
        makeBoxBetween({-width * 0.52f, height - 0.15f, -0.16f}, {width * 0.52f, height, 0.02f}),
        trim));
    p.solid.append(tinted(makeBoxBetween({-width * 0.5f, roof * 0.55f, -1.2f},
                                         {width * 0.5f, roof * 0.55f + 0.08f, -0.1f}),
                          shade(trim, 0.8f)));
    for (const float x : {-width * 0.45f, width * 0.45f})
        p.solid.append(
            tinted(rod({x, 0.0f, -1.15f}, {x, roof * 0.55f, -1.15f}, 0.05f, 6), shade(trim, 0.8f)));
    // The door, the porch depth and the window size are fixed measures that do not follow width
    // and height, so the building should be given in the same units.
    p.solid.append(
        tinted(makeBoxBetween({-0.35f, 0.0f, -0.14f}, {0.35f, 1.4f, -0.12f}), 0xFF3A2412u));
    const int windows = jitter(0, 0, seed) > 0.5f ? 2 : 1;
    for (int i = 0; i < windows * 2; ++i) {
        // Centres the window slots around 0. Two slots lie at 0.14 of the width to each side; four
        // add a pair at 0.42.
        const float x = (float(i) - float(windows * 2 - 1) * 0.5f) * width * 0.28f;
        // Slots near the middle are dropped so that the pair does not crowd together above the
        // door. At width 3 the inner slots lie at 0.42 and go, while outer ones at 1.26 stay. A
        // front with one window a side therefore has none below a width of about 3.6.
        if (std::fabs(x) < 0.5f)
            continue;
        p.glow.append(tinted(makeBoxBetween({x - 0.25f, roof * 0.62f, -0.14f},
                                            {x + 0.25f, roof * 0.62f + 0.6f, -0.12f}),
                             0xFFF0D088u));
    }
    return p;
}

Prop waterTower(float height) {
    Prop p;
    const float tank = height * 0.62f;
    for (int i = 0; i < 4; ++i) {
        const float a = kPi * 0.25f + float(i) * kPi * 0.5f;
        p.solid.append(
            tinted(rod({std::cos(a) * height * 0.28f, 0.0f, std::sin(a) * height * 0.28f},
                       {std::cos(a) * height * 0.2f, tank, std::sin(a) * height * 0.2f},
                       height * 0.025f, 6),
                   0xFF6A4A2Cu));
    }
    // The tank fills 0.62 to 0.90 of the height and the roof the rest. Both are measured from
    // tank, so they move together if that changes.
    p.solid.append(tinted(frustum(height * 0.25f, height * 0.25f, tank, tank + height * 0.28f, 16),
                          0xFF9A6A3Cu));
    p.solid.append(
        tinted(frustum(height * 0.28f, 0.0f, tank + height * 0.28f, height, 16), 0xFF6A4A30u));
    // A torus is made standing upright, so the quarter turn about x lays the hoops flat. Their
    // tube is thicker than their distance from the tank wall, so they grip it without a gap.
    for (const float y : {tank + 0.06f * height, tank + 0.2f * height})
        p.solid.append(tinted(placed(makeTorus(height * 0.255f, height * 0.012f, 20, 4),
                                     {0.0f, y, 0.0f}, rotationX(0.5f * kPi)),
                              0xFF303034u));
    return p;
}

Prop wagonWheel(float radius) {
    Prop p;
    p.solid.append(tinted(makeTorus(radius, radius * 0.07f, 24, 6), 0xFF5A3A1Eu));
    for (int i = 0; i < 10; ++i) {
        const float a = 2.0f * kPi * float(i) / 10.0f;
        p.solid.append(
            tinted(rod({}, {radius * std::cos(a), radius * std::sin(a), 0.0f}, radius * 0.035f, 4),
                   0xFF7A5430u));
    }
    p.solid.append(
        tinted(placed(makeCylinder(radius * 0.14f, radius * 0.2f, 10), {}, rotationX(0.5f * kPi)),
               0xFF3A2A1Au));
    // The wheel is built around the origin, where rim, spokes and hub need no offsets, and is
    // lifted as one at the end. The rim's outer edge lies at 1.07 radius but the lift is 1.02, so
    // the wheel sinks slightly into the ground.
    Mesh standing = p.solid;
    p.solid = placed(standing, {0.0f, radius * 1.02f, 0.0f});
    return p;
}

Prop barrel(float height) {
    Prop p;
    p.solid = tinted(makeLathe({{0.0f, 0.0f},
                                {height * 0.3f, 0.0f},
                                {height * 0.3f, 0.0f},
                                {height * 0.36f, height * 0.5f},
                                {height * 0.3f, height},
                                {height * 0.3f, height},
                                {0.0f, height}},
                               14),
                     0xFF8A5A30u);
    for (const float y : {0.15f, 0.85f})
        p.solid.append(tinted(
            placed(makeTorus(height * (0.31f + 0.04f * std::sin(kPi * y)), height * 0.02f, 16, 4),
                   {0.0f, height * y, 0.0f}, rotationX(0.5f * kPi)),
            0xFF3A3A40u));
    return p;
}

Prop crate(float size) {
    Prop p;
    p.solid.append(
        tinted(makeBoxBetween({-size * 0.5f, 0.0f, -size * 0.5f}, {size * 0.5f, size, size * 0.5f}),
               0xFFA07440u));
    for (const float s : {-1.0f, 1.0f}) {
        p.solid.append(tinted(makeBoxBetween({-size * 0.52f, 0.0f, s * size * 0.5f - 0.02f},
                                             {size * 0.52f, size * 0.1f, s * size * 0.5f + 0.02f}),
                              0xFF6A4A24u));
        p.solid.append(tinted(makeBoxBetween({-size * 0.52f, size * 0.9f, s * size * 0.5f - 0.02f},
                                             {size * 0.52f, size, s * size * 0.5f + 0.02f}),
                              0xFF6A4A24u));
    }
    return p;
}

Prop pyramid(float base, float height) {
    Prop p;
    const float h = base * 0.5f;
    const Vec3 apex{0.0f, height, 0.0f};
    const Vec3 corners[4] = {{-h, 0.0f, -h}, {h, 0.0f, -h}, {h, 0.0f, h}, {-h, 0.0f, h}};
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = corners[i];
        const Vec3& b = corners[(i + 1) % 4];
        // Courses of stone: the face in bands of alternating shade.
        const int courses = 12;
        for (int k = 0; k < courses; ++k) {
            const float t0 = float(k) / float(courses);
            const float t1 = float(k + 1) / float(courses);
            auto lerp = [&](const Vec3& from, float t) {
                return vec3Add(from, vec3Scaled(vec3Sub(apex, from), t));
            };
            const Vec3 out = vec3Scaled(vec3Add(a, b), 0.5f);
            Mesh band;
            // This is the exact direction of the face's normal. With base 4 and height 3, h is 2
            // and n is 2 outwards and 4/3 up; its product with the slope, 2 inwards and 3 up, is
            // -4 + 4 = 0.
            const Vec3 n = vec3Add(Vec3{out.x, 0.0f, out.z}, Vec3{0.0f, h * h / height, 0.0f});
            addFlatTriangle(band, lerp(a, t0), lerp(b, t0), lerp(b, t1), n);
            // In the top course both points at t1 are the apex, so this second triangle has no
            // area. That course gets the golden colour as the capstone.
            addFlatTriangle(band, lerp(a, t0), lerp(b, t1), lerp(a, t1), n);
            p.solid.append(tinted(
                band, k == courses - 1 ? 0xFFF0D060u : shade(0xFFD8B878u, k % 2 ? 0.94f : 1.0f)));
        }
    }
    return p;
}

Prop obelisk(float height) {
    Prop p;
    const float w = height * 0.06f;
    Mesh shaft = makeLathe({{w * 1.41f, 0.0f},
                            {w * 1.41f, 0.0f},
                            {w * 0.95f, height * 0.88f},
                            {w * 0.95f, height * 0.88f},
                            {0.0f, height}},
                           4);
    // A lathe with four segments has its corners on the axes. An eighth of a turn brings the flat
    // sides parallel to x and z, in line with the plinth, and 1.41 w to a corner makes the half
    // width w.
    shaft.transform(rotationY(kPi * 0.25f), {});
    p.solid.append(tinted(shaft, 0xFFC8A868u));
    p.solid.append(
        tinted(makeBoxBetween({-w * 1.8f, 0.0f, -w * 1.8f}, {w * 1.8f, height * 0.05f, w * 1.8f}),
               0xFFB89858u));
    return p;
}

Prop column(float height) {
    Prop p;
    const float r = height * 0.08f;
    p.solid.append(
        tinted(makeBoxBetween({-r * 1.5f, 0.0f, -r * 1.5f}, {r * 1.5f, height * 0.06f, r * 1.5f}),
               0xFFE8E4DCu));
    // This profile has no caps: the plinth closes the shaft below and the capital above, both
    // meeting it at the same heights.
    Mesh shaft =
        makeLathe({{r * 1.05f, height * 0.06f}, {r, height * 0.5f}, {r * 0.9f, height * 0.9f}}, 16);
    for (MeshVertex& v : shaft.vertices) {
        const float a = std::atan2(v.position.z, v.position.x);
        v.colour = shade(0xFFF0ECE4u, 0.86f + 0.14f * std::fabs(std::cos(a * 8.0f)));
    }
    p.solid.append(shaft);
    p.solid.append(
        tinted(frustum(r * 0.95f, r * 1.5f, height * 0.9f, height * 0.96f, 16), 0xFFE0D8C8u));
    p.solid.append(
        tinted(makeBoxBetween({-r * 1.6f, height * 0.96f, -r * 1.6f}, {r * 1.6f, height, r * 1.6f}),
               0xFFE8E4DCu));
    return p;
}

Prop gravestone(std::uint32_t seed) {
    Prop p;
    const ColorRGBA stone = shade(0xFF7A7A84u, 0.8f + 0.3f * jitter(0, 0, seed));
    // About four in ten stones are crosses, the others slabs with a round top. Both are 1.1 high.
    if (jitter(0, 1, seed) < 0.4f) {
        p.solid.append(tinted(makeBoxBetween({-0.08f, 0.0f, -0.08f}, {0.08f, 1.1f, 0.08f}), stone));
        p.solid.append(
            tinted(makeBoxBetween({-0.35f, 0.65f, -0.08f}, {0.35f, 0.8f, 0.08f}), stone));
    } else {
        p.solid.append(tinted(makeBoxBetween({-0.35f, 0.0f, -0.1f}, {0.35f, 0.75f, 0.1f}), stone));
        // The cylinder lies along z and is as thick as the slab. Its centre sits on the slab's
        // upper edge, so its lower half disappears inside and the upper half forms the arch.
        p.solid.append(tinted(
            placed(makeCylinder(0.35f, 0.2f, 14), {0.0f, 0.75f, 0.0f}, rotationX(0.5f * kPi)),
            stone));
    }
    const float tilt = (jitter(0, 2, seed) - 0.5f) * 0.3f;
    // The tilt, at most 0.15 radians either way, turns around the origin at ground level, so the
    // stone leans without leaving its place.
    p.solid.transform(rotationZ(tilt), {});
    return p;
}

Prop hauntedHouse(float size) {
    Prop p;
    const ColorRGBA wall = 0xFF3A3444u;
    p.solid.append(tinted(makeBoxBetween({-size * 0.5f, 0.0f, -size * 0.35f},
                                         {size * 0.5f, size * 0.7f, size * 0.35f}),
                          wall));
    Mesh roof = makeWedge({size * 1.1f, size * 0.45f, size * 0.4f});
    p.solid.append(tinted(placed(roof, {0.0f, size * 0.92f, size * 0.2f}), 0xFF22202Au));
    // The second half of the roof is the same wedge given half a turn and put at the opposite z,
    // which mirrors the first across the ridge.
    p.solid.append(tinted(placed(makeWedge({size * 1.1f, size * 0.45f, size * 0.4f}),
                                 {0.0f, size * 0.92f, -size * 0.2f}, rotationY(kPi)),
                          0xFF22202Au));
    // A crooked tower with a spire.
    p.solid.append(tinted(
        makeBoxBetween({size * 0.2f, 0.0f, -size * 0.2f}, {size * 0.5f, size * 1.3f, size * 0.1f}),
        shade(wall, 0.9f)));
    p.solid.append(tinted(frustum(size * 0.24f, 0.0f, size * 1.3f, size * 1.8f, 4), 0xFF22202Au));
    // The windows are thin slabs that start on the wall's surface and stick out by 0.01 size, so
    // they are not drawn in the same plane as the wall.
    for (int i = 0; i < 3; ++i)
        p.glow.append(tinted(
            makeBoxBetween({-size * 0.4f + float(i) * size * 0.25f, size * 0.35f, -size * 0.36f},
                           {-size * 0.3f + float(i) * size * 0.25f, size * 0.5f, -size * 0.35f}),
            0xFFE8D060u));
    p.glow.append(tinted(makeBoxBetween({size * 0.3f, size * 1.0f, -size * 0.21f},
                                        {size * 0.4f, size * 1.12f, -size * 0.2f}),
                         0xFF90F0A0u));
    return p;
}

Prop ironFence(const Vec3& from, const Vec3& to, float height) {
    Prop p;
    const Vec3 d = vec3Sub(to, from);
    const float length = vec3Length(d);
    // Posts stand at least 0.35 apart unless the fence is shorter than 0.7, where the minimum of 2
    // takes over. The loop includes both ends: a length of 3.6 gives 10 gaps of 0.36 and 11 posts.
    const int bars = std::max(2, int(length / 0.35f));
    const ColorRGBA iron = 0xFF28262Cu;
    for (int i = 0; i <= bars; ++i) {
        // Posts are interpolated in y too and stay upright, so a fence between points of different
        // height follows the slope, as do its rails.
        const Vec3 at = vec3Add(from, vec3Scaled(d, float(i) / float(bars)));
        p.solid.append(tinted(rod(at, vec3Add(at, Vec3{0.0f, height, 0.0f}), 0.03f, 4), iron));
        p.solid.append(
            tinted(placed(makeCone(0.06f, 0.15f, 4), vec3Add(at, Vec3{0.0f, height + 0.07f, 0.0f})),
                   iron));
    }
    for (const float y : {height * 0.2f, height * 0.85f})
        p.solid.append(tinted(
            rod(vec3Add(from, Vec3{0.0f, y, 0.0f}), vec3Add(to, Vec3{0.0f, y, 0.0f}), 0.035f, 4),
            iron));
    return p;
}

Prop castleTower(float radius, float height, ColorRGBA roof) {
    Prop p;
    Mesh shaft = frustum(radius * 1.05f, radius, 0.0f, height, 16);
    for (MeshVertex& v : shaft.vertices) {
        const int course = int(v.position.y / 0.4f);
        v.colour = shade(0xFF9A9AA0u, course % 2 ? 0.92f : 1.0f);
    }
    p.solid.append(shaft);
    for (int i = 0; i < 8; ++i) {
        const float a = 2.0f * kPi * float(i) / 8.0f;
        // The turn of -a plus a quarter turn points the block's thin side along the radius, so its
        // broad side follows the wall. At a = 0 the block stands on +x and its width runs along z.
        p.solid.append(tinted(placed(makeBox({radius * 0.35f, radius * 0.35f, radius * 0.25f}),
                                     {std::cos(a) * radius * 1.02f, height + radius * 0.17f,
                                      std::sin(a) * radius * 1.02f},
                                     rotationY(-a + kPi * 0.5f)),
                              0xFF8A8A92u));
    }
    p.solid.append(tinted(frustum(radius * 0.9f, 0.0f, height, height + radius * 2.2f, 16), roof));
    p.solid.append(
        tinted(frustum(radius * 0.92f, radius * 0.5f, height + 0.01f, height + radius * 0.3f, 16),
               0xFFF4F8FFu));
    for (const float y : {height * 0.45f, height * 0.75f})
        p.glow.append(tinted(makeBoxBetween({-radius * 0.12f, y, -radius * 1.02f},
                                            {radius * 0.12f, y + radius * 0.4f, -radius * 0.98f}),
                             0xFFF0C870u));
    return p;
}

Prop castleWall(const Vec3& from, const Vec3& to, float height, float thickness) {
    Prop p;
    const Vec3 d = vec3Sub(to, from);
    const float length = vec3Length(d);
    // The wall is built along +z and then turned. For d = (3, 0, 4) the length is 5 and the turn
    // atan2(3, 4), which takes (0, 0, 5) to (3, 0, 4). The wall stays level at the height of from,
    // so both points should have the same y.
    const float turn = std::atan2(d.x, d.z);
    Mesh wall = makeBoxBetween({-thickness * 0.5f, 0.0f, 0.0f}, {thickness * 0.5f, height, length});
    const int merlons = std::max(1, int(length / 0.9f));
    for (int i = 0; i < merlons; ++i) {
        // Each merlon fills half of its share of the length and starts a quarter in, so both ends
        // of the wall look alike. A length of 4.6 gives five shares of 0.92 with merlons 0.46
        // wide.
        const float z = (float(i) + 0.25f) * length / float(merlons);
        wall.append(
            makeBoxBetween({-thickness * 0.5f, height, z},
                           {thickness * 0.5f, height + 0.45f, z + 0.5f * length / float(merlons)}));
    }
    // The shading uses positions before the wall is placed, so two walls of the same size carry
    // the same pattern wherever they stand.
    for (MeshVertex& v : wall.vertices)
        v.colour = shade(0xFF9494A0u, 0.88f + 0.12f * spaceNoise(v.position.x, v.position.y * 2.0f,
                                                                 v.position.z * 0.7f, 5));
    p.solid = placed(wall, from, rotationY(turn));
    // Snow on the walk.
    p.solid.append(tinted(placed(makeBoxBetween({-thickness * 0.5f, height, 0.0f},
                                                {thickness * 0.5f, height + 0.06f, length}),
                                 from, rotationY(turn)),
                          0xFFF2F6FFu));
    return p;
}

Prop pagoda(float size, int levels) {
    Prop p;
    float y = 0.0f;
    p.solid.append(tinted(makeBoxBetween({-size * 0.7f, 0.0f, -size * 0.7f},
                                         {size * 0.7f, size * 0.15f, size * 0.7f}),
                          0xFF8A8A84u));
    y = size * 0.15f;
    for (int i = 0; i < levels; ++i) {
        // Storeys narrow by 0.07 size a level, so at most eight levels keep a positive width; the
        // eighth has just 0.01 left.
        const float w = size * (0.5f - 0.07f * float(i));
        const float h = size * 0.45f;
        p.solid.append(tinted(makeBoxBetween({-w, y, -w}, {w, y + h, w}), 0xFFB82A22u));
        p.glow.append(tinted(
            makeBoxBetween({-w * 0.4f, y + h * 0.25f, -w - 0.01f}, {w * 0.4f, y + h * 0.75f, -w}),
            0xFFF8D888u));
        // A flared roof: a wide low four-sided frustum turned to square, its rim turned up.
        Mesh roof = frustum(w * 2.2f, w * 0.4f, y + h, y + h + size * 0.28f, 4);
        roof.transform(rotationY(kPi * 0.25f), {});
        p.solid.append(tinted(roof, 0xFF2A2A34u));
        for (int c = 0; c < 4; ++c) {
            const float a = kPi * 0.25f + float(c) * kPi * 0.5f;
            p.solid.append(tinted(
                placed(makeCone(size * 0.05f, size * 0.16f, 5),
                       {std::cos(a) * w * 1.55f, y + h + size * 0.06f, std::sin(a) * w * 1.55f}),
                0xFFE8B840u));
        }
        // y is the floor of the next storey and grows by 0.73 size a level, wall and roof
        // together. After the loop it marks the top of the last roof, where the finial starts.
        y += h + size * 0.28f;
    }
    p.solid.append(
        tinted(rod({0.0f, y - size * 0.1f, 0.0f}, {0.0f, y + size * 0.6f, 0.0f}, size * 0.04f, 6),
               0xFFE8B840u));
    for (int i = 0; i < 3; ++i)
        p.solid.append(tinted(placed(makeTorus(size * 0.09f, size * 0.02f, 10, 4),
                                     {0.0f, y + size * (0.1f + 0.15f * float(i)), 0.0f},
                                     rotationX(0.5f * kPi)),
                              0xFFE8B840u));
    return p;
}

Prop stoneLantern(float height) {
    Prop p;
    const ColorRGBA stone = 0xFF9A968Cu;
    p.solid.append(tinted(frustum(height * 0.2f, height * 0.16f, 0.0f, height * 0.1f, 6), stone));
    p.solid.append(
        tinted(frustum(height * 0.07f, height * 0.06f, height * 0.1f, height * 0.5f, 8), stone));
    p.solid.append(tinted(makeBoxBetween({-height * 0.16f, height * 0.5f, -height * 0.16f},
                                         {height * 0.16f, height * 0.56f, height * 0.16f}),
                          stone));
    // The parts stack without gaps: the light box begins at 0.56 where the plate ends and reaches
    // 0.76 where the roof begins. A change to one height must be made in its neighbour too.
    p.glow.append(tinted(makeBoxBetween({-height * 0.11f, height * 0.56f, -height * 0.11f},
                                        {height * 0.11f, height * 0.76f, height * 0.11f}),
                         0xFFFFD890u));
    Mesh roof = frustum(height * 0.3f, height * 0.05f, height * 0.76f, height * 0.92f, 6);
    p.solid.append(tinted(roof, shade(stone, 0.85f)));
    p.solid.append(
        tinted(placed(makeSphere(height * 0.05f, 6, 4), {0.0f, height * 0.95f, 0.0f}), stone));
    return p;
}

Prop paperLantern(float radius, ColorRGBA colour) {
    Prop p;
    // Stretched by 1.25 around a centre at 1.1 radius, the lantern runs from -0.15 to 2.35 radius,
    // so the origin lies near its lower end and not at the point it hangs from.
    p.glow.append(tinted(
        placed(makeSphere(radius, 12, 8), {0.0f, radius * 1.1f, 0.0f}, Mat3{}, {1.0f, 1.25f, 1.0f}),
        colour));
    for (const float y : {0.0f, radius * 2.3f})
        p.solid.append(
            tinted(placed(makeCylinder(radius * 0.45f, radius * 0.25f, 10), {0.0f, y, 0.0f}),
                   0xFF202020u));
    return p;
}

Prop archBridge(float length, float width) {
    Prop p;
    const int steps = 16;
    const float rise = length * 0.22f;
    for (int i = 0; i < steps; ++i) {
        const float t0 = float(i) / float(steps);
        const float t1 = float(i + 1) / float(steps);
        const float z0 = -length * 0.5f + length * t0;
        const float z1 = -length * 0.5f + length * t1;
        const float y0 = rise * std::sin(kPi * t0);
        const float y1 = rise * std::sin(kPi * t1);
        // The plank's top is at y = 0 of its own frame, so the walking surface follows the arch
        // and the thickness hangs below. Its length is the distance along the slope, not along z,
        // or gaps would open on the steep ends.
        Mesh deck = makeBoxBetween({-width * 0.5f, -0.12f, 0.0f},
                                   {width * 0.5f, 0.0f, std::hypot(z1 - z0, y1 - y0)});
        // Tilts the plank first and then moves its start to the step's beginning. For length 10
        // the first step rises 0.43 over 0.625, a tilt of about 34 degrees; beyond the crown y1 is
        // lower than y0 and the tilt reverses.
        deck.transform(rotationX(-std::atan2(y1 - y0, z1 - z0)), {0.0f, y0, z0});
        p.solid.append(tinted(deck, 0xFF8A5A34u));
        for (const float side : {-1.0f, 1.0f}) {
            p.solid.append(tinted(rod({side * width * 0.5f, y0 + 0.5f, z0},
                                      {side * width * 0.5f, y1 + 0.5f, z1}, 0.05f, 5),
                                  0xFFC82A22u));
            // Posts stand at the start of each step, which gives 16 a side and none at the far
            // end.
            p.solid.append(tinted(
                rod({side * width * 0.5f, y0, z0}, {side * width * 0.5f, y0 + 0.5f, z0}, 0.04f, 5),
                0xFFC82A22u));
        }
    }
    return p;
}

Prop shrineGate(float width, float height) {
    Prop p;
    const ColorRGBA lacquer = 0xFFD02A1Eu;
    for (const float side : {-0.5f, 0.5f})
        p.solid.append(
            tinted(placed(frustum(width * 0.05f, width * 0.04f, 0.0f, height * 0.92f, 10),
                          {side * width, 0.0f, 0.0f}),
                   lacquer));
    p.solid.append(tinted(makeBoxBetween({-width * 0.62f, height * 0.72f, -width * 0.04f},
                                         {width * 0.62f, height * 0.78f, width * 0.04f}),
                          lacquer));
    Mesh top = makeBoxBetween({-width * 0.72f, height * 0.9f, -width * 0.06f},
                              {width * 0.72f, height, width * 0.06f});
    for (MeshVertex& v : top.vertices)
        v.position.y += 0.08f * height * (v.position.x / width) * (v.position.x / width);
    p.solid.append(tinted(top, 0xFF202024u));
    return p;
}

Prop dome(float radius) {
    Prop p;
    Mesh shell = makeLathe({{radius, 0.0f},
                            {radius, radius * 0.15f},
                            {radius * 0.92f, radius * 0.5f},
                            {radius * 0.7f, radius * 0.8f},
                            {radius * 0.38f, radius * 0.97f},
                            {0.0f, radius}},
                           24);
    // The absolute angle is needed because fmod keeps the sign of its argument: a negative result
    // would pass the test below 0.06 and darken half the dome. The factor 6 / pi makes sectors of
    // 30 degrees.
    for (MeshVertex& v : shell.vertices) {
        const float a = std::atan2(v.position.z, v.position.x);
        v.colour =
            shade(0xFFE8ECF2u, std::fmod(std::fabs(a) * 6.0f / kPi, 1.0f) < 0.06f ? 0.7f : 1.0f);
    }
    p.solid.append(shell);
    // The band's radius is a little larger than the shell's at these heights, so it stands out
    // from the surface instead of being hidden by it.
    p.glow.append(tinted(
        frustum(radius * 1.005f, radius * 1.0f, radius * 0.16f, radius * 0.26f, 24), 0xFF70D0FFu));
    p.solid.append(tinted(makeBoxBetween({-radius * 0.25f, 0.0f, -radius * 1.25f},
                                         {radius * 0.25f, radius * 0.4f, -radius * 0.8f}),
                          0xFFB8C0CCu));
    return p;
}

Prop radarDish(float size) {
    Prop p;
    p.solid.append(tinted(frustum(size * 0.3f, size * 0.2f, 0.0f, size * 0.2f, 10), 0xFF6A7280u));
    p.solid.append(tinted(
        rod({0.0f, size * 0.2f, 0.0f}, {0.0f, size * 0.8f, 0.0f}, size * 0.05f, 8), 0xFF9098A0u));
    Mesh dish = makeSurface(20, 5, [&](float s, float t) {
        const float a = 2.0f * kPi * s;
        const float r = size * 0.6f * t;
        SurfacePoint sp;
        // The bowl is a paraboloid. At the rim, where r is 0.6 size, it is 0.3 size deep.
        sp.position = Vec3{r * std::cos(a), r * r / (size * 1.2f), r * std::sin(a)};
        sp.u = s;
        sp.v = t;
        return sp;
    });
    dish = doubleSided(dish);
    // The dish is modelled with its lowest point at the origin, so tilting before moving keeps
    // that point on top of the mast. It leans 0.7 radians towards -z, the side where the lamp
    // hangs.
    dish.transform(rotationX(-0.7f), {0.0f, size * 0.8f, 0.0f});
    p.solid.append(tinted(dish, 0xFFE8ECF0u));
    p.glow.append(tinted(placed(makeSphere(size * 0.05f, 6, 4), {0.0f, size * 1.1f, -size * 0.3f}),
                         0xFFFF4040u));
    return p;
}

Prop rocket(float height) {
    Prop p;
    const float r = height * 0.09f;
    p.solid.append(tinted(frustum(r * 3.0f, r * 3.0f, 0.0f, height * 0.04f, 16), 0xFF505860u));
    p.solid.append(tinted(makeLathe({{r * 0.7f, height * 0.06f},
                                     {r, height * 0.12f},
                                     {r, height * 0.7f},
                                     {r * 0.6f, height * 0.88f},
                                     {0.0f, height}},
                                    16),
                          0xFFF0F0F4u));
    p.solid.append(
        tinted(frustum(r * 1.01f, r * 1.01f, height * 0.45f, height * 0.55f, 16), 0xFFD02A2Au));
    for (int i = 0; i < 4; ++i) {
        const float a = float(i) * kPi * 0.5f;
        Mesh fin = makeBoxBetween({r * 0.8f, height * 0.06f, -0.02f * height},
                                  {r * 2.0f, height * 0.28f, 0.02f * height});
        for (MeshVertex& v : fin.vertices)
            if (v.position.y > height * 0.2f)
                v.position.x = std::min(v.position.x, r * 1.1f);
        p.solid.append(tinted(placed(fin, {}, rotationY(a)), 0xFFD02A2Au));
    }
    // The half turn about x points the cone's tip down, so it looks like a flame under the nozzle.
    p.glow.append(tinted(
        placed(makeCone(r * 0.7f, height * 0.1f, 10), {0.0f, height * 0.06f, 0.0f}, rotationX(kPi)),
        0xFFFFB040u));
    return p;
}

Prop crystals(float size, ColorRGBA colour, std::uint32_t seed) {
    Prop p;
    for (int i = 0; i < 5; ++i) {
        const float a = jitter(i, 0, seed) * 2.0f * kPi;
        // The first shard stands upright in the middle at full size; the others lean 0.3 to 0.6
        // radians and are 0.45 to 0.75 as tall.
        const float lean = i == 0 ? 0.0f : 0.3f + 0.3f * jitter(i, 1, seed);
        const float h = size * (i == 0 ? 1.0f : 0.45f + 0.3f * jitter(i, 2, seed));
        Mesh shard = makeLathe(
            {{0.0f, 0.0f}, {size * 0.12f, h * 0.1f}, {size * 0.12f, h * 0.75f}, {0.0f, h}}, 6);
        // The lean must come before the turn about y. The other way round, the shards would all
        // tip towards the same side.
        shard.transform(rotationZ(lean), {});
        shard.transform(rotationY(a), {std::cos(a) * size * 0.1f * float(i > 0), 0.0f,
                                       std::sin(a) * size * 0.1f * float(i > 0)});
        p.glow.append(tinted(shard, shade(colour, 0.8f + 0.3f * jitter(i, 3, seed))));
    }
    return p;
}

Prop lattice(float height, float width) {
    Prop p;
    const ColorRGBA steel = 0xFFB0B8C4u;
    const float h = width * 0.5f;
    const Vec3 feet[4] = {{-h, 0.0f, -h}, {h, 0.0f, -h}, {h, 0.0f, h}, {-h, 0.0f, h}};
    const float top = width * 0.15f;
    for (int i = 0; i < 4; ++i) {
        // Each leg keeps its corner's direction and ends at 0.3 of the foot's distance, since top
        // is 0.15 width and h is 0.5 width. A width of 0 would divide by zero.
        const Vec3 up{feet[i].x * top / h, height, feet[i].z * top / h};
        p.solid.append(tinted(rod(feet[i], up, width * 0.03f, 4), steel));
        const int rungs = 6;
        for (int k = 0; k < rungs; ++k) {
            const float t0 = float(k) / float(rungs);
            const float t1 = float(k + 1) / float(rungs);
            const Vec3 a = vec3Add(feet[i], vec3Scaled(vec3Sub(up, feet[i]), t0));
            const Vec3& nextFoot = feet[(i + 1) % 4];
            const Vec3 nextUp{nextFoot.x * top / h, height, nextFoot.z * top / h};
            // The brace climbs one rung on its way to the next leg: it starts at t0 here and ends
            // at t1 there. Using the same leg formula for both keeps its ends on the steel.
            const Vec3 b = vec3Add(nextFoot, vec3Scaled(vec3Sub(nextUp, nextFoot), t1));
            p.solid.append(tinted(rod(a, b, width * 0.015f, 3), steel));
        }
    }
    p.glow.append(tinted(
        placed(makeSphere(width * 0.1f, 6, 4), {0.0f, height + width * 0.1f, 0.0f}), 0xFFFF3030u));
    return p;
}

Prop shipwreck(float length) {
    Prop p;
    // Half a hull lying on its side in the sand, its ribs showing at the broken end, and a mast.
    Mesh hull = makeSurface(12, 10, [&](float s, float t) {
        const float a = kPi * (0.15f + 0.85f * s);
        const float z = -length * 0.5f + length * t;
        // The hull is fullest at t = 0.35. At t = 1 the taper falls to 0.3, a narrow bow, while at
        // t = 0 it is still about 0.8, which leaves the broken end wide.
        const float taper = 1.0f - std::pow(std::fabs(t - 0.35f) / 0.65f, 2.0f) * 0.7f;
        SurfacePoint sp;
        sp.position = Vec3{std::cos(a) * length * 0.18f * taper,
                           -std::sin(a) * length * 0.16f * taper + length * 0.16f, z};
        sp.u = s;
        sp.v = t;
        return sp;
    });
    hull = doubleSided(hull);
    // The plank bands are taken from the height before the hull is tilted, so they run along the
    // hull and lean with it.
    for (MeshVertex& v : hull.vertices)
        v.colour = shade(0xFF6A4A2Cu, int(v.position.y * 6.0f / length * 10.0f) % 2 ? 0.85f : 1.0f);
    hull.transform(rotationZ(0.5f), {});
    p.solid.append(hull);
    p.solid.append(tinted(rod({0.0f, 0.0f, length * 0.05f},
                              {length * 0.35f, length * 0.45f, length * 0.1f}, length * 0.02f, 6),
                          0xFF5A3A20u));
    p.solid.append(tinted(rod({length * 0.2f, length * 0.3f, length * 0.08f},
                              {length * 0.05f, length * 0.38f, length * 0.1f}, length * 0.012f, 5),
                          0xFF5A3A20u));
    return p;
}

Prop treasureChest(float size) {
    Prop p;
    p.solid.append(tinted(makeBoxBetween({-size * 0.5f, 0.0f, -size * 0.32f},
                                         {size * 0.5f, size * 0.5f, size * 0.32f}),
                          0xFF7A4A24u));
    Mesh lid = placed(makeCylinder(size * 0.32f, size, 12), {0.0f, size * 0.5f, 0.0f},
                      rotationZ(0.5f * kPi), {1.0f, 1.0f, 1.0f});
    // Raising the vertices below the box's upper edge to that edge turns the cylinder into a
    // half-round lid. The test uses final heights, so it has to follow the placing. The lid's top
    // is at 0.5 + 0.32 = 0.82 size, the height of the straps.
    for (MeshVertex& v : lid.vertices)
        v.position.y = std::max(v.position.y, size * 0.5f);
    p.solid.append(tinted(lid, 0xFF6A3A1Cu));
    for (const float x : {-0.3f, 0.3f})
        p.solid.append(tinted(makeBoxBetween({x * size - 0.04f * size, 0.0f, -size * 0.33f},
                                             {x * size + 0.04f * size, size * 0.82f, size * 0.33f}),
                              0xFFD8B040u));
    p.glow.append(tinted(makeBoxBetween({-size * 0.45f, size * 0.5f, -size * 0.3f},
                                        {size * 0.45f, size * 0.56f, size * 0.3f}),
                         0xFFFFD040u));
    return p;
}
