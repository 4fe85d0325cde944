/*
 * Turns a stream of triangle shapes into counted Shape2D objects and draws them as black batches
 * scaled about the centre of an 800 x 600 surface. Reading also records how near each shape comes
 * to the origin, and drawing divides by that distance to turn its factor into a pixel scale. A
 * geometry takes one count on each shape it stores and gives it back when it is freed, after a
 * complete read or a failed one.
 */
#include "scene/Shape2D.h"

#include <cmath>

#include "core/Exception.h"
#include "core/Stream.h"
#include "platform/Renderer.h"

namespace {

constexpr float kCentreX = 400.0f;
constexpr float kCentreY = 300.0f;
constexpr float kFixedScale = 800.0f;

void releaseShape(Shape2D* shape) {
    if (shape && --shape->refCount <= 0) {
        delete shape;
    }
}

// A coordinate beyond this (in either direction) is no shape of ours: ours lie within a few
// units, and one drawn 800 times further out would leave the float range. Such a value, and
// one that is not a number at all, makes the file malformed.
constexpr float kMaxCoordinate = 1.0e6f;

float readCoordinate(Stream& stream) {
    const float v = stream.readFloat();
    // Negated so that a NaN is refused too: it compares false with everything, so a plain "greater
    // than the limit" test would let it through.
    if (!(std::fabs(v) <= kMaxCoordinate)) {
        throw IOException();
    }
    return v;
}

void notePoint(Shape2D& shape, float x, float y) {
    const float distance = std::sqrt(x * x + y * y);
    // The distance starts at 1.0, so a shape whose points all lie further out keeps 1.0.
    if (distance < shape.smallestDistance) {
        shape.smallestDistance = distance;
    }
}

std::unique_ptr<Shape2D> readShape(Stream& stream) {
    auto shape = std::make_unique<Shape2D>();
    shape->unusedA = stream.readFloat();
    shape->unusedB = stream.readFloat();
    const std::uint16_t count = stream.readU16();
    // The triangles must all be there before their memory is taken.
    if (!stream.fits(std::int64_t(count) * 24)) {
        throw IOException();
    }
    shape->triangleCount = count;
    shape->triangles = std::make_unique<Shape2DTriangle[]>(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        Shape2DTriangle& t = shape->triangles[i];
        t.x0 = readCoordinate(stream);
        t.y0 = readCoordinate(stream);
        t.x1 = readCoordinate(stream);
        t.y1 = readCoordinate(stream);
        t.x2 = readCoordinate(stream);
        t.y2 = readCoordinate(stream);
        notePoint(*shape, t.x0, t.y0);
        notePoint(*shape, t.x1, t.y1);
        notePoint(*shape, t.x2, t.y2);
    }
    // Also catches a non-number distance, which compares false above.
    if (!(shape->smallestDistance >= kMinShapeDistance)) {
        shape->smallestDistance = kMinShapeDistance;
    }
    return shape;
}

} // namespace

Geometry2D::~Geometry2D() { freeGeometry2D(*this); }

std::unique_ptr<Geometry2D> readGeometry2D(Stream& stream) {
    stream.useLittleEndian();
    auto geometry = std::make_unique<Geometry2D>();
    try {
        const std::uint16_t count = stream.readU16();
        geometry->shapes = std::make_unique<Shape2D*[]>(count);
        for (int i = 0; i < count; ++i) {
            geometry->shapes[i] = nullptr;
        }
        // Set before the first shape is read: if readShape throws, the destructor walks all the
        // slots and finds the unfilled ones null.
        geometry->shapeCount = count;
        for (int slot = count - 1; slot >= 0; --slot) {
            // A new shape has count 0, so the increment makes this geometry its one holder.
            Shape2D* shape = readShape(stream).release();
            ++shape->refCount;
            geometry->shapes[slot] = shape;
        }
    } catch (const IOException&) {
        // The geometry's destructor frees the shapes already stored.
        return nullptr;
    }
    return geometry;
}

void freeGeometry2D(Geometry2D& geometry) {
    if (geometry.shapes) {
        for (std::int32_t i = 0; i < geometry.shapeCount; ++i) {
            releaseShape(geometry.shapes[i]);
            geometry.shapes[i] = nullptr;
        }
    }
    geometry.shapes.reset();
    geometry.shapeCount = 0;
}

float mapShapeCoordinate(float c, float centre, float k) {
    // Each coordinate is judged by itself. With k = 400 the point (0.5, 1) goes to x = 400 + 200 =
    // 600, which moves with the factor, and y = 300 + 800 = 1100, which does not.
    const bool inner = c > -1.0f && c < 1.0f;
    return centre + (inner ? k * c : kFixedScale * c);
}

void drawGeometry2D(const Geometry2D& geometry, Renderer& renderer, float factor) {
    renderer.setColor(0xFF000000);
    for (std::int32_t i = 0; i < geometry.shapeCount; ++i) {
        const Shape2D* shape = geometry.shapes ? geometry.shapes[i] : nullptr;
        if (!shape) {
            continue;
        }
        renderer.beginTriangles(shape->triangleCount, nullptr);
        // The lower bound set in readShape keeps this quotient finite. Factor 0.25 and smallest
        // distance 0.5 give k = 200 / 0.5 = 400.
        const float k = factor * kFixedScale / shape->smallestDistance;
        for (std::int32_t j = 0; j < shape->triangleCount; ++j) {
            const Shape2DTriangle& t = shape->triangles[j];
            renderer.addTriangle(mapShapeCoordinate(t.x0, kCentreX, k),
                                 mapShapeCoordinate(t.y0, kCentreY, k),
                                 mapShapeCoordinate(t.x1, kCentreX, k),
                                 mapShapeCoordinate(t.y1, kCentreY, k),
                                 mapShapeCoordinate(t.x2, kCentreX, k),
                                 mapShapeCoordinate(t.y2, kCentreY, k));
        }
        renderer.endTriangles();
    }
}
