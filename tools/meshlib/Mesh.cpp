#include "tools/meshlib/Mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

Vec3 unit(Vec3 v) {
    const float length = vec3Length(v);
    return length > 0.0f ? vec3Scaled(v, 1.0f / length) : v;
}

// Joins a grid of rows x columns vertices, row after row from index first, into one strip band
// per pair of neighbouring rows. Each band pairs the vertices of a column, the later row's first
// when laterRowFirst, which decides the side the band faces.
void appendGridBands(Mesh& mesh, std::size_t first, int rows, int columns, bool laterRowFirst) {
    for (int row = 0; row + 1 < rows; ++row) {
        const std::size_t lower = first + std::size_t(row) * std::size_t(columns);
        const std::size_t upper = lower + std::size_t(columns);
        std::vector<std::uint16_t> band;
        for (int i = 0; i < columns; ++i) {
            band.push_back(std::uint16_t((laterRowFirst ? upper : lower) + std::size_t(i)));
            band.push_back(std::uint16_t((laterRowFirst ? lower : upper) + std::size_t(i)));
        }
        mesh.appendStrip(band);
    }
}

} // namespace

void Mesh::appendStrip(const std::vector<std::uint16_t>& part) {
    if (part.empty()) {
        return;
    }
    if (!strip.empty()) {
        // Two repeated indices make empty triangles; a third keeps the next real triangle at an
        // even position, where the strip keeps the written winding.
        const std::uint16_t last = strip.back();
        strip.push_back(last);
        if (strip.size() % 2 == 0) {
            strip.push_back(last);
        }
        strip.push_back(part.front());
    }
    strip.insert(strip.end(), part.begin(), part.end());
}

void Mesh::appendTriangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    appendStrip({a, b, c});
}

void Mesh::append(const Mesh& other) {
    const auto base = static_cast<std::uint16_t>(vertices.size());
    assert(vertices.size() + other.vertices.size() <= 65536);
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    std::vector<std::uint16_t> part;
    part.reserve(other.strip.size());
    for (const std::uint16_t index : other.strip) {
        part.push_back(static_cast<std::uint16_t>(base + index));
    }
    // The other strip already carries its own joins; joining keeps its parity as it was.
    appendStrip(part);
}

void Mesh::transform(const Mat3& rotation, const Vec3& offset, const Vec3& scale) {
    const Vec3 inverseScale{1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z};
    for (MeshVertex& vertex : vertices) {
        const Vec3 scaled{vertex.position.x * scale.x, vertex.position.y * scale.y,
                          vertex.position.z * scale.z};
        vertex.position = vec3Add(mat3MulVec(rotation, scaled), offset);
        // Normals take the inverse scale so that they stay perpendicular to the surface.
        const Vec3 n{vertex.normal.x * inverseScale.x, vertex.normal.y * inverseScale.y,
                     vertex.normal.z * inverseScale.z};
        vertex.normal = unit(mat3MulVec(rotation, n));
    }
}

void Mesh::setColour(ColorRGBA colour) {
    for (MeshVertex& vertex : vertices) {
        vertex.colour = colour;
    }
}

int Mesh::triangleCount() const {
    int count = 0;
    for (std::size_t i = 2; i < strip.size(); ++i) {
        const std::uint16_t a = strip[i - 2];
        const std::uint16_t b = strip[i - 1];
        const std::uint16_t c = strip[i];
        if (a != b && b != c && a != c) {
            ++count;
        }
    }
    return count;
}

Vec3 normalised(const Vec3& v) {
    return unit(v);
}

Mat3 rotationX(float angle) {
    Mat3 m;
    mat3RotationX(m, angle);
    return m;
}

Mat3 rotationY(float angle) {
    Mat3 m;
    mat3RotationY(m, angle);
    return m;
}

Mat3 rotationZ(float angle) {
    Mat3 m;
    mat3RotationZ(m, angle);
    return m;
}

Mesh placed(Mesh mesh, const Vec3& at, const Mat3& rotation, const Vec3& scale) {
    mesh.transform(rotation, at, scale);
    return mesh;
}

