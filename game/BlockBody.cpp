/*
 * Sweeps a moving sphere against the flat faces of block bodies and tests whether two bodies
 * overlap on the floor. sweepSphere first rejects bodies by their bounding sphere, then tries each
 * quad and triangle; a hit goes into the shared gHitRecord only when it is nearer than the one
 * already there. The record's fraction is thus both result and limit, and it must be reset before
 * a new sweep begins. The contact stored is the sphere's centre at the moment of touching, not the
 * point touched. Bodies in a grid report carried moves to it and leave it when destroyed.
 */
#include "game/BlockBody.h"

#include "game/BlockGrid.h"
#include "game/PlayCatalogue.h"

#include <cmath>

HitRecord gHitRecord;

namespace {

std::uint64_t gFaceTests = 0;

// Normalised, or zero for a zero vector (degenerate faces then never pass a test).
Vec3 unit(Vec3 v) {
    const float len = vec3Length(v);
    if (len > 0.0f)
        return vec3Scaled(v, 1.0f / len);
    return Vec3{};
}

// The normal comes from the two edges that meet at the first vertex, so the other vertices must
// lie in that plane. Each edge normal lies in the plane and points out of the face, provided the
// vertices run in order around it.
template <int N>
void setFace(Vec3 (&p)[N], Vec3 (&edgeNormal)[N], Vec3& normal, const Vec3* vertices) {
    Vec3 e[N];
    for (int i = 0; i < N; ++i) {
        p[i] = vertices[i];
    }
    for (int i = 0; i < N; ++i)
        e[i] = unit(vec3Sub(p[(i + 1) % N], p[i]));
    normal = unit(vec3Cross(e[N - 1], e[0]));
    for (int i = 0; i < N; ++i)
        edgeNormal[i] = unit(vec3Cross(e[i], normal));
}

// Inside means strictly behind each edge; a point exactly on an edge fails. The edge normals are
// at right angles to the face normal, so a sphere centre floating above the plane can be tested
// without projecting it first.
template <int N> bool pointInFace(const Vec3 (&p)[N], const Vec3 (&edgeNormal)[N], const Vec3& q) {
    for (int i = 0; i < N; ++i)
        if (vec3Dot(vec3Sub(q, p[i]), edgeNormal[i]) >= 0.0f)
            return false;
    return true;
}

constexpr float kPushOut = 0.00001f;

} // namespace

void setQuadFace(QuadFace& face, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    const Vec3 v[4] = {p0, p1, p2, p3};
    setFace<4>(face.p, face.edgeNormal, face.normal, v);
}

void setTriangleFace(TriangleFace& face, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 v[3] = {p0, p1, p2};
    setFace<3>(face.p, face.edgeNormal, face.normal, v);
}

bool pointInQuad(const QuadFace& face, const Vec3& p) {
    return pointInFace<4>(face.p, face.edgeNormal, p);
}

bool pointInTriangle(const TriangleFace& face, const Vec3& p) {
    return pointInFace<3>(face.p, face.edgeNormal, p);
}

std::uint64_t sweepFaceTestCount() {
    return gFaceTests;
}

// g and f are the centre's distances from the plane before and after the move. With radius 0.25, g
// = 1 and f = -1, the sphere touches at (1 - 0.25) / (1 + 1) = 0.375 of the move.
bool sweepSpherePlane(const Vec3& n, float d, const Sphere& sphere, const Vec3& move,
                      float& fraction, Vec3& contact) {
    const float r = sphere.radius;
    const Vec3& p = sphere.centre;
    const float g = vec3Dot(n, p) - d;
    if (g <= r) {
        if (g < kPushOut)
            return false; // the centre is behind the plane
        // Already touching: the centre is set a hair more than r from the plane, so that the next
        // sweep does not begin in contact again. The direction of the move plays no part here.
        contact = vec3Add(p, vec3Scaled(n, r - g + kPushOut));
        fraction = 0.0f;
        return true;
    }
    const float f = g + vec3Dot(n, move);
    // No hit when the move does not approach the plane or ends before the sphere reaches it. It
    // also ensures g - f is above zero for the division.
    if (f >= g || f >= r)
        return false;
    fraction = (g - r) / (g - f);
    // Stops slightly short of the exact fraction, so rounding does not leave the sphere inside the
    // plane.
    contact = vec3Add(p, vec3Scaled(move, fraction - kPushOut));
    return true;
}

