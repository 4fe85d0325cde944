#pragma once

#include "core/Math.h"
#include "game/PlayCatalogue.h"

#include <cstdint>
#include <memory>
#include <vector>

class BlockBody;

// The block catalogue of play on its real hulls, for gameplay tests: every built-in block type
// with its size class, radial flag and hull (the fixed builders, and for mesh-hull types
// buildMeshHull of a convex shape built here in code, since no display mesh exists in a test),
// and the built-in materials 1..60 with their breakable flags and break-sound kinds. Sample
// texels are 0xFF000000 | id << 8 | i so debris colours can be traced to their material.

// The convex hull of a small point set as outward-wound triangles (three vertices each); faces
// with more than three points come out as every outward triangle of their points. For test
// shapes of a handful of points.
std::vector<Vec3> convexHullTriangles(const std::vector<Vec3>& points);

// The code-built shape of a block type whose hull is taken from a mesh (its own or another
// type's): outward triangles; empty for a type with a fixed hull.
std::vector<Vec3> testShapeTriangles(std::uint16_t typeId);

// A catalogue of the 56 block types in table order and the materials 1..60.
std::unique_ptr<HullCatalogue> makeTestBlockCatalogue();

// The block type ids of the built-in table, in table order.
const std::vector<std::uint16_t>& builtInBlockTypeIds();

// The corners of every face of body's hull: the quads' four each, then the triangles' three.
std::vector<Vec3> hullVertices(const BlockBody& body);
