// Lock rules of textures and buffers, the ring use of dynamic vertex buffers, and what a draw
// does with data that changed or is being written.

#include <cstring>
#include <vector>

#include "tests/d3dlayer/DeviceTestSupport.h"

namespace d3dtest {
namespace {

using Locks = DeviceTest;

TEST_F(Locks, VertexBufferLockRulesTable) {
    struct Case {
        const char* name;
        std::uint32_t usage;
        Pool pool;
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t flags;
        Result expected;
    };
    constexpr std::uint32_t kDynamic = kUsageWriteOnly | kUsageDynamic;
    const Case cases[] = {
        {"whole buffer", kDynamic, Pool::Default, 0, 0, 0, Result::Ok},
        {"last bytes", kDynamic, Pool::Default, 60, 4, 0, Result::Ok},
        {"rest from an offset", kDynamic, Pool::Default, 16, 0, 0, Result::Ok},
        {"past the end", kDynamic, Pool::Default, 60, 8, 0, Result::InvalidCall},
        {"offset at the end", kDynamic, Pool::Default, 64, 0, 0, Result::InvalidCall},
        {"wrapping range", kDynamic, Pool::Default, 8, 0xFFFFFFFC, 0, Result::InvalidCall},
        {"discard", kDynamic, Pool::Default, 0, 0, kLockDiscard, Result::Ok},
        {"no-overwrite, nothing drawn", kDynamic, Pool::Default, 0, 16, kLockNoOverwrite,
         Result::Ok},
        {"discard with no-overwrite", kDynamic, Pool::Default, 0, 0,
         kLockDiscard | kLockNoOverwrite, Result::InvalidCall},
        {"discard on a static buffer", kUsageWriteOnly, Pool::Managed, 0, 0, kLockDiscard,
         Result::InvalidCall},
        {"no-overwrite on a static buffer", kUsageWriteOnly, Pool::Managed, 0, 0, kLockNoOverwrite,
         Result::InvalidCall},
        {"read from a write-only buffer", kUsageWriteOnly, Pool::Managed, 0, 0, kLockReadOnly,
         Result::InvalidCall},
        {"read from a readable buffer", 0, Pool::Managed, 0, 0, kLockReadOnly, Result::Ok},
        {"unknown flag", 0, Pool::Managed, 0, 0, 0x80, Result::InvalidCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexBuffer* buffer = nullptr;
        ASSERT_EQ(device->createVertexBuffer(64, c.usage, 0, c.pool, buffer), Result::Ok);
        const std::uint64_t refusedBefore = device->counters().invalidCalls;
        void* data = reinterpret_cast<void*>(1);
        EXPECT_EQ(buffer->lock(c.offset, c.size, data, c.flags), c.expected);
        if (c.expected == Result::Ok) {
            EXPECT_NE(data, nullptr);
            // A second lock before the unlock is refused; so is an unlock too many.
            void* again = nullptr;
            EXPECT_EQ(buffer->lock(0, 0, again, 0), Result::InvalidCall);
            EXPECT_EQ(buffer->unlock(), Result::Ok);
            EXPECT_EQ(buffer->unlock(), Result::InvalidCall);
            EXPECT_EQ(device->counters().invalidCalls, refusedBefore + 2);
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(buffer->unlock(), Result::InvalidCall);
            EXPECT_EQ(device->counters().invalidCalls, refusedBefore + 2);
        }
        buffer->release();
    }
}

TEST_F(Locks, IndexBufferAndTextureLockRulesTable) {
    IndexBuffer* indices = makeIndices({0, 1, 2, 3});
    void* data = nullptr;
    EXPECT_EQ(indices->lock(0, 8, data, 0), Result::Ok);
    EXPECT_EQ(indices->unlock(), Result::Ok);
    EXPECT_EQ(indices->lock(6, 4, data, 0), Result::InvalidCall);
    EXPECT_EQ(indices->lock(0, 0, data, kLockDiscard), Result::InvalidCall);
    EXPECT_EQ(indices->lock(0, 0, data, kLockReadOnly), Result::InvalidCall); // write-only
    indices->release();

    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(8, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, texture),
              Result::Ok);
    EXPECT_EQ(texture->levelCount(), 4u); // 8 x 4, 4 x 2, 2 x 1, 1 x 1
    SurfaceDesc desc;
    ASSERT_EQ(texture->levelDesc(2, desc), Result::Ok);
    EXPECT_EQ(desc.width, 2u);
    EXPECT_EQ(desc.height, 1u);
    EXPECT_EQ(desc.format, Format::A8R8G8B8);
    EXPECT_EQ(texture->levelDesc(4, desc), Result::InvalidCall);

    struct Case {
        const char* name;
        std::uint32_t level;
        Rect rect;
        bool wholeLevel;
        std::uint32_t flags;
        Result expected;
    };
    const Case cases[] = {
        {"level 0", 0, {}, true, 0, Result::Ok},
        {"smallest level", 3, {}, true, kLockReadOnly, Result::Ok},
        {"past the chain", 4, {}, true, 0, Result::InvalidCall},
        {"rect inside", 0, {2, 1, 8, 4}, false, 0, Result::Ok},
        {"rect past the right edge", 0, {2, 1, 9, 4}, false, 0, Result::InvalidCall},
        {"empty rect", 0, {2, 1, 2, 4}, false, 0, Result::InvalidCall},
        {"negative rect", 0, {-1, 0, 4, 4}, false, 0, Result::InvalidCall},
        {"discard on a texture", 0, {}, true, kLockDiscard, Result::InvalidCall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockedRect locked;
        EXPECT_EQ(texture->lockRect(c.level, locked, c.wholeLevel ? nullptr : &c.rect, c.flags),
                  c.expected);
        if (c.expected == Result::Ok) {
            LockedRect again;
            EXPECT_EQ(texture->lockRect(c.level, again, nullptr, 0), Result::InvalidCall);
            EXPECT_EQ(texture->unlockRect(c.level), Result::Ok);
        }
        EXPECT_EQ(texture->unlockRect(c.level), Result::InvalidCall);
    }
    texture->release();
}

// A locked rect points at its own first texel, rows a level's pitch apart.
TEST_F(Locks, TextureRectLockWritesWhereTheRectIs) {
    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(8, 8, 1, 0, Format::A4R4G4B4, Pool::Managed, texture),
              Result::Ok);
    const Rect rect{3, 2, 5, 4};
    LockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, &rect, 0), Result::Ok);
    EXPECT_EQ(locked.pitch, 16);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const std::uint16_t texel = static_cast<std::uint16_t>(0xF000 | (y << 4) | x);
            std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 2, &texel,
                        2);
        }
    }
    ASSERT_EQ(texture->unlockRect(0), Result::Ok);
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, kLockReadOnly), Result::Ok);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint16_t texel = 0;
            std::memcpy(&texel, static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 2,
                        2);
            const bool inside = x >= 3 && x < 5 && y >= 2 && y < 4;
            EXPECT_EQ(texel, inside ? 0xF000 | ((y - 2) << 4) | (x - 3) : 0) << x << ", " << y;
        }
    }
    texture->unlockRect(0);
    texture->release();
}

