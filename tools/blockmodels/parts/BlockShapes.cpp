/*
 * Builds the block shapes and objects of the themes model and joins the other export families to
 * them. A shape starts as a soup of loose triangles, each knowing the side it faces, filled by the
 * hull, surface and fan builders and turned or mirrored by mapSoup. Only meshFromSoup settles the
 * winding and makes an indexed mesh. addBlockExports walks kExports, takes shapes from shapeSoup
 * and coloured object parts from objectParts, and gives each entry its nodes and export id.
 * makeThemesModel runs it first, then the sky, globe, backdrops and grounds on the same model.
 */
#include "tools/blockmodels/parts/BlockShapes.h"

#include "tools/blockmodels/parts/ThemeGrounds.h"
#include "tools/blockmodels/parts/WorldModels.h"
#include "tools/effectassets/parts/PlayModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;
// A block spans kL to kH in x and z but 0 to 1 in y. That is why the turns below mirror height
// with 1 - y and shift by 0.5 whenever they exchange y with another axis.
constexpr float kL = -0.5f;
constexpr float kH = 0.5f;

// Render flags of the materials written here.
constexpr std::uint32_t kLitColour = 0x11;
// One grey material in this colour is shared by all the plain shapes; the objects bring a colour
// for each part instead.
constexpr ColorRGBA kShapeDefaultColour = 0xFFC8C8C8u;

// A corner with its own normal and texture position, so neighbouring triangles can share a smooth
// normal or keep a hard edge between them.
struct SoupVertex {
    Vec3 position;
    Vec3 normal;
    float u = 0.0f;
    float v = 0.0f;
};

// The order of the three corners means nothing here. Builders and mirrors may leave it either way
// round, because meshFromSoup compares it with outward and swaps two corners where needed. A wrong
// outward therefore turns the triangle inside out.
struct SoupTriangle {
    SoupVertex v[3];
    Vec3 outward; // the side the triangle faces
    bool top = false; // mapped to the second texture of a two-texture material
};

using Soup = std::vector<SoupTriangle>;

// A zero vector comes back as it is, which avoids a division by zero.
Vec3 unit(Vec3 v) {
    const float length = vec3Length(v);
    return length > 0.0f ? vec3Scaled(v, 1.0f / length) : v;
}

// Texture coordinates of a point on a flat face, projected along the face's main axis.
void projectUv(const Vec3& p, const Vec3& n, float& u, float& v) {
    // The largest part of the normal picks the plane to project on, and a tie goes to y. The 45
    // degree slope of wedgeUp has equal y and z parts, so it is textured from above: v runs from 1
    // at its low edge (z -0.5) to 0 at its high edge (z 0.5).
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    if (ay >= ax && ay >= az) {
        u = p.x + 0.5f;
        v = 0.5f - p.z;
    } else if (ax >= az) {
        // Opposite sides run u in opposite directions. On all upright sides v is 0 at the top of
        // the block and 1 at the floor.
        u = n.x > 0 ? 0.5f - p.z : p.z + 0.5f;
        v = 1.0f - p.y;
    } else {
        u = n.z < 0 ? p.x + 0.5f : 0.5f - p.x;
        v = 1.0f - p.y;
    }
}

// A flat convex polygon (vertices in order around it) facing along normal.
void addFlatPolygon(Soup& soup, const std::vector<Vec3>& polygon, const Vec3& normal) {
    const Vec3 n = unit(normal);
    // Fans out from the first corner, so n corners give n - 2 triangles: two for a square, none
    // for fewer than three points. The polygon must be convex, or the fan would cover ground
    // outside it.
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        SoupTriangle t;
        const Vec3 corners[3] = {polygon[0], polygon[i], polygon[i + 1]};
        for (int k = 0; k < 3; ++k) {
            t.v[k].position = corners[k];
            t.v[k].normal = n;
            projectUv(corners[k], n, t.v[k].u, t.v[k].v);
        }
        t.outward = n;
        // Above 0.5 means the face tilts less than 60 degrees from level. A 45 degree slope (0.71)
        // counts as top, an upright wall (0) does not.
        t.top = n.y > 0.5f;
        soup.push_back(t);
    }
}

// The convex hull of points as flat polygons (brute force: few points).
void addConvexHull(Soup& soup, const std::vector<Vec3>& points) {
    // One tolerance in block units serves for lying on a plane, for equal plane offsets and for
    // equal points, so distinct corners must be further apart than this.
    constexpr float kEps = 1e-4f;
    std::vector<std::pair<Vec3, float>> planes;
    const std::size_t n = points.size();
    // Tries the plane through every three points and keeps those with the whole set on one side. A
    // cube's 8 corners make 56 triples, which come down to 6 planes. The work grows with the
    // fourth power of the number of points, so keep the sets small.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                Vec3 normal = vec3Cross(vec3Sub(points[j], points[i]), vec3Sub(points[k], points[i]));
                // Three points in a line span no plane, and their near-zero normal could not be
                // scaled to length 1.
                if (vec3Length(normal) < 1e-6f)
                    continue;
                normal = unit(normal);
                bool anyAbove = false;
                bool anyBelow = false;
                for (const Vec3& p : points) {
                    const float d = vec3Dot(normal, vec3Sub(p, points[i]));
                    anyAbove |= d > kEps;
                    anyBelow |= d < -kEps;
                }
                // With points on both sides the plane cuts through the solid and is no face of it.
                if (anyAbove && anyBelow)
                    continue;
                // The solid lies on the side the normal points to, so the normal is reversed to
                // face outwards.
                if (anyAbove)
                    normal = vec3Scaled(normal, -1.0f);
                // A face with more than three corners is found several times, a cube's square side
                // by four triples. Keeping a plane only once avoids drawing the same face on top
                // of itself.
                const float offset = vec3Dot(normal, points[i]);
                bool known = false;
                for (const auto& plane : planes)
                    if (vec3Dot(plane.first, normal) > 1.0f - 1e-5f &&
                        std::fabs(plane.second - offset) < kEps)
                        known = true;
                if (!known)
                    planes.emplace_back(normal, offset);
            }
    for (const auto& [normal, offset] : planes) {
        // Collects every input point on the plane, not just the three that found it, so a square
        // side becomes one polygon of four corners.
        std::vector<Vec3> face;
        for (const Vec3& p : points)
            if (std::fabs(vec3Dot(normal, p) - offset) < kEps) {
                bool duplicate = false;
                for (const Vec3& q : face)
                    duplicate |= vec3Length(vec3Sub(p, q)) < kEps;
                if (!duplicate)
                    face.push_back(p);
            }
        Vec3 centre;
        for (const Vec3& p : face)
            centre = vec3Add(centre, p);
        centre = vec3Scaled(centre, 1.0f / float(face.size()));
        // Sorts the corners by their angle around the face's centre, measured in two perpendicular
        // directions within the plane. The points arrive in input order, and addFlatPolygon's fan
        // would cross itself if they were not put in order around the rim first.
        const Vec3 e1 = unit(vec3Sub(face[0], centre));
        const Vec3 e2 = vec3Cross(normal, e1);
        std::sort(face.begin(), face.end(), [&](const Vec3& a, const Vec3& b) {
            const Vec3 da = vec3Sub(a, centre);
            const Vec3 db = vec3Sub(b, centre);
            return std::atan2(vec3Dot(da, e2), vec3Dot(da, e1)) <
                   std::atan2(vec3Dot(db, e2), vec3Dot(db, e1));
        });
        addFlatPolygon(soup, face, normal);
    }
}