// For planes that belong to no body, which the null body in the record tells the reader of a hit.
bool sweepSpherePlaneNearest(const BoundaryPlane& plane, const Sphere& sphere, const Vec3& move) {
    float fraction = 0.0f;
    Vec3 contact;
    if (!sweepSpherePlane(plane.normal, plane.distance, sphere, move, fraction, contact))
        return false;
    if (!(fraction < gHitRecord.fraction))
        return false;
    gHitRecord.fraction = fraction;
    gHitRecord.contact = contact;
    gHitRecord.normal = plane.normal;
    gHitRecord.breaking = false;
    gHitRecord.body = nullptr;
    return true;
}

// Finds when the centre comes within r of the line through a and b, by solving a quadratic in t.
// On entry fraction is the limit to beat; it, contact and normal are written only on a hit. The
// normal is left with length r, and sweepSphereQuad normalises it.
bool sweepSphereEdge(const Sphere& sphere, const Vec3& move, const Vec3& a, const Vec3& b,
                     float& fraction, Vec3& contact, Vec3& normal) {
    const float r = sphere.radius;
    const Vec3& p = sphere.centre;
    const Vec3 e = vec3Sub(b, a);
    const Vec3 q = vec3Sub(p, a);
    const float bb = vec3Dot(e, move);
    const float c = vec3Dot(e, e);
    const float ee = vec3Dot(move, move);
    const float l = vec3Dot(q, move);
    const float f2 = bb * bb - c * ee;
    const float limit = fraction;
    if (std::fabs(f2) > 0.0000001f) {
        const float i = vec3Dot(e, q);
        const float b2 = bb * i - c * l;
        // Example: an edge of length 1 up the y axis, radius 0.25, the centre 1 away level with a,
        // and a move of 2 straight at it. f2 is -4, b2 is 2 and disc is 0.25, so the roots are
        // 0.625 and 0.375, and the smaller is the first touch.
        const float disc = b2 * b2 - f2 * (c * r * r + i * i - c * vec3Dot(q, q));
        if (disc <= 0.0f)
            return false;
        const float root = std::sqrt(disc);
        const float t0 = (-b2 - root) / f2;
        const float t1 = (root - b2) / f2;
        const float t = t0 < t1 ? t0 : t1;
        // A sphere that already overlaps the line has its earlier root at or below zero and gets
        // no edge hit.
        if (!(t > 0.0f && t < limit))
            return false;
        const Vec3 hit = vec3Add(p, vec3Scaled(move, t));
        // w / c is the place along the edge, 0 at a and 1 at b. Outside that range the sphere
        // touched only the line's extension.
        const float w = vec3Dot(e, vec3Sub(hit, a));
        if (!(w >= 0.0f && w <= c))
            return false;
        fraction = t;
        contact = hit;
        normal = vec3Sub(hit, vec3Add(a, vec3Scaled(e, w / c)));
        return true;
    }
    // Parallel to the segment: the start vertex as a point.
    const float disc = l * l - ee * (vec3Dot(q, q) - r * r);
    // This branch also takes a zero move or an edge of zero length. With a zero move, ee and l are
    // 0 and so is disc, so it returns before dividing by ee.
    if (disc <= 0.0f)
        return false;
    const float root = std::sqrt(disc);
    const float t0 = (root - l) / ee;
    const float t1 = (-l - root) / ee;
    const float t = t0 < t1 ? t0 : t1;
    if (!(t > 0.0f && t < limit))
        return false;
    fraction = t;
    contact = vec3Add(p, vec3Scaled(move, t));
    normal = vec3Sub(contact, a);
    return true;
}

// Tries the inside of the face first and then its four edges, which catch a sphere that clips the
// rim while its centre is outside the face. Each test starts from the best fraction so far, so the
// nearest of the five remains. Parallel edges check only their start vertex; the far one is the
// start of the next edge.
bool sweepSphereQuad(const QuadFace& face, const Sphere& sphere, const Vec3& move) {
    ++gFaceTests;
    bool recorded = false;
    float fraction = 0.0f;
    Vec3 contact;
    if (sweepSpherePlane(face.normal, vec3Dot(face.normal, face.p[0]), sphere, move, fraction,
                         contact) &&
        pointInQuad(face, contact) && fraction < gHitRecord.fraction) {
        gHitRecord.fraction = fraction;
        gHitRecord.normal = face.normal;
        gHitRecord.contact = contact;
        recorded = true;
    }
    for (int i = 0; i < 4; ++i) {
        float t = gHitRecord.fraction;
        Vec3 normal;
        if (sweepSphereEdge(sphere, move, face.p[i], face.p[(i + 1) % 4], t, contact, normal)) {
            gHitRecord.fraction = t;
            gHitRecord.contact = contact;
            gHitRecord.normal = normal;
            recorded = true;
        }
    }
    if (recorded)
        gHitRecord.normal = unit(gHitRecord.normal);
    return recorded;
}