// A full-width quad of pre-transformed vertices in one colour, rows y0 to y1.
std::vector<Vertex> band(float y0, float y1, std::uint32_t colour) {
    return {{0, y0, 0, 1, {}, colour},
            {800, y0, 0, 1, {}, colour},
            {0, y1, 0, 1, {}, colour},
            {800, y1, 0, 1, {}, colour}};
}

// The ring of a dynamic buffer: no-overwrite locks after the vertices drawn since the last
// discard, a discard to start again at 0. A no-overwrite lock over drawn vertices is refused,
// because a real device may still be reading them.
TEST_F(Locks, DynamicBufferRingRefusesOverwritingDrawnVertices) {
    constexpr std::uint32_t fvf = kFvfXyzRhw | kFvfDiffuse;
    const std::uint32_t stride = vertexStride(fvf);
    VertexBuffer* ring = nullptr;
    ASSERT_EQ(device->createVertexBuffer(8 * stride, kUsageWriteOnly | kUsageDynamic, fvf,
                                         Pool::Default, ring),
              Result::Ok);
    device->setStreamSource(0, ring, stride);
    device->setVertexFormat(fvf);
    device->setRenderState(RenderState::ZEnable, 0);
    device->clear(kClearTarget, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(device->beginScene(), Result::Ok);

    const auto put = [&](std::uint32_t first, std::uint32_t flags,
                         const std::vector<Vertex>& vertices) {
        void* data = nullptr;
        const Result r = ring->lock(first * stride, 4 * stride, data, flags);
        if (r == Result::Ok) {
            const std::vector<std::uint8_t> bytes = pack(fvf, vertices);
            std::memcpy(data, bytes.data(), bytes.size());
            ring->unlock();
        }
        return r;
    };
    EXPECT_EQ(put(0, kLockNoOverwrite, band(0, 100, 0xFFFF0000)), Result::Ok);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    EXPECT_EQ(put(0, kLockNoOverwrite, band(0, 100, 0xFFFFFFFF)), Result::InvalidCall);
    EXPECT_EQ(put(4, kLockNoOverwrite, band(100, 200, 0xFF00FF00)), Result::Ok);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 4, 2), Result::Ok);
    EXPECT_EQ(put(2, kLockNoOverwrite, band(0, 100, 0xFFFFFFFF)), Result::InvalidCall);
    // The buffer is full: discard, and start again from 0.
    EXPECT_EQ(put(0, kLockDiscard, band(200, 300, 0xFF0000FF)), Result::Ok);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    EXPECT_EQ(put(4, kLockNoOverwrite, band(300, 400, 0xFFFFFF00)), Result::Ok);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleStrip, 4, 2), Result::Ok);
    ASSERT_EQ(device->endScene(), Result::Ok);

    const golden::Image image = frame();
    EXPECT_EQ(pixelAt(image, 400, 50), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(image, 400, 150), 0x00FF00FFu);
    EXPECT_EQ(pixelAt(image, 400, 250), 0x0000FFFFu);
    EXPECT_EQ(pixelAt(image, 400, 350), 0xFFFF00FFu);
    EXPECT_EQ(pixelAt(image, 400, 450), 0x000000FFu);
    device->setStreamSource(0, nullptr, 0);
    ring->release();
}