// A smooth surface over the parameter square: point(s, t) gives position, normal and texture
// coordinates; ns x nt cells, two triangles each.
using SurfaceFn = std::function<SoupVertex(float s, float t)>;
void addSurface(Soup& soup, int ns, int nt, const SurfaceFn& at) {
    // Each cell asks for its own four corners. On a closed surface the last column is computed at
    // s = 1, not taken from s = 0, so the texture runs on to its end instead of jumping back
    // across the last cell.
    for (int i = 0; i < ns; ++i)
        for (int j = 0; j < nt; ++j) {
            const SoupVertex a = at(float(i) / ns, float(j) / nt);
            const SoupVertex b = at(float(i + 1) / ns, float(j) / nt);
            const SoupVertex c = at(float(i + 1) / ns, float(j + 1) / nt);
            const SoupVertex d = at(float(i) / ns, float(j + 1) / nt);
            const SoupVertex tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& tri : tris) {
                SoupTriangle t;
                Vec3 sum;
                for (int k = 0; k < 3; ++k) {
                    t.v[k] = tri[k];
                    sum = vec3Add(sum, tri[k].normal);
                }
                // A cell that closes to a point (a pole) has a degenerate half; leave it out.
                const Vec3 g = vec3Cross(vec3Sub(tri[1].position, tri[0].position),
                                         vec3Sub(tri[2].position, tri[0].position));
                // A full ball of 24 x 12 cells loses one triangle per cell in its top and bottom
                // rows: 576 - 48 = 528 remain.
                if (vec3Length(g) < 1e-7f)
                    continue;
                // The facing comes from the sum of the corner normals, so the surface function has
                // to return normals that point out of the solid.
                t.outward = unit(sum);
                t.top = t.outward.y > 0.5f;
                soup.push_back(t);
            }
        }
}

// Scales the normal to length 1, so callers can pass any vector with the right direction, such as
// the slope vectors of the frustum and the cone.
SoupVertex vertex(const Vec3& p, const Vec3& n, float u, float v) {
    SoupVertex out;
    out.position = p;
    out.normal = unit(n);
    out.u = u;
    out.v = v;
    return out;
}

// Flat fan of a curve of points closed by a centre point (a disc or part of one).
void addFan(Soup& soup, const Vec3& centre, const std::vector<Vec3>& rim, const Vec3& normal) {
    // Joins neighbouring rim points only and does not close the rim. A full disc needs its first
    // point repeated at the end, as circle gives it; a partial one stays open between its two
    // ends.
    for (std::size_t i = 0; i + 1 < rim.size(); ++i)
        addFlatPolygon(soup, {centre, rim[i], rim[i + 1]}, normal);
}

// Every position and normal through f; windings are chosen again when the mesh is made.
void mapSoup(Soup& soup, const std::function<Vec3(const Vec3&)>& point,
             const std::function<Vec3(const Vec3&)>& direction) {
    // The normals go through direction alone, so the two functions must describe the same turn or
    // mirror; a stretch would need different handling of the normals. Texture coordinates are left
    // alone, so a turned shape carries its picture with it.
    for (SoupTriangle& t : soup) {
        for (SoupVertex& v : t.v) {
            v.position = point(v.position);
            v.normal = unit(direction(v.normal));
        }
        t.outward = unit(direction(t.outward));
        // Tested again after the turn: when a wedge is flipped, its former floor face becomes the
        // top one.
        t.top = t.outward.y > 0.5f;
    }
}

// Upside down within the block: y becomes 1 - y.
Soup flippedY(Soup soup) {
    // A mirror and not a turn, so x and z stay put and a shape's raised corner remains over the
    // same footprint corner.
    mapSoup(
        soup, [](const Vec3& p) { return Vec3{p.x, 1.0f - p.y, p.z}; },
        [](const Vec3& n) { return Vec3{n.x, -n.y, n.z}; });
    return soup;
}

// x and y exchanged about the block centre: a shape standing along y lies along x.
Soup swappedXY(Soup soup) {
    // The top end of a cylinder's axis, (0, 1, 0), lands on (0.5, 0.5, 0), the middle of the +x
    // side, and the bottom end on the middle of the -x side.
    mapSoup(
        soup, [](const Vec3& p) { return Vec3{p.y - 0.5f, p.x + 0.5f, p.z}; },
        [](const Vec3& n) { return Vec3{n.y, n.x, n.z}; });
    return soup;
}

// Laid on its side: the shape's up (+y) points at the bat (-z), its base on the back face.
Soup sideways(Soup soup) {
    // A tip at (0, 1, 0) lands on (0, 0.5, -0.5), the middle of the side facing the bat, and the
    // base centre (0, 0, 0) on (0, 0.5, 0.5).
    mapSoup(
        soup, [](const Vec3& p) { return Vec3{p.x, p.z + 0.5f, 0.5f - p.y}; },
        [](const Vec3& n) { return Vec3{n.x, n.z, -n.y}; });
    return soup;
}

Soup convex(const std::vector<Vec3>& points) {
    Soup soup;
    addConvexHull(soup, points);
    return soup;
}

// Corners of the unit block.
Vec3 corner(float x, float y, float z) { return Vec3{x, y, z}; }

// An empty list gives all eight corners. A removed point that is not a corner of the block has no
// effect.
std::vector<Vec3> cubeCornersExcept(const std::vector<Vec3>& removed) {
    std::vector<Vec3> points;
    for (float y : {0.0f, 1.0f})
        for (float z : {kL, kH})
            for (float x : {kL, kH}) {
                const Vec3 p{x, y, z};
                bool skip = false;
                for (const Vec3& r : removed)
                    skip |= vec3Length(vec3Sub(p, r)) < 1e-5f;
                if (!skip)
                    points.push_back(p);
            }
    return points;
}

