#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/GcpWriter.h"
#include "tools/meshlib/GdWriter.h"
#include "tools/meshlib/Mesh.h"
#include "tools/meshlib/RecordReader.h"
#include "tools/meshlib/Shape2DWriter.h"

namespace {

struct StripCheck {
    int frontFaces = 0;     // real triangles whose winding agrees with their vertex normals
    int backFaces = 0;
    double volume = 0.0;    // signed, from the strip's winding (positive when closed outward)
    Vec3 areaSum;           // sum of winding normals times area (zero when closed)
};

// Walks the strip as the renderer does: triangle i is (i, i + 1, i + 2), with the first two
// swapped at odd i; degenerate triangles are skipped.
StripCheck checkStrip(const Mesh& mesh) {
    StripCheck check;
    for (std::size_t i = 2; i < mesh.strip.size(); ++i) {
        std::uint16_t a = mesh.strip[i - 2];
        std::uint16_t b = mesh.strip[i - 1];
        const std::uint16_t c = mesh.strip[i];
        if (a == b || b == c || a == c) {
            continue;
        }
        if ((i - 2) % 2 == 1) {
            std::swap(a, b);
        }
        const Vec3& pa = mesh.vertices[a].position;
        const Vec3& pb = mesh.vertices[b].position;
        const Vec3& pc = mesh.vertices[c].position;
        const Vec3 winding = vec3Cross(vec3Sub(pb, pa), vec3Sub(pc, pa));
        const Vec3 normals = vec3Add(vec3Add(mesh.vertices[a].normal, mesh.vertices[b].normal),
                                     mesh.vertices[c].normal);
        if (vec3Length(winding) < 1e-9f) {
            continue; // a pole of the sphere: the triangle has no area
        }
        (vec3Dot(winding, normals) > 0.0f ? check.frontFaces : check.backFaces) += 1;
        check.volume += double(vec3Dot(pa, vec3Cross(pb, pc))) / 6.0;
        check.areaSum = vec3Add(check.areaSum, vec3Scaled(winding, 0.5f));
    }
    return check;
}

double polygonArea(float radius, int sides) {
    return 0.5 * sides * double(radius) * radius * std::sin(2.0 * 3.14159265358979 / sides);
}

} // namespace

// Every closed body of the mesh library is wound clockwise as seen from outside, with unit
// outward normals, and encloses the volume it should.
TEST(MeshLibraryTest, ClosedBodiesFaceOutwardAndEncloseTheirVolume) {
    struct Case {
        const char* name;
        Mesh mesh;
        double volume;
        double tolerance;
    };
    const Case cases[] = {
        {"box", makeBox({1.2f, 0.8f, 2.0f}), 1.2 * 0.8 * 2.0, 1e-4},
        {"wedge", makeWedge({1.0f, 2.0f, 3.0f}), 0.5 * 1.0 * 2.0 * 3.0, 1e-4},
        {"cylinder", makeCylinder(0.5f, 2.0f, 16), polygonArea(0.5f, 16) * 2.0, 1e-4},
        {"cone", makeCone(1.0f, 3.0f, 12), polygonArea(1.0f, 12) * 3.0 / 3.0, 1e-4},
        {"sphere", makeSphere(1.0f, 32, 16), 4.0 / 3.0 * 3.14159265358979, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StripCheck check = checkStrip(c.mesh);
        EXPECT_GT(check.frontFaces, 0);
        EXPECT_EQ(check.backFaces, 0);
        EXPECT_NEAR(check.volume, c.volume, c.tolerance * c.volume);
        EXPECT_NEAR(vec3Length(check.areaSum), 0.0f, 1e-4f);
        for (const MeshVertex& v : c.mesh.vertices) {
            ASSERT_NEAR(vec3Length(v.normal), 1.0f, 1e-5f);
            ASSERT_GE(v.u, 0.0f);
            ASSERT_LE(v.u, 1.0f);
            ASSERT_GE(v.v, 0.0f);
            ASSERT_LE(v.v, 1.0f);
        }
        for (const std::uint16_t index : c.mesh.strip) {
            ASSERT_LT(index, c.mesh.vertices.size());
        }
    }
}

// Joining strips and appending meshes keeps every triangle's winding; transforms keep normals
// unit length and perpendicular.
TEST(MeshLibraryTest, JoinsAndTransformsKeepTheWinding) {
    Mesh a = makeBox({1, 1, 1});
    Mesh odd;
    addFlatTriangle(odd, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    odd.append(makeBox({1, 1, 1}));
    a.append(odd);
    Mat3 turn;
    mat3RotationY(turn, 0.7f);
    a.transform(turn, {3, 0, 0}, {2.0f, 0.5f, 1.0f});
    const StripCheck check = checkStrip(a);
    EXPECT_EQ(check.backFaces, 0);
    EXPECT_EQ(check.frontFaces, a.triangleCount());
    EXPECT_EQ(a.triangleCount(), 12 + 1 + 12);
    for (const MeshVertex& v : a.vertices) {
        ASSERT_NEAR(vec3Length(v.normal), 1.0f, 1e-5f);
    }
}

// The records of the three formats survive writer -> parser -> writer byte for byte, and the
// parser refuses what is cut short.
TEST(MeshLibraryTest, WrittenFilesParseBackToTheSameBytes) {
    const std::vector<std::uint8_t> gd = writeGd(makeTestModel());
    GdModel model;
    std::string error;
    ASSERT_TRUE(parseGd(gd, model, error)) << error;
    EXPECT_EQ(writeGd(model), gd);
    EXPECT_EQ(model.textures.size(), 2u);
    EXPECT_EQ(model.animations.at(0).clip.channels.at(0).secondName, "hut");
    EXPECT_NE(describeGd(model).find("0x0601 -> node 12"), std::string::npos);

    const std::vector<std::uint8_t> gcp = writeGcp(makeTestCameraPath());
    std::vector<GcpKey> keys;
    ASSERT_TRUE(parseGcp(gcp, keys, error)) << error;
    EXPECT_EQ(writeGcp(keys), gcp);

    const std::vector<std::uint8_t> shapes = writeShape2D(makeWipeShapes());
    std::vector<Shape2DRecord> records;
    ASSERT_TRUE(parseShape2D(shapes, records, error)) << error;
    EXPECT_EQ(writeShape2D(records), shapes);

    for (const std::size_t cut : {std::size_t(1), gd.size() / 3, gd.size() - 1}) {
        const std::vector<std::uint8_t> prefix(gd.begin(), gd.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(parseGd(prefix, model, error)) << cut;
    }
    std::vector<std::uint8_t> longer = gcp;
    longer.push_back(0);
    EXPECT_FALSE(parseGcp(longer, keys, error));
    EXPECT_NE(error.find("left over"), std::string::npos);
}
