/*
 * Builds the block types and materials of gameplay tests from small tables and a few corner
 * points. For each type row the catalogue maker asks for a mesh: the corner points of its shape
 * are closed into triangles, while a type with a fixed shape gets an empty mesh and its shape
 * code. Materials are added after the types, and hullVertices works the other way, reading corners
 * back from a finished body. A new mesh type needs both a row and points for its source, or its
 * mesh stays empty.
 */
#include "tools/play_harness/TestBlockCatalogue.h"

#include "game/BlockBody.h"

#include <cmath>
#include <iterator>

namespace {

// hullSource names a case of shapePoints, not another row: 112 uses the points of 64 but keeps its
// own size class and radial flag.
struct TypeRow {
    std::uint16_t id;
    int sizeClass;
    bool radial;
    int shapeCode;            // 1..7 fixed; 0 mesh hull
    std::uint16_t hullSource; // for mesh hulls: the type whose shape is used (itself for own)
};

// Lookup takes the first row with a matching id, so ids must stay unique.
const TypeRow kTypes[] = {
    {1, 1, false, 1, 0},
    {2, 1, false, 0, 2},
    {3, 1, false, 0, 3},
    {4, 2, false, 0, 4},
    {5, 0, true, 2, 0},
    {6, 0, true, 0, 9},
    {7, 0, true, 0, 10},
    {8, 0, true, 0, 11},
    {9, 1, false, 0, 9},
    {10, 0, false, 0, 10},
    {11, 0, false, 0, 11},
    {12, 1, false, 3, 0},
    {13, 1, true, 4, 0},
    {14, 2, false, 0, 4},
    {15, 1, false, 0, 2},
    {16, 1, false, 0, 3},
    {17, 2, false, 0, 4},
    {18, 1, false, 0, 2},
    {19, 1, false, 0, 3},
    {32, 1, false, 5, 0},
    {33, 2, false, 6, 0},
    {34, 1, false, 7, 0},
    {48, 1, false, 0, 48},
    {49, 1, false, 0, 49},
    {50, 2, false, 0, 50},
    {51, 2, false, 0, 51},
    {52, 2, false, 0, 52},
    {53, 2, false, 0, 53},
    {64, 2, false, 0, 64},
    {65, 2, false, 0, 65},
    {80, 1, false, 0, 80},
    {81, 1, false, 0, 81},
    {82, 1, false, 0, 82},
    {83, 1, false, 0, 83},
    {96, 1, false, 0, 96},
    {97, 1, false, 0, 97},
    {112, 2, false, 0, 64},
    {113, 2, false, 0, 65},
    {0x1070, 2, false, 0, 64},
    {0x1071, 2, false, 0, 65},
    {0x1072, 2, false, 0, 64},
    {0x1073, 2, false, 0, 65},
    {0x1074, 1, false, 0, 0x1074},
    {0x1075, 1, false, 0, 0x1075},
    {0x9001, 0, false, 1, 0},
    {0xA000, 0, true, 2, 0},
    {0x8001, 0, false, 1, 0},
    {0x8002, 0, false, 3, 0},
    {0x8003, 0, false, 3, 0},
    {0x8004, 0, false, 1, 0},
    {0x8005, 0, false, 1, 0},
    {0x8006, 0, false, 1, 0},
    {0x8007, 0, false, 1, 0},
    {0x8008, 0, false, 1, 0},
    {0x8009, 0, false, 1, 0},
    {0x800A, 0, false, 1, 0},
};

// Unit-cube corners: B bottom (y 0), T top (y 1), at x, z = +-0.5.
Vec3 bottom(float x, float z) {
    return {x, 0.0f, z};
}
Vec3 top(float x, float z) {
    return {x, 1.0f, z};
}
constexpr float L = -0.5f;
constexpr float H = 0.5f;

// Shapes come in pairs flipped in y, such as 2 and 3 or 64 and 65, so a change to one belongs in
// its partner too; 4 and 11 are their own mirror images.
std::vector<Vec3> shapePoints(std::uint16_t id) {
    const std::vector<Vec3> allBottom{bottom(L, L), bottom(H, L), bottom(L, H), bottom(H, H)};
    const std::vector<Vec3> allTop{top(L, L), top(H, L), top(L, H), top(H, H)};
    auto join = [](std::vector<Vec3> a, std::initializer_list<Vec3> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    switch (id) {
    case 2:
        // A ramp: the full base, and at the top only the edge at z 0.5.
        return join(allBottom, {top(L, H), top(H, H)});
    case 3:
        return join(allTop, {bottom(L, H), bottom(H, H)});
    case 4:
        return {bottom(L, H), bottom(H, H), bottom(L, L), top(L, H), top(H, H), top(L, L)};
    case 9:
        return join(allBottom, {Vec3{0.0f, 1.0f, 0.0f}});
    case 10:
        return join(allTop, {Vec3{0.0f, 0.0f, 0.0f}});
    case 11:
        return {bottom(L, H), bottom(H, H), top(L, H), top(H, H), Vec3{0.0f, 0.5f, L}};
    case 48:
        return join(allBottom, {top(L, H)});
    case 49:
        return join(allTop, {bottom(L, H)});
    case 50:
        return {bottom(L, H), bottom(H, H), bottom(L, L), top(L, H), top(H, H)};
    case 51:
        return {top(L, H), top(H, H), top(L, L), bottom(L, H), bottom(H, H)};
    case 52:
        return {bottom(L, H), bottom(H, H), bottom(L, L), top(L, H), top(L, L)};
    case 53:
        return {top(L, H), top(H, H), top(L, L), bottom(L, H), bottom(L, L)};
    case 64:
        return {bottom(L, H), bottom(H, H), bottom(L, L), top(L, H)};
    case 65:
        return {top(L, H), top(H, H), top(L, L), bottom(L, H)};
    case 80:
        return join(allBottom, {top(L, H), top(H, H), top(L, L)});
    case 81:
        return join(allTop, {bottom(L, H), bottom(H, H), bottom(L, L)});
    case 82:
        return join(allBottom, {top(L, H), top(H, H), top(H, L)});
    case 83:
        return join(allTop, {bottom(L, H), bottom(H, H), bottom(H, L)});
    case 96:
        return join(allBottom, {top(L, H), top(H, L)});
    case 97:
        return join(allTop, {bottom(L, H), bottom(H, L)});
    case 0x1074:
        return join(allBottom, {Vec3{L, 0.5f, H}, Vec3{H, 0.5f, H}});
    case 0x1075:
        return join(allTop, {Vec3{L, 0.5f, H}, Vec3{H, 0.5f, H}});
    default:
        return {};
    }
}

// Material rows: breakable flag and kind of materials 1..60.
void materialRow(int id, bool& breakable, int& kind) {
    // Entry 0 belongs to material 1, so an id must be at least 1. Materials 55..60 lie past the
    // end and take kind 1 without reading the table.
    static const int kKinds[54] = {1, 2, 0, 2, 2, 1, 2, 2, 0,        // 1-9
                                   2, 0, 1, 0, 0, 1, 0, 1,           // 10-17
                                   0, 0, 0, 0,                       // 18-21
                                   0, 0, 0, 0, 0, 0, 0, 1, 0,        // 22-30
                                   2, 1, 1, 0, 0, 0, 0, 0, 0, 0,     // 31-40
                                   0, 0, 2,                          // 41-43
                                   0, 0, 0, 2, 0, 0, 2, 2, 2, 1, 1}; // 44-54
    breakable = !(id >= 41 && id <= 43);
    kind = id <= 54 ? kKinds[id - 1] : 1;
}

} // namespace

// Tries every triple of points and keeps those with all points on one side of their plane. A
// square face yields 4 overlapping triangles, one for each choice of 3 corners, so the pyramid of
// type 9 gives 4 for its base and 4 sides, 24 vertices. The work grows with the fourth power of
// the point count.
std::vector<Vec3> convexHullTriangles(const std::vector<Vec3>& points) {
    std::vector<Vec3> out;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            for (std::size_t k = j + 1; k < n; ++k) {
                const Vec3 normal =
                    vec3Cross(vec3Sub(points[j], points[i]), vec3Sub(points[k], points[i]));
                // Points in a line, or repeated, have no usable normal: each side value would be
                // about 0 and the triple would pass as a face.
                if (vec3Length(normal) < 1e-6f)
                    continue;
                bool allBehind = true, allFront = true;
                for (std::size_t l = 0; l < n; ++l) {
                    // The normal is not scaled to length 1, so side is distance times normal
                    // length, and the tolerances below are tighter for larger triangles.
                    const float side = vec3Dot(normal, vec3Sub(points[l], points[i]));
                    allBehind = allBehind && side <= 1e-5f;
                    allFront = allFront && side >= -1e-5f;
                }
                // With every point behind, the normal already faces outwards; otherwise swapping
                // the last two points reverses the winding.
                if (allBehind) {
                    out.insert(out.end(), {points[i], points[j], points[k]});
                } else if (allFront) {
                    out.insert(out.end(), {points[i], points[k], points[j]});
                }
            }
        }
    }
    return out;
}

