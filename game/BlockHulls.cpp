/*
 * Builds unit-size collision bodies for the brick shapes and turns them into placed copies. The
 * build functions fill a BlockBody with quad or triangle faces, either from fixed corners or from
 * a mesh, and placeBlockBody() scales and turns those faces into a new body while the hull stays
 * unchanged. The extents of a hull are those of the full unit cell, whatever its faces cover. Both
 * mesh builders answer null for input they refuse, so their result needs a check before it is
 * placed.
 */
#include "game/BlockHulls.h"

#include "core/Random.h"
#include "game/BlockBody.h"

#include <cmath>

namespace {

// The bounding radius is left to the caller; only the extents are common to all hulls.
std::unique_ptr<BlockBody> unitHull(int quadCount, int triangleCount) {
    auto hull = std::make_unique<BlockBody>(quadCount, triangleCount);
    hull->halfWidth = 0.5f;
    hull->height = 1.0f;
    hull->halfDepth = 0.5f;
    return hull;
}

// Exact comparison, with no tolerance: two different indices count as a repeat when their
// positions are equal, while positions a hair apart do not.
bool sameVertex(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

std::unique_ptr<BlockBody> buildBoxPatternHull(float x0, float x1, float y0, float y1, float z0,
                                               float z1) {
    // Corners a to d lie directly above e to h. Each face below lists its corners
    // counter-clockwise as seen from outside; swapping two of them would turn its normal inward.
    const Vec3 a{x0, y1, z1}, b{x1, y1, z1}, c{x0, y1, z0}, d{x1, y1, z0};
    const Vec3 e{x0, y0, z1}, f{x1, y0, z1}, g{x0, y0, z0}, h{x1, y0, z0};
    auto hull = unitHull(6, 0);
    setQuadFace(hull->quads[0], a, b, d, c); // top
    setQuadFace(hull->quads[1], c, d, h, g); // back
    setQuadFace(hull->quads[2], d, b, f, h); // right
    setQuadFace(hull->quads[3], a, c, g, e); // left
    setQuadFace(hull->quads[4], b, a, e, f); // front
    setQuadFace(hull->quads[5], g, h, f, e); // bottom
    return hull;
}

std::unique_ptr<BlockBody> buildBoxHull() {
    auto hull = buildBoxPatternHull(-0.5f, 0.5f, 0.0f, 1.0f, -0.5f, 0.5f);
    // Half the diagonal of the unit footprint: sqrt(0.25 + 0.25).
    hull->boundingRadius = 0.707f;
    return hull;
}

std::unique_ptr<BlockBody> buildPrismHull() {
    // The box corners without the one at +x, -z: the cut runs from b to c, so the diagonal face
    // looks towards +x and -z.
    const Vec3 a{-0.5f, 1.0f, 0.5f}, b{0.5f, 1.0f, 0.5f}, c{-0.5f, 1.0f, -0.5f};
    const Vec3 e{-0.5f, 0.0f, 0.5f}, f{0.5f, 0.0f, 0.5f}, g{-0.5f, 0.0f, -0.5f};
    auto hull = unitHull(3, 2);
    setQuadFace(hull->quads[0], a, e, f, b);      // front
    setQuadFace(hull->quads[1], a, c, g, e);      // left
    setQuadFace(hull->quads[2], b, f, g, c);      // diagonal
    setTriangleFace(hull->triangles[0], a, b, c); // top
    setTriangleFace(hull->triangles[1], e, g, f); // bottom
    hull->boundingRadius = 0.707f;
    return hull;
}

// Shapes 2 to 7 differ only in the box their faces cover and set no bounding radius. This one is
// 0.8 wide and deep and spans y 0.2 to 0.84.
std::unique_ptr<BlockBody> buildHullShape2() {
    return buildBoxPatternHull(-0.4f, 0.4f, 0.2f, 0.84f, -0.4f, 0.4f);
}
std::unique_ptr<BlockBody> buildHullShape3() {
    return buildBoxPatternHull(-0.4f, 0.4f, 0.0f, 1.0f, -0.4f, 0.4f);
}
std::unique_ptr<BlockBody> buildHullShape4() {
    return buildBoxPatternHull(-0.5f, 0.5f, 0.2f, 0.84f, -0.4f, 0.4f);
}
std::unique_ptr<BlockBody> buildHullShape5() {
    return buildBoxPatternHull(-0.4f, 0.5f, 0.0f, 0.9f, -0.4f, 0.4f);
}
std::unique_ptr<BlockBody> buildHullShape6() {
    return buildBoxPatternHull(-0.5f, 0.4f, 0.2f, 0.84f, -0.4f, 0.5f);
}
std::unique_ptr<BlockBody> buildHullShape7() {
    return buildBoxPatternHull(-0.5f, 0.4f, 0.1f, 1.0f, -0.4f, 0.4f);
}

// Slides a window of three vertices along each strip. Distinct vertices 0, 1, 2, 3 give (0, 1, 2)
// and then, with the winding flipped, (1, 3, 2).
std::unique_ptr<BlockBody> buildMeshHull(std::span<const StripPrimitive> primitives) {
    // The triangles are gathered first, bounded by the table limit, so a mesh that would
    // overflow is refused before any body is made.
    Vec3 table[kMaxHullTriangles][3];
    int made = 0;
    for (const StripPrimitive& primitive : primitives) {
        // Far outside a unit-size mesh, so the first vertex of a strip is taken as new.
        Vec3 last{1000000.0f, 1000000.0f, 1000000.0f};
        Vec3 slot[3];
        int slots = 0;
        bool winding = true;
        int counted = 0;
        for (const std::uint16_t index : primitive.indices) {
            if (index >= primitive.positions.size())
                return nullptr;
            const Vec3 v = primitive.positions[index];
            if (sameVertex(v, last)) {
                // The window shrinks to this one vertex, so the next two distinct ones close a
                // triangle. The value of last already equals it.
                slot[0] = v;
                slots = 1;
            } else {
                slot[slots] = v;
                if (slots == 2) {
                    // Tested before the write, so exactly kMaxHullTriangles triangles still fit.
                    if (made == kMaxHullTriangles)
                        return nullptr;
                    table[made][0] = slot[0];
                    table[made][1] = winding ? slot[1] : slot[2];
                    table[made][2] = winding ? slot[2] : slot[1];
                    ++made;
                    slot[0] = slot[1];
                    slot[1] = slot[2];
                    last = slot[2];
                } else {
                    last = v;
                    ++slots;
                }
            }
            // Repeats count too, because the winding follows the position in the strip: A, B, C,
            // C, D, E gives (A, B, C) and then (C, E, D).
            ++counted;
            if (counted >= 3)
                winding = !winding;
        }
    }
    if (made == 0)
        return nullptr;
    auto hull = unitHull(0, made);
    for (int i = 0; i < made; ++i)
        setTriangleFace(hull->triangles[std::size_t(i)], table[i][0], table[i][1], table[i][2]);
    return hull;
}

std::unique_ptr<BlockBody> buildMeshHull(std::span<const Vec3> triangleVertices) {
    const std::size_t n = triangleVertices.size();
    if (n == 0 || n % 3 != 0 || n / 3 > std::size_t(kMaxHullTriangles))
        return nullptr;
    // The limit was checked first, so the cast to int cannot lose anything.
    auto hull = unitHull(0, int(n / 3));
    for (std::size_t i = 0; i < n / 3; ++i)
        setTriangleFace(hull->triangles[i], triangleVertices[3 * i], triangleVertices[3 * i + 1],
                        triangleVertices[3 * i + 2]);
    return hull;
}

std::unique_ptr<BlockBody> placeBlockBody(const BlockBody& hull, float sx, float sy, float sz,
                                          float heading, bool atLeastHalf) {
    auto body = std::make_unique<BlockBody>(int(hull.quads.size()), int(hull.triangles.size()));
    float fx = sx, fy = sy, fz = sz;
    if (atLeastHalf) {
        fx = fx < 0.5f ? 0.5f : fx;
        fy = fy < 0.5f ? 0.5f : fy;
        fz = fz < 0.5f ? 0.5f : fz;
    }
    const float radians = heading * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Scales first, then turns about the y axis, with no translation. At heading 90 and width 2,
    // (0.5, 0, 0) becomes (0, 0, -1).
    auto place = [&](const Vec3& v) {
        return Vec3{c * fx * v.x + s * fz * v.z, fy * v.y, -s * fx * v.x + c * fz * v.z};
    };
    for (std::size_t i = 0; i < hull.quads.size(); ++i) {
        const QuadFace& from = hull.quads[i];
        QuadFace& to = body->quads[i];
        // setQuadFace() is given only the corners, so the flag has to be copied by itself.
        to.canBreak = from.canBreak;
        setQuadFace(to, place(from.p[0]), place(from.p[1]), place(from.p[2]), place(from.p[3]));
    }
    for (std::size_t i = 0; i < hull.triangles.size(); ++i) {
        const TriangleFace& from = hull.triangles[i];
        TriangleFace& to = body->triangles[i];
        to.canBreak = from.canBreak;
        setTriangleFace(to, place(from.p[0]), place(from.p[1]), place(from.p[2]));
    }
    body->halfWidth = sx * hull.halfWidth;
    body->height = sy * hull.height;
    body->halfDepth = sz * hull.halfDepth;
    // From the sizes the faces were made with: a raised small brick must not be rejected by a
    // sphere smaller than its faces.
    body->boundingRadius = std::sqrt(fx * fx + fy * fy + fz * fz);
    // A random part from 0 to 1 gives 0.25 to 0.5. Each placed body draws one number, so the
    // number of bodies shifts what later callers of the stream receive.
    body->supportTimer = (randomFloat(1.0f) + 1.0f) * 0.25f;
    return body;
}