std::uint16_t addVertex(Mesh& mesh, const Vec3& position, const Vec3& normal, float u, float v) {
    assert(mesh.vertices.size() < 65536);
    MeshVertex vertex;
    vertex.position = position;
    vertex.normal = unit(normal);
    vertex.u = u;
    vertex.v = v;
    mesh.vertices.push_back(vertex);
    return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
}

void addQuad(Mesh& mesh, const Vec3& centre, const Vec3& normal, const Vec3& up, float halfWidth,
             float halfHeight) {
    const Vec3 n = unit(normal);
    const Vec3 u = unit(up);
    // Seen from outside the viewer looks along -n; with y up and z forward its right hand is
    // up x forward.
    const Vec3 right = unit(vec3Cross(u, vec3Scaled(n, -1.0f)));
    const Vec3 r = vec3Scaled(right, halfWidth);
    const Vec3 h = vec3Scaled(u, halfHeight);
    const std::uint16_t tl = addVertex(mesh, vec3Add(vec3Sub(centre, r), h), n, 0.0f, 0.0f);
    const std::uint16_t tr = addVertex(mesh, vec3Add(vec3Add(centre, r), h), n, 1.0f, 0.0f);
    const std::uint16_t bl = addVertex(mesh, vec3Sub(vec3Sub(centre, r), h), n, 0.0f, 1.0f);
    const std::uint16_t br = addVertex(mesh, vec3Sub(vec3Add(centre, r), h), n, 1.0f, 1.0f);
    mesh.appendStrip({tl, tr, bl, br});
}

void addFlatTriangle(Mesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c,
                     const Vec3& normal) {
    // A triangle a, b, c at an even strip position is a front face when (b - a) x (c - a)
    // points along the outward normal.
    const bool keep = vec3Dot(vec3Cross(vec3Sub(b, a), vec3Sub(c, a)), normal) > 0.0f;
    const Vec3& second = keep ? b : c;
    const Vec3& third = keep ? c : b;
    const std::uint16_t ia = addVertex(mesh, a, normal, 0.5f, 0.0f);
    const std::uint16_t ib = addVertex(mesh, second, normal, 0.0f, 1.0f);
    const std::uint16_t ic = addVertex(mesh, third, normal, 1.0f, 1.0f);
    mesh.appendTriangle(ia, ib, ic);
}

Mesh makeBox(const Vec3& size) {
    Mesh mesh;
    const float hx = size.x * 0.5f;
    const float hy = size.y * 0.5f;
    const float hz = size.z * 0.5f;
    addQuad(mesh, {0, 0, -hz}, {0, 0, -1}, {0, 1, 0}, hx, hy);
    addQuad(mesh, {0, 0, hz}, {0, 0, 1}, {0, 1, 0}, hx, hy);
    addQuad(mesh, {-hx, 0, 0}, {-1, 0, 0}, {0, 1, 0}, hz, hy);
    addQuad(mesh, {hx, 0, 0}, {1, 0, 0}, {0, 1, 0}, hz, hy);
    addQuad(mesh, {0, hy, 0}, {0, 1, 0}, {0, 0, 1}, hx, hz);
    addQuad(mesh, {0, -hy, 0}, {0, -1, 0}, {0, 0, -1}, hx, hz);
    return mesh;
}

Mesh makeBoxBetween(const Vec3& lo, const Vec3& hi) {
    return placed(makeBox(vec3Sub(hi, lo)), vec3Scaled(vec3Add(lo, hi), 0.5f));
}

Mesh makeWedge(const Vec3& size) {
    Mesh mesh;
    const float hx = size.x * 0.5f;
    const float hy = size.y * 0.5f;
    const float hz = size.z * 0.5f;
    addQuad(mesh, {0, 0, -hz}, {0, 0, -1}, {0, 1, 0}, hx, hy);
    addQuad(mesh, {0, -hy, 0}, {0, -1, 0}, {0, 0, -1}, hx, hz);
    // The slope runs from the top of the back face down to the front bottom edge.
    const Vec3 slopeNormal = unit({0.0f, size.z, size.y});
    const Vec3 slopeUp = unit({0.0f, size.y, -size.z});
    const float slopeHalf = 0.5f * std::sqrt(size.y * size.y + size.z * size.z);
    addQuad(mesh, {0, 0, 0}, slopeNormal, slopeUp, hx, slopeHalf);
    for (const float side : {-1.0f, 1.0f}) {
        const float x = side * hx;
        addFlatTriangle(mesh, {x, hy, -hz}, {x, -hy, -hz}, {x, -hy, hz}, {side, 0, 0});
    }
    return mesh;
}

