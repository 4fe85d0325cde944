// Hull builders: every hull convex with outward faces and edges, mesh strips, placing.
#include "game/BlockBody.h"
#include "game/BlockHulls.h"
#include "tools/play_harness/TestBlockCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

Vec3 centroid(const std::vector<Vec3>& points) {
    Vec3 c;
    for (const Vec3& p : points)
        c = vec3Add(c, p);
    return vec3Scaled(c, 1.0f / float(points.size()));
}

// Convex and outward: no vertex of the hull lies in front of any face; each face normal points
// away from the hull's centroid; each edge normal lies in the face and points away from the
// face's own centre; every normal has unit length.
template <int N>
void checkFace(const Vec3 (&p)[N], const Vec3 (&edgeNormal)[N], const Vec3& normal,
               const std::vector<Vec3>& all, const Vec3& middle) {
    EXPECT_NEAR(vec3Length(normal), 1.0f, 1e-5f);
    for (const Vec3& v : all)
        EXPECT_LE(vec3Dot(vec3Sub(v, p[0]), normal), 1e-4f);
    EXPECT_LT(vec3Dot(vec3Sub(middle, p[0]), normal), 0.0f);
    Vec3 faceCentre;
    for (int i = 0; i < N; ++i)
        faceCentre = vec3Add(faceCentre, vec3Scaled(p[i], 1.0f / float(N)));
    for (int i = 0; i < N; ++i) {
        EXPECT_NEAR(vec3Length(edgeNormal[i]), 1.0f, 1e-5f);
        EXPECT_NEAR(vec3Dot(edgeNormal[i], normal), 0.0f, 1e-5f);
        EXPECT_LT(vec3Dot(vec3Sub(faceCentre, p[i]), edgeNormal[i]), 0.0f);
    }
}

void checkHull(const BlockBody& hull, bool unitFrame = true) {
    const std::vector<Vec3> all = hullVertices(hull);
    ASSERT_FALSE(all.empty());
    ASSERT_LE(int(hull.triangles.size()), kMaxHullTriangles);
    const Vec3 middle = centroid(all);
    for (const QuadFace& f : hull.quads)
        checkFace<4>(f.p, f.edgeNormal, f.normal, all, middle);
    for (const TriangleFace& f : hull.triangles)
        checkFace<3>(f.p, f.edgeNormal, f.normal, all, middle);
    if (!unitFrame)
        return;
    // Every hull fits the unit frame.
    for (const Vec3& v : all) {
        EXPECT_LE(std::fabs(v.x), 0.5f + 1e-6f);
        EXPECT_LE(std::fabs(v.z), 0.5f + 1e-6f);
        EXPECT_GE(v.y, -1e-6f);
        EXPECT_LE(v.y, 1.0f + 1e-6f);
    }
    EXPECT_FLOAT_EQ(hull.halfWidth, 0.5f);
    EXPECT_FLOAT_EQ(hull.height, 1.0f);
    EXPECT_FLOAT_EQ(hull.halfDepth, 0.5f);
}

TEST(BlockHulls, EveryFixedBuilderIsConvexAndOutward) {
    const std::pair<const char*, std::function<std::unique_ptr<BlockBody>()>> builders[] = {
        {"box", buildBoxHull},        {"prism", buildPrismHull},    {"shape 2", buildHullShape2},
        {"shape 3", buildHullShape3}, {"shape 4", buildHullShape4}, {"shape 5", buildHullShape5},
        {"shape 6", buildHullShape6}, {"shape 7", buildHullShape7},
    };
    for (const auto& [name, build] : builders) {
        SCOPED_TRACE(name);
        const auto hull = build();
        checkHull(*hull);
    }
    EXPECT_EQ(buildBoxHull()->quads.size(), 6u);
    EXPECT_EQ(buildPrismHull()->quads.size(), 3u);
    EXPECT_EQ(buildPrismHull()->triangles.size(), 2u);
    EXPECT_FLOAT_EQ(buildPrismHull()->boundingRadius, 0.707f);
}

TEST(BlockHulls, EveryCatalogueTypeHasAConvexOutwardHull) {
    const auto catalogue = makeTestBlockCatalogue();
    ASSERT_EQ(catalogue->blockTypeCount(), 56);
    for (int i = 0; i < catalogue->blockTypeCount(); ++i) {
        const PlayBlockType& type = catalogue->blockTypeAt(i);
        SCOPED_TRACE("type " + std::to_string(type.id));
        EXPECT_FALSE(catalogue->usedFallbackHull(i));
        ASSERT_NE(type.hull, nullptr);
        checkHull(*type.hull);
    }
}

