// The vertex and index buffer pools of the Direct3D 8 renderer.

#include "render/D3D8BufferPool.h"
#include "tests/d3d8/D3D8TestSupport.h"

namespace {

using namespace os::d3d8;
using d3d8test::RendererTest;
using d3d8test::testAdapter;

// Strides add up by part: 0x2 is 12 bytes, 0x40 adds 4, 0x10 adds 12 and 0x100 adds 8, so 0x142 is
// 12 + 4 + 8 = 24. Combinations that are not supported give 0.
TEST(D3D8Pools, StrideOfEveryVertexFormat) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x2, 12},   {0x4, 16},   {0x42, 16},  {0x12, 24},  {0x104, 24}, {0x142, 24}, {0x44, 20},
        {0x102, 20}, {0x52, 28},  {0x144, 28}, {0x112, 32}, {0x152, 36}, {0x14, 0},   {0x0, 0},
        {0x146, 0},
    };
    for (const auto& [fvf, stride] : cases) {
        EXPECT_EQ(vertexStrideForFvf(fvf), stride) << std::hex << fvf;
    }
}

// Uses no fixture, so no renderer has made a device; both requests must return null.
TEST(D3D8Pools, NothingWithoutADevice) {
    EXPECT_EQ(getVertexPool(0x142, 4, true), nullptr);
    EXPECT_EQ(getIndexPool(4), nullptr);
}

class D3D8PoolTest : public RendererTest {
protected:
    void SetUp() override { makeRenderer(testAdapter()); }
};

TEST_F(D3D8PoolTest, ADynamicPoolIsARingThatStartsOverWhenFull) {
    D3D8VertexBufferPool* const pool = renderer->pool3D();
    ASSERT_EQ(pool->capacity, 65536u);
    EXPECT_EQ(getVertexPool(pool->fvf, 4, true), pool) << "one dynamic pool per format";
    // Two vertices short of the end: 65534 + 4 exceeds 65536, so the lock starts over at 0. The
    // next one follows at 4, and the fill ends at 8.
    pool->used = 65534;
    PoolLock<void> lock = pool->lock(4);
    ASSERT_NE(lock.data, nullptr);
    EXPECT_EQ(lock.first, 0u);
    pool->unlock();
    lock = pool->lock(4);
    ASSERT_NE(lock.data, nullptr);
    EXPECT_EQ(lock.first, 4u);
    pool->unlock();
    EXPECT_EQ(pool->used, 8u);
    // More than the whole buffer cannot be served by starting over.
    EXPECT_EQ(pool->lock(65537).data, nullptr);
    // A refused lock must not leave the pool marked as locked.
    EXPECT_EQ(pool->locked, 0);
}

// The two requests take 40000 + 20000 = 60000 vertices of the first pool, so 10000 more do not fit
// and a new pool is made. Asking for a pool reserves nothing; the fill grows with the locks.
TEST_F(D3D8PoolTest, StaticRequestsShareAPoolUntilOneDoesNotFit) {
    D3D8VertexBufferPool* const first = getVertexPool(0x152, 40000, false);
    ASSERT_NE(first, nullptr);
    PoolLock<void> lock = first->lock(40000);
    ASSERT_NE(lock.data, nullptr);
    EXPECT_EQ(lock.first, 0u);
    first->unlock();
    EXPECT_EQ(getVertexPool(0x152, 20000, false), first);
    lock = first->lock(20000);
    EXPECT_EQ(lock.first, 40000u);
    first->unlock();
    D3D8VertexBufferPool* const second = getVertexPool(0x152, 10000, false);
    EXPECT_NE(second, first);
    EXPECT_EQ(vertexPoolList(), second) << "newest first";
    // A static pool never wraps.
    EXPECT_EQ(first->lock(10000).data, nullptr);
    // lockAt raises the fill to the end of the range.
    lock = second->lockAt(10, 100);
    ASSERT_NE(lock.data, nullptr);
    EXPECT_EQ(lock.first, 100u);
    second->unlock();
    EXPECT_EQ(second->used, 110u);
}

// Each failure halves the size: 65536, then 32768, then 16384 after two. With -1 each try fails
// until the size is down to 64, and the pool is returned without a buffer; its locks then give
// null.
TEST_F(D3D8PoolTest, BufferCreationHalvesAfterEachFailure) {
    // Vertex and index buffer creations count their failures together.
    struct Case {
        int failures;
        std::uint32_t capacity;
        bool buffer;
        std::uint32_t fvf; // one format per case, so that each makes a pool of its own
    };
    for (const Case& c : {Case{2, 16384, true, 0x112}, Case{0, 65536, true, 0x102},
                          Case{-1, 64, false, 0x12}}) {
        AdapterConfig adapter = testAdapter();
        adapter.bufferCreationFailures = c.failures;
        setAdapterForTest(adapter);
        D3D8VertexBufferPool* const vertices = getVertexPool(c.fvf, 65536, false);
        ASSERT_NE(vertices, nullptr);
        EXPECT_EQ(vertices->capacity, c.capacity) << c.failures;
        EXPECT_EQ(vertices->buffer != nullptr, c.buffer);
        if (!c.buffer) {
            const PoolLock<void> lock = vertices->lock(4);
            EXPECT_EQ(lock.data, nullptr);
            EXPECT_EQ(lock.first, 0u);
        }
        // The vertex buffer has used up the failures, so they are set again for the index buffer.
        adapter.bufferCreationFailures = c.failures;
        setAdapterForTest(adapter);
        D3D8IndexBufferPool* const indices = getIndexPool(65536);
        ASSERT_NE(indices, nullptr);
        EXPECT_EQ(indices->capacity, c.capacity);
        EXPECT_EQ(indices->buffer != nullptr, c.buffer);
        if (!c.buffer) {
            EXPECT_EQ(indices->lock(4).data, nullptr);
        } else {
            // Full, so that the next case makes a pool of its own.
            indices->lock(indices->capacity);
            indices->unlock();
        }
    }
    // Stops the endless failures of the last case before the fixture is torn down.
    setAdapterForTest(testAdapter());
}

// Two locks of 30000 take the pool to 60000. A third does not fit, so a request gets another pool
// and a direct lock is refused: index pools do not start over.
TEST_F(D3D8PoolTest, IndexPoolsFillFrontToBack) {
    D3D8IndexBufferPool* const pool = getIndexPool(30000);
    ASSERT_NE(pool, nullptr);
    PoolLock<std::uint16_t> lock = pool->lock(30000);
    ASSERT_NE(lock.data, nullptr);
    pool->unlock();
    EXPECT_EQ(getIndexPool(30000), pool);
    lock = pool->lock(30000);
    EXPECT_EQ(lock.first, 30000u);
    pool->unlock();
    EXPECT_NE(getIndexPool(30000), pool);
    EXPECT_EQ(pool->lock(30000).data, nullptr);
}

} // namespace
