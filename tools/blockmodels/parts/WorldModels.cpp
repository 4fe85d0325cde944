/*
 * Builds the map globe and the six level backdrops as node trees with materials and meshes in one
 * GdModel, ending each with an export id. For the globe, worldDirection turns a world's stored
 * turns into a point on the sphere, and both the painted picture and the landmark placement use
 * it, so land and landmark coincide. Each backdrop makes its meshes in world units, colours them
 * per vertex, and passes them through a BackdropBuilder that converts them to model units and
 * hangs them under its root. All shapes and noise come from fixed seeds.
 */
#include "tools/blockmodels/parts/WorldModels.h"

#include "tools/blockmodels/parts/Scenery.h"
#include "tools/meshlib/Canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kLitVertex = 0x01;
constexpr std::uint32_t kLitColour = 0x11;
constexpr std::uint32_t kSkyVertex = 0x20;    // unlit, vertex colours, both sides
constexpr std::uint32_t kSkyBlended = 0x22;   // the same, blended by vertex and picture alpha
constexpr std::uint32_t kSkyAdditive = 0x122; // the same, added to what is behind

// --- The globe ---

// The point of the globe the camera looks at when a flight ends (world frame).
Vec3 flightTarget() {
    // Intersects the view ray from kGlobeFlightEye with the sphere. With d of unit length the
    // quadratic is t² + 2bt + k = 0, and the smaller root is the near side of the globe, the one
    // facing the eye. If the ray missed, the clamp to 0 would leave the point of closest approach
    // instead of a NaN. The result is a unit direction, not a point at kGlobeRadius.
    const float pitch = -70.0f * kPi / 180.0f;
    const Vec3 d{0.0f, -std::sin(pitch), std::cos(pitch)};
    const Vec3& c = kGlobeFlightEye;
    const float b = vec3Dot(c, d);
    const float k = vec3Dot(c, c) - kGlobeRadius * kGlobeRadius;
    const float t = -b - std::sqrt(std::max(0.0f, b * b - k));
    return normalised(vec3Add(c, vec3Scaled(d, t)));
}

// The two ends of a world's land colour; globePicture mixes between them by noise, so neither is
// tied to height.
struct Biome {
    Rgb low;
    Rgb high;
};

// The land colours around each world, by bank.
const Biome kBiomes[9] = {
    {rgb(0x6AA050), rgb(0xB070C0)}, // Sideshow: fairground green and candy
    {rgb(0xD8A060), rgb(0xB86A40)}, // Western: desert
    {rgb(0x5AAA70), rgb(0xD8E0B0)}, // Oriental: jade hills
    {rgb(0xA8A8B0), rgb(0x606070)}, // Space: grey craters
    {rgb(0x2E8A30), rgb(0x5A6A30)}, // Dino: jungle
    {rgb(0xF0D090), rgb(0xD0A860)}, // Egypt: dunes
    {rgb(0x4A3A5A), rgb(0x2A2A3A)}, // Ghost: dark woods
    {rgb(0xF0F4FA), rgb(0xB8C8E0)}, // Medieval: snow
    {rgb(0xF0E0A0), rgb(0x40A050)}, // Sea: islands
};

// Paints the globe texture by turning each texel into a point on the unit sphere and sampling 3D
// noise there, which leaves no seam where u wraps and no pinching at the poles. Land above 0 takes
// the blended biome colours, land below 0 takes the sea colours.
Canvas globePicture() {
    constexpr int kW = 256;
    constexpr int kH = 128;
    Vec3 worlds[9];
    for (int b = 0; b < 9; ++b)
        worlds[b] = worldDirection(b);
    Canvas c(kW, kH);
    c.fill([&](float u, float v, int, int) {
        // The sphere's own parametrisation: u around from +x towards +z, v from the top pole.
        const float a = 2.0f * kPi * (u + 0.5f / kW);
        const float polar = kPi * (v + 0.5f / kH);
        const Vec3 p{std::cos(a) * std::sin(polar), std::cos(polar), std::sin(a) * std::sin(polar)};
        // Subtracting 0.56 sets the sea level: noise of 0.60 gives land at 0.04, noise of 0.50
        // gives sea at -0.06. The worlds' bumps are added to this below, so the sign may only be
        // tested after the loop.
        float land = spaceFbm(p.x * 2.2f + 3.0f, p.y * 2.2f, p.z * 2.2f, 501, 5) - 0.56f;
        float weightSum = 0.0f;
        Rgb biome{};
        for (int b = 0; b < 9; ++b) {
            // Cosine of the angle between the texel and the world, as both are unit vectors. The
            // land bump starts at 0.93, about 22 degrees away, and is complete at 0.99, about 8
            // degrees away.
            const float closeness = vec3Dot(p, worlds[b]);
            // Every world stands on land; the Sea's is a small island.
            land += (b == 8 ? 0.35f : 0.55f) * smooth(0.93f, 0.99f, closeness);
            // The steep exponential lets the nearest world win while borders still blend: a cosine
            // larger by 0.1 weighs e^4, about 55 times as much. The weight is never 0, so the
            // division by weightSum holds even far from every world.
            const float w = std::exp(closeness * 40.0f);
            // A separate seed per bank, 503 to 511, keeps the patches of neighbouring worlds from
            // following the same pattern.
            const float n = spaceFbm(p.x * 6.0f, p.y * 6.0f, p.z * 6.0f, 503 + std::uint32_t(b), 3);
            const Rgb c0 = mix(kBiomes[b].low, kBiomes[b].high, n);
            biome.r += c0.r * w;
            biome.g += c0.g * w;
            biome.b += c0.b * w;
            weightSum += w;
        }
        biome = scaled(biome, 1.0f / weightSum);
        // The sea reaches its darkest colour at land = -1/6; at -0.05 the depth is 0.3, which
        // gives the lighter shallows along the coasts.
        const float depth = clamp01(-land * 6.0f);
        Rgb sea = mix(rgb(0x2A8AC8), rgb(0x0E3A7A), depth);
        Rgb out = land > 0.0f ? biome : sea;
        // A narrow beach: at land 0.005 the colour is a quarter biome and three quarters sand, and
        // from 0.02 on it is pure biome.
        if (land > 0.0f && land < 0.02f)
            out = mix(rgb(0xE8DCA8), biome, land / 0.02f);
        // Ice at the poles.
        out = mix(out, rgb(0xDCE6F2), smooth(0.95f, 0.97f, std::fabs(p.y)));
        return out;
    });
    return c;
}