// A managed buffer or texture changed after it was drawn is drawn changed; one being written
// while a draw comes keeps the copy it had (a buffer refuses the draw).
TEST_F(Locks, DrawsUseChangedDataAndNeverHalfWrittenData) {
    constexpr std::uint32_t fvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;
    device->setRenderState(RenderState::ZEnable, 0);
    const std::uint32_t red = 0xFFFF0000;
    Texture* texture = makeTexture(1, 1, Format::A8R8G8B8, &red);
    device->setTexture(0, texture);
    VertexBuffer* quad = makeVertices(fvf, {{0, 0, 0, 1, {}, 0xFFFFFFFF, 0, 0},
                                            {100, 0, 0, 1, {}, 0xFFFFFFFF, 1, 0},
                                            {0, 100, 0, 1, {}, 0xFFFFFFFF, 0, 1},
                                            {100, 100, 0, 1, {}, 0xFFFFFFFF, 1, 1}});
    device->setStreamSource(0, quad, vertexStride(fvf));
    device->setVertexFormat(fvf);
    const auto drawQuad = [&] {
        device->beginScene();
        const Result r = device->drawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
        device->endScene();
        return r;
    };
    ASSERT_EQ(drawQuad(), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0xFF0000FFu);

    // Changed after the upload: the next draw uploads it again.
    LockedRect locked;
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::Ok);
    const std::uint32_t green = 0xFF00FF00;
    std::memcpy(locked.bits, &green, 4);
    ASSERT_EQ(texture->unlockRect(0), Result::Ok);
    ASSERT_EQ(drawQuad(), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0x00FF00FFu);

    // Being written: the draw keeps the uploaded green.
    ASSERT_EQ(texture->lockRect(0, locked, nullptr, 0), Result::Ok);
    const std::uint32_t blue = 0xFF0000FF;
    std::memcpy(locked.bits, &blue, 4);
    ASSERT_EQ(drawQuad(), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0x00FF00FFu);
    ASSERT_EQ(texture->unlockRect(0), Result::Ok);
    ASSERT_EQ(drawQuad(), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0x0000FFFFu);

    // A vertex buffer moved after its upload: only the changed range goes up, and it shows.
    void* data = nullptr;
    ASSERT_EQ(quad->lock(vertexStride(fvf), vertexStride(fvf), data, 0), Result::Ok);
    const float right = 200.0f;
    std::memcpy(data, &right, 4);
    // Being written: refused.
    EXPECT_EQ(drawQuad(), Result::InvalidCall);
    ASSERT_EQ(quad->unlock(), Result::Ok);
    ASSERT_EQ(drawQuad(), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 150, 5), 0x0000FFFFu);

    device->setTexture(0, nullptr);
    device->setStreamSource(0, nullptr, 0);
    texture->release();
    quad->release();
}