namespace {

// A disc of the given radius at height y facing up (+1) or down (-1): one triangle per
// segment around a shared centre.
void addCap(Mesh& mesh, float radius, float y, float facing, int segments) {
    const Vec3 normal{0.0f, facing, 0.0f};
    // Texture coordinates map the disc onto the square.
    auto add = [&](float x, float z) {
        return addVertex(mesh, {x, y, z}, normal, 0.5f + 0.5f * x / radius,
                         0.5f - 0.5f * z / radius);
    };
    const std::uint16_t centre = add(0.0f, 0.0f);
    std::vector<std::uint16_t> rim;
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        rim.push_back(add(radius * std::cos(a), radius * std::sin(a)));
    }
    // As addFlatTriangle decides: (a, b, c) is a front face when (b - a) x (c - a) points along
    // the normal. Around +y a growing angle turns that cross product down.
    const bool forward = facing < 0.0f;
    for (int i = 0; i < segments; ++i) {
        if (forward) {
            mesh.appendTriangle(centre, rim[std::size_t(i)], rim[std::size_t(i + 1)]);
        } else {
            mesh.appendTriangle(centre, rim[std::size_t(i + 1)], rim[std::size_t(i)]);
        }
    }
}

} // namespace

// Around the y axis a point is (cos a, y, sin a): a growing angle moves rightward as seen from
// outside, so columns written bottom then top keep the clockwise front faces.
Mesh makeCylinder(float radius, float height, int segments) {
    assert(segments >= 3);
    Mesh mesh;
    const float hy = height * 0.5f;
    std::vector<std::uint16_t> side;
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float a = 2.0f * kPi * t;
        const Vec3 n{std::cos(a), 0.0f, std::sin(a)};
        side.push_back(addVertex(mesh, {radius * n.x, -hy, radius * n.z}, n, t, 1.0f));
        side.push_back(addVertex(mesh, {radius * n.x, hy, radius * n.z}, n, t, 0.0f));
    }
    mesh.appendStrip(side);
    addCap(mesh, radius, hy, 1.0f, segments);
    addCap(mesh, radius, -hy, -1.0f, segments);
    return mesh;
}

Mesh makeCone(float radius, float height, int segments) {
    assert(segments >= 3);
    Mesh mesh;
    const float hy = height * 0.5f;
    const float slant = std::atan2(radius, height);
    std::vector<std::uint16_t> side;
    for (int i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float a = 2.0f * kPi * t;
        const Vec3 n{std::cos(a) * std::cos(slant), std::sin(slant), std::sin(a) * std::cos(slant)};
        side.push_back(
            addVertex(mesh, {radius * std::cos(a), -hy, radius * std::sin(a)}, n, t, 1.0f));
        side.push_back(addVertex(mesh, {0.0f, hy, 0.0f}, n, t, 0.0f));
    }
    mesh.appendStrip(side);
    addCap(mesh, radius, -hy, -1.0f, segments);
    return mesh;
}

Mesh makeSphere(float radius, int segments, int rings) {
    assert(segments >= 3 && rings >= 2);
    Mesh mesh;
    const int columns = segments + 1;
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float polar = kPi * v;
        // The poles are exact: sin(kPi) in floats is not 0, which would leave the last ring
        // a tiny inside-out fan.
        const bool pole = ring == 0 || ring == rings;
        const float ringRadius = pole ? 0.0f : std::sin(polar);
        const float height = ring == 0 ? 1.0f : (ring == rings ? -1.0f : std::cos(polar));
        for (int i = 0; i < columns; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segments);
            const float a = 2.0f * kPi * u;
            const Vec3 n{std::cos(a) * ringRadius, height, std::sin(a) * ringRadius};
            addVertex(mesh, vec3Scaled(n, radius), n, u, v);
        }
    }
    appendGridBands(mesh, 0, rings + 1, columns, true);
    return mesh;
}

