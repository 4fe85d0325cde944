#pragma once

#include <cstdint>
#include <memory>

class Renderer;
class Stream;

// Flat shapes made of triangles, read from a ".2dg" file and drawn in black over the whole
// 800 x 600 surface as a mask: the screen-change wipe's iris.
struct Shape2DTriangle {
    float x0, y0, x1, y1, x2, y2;
};

struct Shape2D {
    float unusedA = 0.0f; // stored in the file, not used in drawing
    float unusedB = 0.0f;
    std::int32_t triangleCount = 0;
    std::unique_ptr<Shape2DTriangle[]> triangles;
    // The smallest distance of any point from the origin, at most 1.0 and at least
    // kMinShapeDistance (a point at the origin would make the draw scale infinite).
    float smallestDistance = 1.0f;
    std::int32_t refCount = 0; // geometries holding this shape
};

constexpr float kMinShapeDistance = 1e-6f;

// The shapes of one file. Owns its array; each shape is shared by count and freed by the last
// geometry that holds it.
struct Geometry2D {
    Geometry2D() = default;
    Geometry2D(const Geometry2D&) = delete;
    Geometry2D& operator=(const Geometry2D&) = delete;
    ~Geometry2D();

    std::int32_t shapeCount = 0;
    std::unique_ptr<Shape2D*[]> shapes; // shapeCount entries, none null after a read
};

// Reads a geometry (little-endian): u16 shape count; per shape two floats, a u16 triangle count
// and six floats per triangle. The shapes go into the array from the last slot to the first, so
// the file's first shape is drawn last. Null (with everything read so far freed) when the
// stream ends early or a coordinate is not a number or lies more than a million units out.
std::unique_ptr<Geometry2D> readGeometry2D(Stream& stream);
// Drops each shape's count, freeing those that reach 0, then the array; the geometry is empty
// afterwards.
void freeGeometry2D(Geometry2D& geometry);
// Draws every shape in array order in black, one triangle batch each, centred on (400, 300):
// with k = factor x 800 / smallest distance, a coordinate c inside (-1, 1) goes to k c pixels
// from the centre and any other to 800 c. Factor 0 collapses the inner part onto the centre;
// 1 puts the nearest inner point 800 pixels out.
void drawGeometry2D(const Geometry2D& geometry, Renderer& renderer, float factor);
// The pixel coordinate of one shape coordinate c around centre (400 or 300) with scale k.
float mapShapeCoordinate(float c, float centre, float k);