// Draws the quad (a two-triangle strip) at vertex first of buffer, in fvf, inside a scene.
Result drawQuad(Device& device, VertexBuffer* buffer, std::uint32_t fvf, std::uint32_t first) {
    device.setStreamSource(0, buffer, vertexStride(fvf));
    device.setVertexFormat(fvf);
    device.beginScene();
    const Result r = device.drawPrimitive(PrimitiveType::TriangleStrip, first, 2);
    device.endScene();
    return r;
}

// A buffer made large holds only the bytes reached so far. Filled at its start and then far
// beyond what was uploaded, it draws both fillings; bytes between read as zero; after a reset,
// which drops the uploaded copy, both draw again from memory.
TEST_F(Locks, ABufferHoldsWhatWasReachedAndDrawsItAfterGrowingAndAReset) {
    constexpr std::uint32_t fvf = kFvfXyzRhw | kFvfDiffuse;
    const std::uint32_t stride = vertexStride(fvf);
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->createVertexBuffer(65536 * stride, 0, fvf, Pool::Managed, buffer),
              Result::Ok);
    EXPECT_EQ(buffer->heldBytes(), 0u);
    const auto write = [&](std::uint32_t first, float left, std::uint32_t colour) {
        const std::vector<std::uint8_t> bytes =
            pack(fvf, {{left, 0, 0, 1, {}, colour, 0, 0},
                       {left + 100, 0, 0, 1, {}, colour, 0, 0},
                       {left, 100, 0, 1, {}, colour, 0, 0},
                       {left + 100, 100, 0, 1, {}, colour, 0, 0}});
        void* data = nullptr;
        ASSERT_EQ(buffer->lock(first * stride, static_cast<std::uint32_t>(bytes.size()), data, 0),
                  Result::Ok);
        std::memcpy(data, bytes.data(), bytes.size());
        ASSERT_EQ(buffer->unlock(), Result::Ok);
    };
    const auto draw = [&](std::uint32_t first) { return drawQuad(*device, buffer, fvf, first); };
    device->setRenderState(RenderState::ZEnable, 0);

    write(0, 0, 0xFFFF0000);
    EXPECT_EQ(buffer->heldBytes(), 4 * stride);
    ASSERT_EQ(draw(0), Result::Ok);
    write(40000, 200, 0xFF00FF00);
    EXPECT_EQ(buffer->heldBytes(), 40004 * stride);
    ASSERT_EQ(draw(40000), Result::Ok);
    golden::Image image = frame();
    EXPECT_EQ(pixelAt(image, 50, 50), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(image, 250, 50), 0x00FF00FFu);
    EXPECT_EQ(pixelAt(image, 450, 50), 0x000000FFu);
    // Never written: four zero vertices, which cover no pixel.
    ASSERT_EQ(draw(60000), Result::Ok);
    EXPECT_EQ(buffer->heldBytes(), 60004 * stride);
    EXPECT_TRUE(sameImage("unwritten_vertices", frame(), image, {0, 0.0}));

    void* data = nullptr;
    ASSERT_EQ(buffer->lock(20000 * stride, stride, data, kLockReadOnly), Result::Ok);
    const std::vector<std::uint8_t> zero(stride, 0);
    EXPECT_EQ(std::memcmp(data, zero.data(), stride), 0);
    ASSERT_EQ(buffer->unlock(), Result::Ok);

    device->setStreamSource(0, nullptr, 0);
    ASSERT_EQ(device->reset(windowedParams()), Result::Ok);
    device->setRenderState(RenderState::ZEnable, 0);
    device->beginScene();
    ASSERT_EQ(device->clear(kClearTarget, 0xFF000000, 1.0f, 0), Result::Ok);
    device->endScene();
    ASSERT_EQ(draw(0), Result::Ok);
    ASSERT_EQ(draw(40000), Result::Ok);
    image = frame();
    EXPECT_EQ(pixelAt(image, 50, 50), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(image, 250, 50), 0x00FF00FFu);
    device->setStreamSource(0, nullptr, 0);
    buffer->release();
}