// Empty both for a fixed shape and for an id not in the table, so the result alone does not tell
// them apart.
std::vector<Vec3> testShapeTriangles(std::uint16_t typeId) {
    for (const TypeRow& row : kTypes)
        if (row.id == typeId)
            return row.shapeCode == 0 ? convexHullTriangles(shapePoints(row.hullSource))
                                      : std::vector<Vec3>{};
    return {};
}

const std::vector<std::uint16_t>& builtInBlockTypeIds() {
    // Built on the first call and kept, so the returned reference stays good.
    static const std::vector<std::uint16_t> ids = [] {
        std::vector<std::uint16_t> v;
        for (const TypeRow& row : kTypes)
            v.push_back(row.id);
        return v;
    }();
    return ids;
}

std::unique_ptr<HullCatalogue> makeTestBlockCatalogue() {
    auto catalogue = std::make_unique<HullCatalogue>();
    for (const TypeRow& row : kTypes) {
        const std::vector<Vec3> mesh = testShapeTriangles(row.id);
        catalogue->addBlockType(row.id, row.sizeClass, row.shapeCode == 0 ? 0 : row.shapeCode, mesh,
                                {}, row.radial);
    }
    for (int id = 1; id <= 60; ++id) {
        PlayBlockMaterial m;
        m.id = std::uint16_t(id);
        materialRow(id, m.breakable, m.materialKind);
        // Material 5, texel 3 gives 0xFF000503; ids up to 60 fit in the byte above the index.
        for (int i = 0; i < 8; ++i)
            m.sampleTexels[i] = 0xFF000000u | ColorRGBA(id) << 8 | ColorRGBA(i);
        catalogue->addMaterial(m);
    }
    return catalogue;
}

// A corner is repeated for each face that meets there: a box of six quads gives 24 entries, not 8.
std::vector<Vec3> hullVertices(const BlockBody& body) {
    std::vector<Vec3> out;
    for (const QuadFace& f : body.quads)
        out.insert(out.end(), std::begin(f.p), std::end(f.p));
    for (const TriangleFace& f : body.triangles)
        out.insert(out.end(), std::begin(f.p), std::end(f.p));
    return out;
}
