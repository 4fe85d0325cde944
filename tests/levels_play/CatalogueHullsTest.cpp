// Gameplay's hulls over the block catalogue built on the generated shape model, as the levels
// are played with them.
#include "core/Stream.h"
#include "game/BlockBody.h"
#include "game/BlockHulls.h"
#include "game/PlayCatalogue.h"
#include "level/draw/BlockCatalogue.h"
#include "render/GLRenderer.h"
#include "scene/Model.h"
#include "tools/play_harness/TestBlockCatalogue.h"
#include "tools/blockmodels/parts/BlockShapes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Gameplay's hulls over the catalogue's recipes: every one built (no box fallback), at most 512
// triangles, convex with every face normal pointing away from the rest of the hull.
TEST(CatalogueHulls, EveryHullIsConvexOutwardAndSmall) {
    // The generated shape model read into OpenGL vertex buffers (no device needed); the hulls
    // need no textures.
    GLRenderer renderer{800, 600};
    const std::vector<std::uint8_t> bytes = writeGd(makeThemesModel());
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    Model model;
    ASSERT_TRUE(model.read(stream));
    BlockCatalogueAssets assets;
    assets.shapeMesh = [&model](std::uint16_t id) { return model.findExport(id, false); };
    BlockCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.build(assets, error)) << error;
    HullCatalogue hulls;
    const std::vector<BlockHullSource> sources = catalogue.hullSources();
    for (const BlockHullSource& s : sources)
        hulls.addBlockType(s.id, s.sizeClass, s.shapeCode, s.meshTriangles, s.hullTriangles,
                           s.radialNormals);
    ASSERT_EQ(hulls.blockTypeCount(), kBlockTypeCount);
    for (int i = 0; i < hulls.blockTypeCount(); ++i) {
        const PlayBlockType& type = hulls.blockTypeAt(i);
        SCOPED_TRACE("type " + std::to_string(type.id));
        EXPECT_FALSE(hulls.usedFallbackHull(i));
        ASSERT_NE(type.hull, nullptr);
        const BlockBody& hull = *type.hull;
        EXPECT_LE(hull.triangles.size(), std::size_t(kMaxHullTriangles));
        const std::vector<Vec3> points = hullVertices(hull);
        Vec3 centre;
        for (const Vec3& p : points)
            centre = vec3Add(centre, p);
        centre = vec3Scaled(centre, 1.0f / float(points.size()));
        auto check = [&](const Vec3& normal, const Vec3& onFace) {
            EXPECT_NEAR(vec3Length(normal), 1.0f, 1e-3f);
            EXPECT_GT(vec3Dot(normal, vec3Sub(onFace, centre)), 0.0f);
            for (const Vec3& p : points)
                EXPECT_LE(vec3Dot(normal, vec3Sub(p, onFace)), 1e-4f);
        };
        for (const QuadFace& f : hull.quads)
            check(f.normal, f.p[0]);
        for (const TriangleFace& f : hull.triangles)
            check(f.normal, f.p[0]);
        for (const Vec3& p : points) {
            EXPECT_GE(p.x, -0.5001f);
            EXPECT_LE(p.x, 0.5001f);
            EXPECT_GE(p.y, -0.0001f);
            EXPECT_LE(p.y, 1.0001f);
            EXPECT_GE(p.z, -0.5001f);
            EXPECT_LE(p.z, 0.5001f);
        }
        // Triangular footprints of mesh hulls keep to the half where z >= x (the fixed hulls
        // are boxes whatever the footprint).
        const BlockHullSource& source = sources[std::size_t(i)];
        if (type.sizeClass == kSizeClassTriangle && source.shapeCode == kHullFromMesh) {
            for (const Vec3& p : points)
                EXPECT_GE(p.z - p.x, -1e-4f);
        }
    }
    EXPECT_EQ(hulls.blockTypeById(1)->hull->quads.size(), 6u);
}

} // namespace