// A vertex buffer without a system copy holds only the ranges written since its upload (by a
// draw or a present): ranges apart stay apart, touching ones join, each draws what was written
// there, a range written again after the upload leaves the rest of the uploaded copy as it was,
// and a reset that drops the copy is counted as lost contents.
TEST_F(Locks, AVertexBufferWithoutSystemCopyHoldsOnlyWhatAwaitsUpload) {
    constexpr std::uint32_t fvf = kFvfXyzRhw | kFvfDiffuse;
    const std::uint32_t stride = vertexStride(fvf);
    VertexBuffer* refused = nullptr;
    EXPECT_EQ(device->createVertexBuffer(64, kUsageNoSystemCopy, fvf, Pool::Default, refused),
              Result::InvalidCall);
    EXPECT_EQ(device->createVertexBuffer(64, kUsageNoSystemCopy | kUsageDynamic, fvf, Pool::Default,
                                         refused),
              Result::InvalidCall);
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(
        device->createVertexBuffer(65536 * stride, kUsageNoSystemCopy, fvf, Pool::Managed, buffer),
        Result::Ok);
    void* data = nullptr;
    EXPECT_EQ(buffer->lock(0, stride, data, kLockReadOnly), Result::InvalidCall);
    // Two vertices at a time, so that a quad can be written in two touching locks.
    const auto write = [&](std::uint32_t first, std::uint32_t count, float left,
                           std::uint32_t colour, bool fresh = true) {
        std::vector<Vertex> quad = {{left, 0, 0, 1, {}, colour, 0, 0},
                                    {left + 100, 0, 0, 1, {}, colour, 0, 0},
                                    {left, 100, 0, 1, {}, colour, 0, 0},
                                    {left + 100, 100, 0, 1, {}, colour, 0, 0}};
        quad.erase(quad.begin(), quad.begin() + (4 - count));
        const std::vector<std::uint8_t> bytes = pack(fvf, quad);
        ASSERT_EQ(buffer->lock(first * stride, static_cast<std::uint32_t>(bytes.size()), data, 0),
                  Result::Ok);
        for (std::size_t i = 0; fresh && i < bytes.size(); ++i) {
            EXPECT_EQ(static_cast<std::uint8_t*>(data)[i], 0) << "fresh bytes read as zero";
        }
        std::memcpy(data, bytes.data(), bytes.size());
        ASSERT_EQ(buffer->unlock(), Result::Ok);
    };
    const auto draw = [&](std::uint32_t first) { return drawQuad(*device, buffer, fvf, first); };
    device->setRenderState(RenderState::ZEnable, 0);

    write(0, 4, 0, 0xFFFF0000);
    write(40000, 4, 200, 0xFF00FF00);
    EXPECT_EQ(buffer->heldBytes(), 8 * stride) << "the bytes between are not held";
    ASSERT_EQ(draw(0), Result::Ok);
    EXPECT_EQ(buffer->heldBytes(), 0u);
    ASSERT_EQ(draw(40000), Result::Ok);
    // Only the second quad written again; the first stays as uploaded.
    write(40000, 4, 200, 0xFF0000FF);
    // A quad in two touching halves, the second half first.
    write(102, 2, 400, 0xFFFFFFFF);
    write(100, 4, 400, 0xFFFFFFFF, false);
    EXPECT_EQ(buffer->heldBytes(), 8 * stride) << "touching ranges join, overlaps count once";
    ASSERT_EQ(draw(40000), Result::Ok);
    ASSERT_EQ(draw(100), Result::Ok);
    golden::Image image = frame();
    EXPECT_EQ(pixelAt(image, 50, 50), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(image, 250, 50), 0x0000FFFFu);
    EXPECT_EQ(pixelAt(image, 450, 50), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(image, 650, 50), 0x000000FFu);
    ASSERT_EQ(draw(0), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0xFF0000FFu) << "drawn again from the uploaded copy";

    EXPECT_EQ(buffer->contentsLost(), 0u);
    device->setStreamSource(0, nullptr, 0);
    ASSERT_EQ(device->reset(windowedParams()), Result::Ok);
    EXPECT_EQ(buffer->contentsLost(), 1u);
    // Written again, it draws again; a present uploads what waits, drawn or not.
    write(0, 4, 0, 0xFFFF0000);
    ASSERT_EQ(device->present(nullptr), Result::Ok);
    EXPECT_EQ(buffer->heldBytes(), 0u);
    device->setRenderState(RenderState::ZEnable, 0);
    ASSERT_EQ(draw(0), Result::Ok);
    EXPECT_EQ(pixelAt(frame(), 50, 50), 0xFF0000FFu);
    device->setStreamSource(0, nullptr, 0);
    buffer->release();
}

