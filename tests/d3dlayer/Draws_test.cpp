// The checks every draw passes before anything reaches OpenGL, and the vertices the capture hook
// sees.

#include <functional>
#include <vector>

#include "tests/d3dlayer/DeviceTestSupport.h"

namespace d3dtest {
namespace {

// Positions are already in pixels, so these draws need no matrices. A vertex takes 16 bytes of
// position and rhw plus 4 of colour, 20 in all.
constexpr std::uint32_t kFvf = kFvfXyzRhw | kFvfDiffuse;

// Gives each test a red square from (10, 10) to (50, 50) as four vertices in strip order, with
// indices 0 to 3. Both buffers belong to the fixture, which binds them only when a test asks.
class Draws : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        vertices = makeVertices(kFvf, {{10, 10, 0, 1, {}, 0xFFFF0000},
                                       {50, 10, 0, 1, {}, 0xFFFF0000},
                                       {10, 50, 0, 1, {}, 0xFFFF0000},
                                       {50, 50, 0, 1, {}, 0xFFFF0000}});
        indices = makeIndices({0, 1, 2, 3});
    }
    void TearDown() override {
        // The buffers are unbound and released while the device still exists; the base TearDown
        // destroys it.
        if (device) {
            device->setStreamSource(0, nullptr, 0);
            device->setIndices(nullptr, 0);
        }
        vertices->release();
        indices->release();
        DeviceTest::TearDown();
    }
    // Puts back a complete, valid binding, so that a case in the table below has just its own
    // fault.
    void bindAll() {
        device->setStreamSource(0, vertices, vertexStride(kFvf));
        device->setVertexFormat(kFvf);
        device->setIndices(indices, 0);
    }

    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
};