// An ellipsoid part about centre with radii r, polar angle from 0 (top) to phiMax.
void addEllipsoid(Soup& soup, const Vec3& centre, const Vec3& r, float phiMax, int segments,
                  int rings) {
    // s goes round the vertical axis and t down from the top. The normal divides the direction by
    // the radii: with unequal radii the surface does not face straight away from its centre. In
    // hemisphereUp, twice as high as it is wide in radius, normals between top and rim lean
    // further outwards than the direction d.
    addSurface(soup, segments, rings, [&](float s, float t) {
        const float theta = s * 2.0f * kPi;
        const float phi = t * phiMax;
        const Vec3 d{std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)};
        const Vec3 p{centre.x + r.x * d.x, centre.y + r.y * d.y, centre.z + r.z * d.z};
        const Vec3 n{d.x / r.x, d.y / r.y, d.z / r.z};
        // v follows the polar angle, so half an ellipsoid uses only the upper half of the texture,
        // 0 to 0.5.
        return vertex(p, n, s, t * phiMax / kPi);
    });
}

std::vector<Vec3> circle(const Vec3& centre, float radius, int segments, float a0 = 0.0f,
                         float a1 = 2.0f * kPi) {
    // Returns segments + 1 points. On a full turn the last one falls on the first again, which is
    // what closes the disc in addFan.
    std::vector<Vec3> rim;
    for (int i = 0; i <= segments; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / float(segments);
        rim.push_back({centre.x + radius * std::cos(a), centre.y, centre.z + radius * std::sin(a)});
    }
    return rim;
}

// A frustum about the y axis at (cx, cz): radius r0 at y0 to r1 at y1, capped.
void addFrustum(Soup& soup, float cx, float cz, float r0, float r1, float y0, float y1,
                int segments, bool caps = true) {
    // The upward part of the side's normal for an outward part of 1. The lowest tier of the fir
    // tree goes from radius 0.46 to 0 over a height of 0.4, so the slope is 0.46 / 0.4 = 1.15. A
    // straight cylinder gets 0. The two heights must differ.
    const float slope = (r0 - r1) / (y1 - y0);
    addSurface(soup, segments, 1, [&](float s, float t) {
        const float a = s * 2.0f * kPi;
        const float r = r0 + (r1 - r0) * t;
        const Vec3 p{cx + r * std::cos(a), y0 + (y1 - y0) * t, cz + r * std::sin(a)};
        return vertex(p, {std::cos(a), slope, std::sin(a)}, s * 2.0f, 1.0f - t);
    });
    if (caps) {
        // A radius of 0 is a tip with nothing to cap.
        if (r1 > 0.0f)
            addFan(soup, {cx, y1, cz}, circle({cx, y1, cz}, r1, segments), {0, 1, 0});
        if (r0 > 0.0f)
            addFan(soup, {cx, y0, cz}, circle({cx, y0, cz}, r0, segments), {0, -1, 0});
    }
}

// --- The shapes, each in its "up" form where the family has several ---

Soup cube() { return convex(cubeCornersExcept({})); }

Soup wedgeUp() {
    // The slope climbs from the floor at the bat's side (z -0.5) to full height at the back (z
    // 0.5).
    return convex({corner(kL, 0, kL), corner(kH, 0, kL), corner(kL, 0, kH), corner(kH, 0, kH),
                   corner(kL, 1, kH), corner(kH, 1, kH)});
}

// The footprint triangle: right-angle corner A (-0.5, 0.5), B (0.5, 0.5), C (-0.5, -0.5).
constexpr float kAx = kL, kAz = kH, kBx = kH, kBz = kH, kCx = kL, kCz = kL;

Soup wedgeSide() {
    return convex({corner(kAx, 0, kAz), corner(kBx, 0, kBz), corner(kCx, 0, kCz),
                   corner(kAx, 1, kAz), corner(kBx, 1, kBz), corner(kCx, 1, kCz)});
}

Soup pyramidUp() {
    return convex({corner(kL, 0, kL), corner(kH, 0, kL), corner(kL, 0, kH), corner(kH, 0, kH),
                   corner(0, 1, 0)});
}