// Tests only the inside of the face. Unlike a quad, a triangle has no edge sweep, so a sphere
// whose centre passes outside the rim is not caught here.
bool sweepSphereTriangle(const TriangleFace& face, const Sphere& sphere, const Vec3& move) {
    ++gFaceTests;
    float fraction = 0.0f;
    Vec3 contact;
    if (sweepSpherePlane(face.normal, vec3Dot(face.normal, face.p[0]), sphere, move, fraction,
                         contact) &&
        pointInTriangle(face, contact) && fraction < gHitRecord.fraction) {
        gHitRecord.fraction = fraction;
        gHitRecord.normal = face.normal;
        gHitRecord.contact = contact;
        return true;
    }
    return false;
}

// A negative count is taken as zero, since converting it to size_t would ask for an enormous
// number of faces.
BlockBody::BlockBody(int quadCount, int triangleCount)
    : quads(std::size_t(quadCount > 0 ? quadCount : 0)),
      triangles(std::size_t(triangleCount > 0 ? triangleCount : 0)) {}

std::uint16_t BlockBody::typeId() const {
    return blockType ? blockType->id : 0;
}

bool BlockBody::isBumper() const {
    return blockType && isBumperType(blockType->id);
}

// Keeps the cosine and sine that the overlap test uses, so heading must not be written on its own.
// The grid is not told; setCarriedHeading does that.
void BlockBody::setHeading(float degrees) {
    heading = degrees;
    const float radians = degrees * 0.017453292f;
    headingCos = std::cos(radians);
    headingSin = std::sin(radians);
}

// The grid must forget the body before its memory goes, or it would keep a dangling pointer.
BlockBody::~BlockBody() {
    if (gridSlot.grid)
        gridSlot.grid->remove(*this);
}

void BlockBody::setCarriedPlace(float x, float z) {
    position.x = x;
    position.z = z;
    if (gridSlot.grid)
        gridSlot.grid->move(*this);
}

// The grid is updated only when the cosine or sine differs from the pair stored in the slot, which
// saves the move when the heading has not changed.
void BlockBody::setCarriedHeading(float degrees) {
    setHeading(degrees);
    if (gridSlot.grid && !(gridSlot.headingCos == headingCos && gridSlot.headingSin == headingSin))
        gridSlot.grid->move(*this);
}

// Sphere and move must already be relative to the body, because position and heading are not
// applied here.
bool BlockBody::sweepSphere(const Sphere& sphere, const Vec3& move) {
    const Vec3& p = sphere.centre;
    const float big = boundingRadius + sphere.radius;
    const float r2 = big * big;
    const float d = vec3Dot(p, p);
    const float pm = vec3Dot(p, move);
    if (d > r2) {
        if (pm > 0.0f)
            return false;
        // Still outside at the end: the move's progress towards the body is too short. With the
        // centre 5 away, a combined radius of 1 and a move of 2 straight in, d + pm is 15 and 225
        // exceeds 25 x 1, so it is a miss.
        if (d + pm > 0.0f && d * r2 < (d + pm) * (d + pm))
            return false;
    }
    const Vec3 cross = vec3Cross(p, move);
    // Compares squared distances, avoiding a root: the path's line passes the body's centre
    // further away than the combined radius.
    if (r2 * vec3Dot(move, move) < vec3Dot(cross, cross))
        return false;

    bool recorded = false;
    for (const QuadFace& face : quads) {
        if (sweepSphereQuad(face, sphere, move)) {
            // Each later recorded hit is nearer than the one before, so the flag left at the end
            // belongs to the nearest face.
            gHitRecord.breaking = face.canBreak != 0;
            recorded = true;
        }
    }
    for (const TriangleFace& face : triangles) {
        if (sweepSphereTriangle(face, sphere, move)) {
            gHitRecord.breaking = face.canBreak != 0;
            recorded = true;
        }
    }
    if (!recorded)
        return false;
    gHitRecord.body = this;
    gHitRecord.breaking = gHitRecord.breaking && breakable;
    gHitRecord.kick = 0.0f;
    // Makes a body built of flat faces bounce as if it were round. A contact at (0.3, 0.2, 0.4)
    // gives the normal (0.6, 0, 0.8).
    if (radialNormals) {
        // A contact on the vertical axis has no horizontal direction: the face normal stays.
        const Vec3 radial = unit(Vec3{gHitRecord.contact.x, 0.0f, gHitRecord.contact.z});
        if (radial.x != 0.0f || radial.z != 0.0f)
            gHitRecord.normal = radial;
    }
    if (isBumper())
        gHitRecord.kick = 9.0f;
    return true;
}