TEST_F(Draws, RefusedDrawsDrawNothingTable) {
    device->beginScene();
    // A new device has no vertex format.
    device->setStreamSource(0, vertices, vertexStride(kFvf));
    // The stream is already set, so the missing format is the one thing left to refuse.
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::InvalidCall);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<Result(Device&)> draw;
    };
    // The returned lambda copies start and count, since it runs long after this call has returned.
    const auto strip = [](std::uint32_t start, std::uint32_t count) {
        return
            [=](Device& d) { return d.drawPrimitive(PrimitiveType::TriangleStrip, start, count); };
    };
    // With four vertices and four indices, two strip triangles use four indices. Starting at index
    // 1 would read indices 1 to 4, one too many. A range of 1 to 3 excludes index 0, a range of 0
    // to 2 excludes index 3, and a range of five vertices ends past the buffer, as does the full
    // range once the base vertex is 1.
    const auto indexed = [](std::uint32_t minIndex, std::uint32_t numVertices,
                            std::uint32_t startIndex, std::uint32_t count) {
        return [=](Device& d) {
            return d.drawIndexedPrimitive(PrimitiveType::TriangleStrip, minIndex, numVertices,
                                          startIndex, count);
        };
    };
    const auto nothing = [] {};
    // Some cases aim at 32-bit overflow. A strip of 0xFFFFFFFF triangles needs two more vertices
    // than that, which would wrap to 1, and a start of 0xFFFFFFF0 times a stride of 0x80000000
    // would wrap to 0; either would seem to fit the buffer. The plain overrun starts at vertex 1
    // and needs vertices 1 to 4 of a buffer that ends at 3. A stride of 12 is below the 20 bytes
    // of the format.
    const Case cases[] = {
        {"no stream", [this] { device->setStreamSource(0, nullptr, 0); }, strip(0, 2)},
        {"stride below the format", [this] { device->setStreamSource(0, vertices, 12); },
         strip(0, 2)},
        {"no primitives", nothing, strip(0, 0)},
        {"vertices past the buffer", nothing, strip(1, 2)},
        {"huge count", nothing, strip(0, 0xFFFFFFFF)},
        {"huge stride and start", [this] { device->setStreamSource(0, vertices, 0x80000000); },
         strip(0xFFFFFFF0, 2)},
        {"no indices", [this] { device->setIndices(nullptr, 0); }, indexed(0, 4, 0, 2)},
        {"indices past the index buffer", nothing, indexed(0, 4, 1, 2)},
        {"an index below the range", nothing, indexed(1, 3, 0, 2)},
        {"an index above the range", nothing, indexed(0, 3, 0, 2)},
        {"range past the buffer", nothing, indexed(0, 5, 0, 2)},
        {"base vertex past the buffer", [this] { device->setIndices(indices, 1); },
         indexed(0, 4, 0, 2)},
        {"locked vertex buffer",
         [this] {
             // The lock is left open on purpose, so that the draw meets a locked buffer; the loop
             // unlocks it afterwards.
             void* data = nullptr;
             vertices->lock(0, 0, data, 0);
         },
         strip(0, 2)},
        {"locked index buffer",
         [this] {
             void* data = nullptr;
             indices->lock(0, 0, data, 0);
         },
         indexed(0, 4, 0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bindAll();
        c.arrange();
        // Taken after the arranging calls, so the difference covers the draw alone: one more
        // invalid call and no more draws.
        const DeviceCounters before = device->counters();
        EXPECT_EQ(c.draw(*device), Result::InvalidCall);
        const DeviceCounters after = device->counters();
        EXPECT_EQ(after.invalidCalls, before.invalidCalls + 1);
        EXPECT_EQ(after.draws, before.draws);
        // Runs for every case, locked or not, and after the second reading of the counters, so its
        // outcome cannot disturb the check.
        vertices->unlock();
        indices->unlock();
    }
    // The same set-up draws once nothing is wrong with it.
    bindAll();
    EXPECT_EQ(strip(0, 2)(*device), Result::Ok);
    EXPECT_EQ(indexed(0, 4, 0, 2)(*device), Result::Ok);
    // The count began with the device, so a total of 2 also shows that no refused draw was
    // counted, including the one before the table.
    EXPECT_EQ(device->counters().draws, 2u);
    device->endScene();
    // The point lies on the diagonal shared by the two triangles, inside the square. The vertex
    // colour 0xFFFF0000 has alpha first, and pixelAt puts it last, which gives 0xFF0000FF.
    EXPECT_EQ(pixelAt(frame(), 30, 30), 0xFF0000FFu);
}

// The hook sees every accepted draw's vertices in the order drawn: indices resolved through the
// base vertex, every part of the format read from its place, absent parts at their defaults.
TEST_F(Draws, CaptureHookSeesTheVerticesInDrawOrder) {
    std::vector<CapturedDraw> draws;
    device->setDrawCapture([&draws](const CapturedDraw& d) { draws.push_back(d); });

    constexpr std::uint32_t full = kFvfXyz | kFvfNormal | kFvfDiffuse | kFvfTex1;
    std::vector<Vertex> six;
    // Nearly every part differs from vertex to vertex, so a part read from the wrong offset or the
    // wrong vertex shows up. The colour step of 40 reaches 200 at the last vertex and stays within
    // one byte.
    for (int i = 0; i < 6; ++i) {
        const float f = float(i);
        six.push_back({f,
                       f + 0.25f,
                       f + 0.5f,
                       1.0f,
                       {f * 0.1f, -f, 0.5f},
                       0xFF000000u | std::uint32_t(i * 40),
                       f / 8.0f,
                       1.0f - f / 8.0f});
    }
    VertexBuffer* buffer = makeVertices(full, six);
    // The draw starts at index 1 and so skips the 5; with the base vertex of 2 that entry would
    // point at vertex 7 of a buffer of six. The indices 0 to 3 that remain become vertices 2 to 5.
    IndexBuffer* strip = makeIndices({5, 0, 1, 2, 3});
    device->setStreamSource(0, buffer, vertexStride(full));
    device->setVertexFormat(full);
    device->setIndices(strip, 2);
    device->setRenderState(RenderState::Lighting, 0);
    device->beginScene();
    ASSERT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 4, 1, 2), Result::Ok);
    // The base vertex applies to indexed draws only, so this line runs from vertex 3 to vertex 4
    // and not from 5.
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::LineList, 3, 1), Result::Ok);
    // The second format has no normal and no texture coordinates, which lets the comparison check
    // the defaults for absent parts.
    device->setStreamSource(0, vertices, vertexStride(kFvf));
    device->setVertexFormat(kFvf);
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleList, 1, 1), Result::Ok);
    // Refused draws are not seen.
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleList, 2, 1), Result::InvalidCall);
    device->endScene();

    ASSERT_EQ(draws.size(), 3u);
    // Exact comparison is right here because the values are copied and not computed. Parts outside
    // the format must read as rhw 1, a zero normal, opaque white and texture coordinates of 0.
    const auto same = [](const CapturedVertex& got, const Vertex& want, std::uint32_t fvf) {
        const bool rhw = (fvf & kFvfXyzRhw) != 0;
        const bool normal = (fvf & kFvfNormal) != 0;
        const bool tex = (fvf & kFvfTex1) != 0;
        return got.x == want.x && got.y == want.y && got.z == want.z &&
               got.rhw == (rhw ? want.rhw : 1.0f) &&
               got.normal.x == (normal ? want.normal.x : 0.0f) &&
               got.normal.y == (normal ? want.normal.y : 0.0f) &&
               got.normal.z == (normal ? want.normal.z : 0.0f) &&
               got.diffuse == ((fvf & kFvfDiffuse) ? want.diffuse : 0xFFFFFFFFu) &&
               got.u == (tex ? want.u : 0.0f) && got.v == (tex ? want.v : 0.0f);
    };
    EXPECT_EQ(draws[0].type, PrimitiveType::TriangleStrip);
    EXPECT_EQ(draws[0].fvf, full);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(same(draws[0].vertices[i], six[2 + i], full)) << i; // indices 0..3 + base 2
    }
    EXPECT_EQ(draws[1].type, PrimitiveType::LineList);
    ASSERT_EQ(draws[1].vertices.size(), 2u);
    EXPECT_TRUE(same(draws[1].vertices[0], six[3], full));
    EXPECT_TRUE(same(draws[1].vertices[1], six[4], full));
    ASSERT_EQ(draws[2].vertices.size(), 3u);
    // The list started at vertex 1, the top right corner of the square.
    EXPECT_TRUE(same(draws[2].vertices[0], Vertex{50, 10, 0, 1, {}, 0xFFFF0000}, kFvf));

    // The hook refers to the local list of draws, so it is removed before that list goes away. The
    // index buffer is unbound before its release; the vertex buffer already gave up stream 0 to
    // the fixture's vertices.
    device->setDrawCapture(nullptr);
    device->setIndices(nullptr, 0);
    buffer->release();
    strip->release();
}

