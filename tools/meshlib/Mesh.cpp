#include "tools/meshlib/Mesh.h"

#include <cassert>
#include <cmath>

namespace {

Vec3 unit(Vec3 v) {
    const float length = vec3Length(v);
    return length > 0.0f ? vec3Scaled(v, 1.0f / length) : v;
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
    if (!strip.empty() && !part.empty()) {
        const std::uint16_t last = strip.back();
        strip.push_back(last);
        if (strip.size() % 2 == 0) {
            strip.push_back(last);
        }
        strip.push_back(part.front());
    }
    strip.insert(strip.end(), part.begin(), part.end());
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

// A disc of the given radius at height y facing up (+1) or down (-1), one triangle per segment.
void addCap(Mesh& mesh, float radius, float y, float facing, int segments) {
    const Vec3 normal{0.0f, facing, 0.0f};
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        addFlatTriangle(mesh, {0.0f, y, 0.0f},
                        {radius * std::cos(a0), y, radius * std::sin(a0)},
                        {radius * std::cos(a1), y, radius * std::sin(a1)}, normal);
    }
    // Cap texture coordinates map the disc onto the square.
    for (std::size_t i = mesh.vertices.size() - static_cast<std::size_t>(segments) * 3;
         i < mesh.vertices.size(); ++i) {
        MeshVertex& vertex = mesh.vertices[i];
        vertex.u = 0.5f + 0.5f * vertex.position.x / radius;
        vertex.v = 0.5f - 0.5f * vertex.position.z / radius;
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
    for (int ring = 0; ring < rings; ++ring) {
        std::vector<std::uint16_t> band;
        for (int i = 0; i < columns; ++i) {
            band.push_back(static_cast<std::uint16_t>((ring + 1) * columns + i));
            band.push_back(static_cast<std::uint16_t>(ring * columns + i));
        }
        mesh.appendStrip(band);
    }
    return mesh;
}
