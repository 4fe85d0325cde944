#pragma once

#include <cstdint>
#include <functional>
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
    // Rewrites every vertex's texture coordinates from its position and normal.
    void mapUv(const std::function<void(MeshVertex& vertex)>& map);
    // The number of real (non-degenerate) triangles of the strip.
    int triangleCount() const;
};

// v scaled to unit length; a zero vector stays zero.
Vec3 normalised(const Vec3& v);
// Rotations as values (core's mat3RotationX and its kin).
Mat3 rotationX(float angle);
Mat3 rotationY(float angle);
Mat3 rotationZ(float angle);
// The mesh scaled, turned, then moved (Mesh::transform as a value).
Mesh placed(Mesh mesh, const Vec3& at, const Mat3& rotation = Mat3{},
            const Vec3& scale = {1.0f, 1.0f, 1.0f});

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
// The axis-aligned box between two corners.
Mesh makeBoxBetween(const Vec3& lo, const Vec3& hi);
// A ramp: full height size.y along the back (-z) face, falling to 0 at the front (+z) edge.
Mesh makeWedge(const Vec3& size);
// Axis along y; segments >= 3 around.
Mesh makeCylinder(float radius, float height, int segments);
// Base at y = -height / 2, apex at +height / 2.
Mesh makeCone(float radius, float height, int segments);
// segments >= 3 around, rings >= 2 from pole to pole.
Mesh makeSphere(float radius, int segments, int rings);
// A ring about the z axis in the plane z = 0: ring radius R, tube radius r; u runs around the
// ring, v around the tube.
Mesh makeTorus(float ringRadius, float tubeRadius, int ringSegments, int tubeSegments);
// A body of revolution about the y axis through the profile points (radius, height), listed from
// the bottom up; a point repeated makes a sharp edge there, a radius of 0 closes the body on the
// axis. u runs around (0 along +x, 0.25 along +z), v down the profile by length (0 at the last
// point, 1 at the first).
struct ProfilePoint {
    float radius = 0.0f;
    float height = 0.0f;
};
Mesh makeLathe(const std::vector<ProfilePoint>& profile, int segments);

// A point of a parametric surface: its position and its texture coordinates.
struct SurfacePoint {
    Vec3 position;
    float u = 0.0f;
    float v = 0.0f;
};
// A grid of (ns + 1) x (nt + 1) points from at(s, t), s and t in [0, 1]. The outward side is the
// one that d(at)/ds x d(at)/dt points to; normals come from those derivatives (central
// differences), so the surface is smooth wherever the parametrisation is.
Mesh makeSurface(int ns, int nt, const std::function<SurfacePoint(float s, float t)>& at);
// Terrain over the rectangle x0..x1, z0..z1 in nx x nz cells, facing up: height(x, z) and the
// vertex colour colour(x, z, height); u = x x uvScale, v = z x uvScale.
Mesh makeHeightField(float x0, float z0, float x1, float z1, int nx, int nz,
                     const std::function<float(float x, float z)>& height,
                     const std::function<ColorRGBA(float x, float z, float y)>& colour,
                     float uvScale);
// A rod of the given radius with round ends from a to b.
Mesh makeCapsule(const Vec3& a, const Vec3& b, float radius, int segments);
// A cylinder (open = no end caps) whose axis runs from a to b.
Mesh makeTube(const Vec3& a, const Vec3& b, float radius, int segments, bool open = false);

// A rotation that turns +y onto the unit direction (rows: x', dir, z').
Mat3 basisAlongY(const Vec3& direction);