Soup sphere() {
    Soup soup;
    addEllipsoid(soup, {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, kPi, 24, 12);
    return soup;
}

Soup hemisphereUp() {
    Soup soup;
    // The vertical radius is 1 against 0.5 sideways, so the dome fills the block's full height. It
    // is open below, and the fan closes it with a floor.
    addEllipsoid(soup, {0, 0, 0}, {0.5f, 1.0f, 0.5f}, kPi * 0.5f, 24, 8);
    addFan(soup, {0, 0, 0}, circle({0, 0, 0}, 0.5f, 24), {0, -1, 0});
    return soup;
}

Soup cylinderUp() {
    Soup soup;
    addFrustum(soup, 0, 0, 0.5f, 0.5f, 0, 1, 24);
    return soup;
}

// A quarter of a round block about the corner (-0.5, 0.5) with radius 1, standing y 0..1.
Soup cylinderQuarterUp() {
    Soup soup;
    constexpr int kSegments = 12;
    // The curved wall runs from (0.5, 0.5) at s = 0 to (-0.5, -0.5) at s = 1 in x and z. The two
    // fans and the two flat walls on x = -0.5 and z = 0.5 below close the solid.
    addSurface(soup, kSegments, 1, [](float s, float t) {
        const float a = s * 0.5f * kPi;
        const Vec3 p{kL + std::cos(a), t, kH - std::sin(a)};
        return vertex(p, {std::cos(a), 0, -std::sin(a)}, s, 1.0f - t);
    });
    std::vector<Vec3> rimTop;
    std::vector<Vec3> rimBottom;
    for (int i = 0; i <= kSegments; ++i) {
        const float a = float(i) / kSegments * 0.5f * kPi;
        rimTop.push_back({kL + std::cos(a), 1, kH - std::sin(a)});
        rimBottom.push_back({kL + std::cos(a), 0, kH - std::sin(a)});
    }
    addFan(soup, {kL, 1, kH}, rimTop, {0, 1, 0});
    addFan(soup, {kL, 0, kH}, rimBottom, {0, -1, 0});
    addFlatPolygon(soup, {{kL, 0, kH}, {kL, 1, kH}, {kL, 1, kL}, {kL, 0, kL}}, {-1, 0, 0});
    addFlatPolygon(soup, {{kL, 0, kH}, {kH, 0, kH}, {kH, 1, kH}, {kL, 1, kH}}, {0, 0, 1});
    return soup;
}

// The block less a round cut of radius 1 about the corner (0.5, -0.5): the part near
// (-0.5, 0.5) remains, with a hollow face.
Soup cylinderInnerQuarterUp() {
    Soup soup;
    constexpr int kSegments = 12;
    // Arc from (0.5, 0.5) to (-0.5, -0.5) about (0.5, -0.5).
    auto arc = [](float s, float y) {
        const float a = 0.5f * kPi + s * 0.5f * kPi; // 90 to 180 degrees
        return Vec3{kH + std::cos(a), y, kL + std::sin(a)};
    };
    // The normals point back to the arc's axis at (0.5, -0.5), since the solid lies outside the
    // arc and its curved wall is seen from within the cut.
    addSurface(soup, kSegments, 1, [&](float s, float t) {
        const float a = 0.5f * kPi + s * 0.5f * kPi;
        return vertex(arc(s, t), {-std::cos(a), 0, -std::sin(a)}, s, 1.0f - t);
    });
    std::vector<Vec3> rimTop;
    std::vector<Vec3> rimBottom;
    for (int i = 0; i <= kSegments; ++i) {
        rimTop.push_back(arc(float(i) / kSegments, 1));
        rimBottom.push_back(arc(float(i) / kSegments, 0));
    }
    // The top and bottom outlines are not convex, so a single polygon would not do. From the
    // corner (-0.5, 0.5) every point of the arc can be reached in a straight line within the
    // solid, which makes that corner a valid fan centre.
    addFan(soup, {kL, 1, kH}, rimTop, {0, 1, 0});
    addFan(soup, {kL, 0, kH}, rimBottom, {0, -1, 0});
    addFlatPolygon(soup, {{kL, 0, kH}, {kL, 1, kH}, {kL, 1, kL}, {kL, 0, kL}}, {-1, 0, 0});
    addFlatPolygon(soup, {{kL, 0, kH}, {kH, 0, kH}, {kH, 1, kH}, {kL, 1, kH}}, {0, 0, 1});
    return soup;
}

// A quarter of a torus: centreline radius 0.5 about centre in the plane of e1 and e2 from angle
// a0 to a1, tube radius 0.4, both ends capped.
Soup bend(const Vec3& centre, const Vec3& e1, const Vec3& e2, float a0, float a1) {
    Soup soup;
    constexpr float kR = 0.5f;
    constexpr float kTube = 0.4f;
    // e3 is the axis of the bend. The angle a moves along the centreline and b goes round the
    // tube, where the normal is a mix of the direction away from the bend's centre and e3.
    const Vec3 e3 = unit(vec3Cross(e1, e2));
    auto centreline = [&](float a) {
        return vec3Add(centre, vec3Add(vec3Scaled(e1, kR * std::cos(a)), vec3Scaled(e2, kR * std::sin(a))));
    };
    auto radial = [&](float a) {
        return vec3Add(vec3Scaled(e1, std::cos(a)), vec3Scaled(e2, std::sin(a)));
    };
    auto tubePoint = [&](float a, float b, Vec3& normal) {
        normal = vec3Add(vec3Scaled(radial(a), std::cos(b)), vec3Scaled(e3, std::sin(b)));
        return vec3Add(centreline(a), vec3Scaled(normal, kTube));
    };
    addSurface(soup, 12, 16, [&](float s, float t) {
        const float a = a0 + (a1 - a0) * s;
        const float b = t * 2.0f * kPi;
        Vec3 n;
        const Vec3 p = tubePoint(a, b, n);
        return vertex(p, n, s, t * 2.0f);
    });
    for (const float a : {a0, a1}) {
        const Vec3 tangent = unit(vec3Add(vec3Scaled(e1, -std::sin(a)), vec3Scaled(e2, std::cos(a))));
        // The tangent points towards growing angles. An arc run upwards has its start cap facing
        // against the tangent and its end cap along it; an arc run downwards has both reversed.
        // Export 0x110 goes from 180 to 90 degrees: its start tangent points down and is kept, so
        // that cap faces the floor, and its end cap faces +x.
        const Vec3 outward = a == a0 ? vec3Scaled(tangent, (a1 > a0) ? -1.0f : 1.0f)
                                     : vec3Scaled(tangent, (a1 > a0) ? 1.0f : -1.0f);
        std::vector<Vec3> rim;
        for (int i = 0; i <= 16; ++i) {
            Vec3 n;
            rim.push_back(tubePoint(a, float(i) / 16 * 2.0f * kPi, n));
        }
        addFan(soup, centreline(a), rim, outward);
    }
    return soup;
}

// Tetrahedron over the footprint triangle with its apex above the right-angle corner.
Soup triangularCornerTop() {
    return convex({corner(kAx, 0, kAz), corner(kBx, 0, kBz), corner(kCx, 0, kCz),
                   corner(kAx, 1, kAz)});
}

// An eighth of a ball of radius 1 about the footprint corner (-0.5, 0, 0.5).
Soup roundCornerTop() {
    Soup soup;
    constexpr int kN = 10;
    auto at = [](float theta, float phi) {
        // A direction of length 1 from the ball's corner into the block. As the radius is 1 too,
        // it serves both as the offset of the point and as its normal. The three quarter discs
        // below close the flat sides.
        return Vec3{std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
    };
    addSurface(soup, kN, kN, [&](float s, float t) {
        const Vec3 d = at(s * 0.5f * kPi, t * 0.5f * kPi);
        return vertex({kL + d.x, d.y, kH + d.z}, d, s, t);
    });
    std::vector<Vec3> bottom;
    std::vector<Vec3> left;
    std::vector<Vec3> back;
    for (int i = 0; i <= kN; ++i) {
        const float a = float(i) / kN * 0.5f * kPi;
        bottom.push_back({kL + std::cos(a), 0, kH - std::sin(a)});
        left.push_back({kL, std::cos(a), kH - std::sin(a)});
        back.push_back({kL + std::sin(a), std::cos(a), kH});
    }
    addFan(soup, {kL, 0, kH}, bottom, {0, -1, 0});
    addFan(soup, {kL, 0, kH}, left, {-1, 0, 0});
    addFan(soup, {kL, 0, kH}, back, {0, 0, 1});
    return soup;
}

// A quarter of a cone: apex above the footprint corner at height h, base radius 1 on the floor.
Soup coneCornerUp(float h) {
    Soup soup;
    constexpr int kN = 12;
    // The side falls by h over a run of 1, so its normal has h outwards for every 1 upwards. Both
    // the full cone (h 1) and the small one (h 0.5) keep their base radius of 1.
    addSurface(soup, kN, 1, [&](float s, float t) {
        const float a = s * 0.5f * kPi;
        const float r = 1.0f - t;
        return vertex({kL + r * std::cos(a), h * t, kH - r * std::sin(a)},
                      {h * std::cos(a), 1.0f, -h * std::sin(a)}, s, 1.0f - t);
    });
    std::vector<Vec3> base;
    for (int i = 0; i <= kN; ++i) {
        const float a = float(i) / kN * 0.5f * kPi;
        base.push_back({kL + std::cos(a), 0, kH - std::sin(a)});
    }
    addFan(soup, {kL, 0, kH}, base, {0, -1, 0});
    addFlatPolygon(soup, {{kL, 0, kH}, {kL, h, kH}, {kL, 0, kL}}, {-1, 0, 0});
    addFlatPolygon(soup, {{kL, 0, kH}, {kH, 0, kH}, {kL, h, kH}}, {0, 0, 1});
    return soup;
}

Soup halfWedgeUp() {
    // The edge towards the bat stands at 0.5 and the back edge at 1, so this wedge has a low front
    // wall and half the steepness of wedgeUp.
    return convex({corner(kL, 0, kL), corner(kH, 0, kL), corner(kL, 0, kH), corner(kH, 0, kH),
                   corner(kL, 0.5f, kL), corner(kH, 0.5f, kL), corner(kL, 1, kH),
                   corner(kH, 1, kH)});
}

// The soup of one shape export 0x100..0x12B (the two-texture exports use the same soup).
Soup shapeSoup(std::uint16_t shape) {
    // Most families are built once, in their upright form, and the other directions are made by
    // turning or mirroring it. An id without a case gives an empty soup.
    switch (shape) {
    case 0x100: return cube();
    case 0x101: return wedgeUp();
    case 0x102: return flippedY(wedgeUp());
    case 0x103: return wedgeSide();
    case 0x104: return sphere();
    case 0x105: return hemisphereUp();
    case 0x106: return flippedY(hemisphereUp());
    case 0x107: return sideways(hemisphereUp());
    case 0x108: return pyramidUp();
    case 0x109: return flippedY(pyramidUp());
    case 0x10A: return sideways(pyramidUp());
    case 0x10B: return cylinderUp();
    case 0x10C: return swappedXY(cylinderUp());
    case 0x10D: return cylinderQuarterUp();
    case 0x10E: return swappedXY(cylinderQuarterUp());
    // The swap has to come before the flip. The standing quarter is the same at every height, so
    // flipping it first would change nothing; once it lies along x, the flip moves its square
    // corner to the other level.
    case 0x10F: return flippedY(swappedXY(cylinderQuarterUp()));
    case 0x129: return cylinderInnerQuarterUp();
    case 0x12A: return swappedXY(cylinderInnerQuarterUp());
    case 0x12B: return flippedY(swappedXY(cylinderInnerQuarterUp()));
    // Bends: up to side, side to up, side to side.
    case 0x110: return bend({kH, 0, 0}, {1, 0, 0}, {0, 1, 0}, kPi, 0.5f * kPi);
    // The centre is (-0.5, 1, 0): at 270 degrees the tube starts on the middle of the -x side,
    // (-0.5, 0.5, 0), and at 360 degrees it ends on the middle of the top, (0, 1, 0).
    case 0x111: return bend({kL, 1, 0}, {1, 0, 0}, {0, 1, 0}, 1.5f * kPi, 2.0f * kPi);
    case 0x112: return bend({kL, 0.5f, kH}, {1, 0, 0}, {0, 0, 1}, 1.5f * kPi, 2.0f * kPi);
    // Square corner wedges: the block narrowing to one corner, and the triangular footprint
    // narrowing to an edge.
    case 0x113:
        return convex({corner(kL, 0, kL), corner(kH, 0, kL), corner(kL, 0, kH), corner(kH, 0, kH),
                       corner(kL, 1, kH)});
    case 0x114:
        return convex({corner(kL, 1, kL), corner(kH, 1, kL), corner(kL, 1, kH), corner(kH, 1, kH),
                       corner(kL, 0, kH)});
    case 0x115:
        // Corners A and C reach full height while B stays on the floor, so the shape narrows to
        // the edge B. In 0x117 A and B are the tall ones and C is the low edge.
        return convex({corner(kAx, 0, kAz), corner(kBx, 0, kBz), corner(kCx, 0, kCz),
                       corner(kAx, 1, kAz), corner(kCx, 1, kCz)});
    case 0x116:
        return convex({corner(kAx, 1, kAz), corner(kBx, 1, kBz), corner(kCx, 1, kCz),
                       corner(kAx, 0, kAz), corner(kCx, 0, kCz)});
    case 0x117:
        return convex({corner(kAx, 0, kAz), corner(kBx, 0, kBz), corner(kCx, 0, kCz),
                       corner(kAx, 1, kAz), corner(kBx, 1, kBz)});
    case 0x118:
        return convex({corner(kAx, 1, kAz), corner(kBx, 1, kBz), corner(kCx, 1, kCz),
                       corner(kAx, 0, kAz), corner(kBx, 0, kBz)});
    case 0x119: return triangularCornerTop();
    case 0x11A: return flippedY(triangularCornerTop());
    // Inside corner wedges: the block less one corner.
    case 0x11B: return convex(cubeCornersExcept({corner(kH, 1, kL)}));
    // Leaving a corner out makes the hull close the gap with a triangle through its three
    // neighbours, here (-0.5, 0, -0.5), (0.5, 0, 0.5) and (0.5, 1, -0.5).
    case 0x11C: return convex(cubeCornersExcept({corner(kH, 0, kL)}));
    case 0x11D: return convex(cubeCornersExcept({corner(kL, 1, kL)}));
    case 0x11E: return convex(cubeCornersExcept({corner(kL, 0, kL)}));
    // Inside flat corner wedges: a shallower cut down to half height.
    case 0x11F: {
        std::vector<Vec3> points = cubeCornersExcept({corner(kH, 1, kL)});
        // Puts back a point halfway up the edge below the missing corner. The cut then ends at
        // height 0.5 instead of reaching the floor.
        points.push_back(corner(kH, 0.5f, kL));
        return convex(points);
    }
    case 0x120: {
        std::vector<Vec3> points = cubeCornersExcept({corner(kH, 0, kL)});
        points.push_back(corner(kH, 0.5f, kL));
        return convex(points);
    }
    case 0x121: return roundCornerTop();
    case 0x122: return flippedY(roundCornerTop());
    case 0x123: return coneCornerUp(1.0f);
    case 0x124: return flippedY(coneCornerUp(1.0f));
    case 0x125: return coneCornerUp(0.5f);
    case 0x126: return flippedY(coneCornerUp(0.5f));
    case 0x127: return halfWedgeUp();
    case 0x128: return flippedY(halfWedgeUp());
    default: return {};
    }
}

// Adds three vertices for each triangle, in the winding that agrees with its outward side. The
// soup may mix windings freely, since mirrors such as flippedY reverse them without touching the
// corner order.
Mesh meshFromSoup(const Soup& soup, bool twoTexture) {
    Mesh mesh;
    for (const SoupTriangle& t : soup) {
        const Vec3 g = vec3Cross(vec3Sub(t.v[1].position, t.v[0].position),
                                 vec3Sub(t.v[2].position, t.v[0].position));
        // The cross product shows which side the current order faces. If that is not the outward
        // side, the second and third corners change places.
        const bool keep = vec3Dot(g, t.outward) > 0.0f;
        const int order[3] = {0, keep ? 1 : 2, keep ? 2 : 1};
        std::uint16_t index[3];
        for (int k = 0; k < 3; ++k) {
            const SoupVertex& v = t.v[order[k]];
            float u = v.u;
            // Both textures share one u range: the sides take 0 to 0.5 and top faces 0.5 to 1, so
            // u 0.5 becomes 0.25 on a side and 0.75 on top. Clamping first keeps a coordinate
            // outside 0 to 1 from reaching into the other texture's half.
            if (twoTexture)
                u = t.top ? 0.5f + 0.5f * std::clamp(u, 0.0f, 1.0f) : 0.5f * std::clamp(u, 0.0f, 1.0f);
            index[k] = addVertex(mesh, v.position, v.normal, u, v.v);
        }
        mesh.appendTriangle(index[0], index[1], index[2]);
    }
    return mesh;
}

// --- Objects: several parts, each with its own coloured material ---

struct Part {
    // Pieces in one soup share the part's colour and become a single mesh; another colour needs
    // another part.
    Soup soup;
    ColorRGBA colour;
};

Soup box(const Vec3& lo, const Vec3& hi) {
    return convex({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                   {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}});
}

Soup ball(const Vec3& centre, float radius, int segments = 14) {
    Soup soup;
    // Half as many rings as segments makes the cells about as high as they are wide at the middle:
    // 14 round, 7 down.
    addEllipsoid(soup, centre, {radius, radius, radius}, kPi, segments, segments / 2);
    return soup;
}

Soup frustum(float cx, float cz, float r0, float r1, float y0, float y1, int segments = 14) {
    Soup soup;
    addFrustum(soup, cx, cz, r0, r1, y0, y1, segments);
    return soup;
}

void append(Soup& to, const Soup& from) { to.insert(to.end(), from.begin(), from.end()); }

// Turns a soup about the vertical axis by an angle in radians.
Soup rotatedY(Soup soup, float angle) {
    // A positive angle turns +x towards -z: a quarter turn takes (1, 0, 0) to (0, 0, -1).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    mapSoup(
        soup, [&](const Vec3& p) { return Vec3{c * p.x + s * p.z, p.y, -s * p.x + c * p.z}; },
        [&](const Vec3& n) { return Vec3{c * n.x + s * n.z, n.y, -s * n.x + c * n.z}; });
    return soup;
}

// A pointed crystal: a six-sided bipyramid from base to tip, leaning by the offset of the tip.
Soup shard(const Vec3& base, const Vec3& tip, float radius) {
    std::vector<Vec3> points{base, tip};
    // The widest ring lies 30 percent of the way from base to tip and stays level even when the
    // crystal leans. A shard from height 0 to 1 is widest at 0.3.
    const Vec3 mid = vec3Add(vec3Scaled(base, 0.7f), vec3Scaled(tip, 0.3f));
    for (int i = 0; i < 6; ++i) {
        const float a = float(i) / 6.0f * 2.0f * kPi;
        points.push_back({mid.x + radius * std::cos(a), mid.y, mid.z + radius * std::sin(a)});
    }
    return convex(points);
}

// Gives the coloured parts of one object, resting on the floor at y 0 in the same space as the
// blocks. Overlapping pieces are not cut against each other, so surfaces hidden inside stay in the
// mesh. An unknown id gives no parts.
std::vector<Part> objectParts(std::uint16_t exportId) {
    std::vector<Part> parts;
    switch (exportId) {
    case 0x300: { // Big Tree Top: a crown of leafy balls
        Soup leaves;
        append(leaves, ball({0, 0.55f, 0}, 0.42f));
        append(leaves, ball({0.22f, 0.4f, 0.15f}, 0.26f));
        append(leaves, ball({-0.24f, 0.38f, -0.1f}, 0.26f));
        append(leaves, ball({0.05f, 0.35f, -0.26f}, 0.22f));
        append(leaves, ball({-0.1f, 0.78f, 0.12f}, 0.2f));
        parts.push_back({leaves, 0xFF3E8A2Eu});
        parts.push_back({ball({0.18f, 0.7f, -0.2f}, 0.1f), 0xFFD23A2Au}); // an apple
        break;
    }
    case 0x301: { // Big Tree Trunk: a tapering trunk with a flared foot
        // The trunk starts at height 0.12 with radius 0.32, exactly where the foot below ends, so
        // the two outlines meet without a step.
        parts.push_back({frustum(0, 0, 0.32f, 0.24f, 0.12f, 1.0f), 0xFF7A5230u});
        parts.push_back({frustum(0, 0, 0.45f, 0.32f, 0.0f, 0.12f), 0xFF6A4428u});
        break;
    }
    case 0x302: { // Fir Tree: three tiers of needles over a short trunk
        parts.push_back({frustum(0, 0, 0.09f, 0.09f, 0.0f, 0.2f), 0xFF6A4428u});
        Soup needles;
        // Each tier begins below the tip of the one under it (0.38 under 0.55, 0.6 under 0.78), so
        // no gap shows between them.
        append(needles, frustum(0, 0, 0.46f, 0.0f, 0.15f, 0.55f, 12));
        append(needles, frustum(0, 0, 0.38f, 0.0f, 0.38f, 0.78f, 12));
        append(needles, frustum(0, 0, 0.28f, 0.0f, 0.6f, 1.0f, 12));
        parts.push_back({needles, 0xFF1F5A32u});
        break;
    }
    case 0x303: { // Flag: a pole with a pennant and a gold knob
        parts.push_back({frustum(-0.3f, 0, 0.04f, 0.04f, 0.0f, 0.9f, 8), 0xFFB0B0B8u});
        parts.push_back({ball({-0.3f, 0.93f, 0}, 0.06f, 10), 0xFFE8C040u});
        // The pennant is a solid 0.04 thick because the hull needs depth to find its faces. It
        // narrows from 0.35 high at the pole to 0.04 at its end.
        parts.push_back({convex({{-0.27f, 0.9f, -0.02f}, {-0.27f, 0.9f, 0.02f}, {-0.27f, 0.55f, -0.02f},
                                 {-0.27f, 0.55f, 0.02f}, {0.45f, 0.74f, -0.02f}, {0.45f, 0.74f, 0.02f},
                                 {0.45f, 0.7f, -0.02f}, {0.45f, 0.7f, 0.02f}}),
                         0xFFD02828u});
        parts.push_back({box({-0.45f, 0, -0.15f}, {-0.15f, 0.06f, 0.15f}), 0xFF505058u});
        break;
    }
    case 0x304: { // Radar: a dish on a mast; it turns when drawn
        parts.push_back({box({-0.3f, 0, -0.3f}, {0.3f, 0.15f, 0.3f}), 0xFF505A64u});
        parts.push_back({frustum(0, 0, 0.06f, 0.06f, 0.15f, 0.55f, 8), 0xFF9098A0u});
        Soup dish;
        // A bowl whose height grows by 0.9 r squared, from 0.55 in the middle to about 0.73 at the
        // rim. The normal uses the slope of that curve, 1.8 r, and points up into the bowl.
        addSurface(dish, 16, 4, [](float s, float t) {
            const float a = s * 2.0f * kPi;
            const float r = 0.45f * t;
            const Vec3 p{r * std::cos(a), 0.55f + 0.9f * r * r, r * std::sin(a)};
            return vertex(p, {-1.8f * r * std::cos(a), 1.0f, -1.8f * r * std::sin(a)}, s, t);
        });
        // The back of the dish is a copy 0.02 lower with its normals reversed, so the two skins do
        // not lie in one plane. It is joined before the tilt so that both lean together.
        Soup under = dish;
        mapSoup(
            under, [](const Vec3& p) { return Vec3{p.x, p.y - 0.02f, p.z}; },
            [](const Vec3& n) { return vec3Scaled(n, -1.0f); });
        append(dish, under);
        // Tilted towards the bat.
        mapSoup(
            dish,
            [](const Vec3& p) {
                // Turns by 0.5 radians about the level line at height 0.55, where the dish meets
                // the top of the mast, so it stays attached while its opening leans towards -z.
                const float c = std::cos(0.5f);
                const float s = std::sin(0.5f);
                const float y = p.y - 0.55f;
                return Vec3{p.x, 0.55f + c * y + s * p.z, -s * y + c * p.z};
            },
            [](const Vec3& n) {
                const float c = std::cos(0.5f);
                const float s = std::sin(0.5f);
                return Vec3{n.x, c * n.y + s * n.z, -s * n.y + c * n.z};
            });
        parts.push_back({dish, 0xFFE0E4E8u});
        parts.push_back({ball({0, 0.62f, -0.18f}, 0.05f, 8), 0xFFE04040u});
        break;
    }
    case 0x305: { // Starfish: a five-armed star lying flat
        Soup star;
        for (int arm = 0; arm < 5; ++arm) {
            // The arms are 72 degrees apart, and b and c lie 36 degrees to either side, in the
            // notches. Arm 0's b and arm 1's c are both 36 degrees, so neighbouring arms meet
            // there, and all five share the raised centre.
            const float a = float(arm) / 5.0f * 2.0f * kPi;
            const float b = a + kPi / 5.0f;
            const float c = a - kPi / 5.0f;
            append(star, convex({{0, 0, 0}, {0, 0.22f, 0}, {0.48f * std::cos(a), 0, 0.48f * std::sin(a)},
                                 {0.48f * std::cos(a), 0.06f, 0.48f * std::sin(a)},
                                 {0.16f * std::cos(b), 0, 0.16f * std::sin(b)},
                                 {0.16f * std::cos(c), 0, 0.16f * std::sin(c)}}));
        }
        parts.push_back({star, 0xFFF08A3Cu});
        break;
    }
    case 0x306: { // Shardlets: a cluster of crystals; it turns when drawn
        Soup crystals;
        append(crystals, shard({0, 0, 0}, {0, 1.0f, 0}, 0.16f));
        append(crystals, shard({0.15f, 0, 0.1f}, {0.4f, 0.6f, 0.25f}, 0.1f));
        append(crystals, shard({-0.15f, 0, 0.05f}, {-0.42f, 0.55f, 0.1f}, 0.1f));
        append(crystals, shard({0.0f, 0, -0.15f}, {0.05f, 0.5f, -0.42f}, 0.09f));
        parts.push_back({crystals, 0xFF60D8F0u});
        parts.push_back({frustum(0, 0, 0.35f, 0.25f, 0.0f, 0.06f, 10), 0xFF6A6070u});
        break;
    }
    case 0x307: { // Plant #1: a fan of long leaves in a pot
        parts.push_back({frustum(0, 0, 0.2f, 0.26f, 0.0f, 0.3f, 12), 0xFFB05A30u});
        Soup leaves;
        for (int i = 0; i < 6; ++i) {
            const Soup leaf = convex({{-0.05f, 0.28f, 0}, {0.05f, 0.28f, 0}, {0, 0.28f, 0.03f},
                                      {0.0f, 0.95f, 0.3f}, {0.07f, 0.65f, 0.18f}, {-0.07f, 0.65f, 0.18f}});
            // One leaf is modelled leaning towards +z and repeated every 60 degrees.
            append(leaves, rotatedY(leaf, float(i) / 6.0f * 2.0f * kPi));
        }
        parts.push_back({leaves, 0xFF48A040u});
        break;
    }
    case 0x308: { // Plant #2: a cactus with two arms
        Soup cactus;
        append(cactus, frustum(0, 0, 0.16f, 0.14f, 0.0f, 0.78f, 10));
        append(cactus, ball({0, 0.78f, 0}, 0.14f, 10));
        append(cactus, frustum(0.26f, 0, 0.08f, 0.08f, 0.35f, 0.65f, 8));
        append(cactus, ball({0.26f, 0.65f, 0}, 0.08f, 8));
        // Reaches from inside the trunk (x 0.1, radius about 0.15) to the middle of the arm at
        // 0.26, so the joint has no gap.
        append(cactus, box({0.1f, 0.33f, -0.06f}, {0.26f, 0.43f, 0.06f}));
        append(cactus, frustum(-0.25f, 0, 0.07f, 0.07f, 0.45f, 0.7f, 8));
        append(cactus, ball({-0.25f, 0.7f, 0}, 0.07f, 8));
        append(cactus, box({-0.25f, 0.43f, -0.05f}, {-0.1f, 0.52f, 0.05f}));
        parts.push_back({cactus, 0xFF4C8C3Cu});
        parts.push_back({ball({0, 0.93f, 0}, 0.05f, 8), 0xFFF060A0u});
        break;
    }
    case 0x309: { // Plant #3: a tall flower
        parts.push_back({frustum(0, 0, 0.03f, 0.03f, 0.0f, 0.75f, 6), 0xFF3C8C30u});
        Soup petals;
        for (int i = 0; i < 6; ++i) {
            const float a = float(i) / 6.0f * 2.0f * kPi;
            append(petals, ball({0.14f * std::cos(a), 0.8f, 0.14f * std::sin(a)}, 0.1f, 8));
        }
        parts.push_back({petals, 0xFFF0D040u});
        parts.push_back({ball({0, 0.82f, 0}, 0.08f, 10), 0xFF804020u});
        parts.push_back({convex({{0, 0.3f, 0}, {0.03f, 0.3f, 0}, {0.3f, 0.42f, 0.1f}, {0.2f, 0.36f, -0.05f}}),
                         0xFF48A040u});
        break;
    }
    case 0x400: { // Rail Target: a post holding a bull's-eye facing the bat
        parts.push_back({box({-0.45f, 0, -0.1f}, {0.45f, 0.12f, 0.2f}), 0xFF5A5A64u});
        parts.push_back({box({-0.05f, 0.12f, 0.02f}, {0.05f, 0.3f, 0.12f}), 0xFF5A5A64u});
        // Discs made along y, stood up to face the bat (-z), centred 0.64 up in front of the post.
        auto faceBat = [](float radius, float thickness) {
            Soup disc = frustum(0, 0, radius, radius, 0.0f, thickness, 24);
            mapSoup(
                disc, [](const Vec3& p) { return Vec3{p.x, 0.64f + p.z, 0.02f - p.y}; },
                [](const Vec3& n) { return Vec3{n.x, n.z, -n.y}; });
            return disc;
        };
        // The discs share their back plane, and each smaller one is 0.01 thicker. Their fronts
        // stand at z -0.06, -0.07 and -0.08, so each ring shows clearly in front of the last
        // instead of fighting with it for the same depth.
        parts.push_back({faceBat(0.36f, 0.08f), 0xFFF0F0F0u});
        parts.push_back({faceBat(0.24f, 0.09f), 0xFFD02020u});
        parts.push_back({faceBat(0.12f, 0.1f), 0xFFF0F0F0u});
        break;
    }
    case 0x401: { // Bumper #1: a domed bumper on a ringed base
        parts.push_back({frustum(0, 0, 0.45f, 0.42f, 0.0f, 0.25f, 24), 0xFF303848u});
        parts.push_back({frustum(0, 0, 0.47f, 0.47f, 0.25f, 0.35f, 24), 0xFFF0F0F0u});
        Soup dome;
        // The dome sits on the ring's top at 0.35 and rises 0.55 to a height of 0.9.
        addEllipsoid(dome, {0, 0.35f, 0}, {0.42f, 0.55f, 0.42f}, kPi * 0.5f, 24, 8);
        parts.push_back({dome, 0xFFE02830u});
        break;
    }
    default:
        break;
    }
    return parts;
}

// Built once at start-up. The order here is the order in which addBlockExports writes the exports.
const std::vector<BlockExport> kExports = [] {
    std::vector<BlockExport> list;
    static const char* const kShapeNames[] = {
        "cube", "wedge_up", "wedge_down", "wedge_side", "sphere", "hemisphere_up",
        "hemisphere_down", "hemisphere_side", "pyramid_up", "pyramid_down", "pyramid_side",
        "cylinder_up", "cylinder_side", "cylinder_quarter_up", "cylinder_quarter_side_top",
        "cylinder_quarter_side_bottom", "bend_up_to_side", "bend_side_to_up", "bend_side_to_side",
        "square_corner_up", "square_corner_down", "square_corner_side_top",
        "square_corner_side_bottom", "square_corner_side_top_back",
        "square_corner_side_bottom_back", "tri_corner_top", "tri_corner_bottom",
        "tri_inside_corner_up", "tri_inside_corner_down", "tri_inside_corner_side_top",
        "tri_inside_corner_side_bottom", "tri_inside_flat_corner_up",
        "tri_inside_flat_corner_down", "round_corner_top", "round_corner_bottom",
        "cone_corner_up", "cone_corner_down", "cone_corner_small_up", "cone_corner_small_down",
        "half_wedge_up", "half_wedge_down", "cylinder_inner_quarter_up",
        "cylinder_inner_quarter_side_top", "cylinder_inner_quarter_side_bottom"};
    // Names are matched by position: entry i belongs to export 0x100 + i, 44 in all. A name
    // inserted in the middle would shift every one after it.
    for (std::uint16_t i = 0; i <= 0x2B; ++i)
        list.push_back({std::uint16_t(0x100 + i), kShapeNames[i]});
    // Static, so the character pointers handed to the list below stay valid after this function
    // returns. All the names are added before the first pointer is taken, because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    static std::vector<std::string> twoTextureNames;
    for (std::uint16_t shape : {0x100, 0x101, 0x102, 0x103, 0x108, 0x109, 0x10A})
        twoTextureNames.push_back(std::string(kShapeNames[shape - 0x100]) + "_2tex");
    for (std::uint16_t shape = 0x113; shape <= 0x120; ++shape)
        twoTextureNames.push_back(std::string(kShapeNames[shape - 0x100]) + "_2tex");
    // Walks the names in the order they were added, so the two loops below must visit the same
    // shapes in the same order as the two above. A two-texture export has its plain shape's id
    // plus 0x100: 0x108 becomes 0x208.
    std::size_t n = 0;
    for (std::uint16_t shape : {0x100, 0x101, 0x102, 0x103, 0x108, 0x109, 0x10A})
        list.push_back({std::uint16_t(shape + 0x100), twoTextureNames[n++].c_str()});
    for (std::uint16_t shape = 0x113; shape <= 0x120; ++shape)
        list.push_back({std::uint16_t(shape + 0x100), twoTextureNames[n++].c_str()});
    const char* const objectNames[] = {"big_tree_top", "big_tree_trunk", "fir_tree", "flag",
                                       "radar",        "starfish",       "shardlets", "plant1",
                                       "plant2",       "plant3"};
    for (std::uint16_t i = 0; i < 10; ++i)
        list.push_back({std::uint16_t(0x300 + i), objectNames[i]});
    list.push_back({0x400, "rail_target"});
    list.push_back({0x401, "bumper1"});
    return list;
}();

} // namespace