// The nine landmarks, each standing on y = 0 and about one unit tall.
Prop landmark(int bank) {
    Prop p;
    PropSet set;
    switch (bank) {
    case 0:
        set.add(stripedTent(0.5f, 0.9f, 0xFFE02A2Au, 0xFFF4F0E4u, 6), {});
        set.add(flag(0.9f, 0xFFE8C020u), {0.45f, 0.0f, 0.0f});
        break;
    case 1:
        set.add(cactus(1.0f, 3), {});
        set.add(woodenFront(0.9f, 0.8f, 0.7f, 0xFFB07A48u, 0xFF5A3A20u, 1), {0.5f, 0.0f, 0.2f},
                0.0f, 0.6f);
        break;
    case 2:
        set.add(pagoda(0.45f, 3), {});
        break;
    case 3:
        set.add(dome(0.4f), {});
        set.add(radarDish(0.5f), {0.45f, 0.0f, 0.2f});
        set.add(crystals(0.45f, 0xFF60D8F0u, 3), {-0.4f, 0.0f, 0.1f});
        break;
    case 4:
        set.add(volcano(0.55f, 0.7f), {});
        set.add(palmTree(0.7f, 4), {0.5f, 0.0f, 0.1f});
        break;
    case 5:
        set.add(pyramid(0.9f, 0.6f), {});
        set.add(obelisk(0.7f), {0.55f, 0.0f, -0.2f});
        break;
    case 6:
        set.add(hauntedHouse(0.6f), {});
        set.add(deadTree(0.8f, 6), {0.5f, 0.0f, 0.1f});
        set.add(pumpkin(0.12f, true), {-0.3f, 0.0f, -0.3f});
        break;
    case 7:
        set.add(castleTower(0.2f, 0.8f, 0xFF2A4AA0u), {});
        set.add(firTree(0.7f, true, 7), {0.4f, 0.0f, 0.1f});
        set.add(firTree(0.5f, true, 8), {-0.35f, 0.0f, 0.2f});
        break;
    default:
        set.add(palmTree(0.8f, 9), {0.1f, 0.0f, 0.0f});
        set.add(shipwreck(0.8f), {-0.3f, 0.0f, 0.3f}, 1.0f);
        set.add(treasureChest(0.15f), {0.3f, 0.0f, -0.2f});
        break;
    }
    // The set's chunks are merged into one solid and one glow mesh, since addGlobe stores each as
    // a single item. They stay apart because the two are given different materials.
    for (const Mesh& m : set.solid.chunks)
        p.solid.append(m);
    for (const Mesh& m : set.glow.chunks)
        p.glow.append(m);
    return p;
}

// --- The backdrops ---

// A backdrop model being built: geometry given in the world units of its mode is stored in the
// model's units, p = (world - origin) / scale.
struct BackdropFrame {
    Vec3 origin;
    float scale = 1.0f;
    // Works on its own copy, so the caller's mesh stays in world units. Normals need no change
    // because the scale is uniform and nothing is rotated.
    Mesh toModel(Mesh mesh) const {
        for (MeshVertex& v : mesh.vertices)
            v.position = vec3Scaled(vec3Sub(v.position, origin), 1.0f / scale);
        return mesh;
    }
};