// Each call checks only the axes of the body it is called on, so both directions are needed to
// find a gap between turned boxes.
bool BlockBody::overlaps(const BlockBody& other) const {
    return overlapsOneWay(other) && other.overlapsOneWay(*this);
}

// Works in this body's frame: px and pz are the offset to the other centre, and c and s the cosine
// and sine of the heading between the two. The projected half sizes of both bodies add up to the
// reach on each axis.
bool BlockBody::overlapsOneWay(const BlockBody& other) const {
    const float cA = headingCos, sA = headingSin;
    const float cB = other.headingCos, sB = other.headingSin;
    const float dx = other.position.x - position.x;
    const float dz = other.position.z - position.z;
    const float pz = cA * dz + sA * dx;
    const float c = sB * sA + cA * cB;
    const float s = sB * cA - cB * sA;
    const float u = c * other.halfDepth;
    const float w = -(s * other.halfWidth);
    const float zReach = halfDepth + std::fabs(u) + std::fabs(w);
    // The 0.01 lets neighbours touch. With two half depths of 0.5 the reach is 1: a distance of 1
    // is clear, while 0.99 gives 0.9901 and still counts as overlapping on this axis.
    if (pz * pz + 0.01f >= zReach * zReach)
        return false;
    const float px = cA * dx - sA * dz;
    const float v = other.halfWidth * c;
    const float m = s * other.halfDepth;
    const float xReach = halfWidth + std::fabs(v) + std::fabs(m);
    if (px * px + 0.01f >= xReach * xReach)
        return false;
    if (!blockType || blockType->sizeClass != 2)
        return true;
    // A body of size class 2 fills only the half of its box on the negative side of a diagonal. dd
    // tells on which side the other's centre lies, scaled by the half sizes.
    const float dd = halfDepth * px - pz * halfWidth;
    if (dd <= -0.01f)
        return true;
    const float ff = v * halfDepth - w * halfWidth;
    const float hh = m * halfDepth - u * halfWidth;
    // The sums are the same measure for the other box's corners; one corner on the filled side is
    // enough. The fourth corner is tested separately below, because a body of size class 2 has
    // nothing there.
    if (dd - ff + hh < -0.01f || dd - ff - hh < -0.01f || dd + ff + hh < -0.01f)
        return true;
    return other.blockType && other.blockType->sizeClass != 2 && dd + ff - hh < -0.01f;
}

// Returns true while time is left; reaching exactly zero already counts as finished.
bool BlockBody::tickDying(float dt) {
    dyingTimer -= dt;
    return dyingTimer > 0.0f;
}

// Measures the vertices of all faces, so it must run again after they change. Height is the full
// size but width and depth are halves: a bat of width 2 gets 1, 2 and 0.05. The centre is not
// stored, so faces should be built around the body's own axis, and boundingRadius has to be set
// separately.
void BlockBody::updateBounds() {
    bool any = false;
    Vec3 lo, hi;
    auto take = [&](const Vec3& v) {
        if (!any) {
            lo = hi = v;
            any = true;
            return;
        }
        lo.x = std::fmin(lo.x, v.x), hi.x = std::fmax(hi.x, v.x);
        lo.y = std::fmin(lo.y, v.y), hi.y = std::fmax(hi.y, v.y);
        lo.z = std::fmin(lo.z, v.z), hi.z = std::fmax(hi.z, v.z);
    };
    for (const QuadFace& f : quads)
        for (const Vec3& v : f.p)
            take(v);
    for (const TriangleFace& f : triangles)
        for (const Vec3& v : f.p)
            take(v);
    halfWidth = (hi.x - lo.x) / 2.0f;
    height = hi.y - lo.y;
    halfDepth = (hi.z - lo.z) / 2.0f;
}
