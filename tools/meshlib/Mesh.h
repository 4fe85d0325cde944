#pragma once

#include <cstdint>
#include <vector>

#include "core/Math.h"

// Procedural meshes for the content generators, in the model file's conventions: y up,
// left-handed (x right, z forward), one triangle strip per mesh with front faces wound clockwise
// as seen from outside (the render queue culls counter-clockwise faces). Normals point outward
// and have unit length; texture coordinates run 0..1 over each face or around each body.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    float u = 0.0f;
    float v = 0.0f;
    ColorRGBA colour = 0xFFFFFFFF;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    // Indices into vertices, drawn as one triangle strip.
    std::vector<std::uint16_t> strip;

    // Appends a strip of indices into this mesh's vertices, joined to the strip so far by
    // degenerate triangles that keep every later triangle's winding.
    void appendStrip(const std::vector<std::uint16_t>& part);
    // Appends one triangle a, b, c (vertex indices), wound as given.
    void appendTriangle(std::uint16_t a, std::uint16_t b, std::uint16_t c);
    // Appends another mesh's vertices and strip.
    void append(const Mesh& other);
    // v' = (v * scale) x rotation + offset for positions; normals rotated (and renormalised
    // for a non-uniform scale).
    void transform(const Mat3& rotation, const Vec3& offset, const Vec3& scale = {1, 1, 1});
    void setColour(ColorRGBA colour);
    // The number of real (non-degenerate) triangles of the strip.
    int triangleCount() const;
};

// Adds a vertex and returns its index.
std::uint16_t addVertex(Mesh& mesh, const Vec3& position, const Vec3& normal, float u, float v);
// A flat rectangle centred at centre facing outward along normal, with up giving its vertical
// direction as seen from outside; halfWidth and halfHeight in model units; u runs left to right,
// v top to bottom.
void addQuad(Mesh& mesh, const Vec3& centre, const Vec3& normal, const Vec3& up, float halfWidth,
             float halfHeight);
// One flat triangle facing outward along normal (the winding is chosen from it).
void addFlatTriangle(Mesh& mesh, const Vec3& a, const Vec3& b, const Vec3& c,
                     const Vec3& normal);

// Closed bodies centred on the origin; size in model units.
Mesh makeBox(const Vec3& size);
// A ramp: full height size.y along the back (-z) face, falling to 0 at the front (+z) edge.
Mesh makeWedge(const Vec3& size);
// Axis along y; segments >= 3 around.
Mesh makeCylinder(float radius, float height, int segments);
// Base at y = -height / 2, apex at +height / 2.
Mesh makeCone(float radius, float height, int segments);
// segments >= 3 around, rings >= 2 from pole to pole.
Mesh makeSphere(float radius, int segments, int rings);
