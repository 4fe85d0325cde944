/*
 * Writes shape records to bytes, reads them back as a Geometry2D and compares what drawGeometry2D
 * sends to a recording renderer, so no graphics context is needed. Reading stores for each shape
 * the distance of its nearest point from the origin. Drawing turns that into k = 800 * factor /
 * distance and maps the points around the centre (400, 300). The remaining tests feed cut short or
 * altered bytes, which must give null or a geometry that still draws finite coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Stream.h"
#include "scene/Shape2D.h"
#include "tools/recording_renderer/RecordingRenderer.h"
#include "tools/meshlib/BuiltinContent.h"
#include "tools/meshlib/Shape2DWriter.h"

namespace {

// Callers pass temporary vectors and use the geometry after these are gone, so the result must not
// point into the bytes. A failed read gives null.
std::unique_ptr<Geometry2D> readBytes(const std::vector<std::uint8_t>& bytes) {
    MemoryStream stream(bytes.data(), 0, int(bytes.size()));
    return readGeometry2D(stream);
}

Shape2DRecord oneTriangle(float x0, float y0, float x1, float y1, float x2, float y2) {
    Shape2DRecord shape;
    shape.triangles.push_back({x0, y0, x1, y1, x2, y2});
    return shape;
}

} // namespace

TEST(Shape2DReadTest, ShapesAreStoredFromTheLastSlotAndDrawnInArrayOrder) {
    Shape2DRecord first = oneTriangle(0.5f, 0.0f, 0.0f, 0.5f, 2.0f, 2.0f);
    // Marks the file's first record, so that finding 7 in slot 1 below proves the reversed
    // storage.
    first.unusedA = 7.0f;
    Shape2DRecord second = oneTriangle(0.25f, 0.0f, 3.0f, 0.0f, 0.0f, 3.0f);
    second.triangles.push_back({1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 2.0f});
    const auto geometry = readBytes(writeShape2D({first, second}));
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->shapeCount, 2);
    EXPECT_EQ(geometry->shapes[1]->unusedA, 7.0f);
    EXPECT_EQ(geometry->shapes[1]->triangleCount, 1);
    EXPECT_EQ(geometry->shapes[0]->triangleCount, 2);
    // The points lie 0.5, 0.5 and about 2.83 from the origin, and the nearest one counts.
    EXPECT_FLOAT_EQ(geometry->shapes[1]->smallestDistance, 0.5f);
    EXPECT_FLOAT_EQ(geometry->shapes[0]->smallestDistance, 0.25f);

    RecordingRenderer spy;
    drawGeometry2D(*geometry, spy, 1.0f);
    // The colour is set once for the whole geometry, while each shape has its own begin and end.
    // Slot 0 holds the two-triangle shape, so the pair of addTriangle calls comes first.
    const std::vector<std::string> expected = {"setColor",    "beginTriangles", "addTriangle",
                                               "addTriangle", "endTriangles",   "beginTriangles",
                                               "addTriangle", "endTriangles"};
    EXPECT_EQ(spy.names(), expected);
    EXPECT_EQ(spy.calls[0].colours.at(0), 0xFF000000u);
    EXPECT_EQ(spy.calls[1].values.at(0), 2.0f);
    EXPECT_EQ(spy.calls[1].texture, nullptr);
    // Shape 0 (the file's second): k = 800 / 0.25 = 3200; (0.25, 0) -> (1200, 300).
    EXPECT_FLOAT_EQ(spy.calls[2].values.at(0), 1200.0f);
    EXPECT_FLOAT_EQ(spy.calls[2].values.at(1), 300.0f);
    // The second point's x is 3, outside (-1, 1), so it ignores k = 3200 and scales by 800.
    EXPECT_FLOAT_EQ(spy.calls[2].values.at(2), 400.0f + 2400.0f);
}

TEST(Shape2DReadTest, AnEmptyGeometryIsValidAndDrawsNothing) {
    const auto geometry = readBytes(writeShape2D({}));
    // A file with no shapes must stay distinguishable from a failed read, which gives null.
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->shapeCount, 0);
    RecordingRenderer spy;
    drawGeometry2D(*geometry, spy, 0.5f);
    EXPECT_EQ(spy.countOf("beginTriangles"), 0);
}

// Every cut short file gives null and frees what it read (the sanitizer build checks for
// leaks); only the whole file reads.
TEST(Shape2DReadTest, EveryPrefixFailsCleanly) {
    const std::vector<std::uint8_t> bytes =
        writeShape2D({oneTriangle(0.5f, 0, 0, 0.5f, 2, 2), oneTriangle(0.1f, 0, 0, 0.1f, 2, 2)});
    // Starts at length 0, so an empty stream is covered too.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(readBytes(prefix)) << length;
    }
    EXPECT_TRUE(readBytes(bytes));
    // A count the stream cannot hold is refused before memory is taken.
    std::vector<std::uint8_t> huge = writeShape2D({oneTriangle(0.5f, 0, 0, 0.5f, 2, 2)});
    // These are fixed positions in the bytes of a one-shape file; a change of the file layout has
    // to move them as well.
    huge[10] = 0xFF;
    huge[11] = 0xFF;
    EXPECT_FALSE(readBytes(huge));
}

TEST(Shape2DReadTest, SmallestDistanceIsCappedAtOneAndKeptAboveZero) {
    struct Case {
        Shape2DRecord shape;
        float smallest;
    };
    // The nearest points lie at 1, at sqrt(0.09 + 0.16) = 0.5 and on the origin itself. Drawing
    // divides by this distance, so the last case must yield kMinShapeDistance and not 0.
    const Case cases[] = {
        {oneTriangle(1.0f, 0.0f, 0.0f, 2.0f, -3.0f, -3.0f), 1.0f},
        {oneTriangle(0.3f, 0.4f, 0.0f, 2.0f, 2.0f, 2.0f), 0.5f},
        {oneTriangle(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f), kMinShapeDistance},
    };
    for (const Case& c : cases) {
        const auto geometry = readBytes(writeShape2D({c.shape}));
        ASSERT_TRUE(geometry);
        EXPECT_FLOAT_EQ(geometry->shapes[0]->smallestDistance, c.smallest);
    }
}

// Each coordinate is tested on its own: inside (-1, 1) it scales with k, otherwise by 800.
TEST(Shape2DDrawTest, CoordinatesMapPerAxis) {
    struct Case {
        float c;
        float centre;
        float k;
        float expected;
    };
    // The limits -1 and 1 count as outside: -1 gives 400 - 800 = -400 whatever k is. Just inside,
    // 0.999 with k = 0 collapses onto the centre at 400, and -0.5 with k = 1600 gives 300 - 800 =
    // -500.
    const Case cases[] = {
        {0.5f, 400.0f, 800.0f, 800.0f},   {2.0f, 300.0f, 800.0f, 1900.0f},
        {-1.0f, 400.0f, 5.0f, -400.0f},   {1.0f, 300.0f, 5.0f, 1100.0f},
        {0.999f, 400.0f, 0.0f, 400.0f},   {-0.5f, 300.0f, 1600.0f, -500.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(mapShapeCoordinate(c.c, c.centre, c.k), c.expected) << c.c;
    }
    // A point (0.5, 2.0) of a shape whose nearest point lies 0.5 out, at factor 0.25: k = 400.
    const auto geometry = readBytes(writeShape2D({oneTriangle(0.5f, 2.0f, 0.5f, 0.0f, 2, 2)}));
    RecordingRenderer spy;
    drawGeometry2D(*geometry, spy, 0.25f);
    const auto triangles = spy.callsNamed("addTriangle");
    ASSERT_EQ(triangles.size(), 1u);
    // The two axes of one point follow different rules: x = 0.5 scales with k to 600, while y =
    // 2.0 scales by 800 to 300 + 1600 = 1900.
    EXPECT_FLOAT_EQ(triangles[0].values[0], 400.0f + 0.5f * 400.0f);
    EXPECT_FLOAT_EQ(triangles[0].values[1], 1900.0f);
}

// The wipe's iris: at factor 1 every inner point lies 800 pixels out (beyond every corner of
// the surface), at factor 0 on the centre; the corners never move.
TEST(Shape2DDrawTest, WipeShapeOpensFromTheCentre) {
    const auto geometry = readBytes(writeShape2D(makeWipeShapes()));
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->shapeCount, 1);
    EXPECT_EQ(geometry->shapes[0]->triangleCount, 68);
    EXPECT_FLOAT_EQ(geometry->shapes[0]->smallestDistance, 0.5f);
    // With the nearest distance 0.5, factor 1 gives k = 1600, which puts a point 0.5 out at 800
    // pixels; factor 0 gives k = 0 and puts it on the centre.
    for (const float factor : {0.0f, 1.0f}) {
        RecordingRenderer spy;
        drawGeometry2D(*geometry, spy, factor);
        for (const RecordedCall& call : spy.callsNamed("addTriangle")) {
            for (int p = 0; p < 3; ++p) {
                // A call's values are x, y pairs, so point p sits at 2p and 2p + 1.
                const float dx = call.values[std::size_t(2 * p)] - 400.0f;
                const float dy = call.values[std::size_t(2 * p + 1)] - 300.0f;
                const float distance = std::sqrt(dx * dx + dy * dy);
                // The corners have shape coordinates of 2 or -2 on both axes, which map to 2 * 800
                // = 1600 from the centre at any factor. These values are exact in a float, so ==
                // is enough.
                const bool corner = std::fabs(dx) == 1600.0f && std::fabs(dy) == 1600.0f;
                if (!corner) {
                    EXPECT_NEAR(distance, 800.0f * factor, 0.01f);
                }
            }
        }
    }
}

// Damaged files never crash the reader: flipped bytes give a geometry or null, and a geometry it
// accepts draws only finite coordinates, at every factor of a wipe.
TEST(Shape2DReadTest, FlippedBytesNeverBreakTheReader) {
    const std::vector<std::uint8_t> bytes = writeShape2D(makeWipeShapes());
    int accepted = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // The masks flip the lowest bit, one high bit, all but the top bit, the top bit and the
        // whole byte. In a float's top byte this can make a value huge: 0.5 is 0x3F000000, and
        // 0x3F ^ 0x40 = 0x7F turns it into about 1.7e38, which overflows to infinity when
        // multiplied by 800.
        for (const std::uint8_t mask : {0x01, 0x40, 0x7F, 0x80, 0xFF}) {
            std::vector<std::uint8_t> damaged = bytes;
            damaged[at] ^= mask;
            const auto geometry = readBytes(damaged);
            // Refusing the bytes is a valid outcome, so only accepted geometries go on to be
            // drawn.
            if (!geometry)
                continue;
            ++accepted;
            for (const float factor : {0.0f, 0.5f, 1.0f}) {
                RecordingRenderer spy;
                drawGeometry2D(*geometry, spy, factor);
                for (const RecordedCall& call : spy.callsNamed("addTriangle")) {
                    for (const float v : call.values) {
                        ASSERT_TRUE(std::isfinite(v))
                            << "byte " << at << " ^ " << int(mask) << " at factor " << factor;
                    }
                }
            }
        }
    }
    // Without this check a reader that refused every input would pass the test.
    EXPECT_GT(accepted, 0) << "some flips (in the coordinates) still read";
}