// A sphere around the viewer at the origin of the world: colour(elevation, azimuth) per vertex,
// elevation in radians from the horizon, denser near the horizon.
Mesh skySphere(float radius, const std::function<Rgb(float elevation, float azimuth)>& colour) {
    Mesh m = makeSurface(32, 24, [&](float s, float t) {
        const float azimuth = 2.0f * kPi * s;
        // t 0 at the zenith, 1 at the nadir; the rings crowd around the horizon.
        const float k = 2.0f * t - 1.0f;
        // Squaring k while keeping its sign bunches the rings: of the 12 steps from horizon to
        // zenith the first ends at 0.6 degrees and the second at 2.5, while the last spans about
        // 14. The fast colour changes near the horizon need that density, as colours are only
        // interpolated between vertices.
        const float elevation = -0.5f * kPi * k * std::fabs(k);
        SurfacePoint p;
        p.position =
            Vec3{radius * std::cos(elevation) * std::cos(azimuth), radius * std::sin(elevation),
                 radius * std::cos(elevation) * std::sin(azimuth)};
        p.u = s;
        p.v = t;
        return p;
    });
    for (MeshVertex& v : m.vertices) {
        // The clamp guards against rounding that pushes the ratio just past 1 at the poles, where
        // asin would return NaN.
        const float elevation = std::asin(std::clamp(v.position.y / radius, -1.0f, 1.0f));
        // This azimuth runs from -pi to pi, not 0 to 2 pi as above. A colour callback must
        // therefore be periodic over a full turn, or a hard edge appears at the -x side.
        const float azimuth = std::atan2(v.position.z, v.position.x);
        v.colour = packedColour(colour(elevation, azimuth));
    }
    return m;
}

// Stars: small squares on a sphere facing its centre, above the given elevation.
Mesh stars(float radius, int count, float minElevation, std::uint32_t seed, float size) {
    Mesh m;
    for (int i = 0; i < count; ++i) {
        const float azimuth = 2.0f * kPi * hash01(i, 0, seed);
        // Choosing the height evenly, rather than the elevation, spreads the stars evenly over the
        // sphere's area; even elevations would crowd them at the zenith. A minElevation of 0.5
        // starts at height 0.48, and -1.5 starts at -0.997, which is nearly the whole sphere.
        const float y =
            std::sin(minElevation) + (1.0f - std::sin(minElevation)) * hash01(i, 1, seed);
        const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const Vec3 d{ring * std::cos(azimuth), y, ring * std::sin(azimuth)};
        // Size is an angle-like fraction of the radius, varied from half to one and a half times,
        // so stars look the same whatever radius is passed.
        const float s = size * (0.5f + hash01(i, 2, seed));
        // Near the poles the usual up vector would be almost parallel to d and could not orient
        // the square, so the x axis takes over there.
        const Vec3 up = std::fabs(d.y) > 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
        const std::size_t first = m.vertices.size();
        addQuad(m, vec3Scaled(d, radius), vec3Scaled(d, -1.0f), up, s * radius, s * radius);
        const float warm = hash01(i, 3, seed);
        const ColorRGBA c = packedColour(mix(rgb(0xC8D8FF), rgb(0xFFF0C8), warm), 1.0f);
        for (std::size_t k = first; k < m.vertices.size(); ++k)
            m.vertices[k].colour = c;
    }
    return m;
}

// A silhouette band along the horizon at distance `radius`: its top at elevation top(azimuth),
// its foot a little under the horizon, in one colour.
Mesh horizonBand(float radius, const std::function<float(float azimuth)>& top, ColorRGBA colour) {
    Mesh m = makeSurface(180, 1, [&](float s, float t) {
        const float azimuth = 2.0f * kPi * s;
        const float e = t < 0.5f ? top(azimuth) : -0.05f;
        SurfacePoint p;
        // The vertices stand on a cylinder, so the height is radius times the tangent: seen from
        // the origin, the edge then appears at exactly elevation e. At radius 100, e = 0.05 gives
        // a height of 5.
        p.position =
            Vec3{radius * std::cos(azimuth), radius * std::tan(e), radius * std::sin(azimuth)};
        p.u = s;
        p.v = t;
        return p;
    });
    m.setColour(colour);
    return m;
}

// A flat disc facing the origin at direction d and distance r, of angular radius `size`.
Mesh disc(const Vec3& direction, float distance, float size, ColorRGBA centre, ColorRGBA rim) {
    Mesh m;
    const Vec3 d = normalised(direction);
    const Vec3 up = std::fabs(d.y) > 0.9f ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 right = normalised(vec3Cross(up, d));
    const Vec3 upward = vec3Cross(d, right);
    const Vec3 c = vec3Scaled(d, distance);
    // Size is in radians: 0.07 at distance 378 gives a radius of about 26.5.
    const float r = distance * std::tan(size);
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        const float a0 = 2.0f * kPi * float(i) / float(n);
        const float a1 = 2.0f * kPi * float(i + 1) / float(n);
        const Vec3 p0 = vec3Add(
            c, vec3Add(vec3Scaled(right, r * std::cos(a0)), vec3Scaled(upward, r * std::sin(a0))));
        const Vec3 p1 = vec3Add(
            c, vec3Add(vec3Scaled(right, r * std::cos(a1)), vec3Scaled(upward, r * std::sin(a1))));
        // The three colours below rely on addFlatTriangle appending its corners in the order
        // given, centre first.
        const std::size_t first = m.vertices.size();
        addFlatTriangle(m, c, p0, p1, vec3Scaled(d, -1.0f));
        m.vertices[first].colour = centre;
        m.vertices[first + 1].colour = rim;
        m.vertices[first + 2].colour = rim;
    }
    return m;
}