const std::vector<BlockExport>& blockExportList() { return kExports; }

// Ids from 0x200 go back to the shape 0x100 lower, with u split between two textures. This covers
// the whole range up to 0x22B, including ids that kExports does not list. Other ids, the objects
// among them, give an empty mesh, as an object needs several materials.
Mesh makeBlockShapeMesh(std::uint16_t exportId) {
    if (exportId >= 0x100 && exportId <= 0x12B)
        return meshFromSoup(shapeSoup(exportId), false);
    if (exportId >= 0x200 && exportId <= 0x22B)
        return meshFromSoup(shapeSoup(std::uint16_t(exportId - 0x100)), true);
    return {};
}

void addBlockExports(GdModel& model) {
    // Added once before the loop and used by every shape, while the objects add a material for
    // each part.
    const std::uint16_t shapeMaterial = model.addMaterial(kLitColour, kShapeDefaultColour);
    for (const BlockExport& e : kExports) {
        // Each export id points at a named transform node, and the geometry hangs below it as a
        // child. The items pair a material with a mesh, one pair for a shape and one per part for
        // an object.
        const std::uint16_t root = model.addTransformNode(kGdTransformNode, Transform{}, e.name, 0);
        std::vector<std::array<std::uint16_t, 2>> items;
        if (e.exportId < 0x300) {
            items.push_back({shapeMaterial, model.addMesh(makeBlockShapeMesh(e.exportId))});
        } else {
            for (const Part& part : objectParts(e.exportId)) {
                const std::uint16_t material = model.addMaterial(kLitColour, part.colour);
                items.push_back({material, model.addMesh(meshFromSoup(part.soup, false))});
            }
        }
        model.addGeometryNode(items, std::string(e.name) + "_geometry", root);
        model.addExport(e.exportId, root);
    }
}

// Every family adds to the same model, so the order of these calls sets the order of its contents.
GdModel makeThemesModel() {
    GdModel model;
    addBlockExports(model);
    addSkyAndCapsuleModels(model);
    addGlobe(model);
    addBackdrops(model);
    addThemeGrounds(model);
    return model;
}