TEST(BlockHulls, StripsRestartOnARepeatedVertexAndAlternateWinding) {
    // A unit cube's four sides as one strip around it, then its top as a second run started by
    // repeating a vertex: no triangle may repeat a vertex, and all must face outward.
    const Vec3 v[8] = {{-0.5f, 0.0f, -0.5f}, {-0.5f, 1.0f, -0.5f}, {0.5f, 0.0f, -0.5f},
                       {0.5f, 1.0f, -0.5f},  {0.5f, 0.0f, 0.5f},   {0.5f, 1.0f, 0.5f},
                       {-0.5f, 0.0f, 0.5f},  {-0.5f, 1.0f, 0.5f}};
    // Sides: 0 1 2 3 4 5 6 7 0 1 (8 triangles); then repeat 1 to restart: 1 1 7 3 5.
    const std::uint16_t sides[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
    const std::uint16_t withRestart[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 1, 3, 7, 5};
    const StripPrimitive plain[] = {{v, sides}};
    auto hull = buildMeshHull(plain);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->triangles.size(), 8u);
    // The restart: "1 1" starts a new run at vertex 1 (no triangle (0, 1, 1)).
    const StripPrimitive restarted[] = {{v, withRestart}};
    hull = buildMeshHull(restarted);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->triangles.size(), 10u);
    for (const TriangleFace& f : hull->triangles) {
        EXPECT_TRUE(vec3NotEqual(f.p[0], f.p[1].x, f.p[1].y, f.p[1].z));
        EXPECT_TRUE(vec3NotEqual(f.p[1], f.p[2].x, f.p[2].y, f.p[2].z));
        EXPECT_TRUE(vec3NotEqual(f.p[0], f.p[2].x, f.p[2].y, f.p[2].z));
        EXPECT_NEAR(vec3Length(f.normal), 1.0f, 1e-5f);
    }
    // The sides of the cube face outward with the alternating winding.
    const std::vector<Vec3> all(std::begin(v), std::end(v));
    for (std::size_t i = 0; i < 8; ++i) {
        const TriangleFace& f = hull->triangles[i];
        for (const Vec3& p : all)
            EXPECT_LE(vec3Dot(vec3Sub(p, f.p[0]), f.normal), 1e-5f) << "triangle " << i;
    }
}

TEST(BlockHulls, MeshHullsAreRefusedWhenEmptyOrTooLargeOrOutOfRange) {
    std::vector<Vec3> positions;
    std::vector<std::uint16_t> indices;
    // A zigzag strip of 514 distinct vertices makes 512 triangles; one more vertex makes 513.
    for (int i = 0; i < 515; ++i)
        positions.push_back({float(i % 2), 0.0f, float(i / 2)});
    for (int i = 0; i < 514; ++i)
        indices.push_back(std::uint16_t(i));
    StripPrimitive strip{positions, indices};
    auto hull = buildMeshHull(std::span<const StripPrimitive>(&strip, 1));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(int(hull->triangles.size()), kMaxHullTriangles);
    indices.push_back(514);
    strip.indices = indices;
    EXPECT_EQ(buildMeshHull(std::span<const StripPrimitive>(&strip, 1)), nullptr);
    const std::uint16_t outside[] = {0, 1, 600};
    strip.indices = outside;
    EXPECT_EQ(buildMeshHull(std::span<const StripPrimitive>(&strip, 1)), nullptr);
    EXPECT_EQ(buildMeshHull(std::span<const Vec3>()), nullptr);
    const std::vector<Vec3> tooMany(3 * (kMaxHullTriangles + 1), Vec3{});
    EXPECT_EQ(buildMeshHull(tooMany), nullptr);
    // The catalogue still gives such a type a hull that collides: the box.
    HullCatalogue catalogue;
    catalogue.addBlockType(77, 1, 0, tooMany, {}, false);
    EXPECT_TRUE(catalogue.usedFallbackHull(0));
    EXPECT_EQ(catalogue.blockTypeById(77)->hull->quads.size(), 6u);
}

TEST(PlaceBlockBody, TurnedBoxCoversItsTurnedFootprintButKeepsItsExtents) {
    const auto hull = buildBoxHull();
    const auto body = placeBlockBody(*hull, 2.0f, 1.0f, 1.0f, 90.0f, true);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const Vec3& v : hullVertices(*body)) {
        minX = std::fmin(minX, v.x), maxX = std::fmax(maxX, v.x);
        minZ = std::fmin(minZ, v.z), maxZ = std::fmax(maxZ, v.z);
    }
    EXPECT_NEAR(minX, -0.5f, 1e-6f);
    EXPECT_NEAR(maxX, 0.5f, 1e-6f);
    EXPECT_NEAR(minZ, -1.0f, 1e-6f);
    EXPECT_NEAR(maxZ, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(body->halfWidth, 1.0f);
    EXPECT_FLOAT_EQ(body->halfDepth, 0.5f);
    EXPECT_FLOAT_EQ(body->height, 1.0f);
    EXPECT_FLOAT_EQ(body->boundingRadius, std::sqrt(6.0f));
    checkHull(*placeBlockBody(*hull, 1.0f, 1.0f, 1.0f, 37.0f, true),
              false); // still convex, outward
    // updateBounds measures the faces: turned by 90 degrees the spans swap.
    auto measured = placeBlockBody(*hull, 2.0f, 1.0f, 1.0f, 90.0f, true);
    measured->updateBounds();
    EXPECT_NEAR(measured->halfWidth, 0.5f, 1e-6f);
    EXPECT_NEAR(measured->halfDepth, 1.0f, 1e-6f);
}

TEST(PlaceBlockBody, AtLeastHalfRaisesOnlyTheFaces) {
    const auto hull = buildBoxHull();
    struct Row {
        bool atLeastHalf;
        float faceHalf; // half extent of the faces in x
        float radius;
    } rows[] = {{true, 0.25f, std::sqrt(0.75f)}, {false, 0.125f, std::sqrt(3.0f) * 0.25f}};
    for (const Row& row : rows) {
        const auto body = placeBlockBody(*hull, 0.25f, 0.25f, 0.25f, 0.0f, row.atLeastHalf);
        float maxX = 0.0f;
        for (const Vec3& v : hullVertices(*body))
            maxX = std::fmax(maxX, v.x);
        EXPECT_NEAR(maxX, row.faceHalf, 1e-7f);
        EXPECT_FLOAT_EQ(body->halfWidth, 0.125f);
        EXPECT_FLOAT_EQ(body->height, 0.25f);
        EXPECT_NEAR(body->boundingRadius, row.radius, 1e-6f);
        // The bounding sphere encloses every face vertex.
        for (const Vec3& v : hullVertices(*body))
            EXPECT_LE(vec3Length(v), body->boundingRadius + 1e-6f);
    }
}

} // namespace