// Blends the sky by elevation without a step: both branches give the horizon colour at 0, and both
// upper mixes give the middle colour at k = 0.25, which is 22.5 degrees up. Below the horizon the
// ground colour is complete at 0.12 radians, about 7 degrees.
Rgb gradient(float elevation, const Rgb& ground, const Rgb& horizon, const Rgb& middle,
             const Rgb& zenith) {
    if (elevation < 0.0f)
        return mix(horizon, ground, smooth(0.0f, 0.12f, -elevation));
    const float k = elevation / (0.5f * kPi);
    return k < 0.25f ? mix(horizon, middle, smooth(0.0f, 0.25f, k))
                     : mix(middle, zenith, smooth(0.25f, 1.0f, k));
}

// Holds what the backdrop functions share: the unit conversion, the root node, and materials that
// each backdrop creates for itself. It keeps a reference to the model, so the model must outlive
// it. Constructing it already adds nodes and materials; only the export is left to the caller.
struct BackdropBuilder {
    GdModel& model;
    BackdropFrame frame;
    std::uint16_t root = 0;
    std::uint16_t sky = 0;
    std::uint16_t blended = 0;
    std::uint16_t additive = 0;

    BackdropBuilder(GdModel& m, const char* name, const Vec3& origin, float scale) : model(m) {
        frame.origin = origin;
        frame.scale = scale;
        root = model.addTransformNode(kGdTransformNode, Transform{}, name, 0);
        sky = model.addMaterial(kSkyVertex, 0xFFFFFFFF);
        blended = model.addMaterial(kSkyBlended, 0xFFFFFFFF);
        additive = model.addMaterial(kSkyAdditive, 0xFFFFFFFF);
    }
    // An untextured mesh given in world units.
    std::uint16_t mesh(const Mesh& worldMesh) {
        return model.addUntexturedMesh(frame.toModel(worldMesh));
    }
};

// Sunset sky with two ridges. The further one starts at 0.06 radians against 0.03 for the nearer,
// so that it shows above it as a paler layer.
void addDuskBackdrop(GdModel& model) {
    BackdropBuilder b(model, "backdrop_dusk", {0.0f, 0.0f, 0.0f}, 100.0f);
    const float r = 95.0f;
    Mesh dome = skySphere(r, [](float e, float a) {
        // The glow peaks at azimuth pi/2, the +z direction, and falls to 0 at -z, so the horizon
        // is golden on one side and a duller orange on the other.
        const float glow = 0.5f + 0.5f * std::cos(a - 1.57f);
        const Rgb horizon = mix(rgb(0xE08A60), rgb(0xF8C070), glow);
        return gradient(e, rgb(0x2A2A48), horizon, rgb(0x8A5A90), rgb(0x1A2258));
    });
    Mesh hills = horizonBand(
        r * 0.9f,
        [](float a) {
            // Noise is sampled along a circle, by cosine and sine of the azimuth, so the ridge
            // line meets itself after a full turn. The other noise-shaped bands do the same.
            return 0.03f + 0.05f * spaceFbm(std::cos(a) * 3.0f, std::sin(a) * 3.0f, 0.0f, 601, 4);
        },
        0xFF3A3A62u);
    Mesh far = horizonBand(
        r * 0.95f,
        [](float a) {
            return 0.06f +
                   0.06f * spaceFbm(std::cos(a) * 2.0f + 5.0f, std::sin(a) * 2.0f, 1.0f, 603, 4);
        },
        0xFF5A4A7Au);
    // Stars begin at 0.5 radians, about 29 degrees, which keeps them out of the bright band at the
    // horizon.
    Mesh twinkles = stars(r * 0.98f, 160, 0.5f, 605, 0.0025f);
    b.model.addGeometryNode({{b.sky, b.mesh(dome)},
                             {b.sky, b.mesh(far)},
                             {b.sky, b.mesh(hills)},
                             {b.additive, b.mesh(twinkles)}},
                            "backdrop_dusk_sky", b.root);
    b.model.addExport(0x512, b.root);
}

