#pragma once

#include "core/Math.h"

#include <cstdint>
#include <memory>
#include <span>

class BlockBody;

// Collision hulls: unit-size bodies (x and z -0.5..0.5 about the base centre, y 0..1) that every
// placed brick copies, scaled by its size and turned by its heading. Each hull has half width
// 0.5, height 1 and half depth 0.5; the box and prism also carry a bounding radius of 0.707
// (placing computes its own).

// The box x0..x1, y0..y1, z0..z1 as six quads (top, back, right, left, front, bottom) whose
// face normals point outward.
std::unique_ptr<BlockBody> buildBoxPatternHull(float x0, float x1, float y0, float y1, float z0,
                                               float z1);
std::unique_ptr<BlockBody> buildBoxHull();
// The triangular footprint z >= x: three side quads and two triangles.
std::unique_ptr<BlockBody> buildPrismHull();
std::unique_ptr<BlockBody> buildHullShape2();
std::unique_ptr<BlockBody> buildHullShape3();
std::unique_ptr<BlockBody> buildHullShape4();
std::unique_ptr<BlockBody> buildHullShape5();
std::unique_ptr<BlockBody> buildHullShape6();
std::unique_ptr<BlockBody> buildHullShape7();

// The most triangles a mesh hull holds.
constexpr int kMaxHullTriangles = 512;

// One primitive of a mesh as a triangle strip: vertex positions and the strip's indices.
struct StripPrimitive {
    std::span<const Vec3> positions;
    std::span<const std::uint16_t> indices;
};

// A hull of triangles read from a mesh's primitives as triangle strips: an index whose vertex
// repeats the previous one restarts the strip at that vertex, the winding alternates from the
// third index on, and no degenerate (repeated-vertex) triangle is made. Null when the mesh
// gives no triangle, an index is outside its positions, or it would take more than
// kMaxHullTriangles triangles (refused whole rather than cut, which would leave a hole).
std::unique_ptr<BlockBody> buildMeshHull(std::span<const StripPrimitive> primitives);
// The same from plain triangles, three vertices each in outward (counter-clockwise seen from
// outside) order; null for none, a count not divisible by 3, or more than kMaxHullTriangles.
std::unique_ptr<BlockBody> buildMeshHull(std::span<const Vec3> triangleVertices);

// A new body copying a hull's faces scaled by (sx, sy, sz) and turned by heading (degrees):
// vertex (x, y, z) becomes (c sx x + s sz z, sy y, -s sx x + c sz z), normals recomputed. With
// atLeastHalf each size below 0.5 is raised to 0.5 for the faces. The extents are the hull's
// times the unraised sizes (not turned); the bounding radius is taken from the sizes the faces
// use, so it always encloses them.
std::unique_ptr<BlockBody> placeBlockBody(const BlockBody& hull, float sx, float sy, float sz,
                                          float heading, bool atLeastHalf);