void Mesh::mapUv(const std::function<void(MeshVertex& vertex)>& map) {
    for (MeshVertex& vertex : vertices) {
        map(vertex);
    }
}

Mesh makeTorus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments) {
    assert(ringSegments >= 3 && tubeSegments >= 3);
    Mesh mesh;
    for (int i = 0; i <= ringSegments; ++i) {
        const float a = 2.0f * kPi * float(i) / float(ringSegments);
        for (int j = 0; j <= tubeSegments; ++j) {
            const float b = 2.0f * kPi * float(j) / float(tubeSegments);
            const Vec3 n{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
            const Vec3 p{std::cos(a) * ringRadius + n.x * tubeRadius,
                         std::sin(a) * ringRadius + n.y * tubeRadius, n.z * tubeRadius};
            addVertex(mesh, p, n, float(i) / float(ringSegments), float(j) / float(tubeSegments));
        }
    }
    const int row = tubeSegments + 1;
    for (int i = 0; i < ringSegments; ++i) {
        std::vector<std::uint16_t> part;
        for (int j = 0; j <= tubeSegments; ++j) {
            part.push_back(std::uint16_t(i * row + j));
            part.push_back(std::uint16_t((i + 1) * row + j));
        }
        mesh.appendStrip(part);
    }
    return mesh;
}

Mesh makeLathe(const std::vector<ProfilePoint>& profile, int segments) {
    assert(profile.size() >= 2 && segments >= 3);
    // Each profile point becomes one ring per side of a sharp edge: a repeated point ends one
    // smooth run and starts the next, so the two rings there carry different normals.
    struct Ring {
        ProfilePoint point;
        float radial = 0.0f; // the normal's component away from the axis
        float up = 0.0f;     // and along it
        float along = 0.0f;  // length along the profile from its first point
    };
    std::vector<std::vector<Ring>> runs(1);
    float length = 0.0f;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        if (i > 0) {
            const float dr = profile[i].radius - profile[i - 1].radius;
            const float dy = profile[i].height - profile[i - 1].height;
            const float step = std::sqrt(dr * dr + dy * dy);
            if (step < 1e-6f) {
                runs.push_back({});
            }
            length += step;
        }
        runs.back().push_back({profile[i], 0.0f, 0.0f, length});
    }
    for (std::vector<Ring>& run : runs) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            // The outward normal of the profile is its tangent (dr, dy) turned to (dy, -dr);
            // a point between two segments takes their mean.
            const Ring& before = run[i == 0 ? 0 : i - 1];
            const Ring& after = run[i + 1 < run.size() ? i + 1 : i];
            const float dr = after.point.radius - before.point.radius;
            const float dy = after.point.height - before.point.height;
            const float k = std::sqrt(dr * dr + dy * dy);
            run[i].radial = k > 0.0f ? dy / k : 1.0f;
            run[i].up = k > 0.0f ? -dr / k : 0.0f;
        }
    }
    Mesh mesh;
    for (const std::vector<Ring>& run : runs) {
        if (run.size() < 2) {
            continue;
        }
        const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
        const int columns = segments + 1;
        for (const Ring& ring : run) {
            for (int i = 0; i < columns; ++i) {
                const float u = float(i) / float(segments);
                const float a = 2.0f * kPi * u;
                const Vec3 n{std::cos(a) * ring.radial, ring.up, std::sin(a) * ring.radial};
                const Vec3 p{std::cos(a) * ring.point.radius, ring.point.height,
                             std::sin(a) * ring.point.radius};
                addVertex(mesh, p, n, u, length > 0.0f ? 1.0f - ring.along / length : 0.0f);
            }
        }
        // Each band lists the lower ring's vertex before the upper one's, as the cylinder does.
        appendGridBands(mesh, base, int(run.size()), columns, false);
    }
    return mesh;
}