// A texture without a system copy holds level 0 from a lock until the draw that uploads it; then
// it draws from the uploaded copy, refuses every lock that would need the texels back, and, once
// a discard drops that copy, draws untextured until it is written whole again.
TEST_F(Locks, ATextureWithoutSystemCopyLetsGoOfLevelZeroOnceUploaded) {
    Texture* texture = nullptr;
    ASSERT_EQ(device->createTexture(4, 4, 0, kUsageNoSystemCopy, Format::A8R8G8B8, Pool::Managed,
                                    texture),
              Result::Ok);
    EXPECT_FALSE(texture->holdsLevelZero());
    const Rect corner{0, 0, 2, 2};
    const Rect whole{0, 0, 4, 4};
    // While level 0 is not held: only a write of all of it; the smaller levels as ever.
    const auto expectLocks = [&](Result read, Result rect, Result level1) {
        LockedRect locked;
        EXPECT_EQ(texture->lockRect(0, locked, nullptr, kLockReadOnly), read);
        if (read == Result::Ok) {
            texture->unlockRect(0);
        }
        EXPECT_EQ(texture->lockRect(0, locked, &corner, 0), rect);
        if (rect == Result::Ok) {
            texture->unlockRect(0);
        }
        EXPECT_EQ(texture->lockRect(1, locked, nullptr, kLockReadOnly), level1);
        texture->unlockRect(1);
    };
    expectLocks(Result::InvalidCall, Result::InvalidCall, Result::Ok);
    const auto fill = [&](std::uint32_t texel, const Rect* area) {
        LockedRect locked;
        ASSERT_EQ(texture->lockRect(0, locked, area, 0), Result::Ok);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                std::uint32_t old = 0;
                auto* at = static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4;
                std::memcpy(&old, at, 4);
                EXPECT_EQ(old, 0u) << "a fresh level starts at 0";
                std::memcpy(at, &texel, 4);
            }
        }
        ASSERT_EQ(texture->unlockRect(0), Result::Ok);
    };
    fill(0xFFFF0000, &whole); // a rect of the whole level counts as the whole level
    EXPECT_TRUE(texture->holdsLevelZero());
    expectLocks(Result::Ok, Result::Ok, Result::Ok);

    constexpr std::uint32_t fvf = kFvfXyzRhw | kFvfTex1;
    const std::vector<Vertex> quad = {{0, 0, 0, 1, {}, 0, 0, 0},
                                      {100, 0, 0, 1, {}, 0, 1, 0},
                                      {0, 100, 0, 1, {}, 0, 0, 1},
                                      {100, 100, 0, 1, {}, 0, 1, 1}};
    device->setRenderState(RenderState::ZEnable, 0);
    device->setTexture(0, texture);
    const auto drawn = [&] {
        device->clear(kClearTarget, 0xFF000000, 1.0f, 0);
        drawVertices(fvf, quad);
        return pixelAt(frame(), 50, 50);
    };
    EXPECT_EQ(drawn(), 0xFF0000FFu);
    EXPECT_FALSE(texture->holdsLevelZero());
    EXPECT_EQ(drawn(), 0xFF0000FFu) << "drawn again from the uploaded copy";
    const std::uint64_t refusedBefore = device->counters().invalidCalls;
    expectLocks(Result::InvalidCall, Result::InvalidCall, Result::Ok);
    EXPECT_EQ(device->counters().invalidCalls, refusedBefore + 2);

    ASSERT_EQ(device->resourceManagerDiscardBytes(0), Result::Ok);
    EXPECT_EQ(drawn(), 0xFFFFFFFFu) << "its texels went with the uploaded copy";
    fill(0xFF0000FF, nullptr);
    EXPECT_EQ(drawn(), 0x0000FFFFu);
    EXPECT_FALSE(texture->holdsLevelZero());
    device->setTexture(0, nullptr);
    texture->release();
}

} // namespace
} // namespace d3dtest