// Culling judges the winding as it shows on screen, for transformed and pre-transformed
// vertices alike.
TEST_F(Draws, CullingFollowsTheWindingOnScreen) {
    struct Case {
        std::uint32_t cull;
        bool clockwise;
        bool drawn;
    };
    // Each cull mode is tried with both windings. The mode names the winding that is dropped, so
    // kCullClockwise hides the clockwise triangle and keeps the other.
    const Case cases[] = {{kCullNone, true, true},
                          {kCullNone, false, true},
                          {kCullClockwise, true, false},
                          {kCullClockwise, false, true},
                          {kCullCounterClockwise, true, true},
                          {kCullCounterClockwise, false, false}};
    device->setRenderState(RenderState::Lighting, 0);
    // The clear in the loop resets the colour only. With depth testing on, the pre-transformed
    // triangles at z 0 could leave depths that hide the later ones at 0.5.
    device->setRenderState(RenderState::ZEnable, 0);
    for (const bool pretransformed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << pretransformed << " " << c.cull << " " << c.clockwise);
            device->clear(kClearTarget, 0xFF000000, 1.0f, 0);
            device->setRenderState(RenderState::CullMode, c.cull);
            // Top-left, top-right, bottom-left: clockwise on screen (y down).
            std::vector<Vertex> tri;
            if (pretransformed) {
                tri = {{100, 100, 0, 1, {}, 0xFFFFFFFF},
                       {300, 100, 0, 1, {}, 0xFFFFFFFF},
                       {100, 300, 0, 1, {}, 0xFFFFFFFF}};
            } else {
                // Identity transforms: clip space, y up.
                tri = {{-0.5f, 0.5f, 0.5f, 1, {}, 0xFFFFFFFF},
                       {0.5f, 0.5f, 0.5f, 1, {}, 0xFFFFFFFF},
                       {-0.5f, -0.5f, 0.5f, 1, {}, 0xFFFFFFFF}};
            }
            if (!c.clockwise) {
                // Swapping two corners reverses the winding but covers the same area, so the same
                // probe serves both.
                std::swap(tri[1], tri[2]);
            }
            drawVertices(pretransformed ? kFvf : (kFvfXyz | kFvfDiffuse), tri,
                         PrimitiveType::TriangleList);
            const std::uint32_t probe =
                pretransformed ? pixelAt(frame(), 150, 150) : pixelAt(frame(), 300, 250);
            // A culled triangle leaves the cleared opaque black, 0x000000FF with alpha last.
            EXPECT_EQ(probe, c.drawn ? 0xFFFFFFFFu : 0x000000FFu);
        }
    }
}

} // namespace
} // namespace d3dtest