Mesh makeSurface(int ns, int nt, const std::function<SurfacePoint(float s, float t)>& at) {
    assert(ns >= 1 && nt >= 1);
    Mesh mesh;
    const float hs = 0.25f / float(ns);
    const float ht = 0.25f / float(nt);
    for (int j = 0; j <= nt; ++j) {
        const float t = float(j) / float(nt);
        for (int i = 0; i <= ns; ++i) {
            const float s = float(i) / float(ns);
            const SurfacePoint point = at(s, t);
            const float s0 = std::max(0.0f, s - hs), s1 = std::min(1.0f, s + hs);
            const float t0 = std::max(0.0f, t - ht), t1 = std::min(1.0f, t + ht);
            const Vec3 ds = vec3Sub(at(s1, t).position, at(s0, t).position);
            const Vec3 dt = vec3Sub(at(s, t1).position, at(s, t0).position);
            Vec3 n = vec3Cross(ds, dt);
            if (vec3Length(n) < 1e-12f) {
                // A pole: the derivatives a little way in give the direction.
                const float ti = t < 0.5f ? t + 2.0f * ht : t - 2.0f * ht;
                const Vec3 ds2 = vec3Sub(at(s1, ti).position, at(s0, ti).position);
                const Vec3 dt2 = vec3Sub(at(s, std::min(1.0f, ti + ht)).position,
                                         at(s, std::max(0.0f, ti - ht)).position);
                n = vec3Cross(ds2, dt2);
            }
            addVertex(mesh, point.position, n, point.u, point.v);
        }
    }
    const int columns = ns + 1;
    appendGridBands(mesh, 0, nt + 1, columns, true);
    return mesh;
}

Mesh makeHeightField(float x0, float z0, float x1, float z1, int nx, int nz,
                     const std::function<float(float x, float z)>& height,
                     const std::function<ColorRGBA(float x, float z, float y)>& colour,
                     float uvScale) {
    // s runs along z and t along x, so that d/ds x d/dt points up.
    Mesh mesh = makeSurface(nz, nx, [&](float s, float t) {
        const float x = x0 + (x1 - x0) * t;
        const float z = z0 + (z1 - z0) * s;
        SurfacePoint p;
        p.position = Vec3{x, height(x, z), z};
        p.u = x * uvScale;
        p.v = z * uvScale;
        return p;
    });
    for (MeshVertex& vertex : mesh.vertices) {
        vertex.colour = colour(vertex.position.x, vertex.position.z, vertex.position.y);
    }
    return mesh;
}

Mat3 basisAlongY(const Vec3& direction) {
    const Vec3 y = unit(direction);
    const Vec3 helper = std::fabs(y.y) < 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 x = unit(vec3Cross(helper, y));
    const Vec3 z = vec3Cross(x, y);
    return Mat3{{x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z}};
}

Mesh makeTube(const Vec3& a, const Vec3& b, float radius, int segments, bool open) {
    const Vec3 d = vec3Sub(b, a);
    const float length = vec3Length(d);
    Mesh mesh;
    if (open) {
        mesh = makeLathe({{radius, -length * 0.5f}, {radius, length * 0.5f}}, segments);
    } else {
        mesh = makeCylinder(radius, length, segments);
    }
    mesh.transform(basisAlongY(d), vec3Scaled(vec3Add(a, b), 0.5f));
    return mesh;
}

Mesh makeCapsule(const Vec3& a, const Vec3& b, float radius, int segments) {
    const Vec3 d = vec3Sub(b, a);
    const float half = vec3Length(d) * 0.5f;
    std::vector<ProfilePoint> profile;
    const int cap = std::max(2, segments / 4);
    for (int i = 0; i <= cap; ++i) {
        const float angle = -0.5f * kPi + 0.5f * kPi * float(i) / float(cap);
        profile.push_back({radius * std::cos(angle), -half + radius * std::sin(angle)});
    }
    for (int i = 0; i <= cap; ++i) {
        const float angle = 0.5f * kPi * float(i) / float(cap);
        profile.push_back({radius * std::cos(angle), half + radius * std::sin(angle)});
    }
    Mesh mesh = makeLathe(profile, segments);
    mesh.transform(basisAlongY(d), vec3Scaled(vec3Add(a, b), 0.5f));
    return mesh;
}