// Night sky whose geometry is centred on the world origin while the model itself stands at y -300.
// In model units the centre therefore lies 0.6 above the model's origin.
void addMoonBackdrop(GdModel& model) {
    BackdropBuilder b(model, "backdrop_moonlight", {0.0f, -300.0f, 0.0f}, 500.0f);
    const float r = 420.0f;
    const Vec3 moonDir{0.3f, 0.32f, 1.0f};
    Mesh dome = skySphere(r, [&](float e, float a) {
        const Vec3 d{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
        // The cosine to the moon raised to 24 gives a soft halo: about 0.69 at 10 degrees and 0.22
        // at 20. The clamp at 0 matters because an even power would also light the sky opposite
        // the moon.
        const float halo = std::pow(std::max(0.0f, vec3Dot(d, normalised(moonDir))), 24.0f);
        return mix(gradient(e, rgb(0x10101C), rgb(0x2A3A5A), rgb(0x182440), rgb(0x080A18)),
                   rgb(0x8A9AC0), halo * 0.6f);
    });
    Mesh ridge = horizonBand(
        r * 0.85f,
        [](float a) {
            const float hill =
                0.04f + 0.04f * spaceFbm(std::cos(a) * 3.0f, std::sin(a) * 3.0f, 2.0f, 611, 3);
            // Bare trees poke up out of the ridge.
            const float tree = std::pow(std::max(0.0f, std::sin(a * 90.0f)), 12.0f) * 0.05f *
                               spaceNoise(std::cos(a) * 40.0f, std::sin(a) * 40.0f, 3.0f, 613);
            return hill + tree;
        },
        0xFF0C0A14u);
    Mesh moon = disc(moonDir, r * 0.9f, 0.07f, 0xFFFFF8E0u, 0xFFE8E0C0u);
    Mesh twinkles = stars(r * 0.98f, 260, 0.08f, 615, 0.0022f);
    b.model.addGeometryNode({{b.sky, b.mesh(dome)},
                             {b.additive, b.mesh(twinkles)},
                             {b.sky, b.mesh(moon)},
                             {b.sky, b.mesh(ridge)}},
                            "backdrop_moonlight_sky", b.root);
    b.model.addExport(0x513, b.root);
}

void addSpaceMapBackdrop(GdModel& model) {
    // Around the camera at the origin: only directions matter.
    BackdropBuilder b(model, "backdrop_world_map", {0.0f, 0.0f, 0.0f}, 1.0f);
    Mesh dome = skySphere(0.9f, [](float e, float a) {
        // A faint band that waves 0.3 radians up and down, twice per turn, and falls to 1/e a
        // third of a radian from its middle line.
        const float band = std::exp(-std::pow((e - 0.3f * std::sin(a * 2.0f)) * 3.0f, 2.0f));
        return mix(
            gradient(e * 0.5f + 0.35f, rgb(0x060A24), rgb(0x0E1A4A), rgb(0x241A5A), rgb(0x3A1A5A)),
            rgb(0x3A3A8A), band * 0.25f);
    });
    Mesh twinkles = stars(0.88f, 700, -1.5f, 621, 0.003f);
    // Soft glows of far nebulae.
    Mesh glows;
    for (int i = 0; i < 6; ++i) {
        const float a = 2.0f * kPi * hash01(i, 0, 623);
        const float e = 1.2f * (hash01(i, 1, 623) - 0.5f);
        const Vec3 d{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
        const ColorRGBA c = i % 2 ? 0xFF3A2A6Au : 0xFF1A3A6Au;
        // The black rim adds nothing under the additive material, so each glow fades out without
        // an edge.
        glows.append(disc(d, 0.85f, 0.2f + 0.15f * hash01(i, 2, 623), c, 0xFF000000u));
    }
    b.model.addGeometryNode(
        {{b.sky, b.mesh(dome)}, {b.additive, b.mesh(glows)}, {b.additive, b.mesh(twinkles)}},
        "backdrop_world_map_sky", b.root);
    b.model.addExport(0x511, b.root);
}

// Daytime sky with a sun, mesas and dunes. The dunes at 0.7 of the radius stand in front of the
// mesas at 0.8, and both share the viewer at the world origin.
void addDesertBackdrop(GdModel& model) {
    BackdropBuilder b(model, "backdrop_desert", {0.0f, -150.0f, 0.0f}, 100.0f);
    const float r = 250.0f;
    const Vec3 sunDir{-0.4f, 0.9f, 1.0f};
    Mesh dome = skySphere(r, [&](float e, float a) {
        const Vec3 d{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
        // Same construction as the moon's halo, with a lower power for a wider glare.
        const float glare = std::pow(std::max(0.0f, vec3Dot(d, normalised(sunDir))), 16.0f);
        return mix(gradient(e, rgb(0xC89A60), rgb(0xF4E0B0), rgb(0x8AC0F0), rgb(0x3A7AD8)),
                   rgb(0xFFF8E0), glare * 0.7f);
    });
    Mesh mesas = horizonBand(
        r * 0.8f,
        [](float a) {
            // Flat-topped buttes: a plateau where the noise is high, cut off steeply.
            const float n = spaceFbm(std::cos(a) * 4.0f, std::sin(a) * 4.0f, 7.0f, 631, 3);
            // The narrow window from 0.52 to 0.56 makes the cliffs: noise 0.50 gives a top at 0.02
            // radians and noise 0.60 one at 0.091. The last term keeps the plateaus from being
            // perfectly level.
            return 0.015f + 0.07f * smooth(0.52f, 0.56f, n) + 0.01f * n;
        },
        0xFFB8744Au);
    Mesh dunes = horizonBand(
        r * 0.7f,
        [](float a) {
            // The absolute sine gives 14 rounded crests with sharp dips between them; the whole
            // number 7 lets them close over a full turn, and the noise shifts them out of an even
            // rhythm.
            return 0.012f +
                   0.02f * std::fabs(std::sin(a * 7.0f + 2.0f * spaceNoise(std::cos(a) * 3.0f,
                                                                           std::sin(a) * 3.0f, 1.0f,
                                                                           633)));
        },
        0xFFE0B878u);
    Mesh sun = disc(sunDir, r * 0.9f, 0.045f, 0xFFFFFFF0u, 0xFFFFF0C0u);
    b.model.addGeometryNode({{b.sky, b.mesh(dome)},
                             {b.sky, b.mesh(sun)},
                             {b.sky, b.mesh(mesas)},
                             {b.sky, b.mesh(dunes)}},
                            "backdrop_desert_sky", b.root);
    b.model.addExport(0x514, b.root);
}

void addSpaceBackdrop(GdModel& model) {
    BackdropBuilder b(model, "backdrop_space", {0.0f, -16000.0f, 0.0f}, 10000.0f);
    const float r = 24000.0f;
    Mesh dome = skySphere(r, [](float e, float) {
        return gradient(e, rgb(0x020208), rgb(0x0A0E20), rgb(0x04061A), rgb(0x010104));
    });
    // Moves the dome to the backdrop's own origin, so in model units it is centred on 0 with
    // radius 2.4. The stars are moved by the same amount to stay concentric with it.
    dome.transform(Mat3{}, {0.0f, -16000.0f, 0.0f});
    Mesh twinkles = stars(r * 0.97f, 900, -1.5f, 641, 0.0016f);
    twinkles.transform(Mat3{}, {0.0f, -16000.0f, 0.0f});
    // The planet: oceans, continents and cloud bands, lit from one side; and its small moon.
    const Vec3 planetAt{3000.0f, 3500.0f, 14000.0f};
    const float planetRadius = 3000.0f;
    Mesh planet = makeSphere(planetRadius, 40, 24);
    const Vec3 light = normalised({-1.0f, 0.3f, -0.4f});
    // Light is baked into the vertex colours, since the sky materials are unlit. This has to
    // happen before the mesh is moved to planetAt: normalising the position gives the surface
    // direction only while the sphere is centred on 0.
    for (MeshVertex& v : planet.vertices) {
        const Vec3 d = normalised(v.position);
        const float land = spaceFbm(d.x * 2.5f, d.y * 2.5f, d.z * 2.5f, 643, 5);
        // Doubling the y frequency flattens the noise, which stretches the clouds into bands along
        // the latitudes.
        const float cloud =
            smooth(0.55f, 0.7f, spaceFbm(d.x * 4.0f, d.y * 8.0f, d.z * 4.0f, 645, 4));
        Rgb c = land > 0.55f ? mix(rgb(0x4A8A3A), rgb(0xB0A070), (land - 0.55f) * 4.0f)
                             : mix(rgb(0x1A4AA0), rgb(0x2A7AD0), land);
        c = mix(c, rgb(0xF4F8FF), cloud * 0.8f);
        // Full brightness is reached at a cosine of 0.75 and the night side keeps 0.12, so the
        // dark half still shows against the sky.
        const float lit = 0.12f + 0.88f * clamp01(vec3Dot(d, light) * 1.2f + 0.1f);
        v.colour = packedColour(scaled(c, lit));
    }
    planet.transform(Mat3{}, planetAt);
    // A shell 4 percent larger than the planet, added on top as a blue haze. It reaches past the
    // day side to a cosine of -0.4, and beyond that it is black and adds nothing.
    Mesh atmosphere = makeSphere(planetRadius * 1.04f, 40, 24);
    for (MeshVertex& v : atmosphere.vertices) {
        const Vec3 d = normalised(v.position);
        v.colour = packedColour(scaled(rgb(0x3A7AF0), 0.35f * clamp01(vec3Dot(d, light) + 0.4f)));
    }
    atmosphere.transform(Mat3{}, planetAt);
    Mesh moon = makeSphere(700.0f, 20, 12);
    for (MeshVertex& v : moon.vertices) {
        const Vec3 d = normalised(v.position);
        const float n = spaceFbm(d.x * 4.0f, d.y * 4.0f, d.z * 4.0f, 647, 4);
        v.colour = packedColour(
            scaled(rgb(0xC8C4BC), (0.6f + 0.5f * n) * (0.1f + 0.9f * clamp01(vec3Dot(d, light)))));
    }
    moon.transform(Mat3{}, {-6000.0f, 6000.0f, 13000.0f});
    b.model.addGeometryNode({{b.sky, b.mesh(dome)},
                             {b.additive, b.mesh(twinkles)},
                             {b.sky, b.mesh(planet)},
                             {b.additive, b.mesh(atmosphere)},
                             {b.sky, b.mesh(moon)}},
                            "backdrop_space_sky", b.root);
    b.model.addExport(0x515, b.root);
}

// Draws white clouds into the alpha channel. Noise at or below cover is clear and from cover +
// 0.18 it is at the full 0.9, so a higher cover means fewer clouds.
Canvas cloudPicture(std::uint32_t seed, float cover) {
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // The 128 texels span 4 noise cells, matching the 4 passed to fbm. The picture has to
            // repeat, as the cloud sheets run their coordinates well past one tile.
            const float n = fbm(float(x) / 32.0f, float(y) / 32.0f, 4, seed, 5);
            const float a = smooth(cover, cover + 0.18f, n);
            c.set(x, y, mix(rgb(0xC8D4E4), rgb(0xFFFFFF), a), a * 0.9f);
        }
    return c;
}

// Keeps the clouds in a geometry node of their own under a separate transform node, apart from the
// fixed sky. The order of the two cloud items, lower layer first, is part of what the game relies
// on.
void addSeaBackdrop(GdModel& model) {
    BackdropBuilder b(model, "backdrop_sea", {0.0f, -8000.0f, 0.0f}, 10000.0f);
    // The cloud layers first: the game scrolls the pictures of these two items.
    Transform identity;
    const std::uint16_t layers =
        model.addTransformNode(kGdLocalTransformNode, identity, "backdrop_sea_clouds", b.root);
    std::vector<std::array<std::uint16_t, 2>> cloudItems;
    for (int layer = 0; layer < 2; ++layer) {
        const Canvas picture = cloudPicture(651 + std::uint32_t(layer), layer == 0 ? 0.5f : 0.58f);
        const std::vector<std::uint32_t> pixels = picture.pixels();
        const std::uint16_t texture =
            model.addTexture(picture.width(), picture.height(), pixels.data());
        // Unlit, blended, both sides; the vertex alpha fades each layer out towards its rim.
        const std::uint16_t material = model.addMaterial(kSkyBlended, 0xFFFFFFFF, texture);
        const float height = layer == 0 ? 1600.0f : 2400.0f;
        const float reach = 14000.0f;
        // A flat round sheet with t as the radius. Texture coordinates come from x and z rather
        // than s and t, so the clouds do not converge at the centre; the lower layer runs to about
        // 4.7 tiles either way.
        Mesh sheet = makeSurface(16, 16, [&](float s, float t) {
            const float a = 2.0f * kPi * s;
            const float rr = reach * t;
            SurfacePoint p;
            p.position = Vec3{rr * std::cos(a), height, rr * std::sin(a)};
            p.u = p.position.x / (layer == 0 ? 3000.0f : 4500.0f);
            p.v = p.position.z / (layer == 0 ? 3000.0f : 4500.0f);
            return p;
        });
        for (MeshVertex& v : sheet.vertices) {
            // Fully opaque vertices reach to 7700 units, and the alpha falls to 0 at the 14000
            // rim, so the sheet has no visible edge.
            const float rr = std::hypot(v.position.x, v.position.z) / reach;
            v.colour = packedColour(rgb(0xFFFFFF), 1.0f - smooth(0.55f, 1.0f, rr));
        }
        cloudItems.push_back({material, model.addMesh(b.frame.toModel(sheet))});
    }
    model.addGeometryNode(cloudItems, "backdrop_sea_cloud_layers", layers);

    const float r = 18000.0f;
    Mesh dome = skySphere(r, [](float e, float) {
        return gradient(e, rgb(0x1A5A9A), rgb(0xD8F0FF), rgb(0x7AC0F0), rgb(0x2A7AE0));
    });
    Mesh ocean = makeSurface(48, 12, [&](float s, float t) {
        const float a = 2.0f * kPi * s;
        // Squaring t puts the rings close together near the viewer: the first of 12 lies at about
        // 122 units. The factor 0.98 ends the water just inside the sky sphere.
        const float rr = r * 0.98f * t * t;
        SurfacePoint p;
        p.position = Vec3{rr * std::cos(a), -2.0f, rr * std::sin(a)};
        return p;
    });
    for (MeshVertex& v : ocean.vertices) {
        const float k = std::hypot(v.position.x, v.position.z) / r;
        v.colour = packedColour(mix(rgb(0x1A6AB0), rgb(0x8AC8E8), smooth(0.3f, 1.0f, k)));
    }
    const Vec3 sunDir{0.6f, 0.7f, 1.0f};
    Mesh sun = disc(sunDir, r * 0.9f, 0.04f, 0xFFFFFFF0u, 0xFFFFF4C8u);
    Mesh islands = horizonBand(
        r * 0.9f,
        [](float a) {
            const float n = spaceFbm(std::cos(a) * 5.0f, std::sin(a) * 5.0f, 3.0f, 655, 3);
            // Where the noise is below 0.58 the top lies at -0.01, about 162 units down and so
            // under the water at -2. Above 0.64 it rises to 0.015, about 243 units up, which
            // leaves separate islands instead of a closed coast.
            return -0.01f + 0.025f * smooth(0.58f, 0.64f, n);
        },
        0xFF3A7A5Au);
    model.addGeometryNode({{b.sky, b.mesh(dome)},
                           {b.sky, b.mesh(sun)},
                           {b.sky, b.mesh(ocean)},
                           {b.sky, b.mesh(islands)}},
                          "backdrop_sea_sky", b.root);
    b.model.addExport(0x516, b.root);
}

} // namespace

// Turns are fractions of a revolution, and turnY starts from a quarter turn: turnX 0.25 is 90
// degrees about x, turnY 0.25 is 180 about y. The picture and the landmarks both depend on this
// convention through worldDirection.
Mat3 globeRotation(float turnX, float turnY) {
    Mat3 m;
    mat3RotationX(m, turnX * 2.0f * kPi);
    mat3RotateY(m, (turnY * 360.0f + 90.0f) * kPi / 180.0f);
    return m;
}

// Finds the point of the unturned globe that the bank's rotation carries to flightTarget. A
// rotation's transpose is its inverse, so applying it to the target leads back to that point. The
// result has unit length. The bank indexes kWorldTurns unchecked, so it must be valid.
Vec3 worldDirection(int bank) {
    const Mat3 m = globeRotation(kWorldTurns[bank][0], kWorldTurns[bank][1]);
    return mat3TransposedMulVec(m, flightTarget());
}

void addGlobe(GdModel& model) {
    const std::uint16_t root = model.addTransformNode(kGdTransformNode, Transform{}, "globe", 0);
    const Canvas picture = globePicture();
    const std::vector<std::uint32_t> pixels = picture.pixels();
    const std::uint16_t texture =
        model.addTexture(picture.width(), picture.height(), pixels.data());
    // A matt surface: with the specular fields present and a power of 0, no highlight glares
    // over the picture.
    const std::uint16_t surface = model.addMaterial(kLitColour | 0x800, 0xFFFFFFFF, texture);
    // Changes the material added last, so it must directly follow the addMaterial call for the
    // surface.
    model.materials.back().specularByte = 0;
    model.addGeometryNode({{surface, model.addMesh(makeSphere(kGlobeRadius, 48, 32))}},
                          "globe_surface", root);
    const std::uint16_t solid = model.addMaterial(kLitVertex, 0xFFFFFFFF);
    const std::uint16_t glow = model.addMaterial(0x00, 0xFFFFFFFF);
    static const char* const kNames[9] = {"sideshow", "western", "oriental", "space", "dino",
                                          "egypt",    "ghost",   "medieval", "sea"};
    for (int bank = 0; bank < 9; ++bank) {
        const Vec3 up = worldDirection(bank);
        Transform place;
        place.rotation = basisAlongY(up);
        // Sinks the landmark by half a percent of the radius, because its flat base would
        // otherwise stand clear of the curved ground at its edges.
        place.translation = vec3Scaled(up, kGlobeRadius * 0.995f);
        // Landmarks are about one unit tall, so this makes them about 0.15 high on the globe.
        const float size = 0.15f;
        place.scale = Vec3{size, size, size};
        const std::uint16_t node = model.addTransformNode(
            kGdLocalTransformNode, place, std::string("globe_") + kNames[bank], root);
        const Prop mark = landmark(bank);
        std::vector<std::array<std::uint16_t, 2>> items{
            {solid, model.addUntexturedMesh(mark.solid)}};
        // Landmarks without glowing parts get no second item, which avoids storing an empty mesh.
        if (!mark.glow.vertices.empty())
            items.push_back({glow, model.addUntexturedMesh(mark.glow)});
        model.addGeometryNode(items, std::string("globe_") + kNames[bank] + "_landmark", node);
    }
    model.addExport(kGlobeExport, root);
}

// Each call adds a complete tree with its own root, materials and export, so none depends on
// another. The order only decides the indices in the model; the export ids 0x511 to 0x516 are
// fixed in the functions.
void addBackdrops(GdModel& model) {
    addSpaceMapBackdrop(model);
    addDuskBackdrop(model);
    addMoonBackdrop(model);
    addDesertBackdrop(model);
    addSpaceBackdrop(model);
    addSeaBackdrop(model);
}
