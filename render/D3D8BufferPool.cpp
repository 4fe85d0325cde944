/*
 * Hands out ranges of large shared Direct3D 8 buffers, so that callers need no buffer of their
 * own. A caller gets a pool from getVertexPool or getIndexPool, locks a count of elements, writes
 * through the returned pointer, unlocks, and draws from the returned start index. Each pool
 * advances its own fill count, and vertex pools can also make a missing buffer at the next lock.
 * Around a device reset, the dynamic buffers are released first and recreated afterwards, while
 * the pools themselves stay on the list.
 */
#include "render/D3D8BufferPool.h"

#include <algorithm>
#include <mutex>

#include "os/d3d8/Device.h"
#include "render/D3D8Renderer.h"

using namespace os::d3d8;

namespace {

// The mutex is created on first use and never deleted, so it still exists for code that runs
// during program exit. It is not recursive: a function that holds it must not call another that
// takes it.
std::mutex& poolMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

D3D8VertexBufferPool* gVertexPools = nullptr;
D3D8IndexBufferPool* gIndexPools = nullptr;
// Starts at 1, so a stored value of 0 does not match the first generation.
std::uint32_t gPoolGeneration = 1;

// Tries kPoolFirstSize elements, halving after each failure while the size stays at least
// kPoolSmallestSize; make(size) returns whether the buffer of size elements was made.
template <typename Make> std::uint32_t makeHalving(Make make) {
    for (std::uint32_t size = kPoolFirstSize; size >= kPoolSmallestSize; size /= 2) {
        if (make(size)) {
            return size;
        }
    }
    return kPoolFailedCapacity;
}

} // namespace

// The stride is the sum of the parts: 0x152 is position 12 + normal 12 + diffuse 4 + texture pair
// 8 = 36 bytes, and 0x144 is pre-transformed position 16 + 4 + 8 = 28.
std::uint32_t vertexStrideForFvf(std::uint32_t fvf) {
    switch (fvf) {
    case 0x2: return 12;
    case 0x4: return 16;
    case 0x42: return 16;
    case 0x12: return 24;
    case 0x104: return 24;
    case 0x142: return 24;
    case 0x44: return 20;
    case 0x102: return 20;
    case 0x52: return 28;
    case 0x144: return 28;
    case 0x112: return 32;
    case 0x152: return 36;
    default: return 0;
    }
}

// ---- vertex pools -----------------------------------------------------------------------------

D3D8VertexBufferPool::D3D8VertexBufferPool(std::uint32_t format, bool isDynamic)
    : dynamic(isDynamic ? 1 : 0), fvf(format) {}

D3D8VertexBufferPool::~D3D8VertexBufferPool() {
    releaseBuffer();
}

// Expects poolMutex to be held by the caller and leaves used untouched.
void D3D8VertexBufferPool::createBuffer() {
    if (buffer || !gD3DDevice) {
        return;
    }
    const std::uint32_t stride = vertexStrideForFvf(fvf);
    // A static pool keeps no system copy: the meshes that fill it hold their vertices and
    // write them again when the device loses what it held (contentsLost).
    const std::uint32_t usage =
        kUsageWriteOnly | (dynamic ? kUsageDynamic : kUsageNoSystemCopy);
    const Pool pool = dynamic ? Pool::Default : Pool::Managed;
    capacity = makeHalving([&](std::uint32_t size) {
        VertexBuffer* made = nullptr;
        // An unknown format has stride 0 and fails here at every size, so the device is never
        // asked for an empty buffer.
        if (stride == 0 ||
            gD3DDevice->createVertexBuffer(size * stride, usage, fvf, pool, made) != Result::Ok) {
            return false;
        }
        buffer = made;
        return true;
    });
}

// Leaves capacity and used as they were; recreateDynamicVertexBuffers resets used once the new
// buffer is made.
void D3D8VertexBufferPool::releaseBuffer() {
    if (buffer) {
        buffer->release();
        buffer = nullptr;
    }
    locked = 0;
}

PoolLock<void> D3D8VertexBufferPool::lock(std::uint32_t count) {
    if (!gD3DDevice) {
        return {};
    }
    const std::lock_guard<std::mutex> hold(poolMutex());
    createBuffer();
    // A request larger than the whole buffer cannot be served by starting over, and a static
    // pool never wraps.
    if (!buffer || count == 0 || count > capacity ||
        (!dynamic && count > capacity - std::min(used, capacity))) {
        return {};
    }
    const std::uint32_t stride = vertexStrideForFvf(fvf);
    std::uint32_t flags = 0;
    if (dynamic) {
        // With capacity 65536 and used 65000, a count of 536 still fits exactly and is appended. A
        // count of 600 would reach 65600, so the ring restarts at 0. Discard lets the driver
        // supply fresh memory while earlier draws still read the old; no-overwrite promises that
        // vertices already handed out are not touched.
        if (capacity < used + count) {
            used = 0;
            flags = kLockDiscard;
        } else {
            flags = kLockNoOverwrite;
        }
    }
    void* data = nullptr;
    if (buffer->lock(used * stride, count * stride, data, flags) != Result::Ok) {
        return {};
    }
    // Takes the start index before used moves on. A refused lock returns earlier and so uses up no
    // room.
    const PoolLock<void> result{data, used};
    used += count;
    locked = 1;
    return result;
}

PoolLock<void> D3D8VertexBufferPool::lockAt(std::uint32_t count, std::uint32_t first) {
    // Comes before the mutex is taken, because lock takes it itself. A ring has no fixed
    // positions, so first is ignored and the caller must use the index in the result.
    if (dynamic) {
        return lock(count);
    }
    if (!gD3DDevice) {
        return {};
    }
    const std::lock_guard<std::mutex> hold(poolMutex());
    createBuffer();
    // Compares against the room left instead of adding, so a huge count cannot overflow: first
    // 65000 and count 600 fail, since only 536 vertices remain.
    if (!buffer || count == 0 || first > capacity || count > capacity - first) {
        return {};
    }
    const std::uint32_t stride = vertexStrideForFvf(fvf);
    void* data = nullptr;
    if (buffer->lock(first * stride, count * stride, data, 0) != Result::Ok) {
        return {};
    }
    locked = 1;
    // Rewriting an earlier range leaves used alone, so later calls to lock still append behind
    // everything handed out.
    if (first + count > used) {
        used = first + count;
    }
    return PoolLock<void>{data, first};
}

void D3D8VertexBufferPool::unlock() {
    const std::lock_guard<std::mutex> hold(poolMutex());
    createBuffer();
    if (buffer && locked) {
        buffer->unlock();
    }
    locked = 0;
}

D3D8VertexBufferPool* getVertexPool(std::uint32_t fvf, std::uint32_t count, bool dynamic) {
    if (!gD3DDevice) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(poolMutex());
    for (D3D8VertexBufferPool* pool = gVertexPools; pool; pool = pool->next) {
        if (pool->fvf != fvf || (pool->dynamic != 0) != dynamic) {
            continue;
        }
        // A dynamic pool matches however full it is, because it can wrap. A static pool needs room
        // behind used. Nothing is reserved here; the room is taken only by the lock.
        if (dynamic || pool->capacity >= pool->used + count) {
            return pool;
        }
    }
    D3D8VertexBufferPool* const pool = new D3D8VertexBufferPool(fvf, dynamic);
    pool->next = gVertexPools;
    gVertexPools = pool;
    pool->createBuffer();
    return pool;
}

void releaseDynamicVertexBuffers() {
    if (gD3DDevice) {
        // A bound buffer is still referenced by the device, and Direct3D 8 refuses a reset while
        // default-pool buffers remain.
        gD3DDevice->setStreamSource(0, nullptr, 0);
    }
    const std::lock_guard<std::mutex> hold(poolMutex());
    for (D3D8VertexBufferPool* pool = gVertexPools; pool; pool = pool->next) {
        if (pool->dynamic) {
            pool->releaseBuffer();
        }
    }
}

void recreateDynamicVertexBuffers() {
    const std::lock_guard<std::mutex> hold(poolMutex());
    for (D3D8VertexBufferPool* pool = gVertexPools; pool; pool = pool->next) {
        if (pool->dynamic) {
            pool->createBuffer();
            // The new buffer is empty, so the ring starts again from 0.
            pool->used = 0;
        }
    }
}

void freeVertexPools() {
    const std::lock_guard<std::mutex> hold(poolMutex());
    // Raised under the same lock that empties the list, so a holder can tell that its pool pointer
    // is stale without following it. Vertex and index pools share the counter: freeing both kinds
    // once takes it from 1 to 3.
    ++gPoolGeneration;
    while (gVertexPools) {
        D3D8VertexBufferPool* const pool = gVertexPools;
        gVertexPools = pool->next;
        delete pool;
    }
}

std::uint32_t poolGeneration() {
    const std::lock_guard<std::mutex> hold(poolMutex());
    return gPoolGeneration;
}

D3D8VertexBufferPool* vertexPoolList() {
    return gVertexPools;
}

// ---- index pools ------------------------------------------------------------------------------

D3D8IndexBufferPool::D3D8IndexBufferPool() = default;

D3D8IndexBufferPool::~D3D8IndexBufferPool() {
    if (buffer) {
        buffer->release();
        buffer = nullptr;
    }
}

void D3D8IndexBufferPool::createBuffer() {
    if (buffer || !gD3DDevice) {
        return;
    }
    capacity = makeHalving([&](std::uint32_t size) {
        IndexBuffer* made = nullptr;
        if (gD3DDevice->createIndexBuffer(size * 2, kUsageWriteOnly, Format::Index16,
                                          Pool::Managed, made) != Result::Ok) {
            return false;
        }
        buffer = made;
        return true;
    });
}

// Unlike the vertex pools, this makes no missing buffer; getIndexPool has already tried when it
// created the pool.
PoolLock<std::uint16_t> D3D8IndexBufferPool::lock(std::uint32_t count) {
    const std::lock_guard<std::mutex> hold(poolMutex());
    // Testing used against capacity first keeps the subtraction after it from wrapping.
    if (!gD3DDevice || !buffer || count == 0 || used > capacity || count > capacity - used) {
        return {};
    }
    void* data = nullptr;
    // Offsets are in bytes and an index takes two: used 300 and count 6 lock 12 bytes from byte
    // 600, while the result reports first = 300.
    if (buffer->lock(used * 2, count * 2, data, 0) != Result::Ok) {
        return {};
    }
    const PoolLock<std::uint16_t> result{static_cast<std::uint16_t*>(data), used};
    used += count;
    locked = 1;
    return result;
}

void D3D8IndexBufferPool::unlock() {
    const std::lock_guard<std::mutex> hold(poolMutex());
    if (buffer && locked) {
        buffer->unlock();
    }
    locked = 0;
}

D3D8IndexBufferPool* getIndexPool(std::uint32_t count) {
    if (!gD3DDevice) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(poolMutex());
    for (D3D8IndexBufferPool* pool = gIndexPools; pool; pool = pool->next) {
        if (pool->capacity >= pool->used + count) {
            return pool;
        }
    }
    D3D8IndexBufferPool* const pool = new D3D8IndexBufferPool;
    pool->next = gIndexPools;
    gIndexPools = pool;
    pool->createBuffer();
    return pool;
}

void freeIndexPools() {
    const std::lock_guard<std::mutex> hold(poolMutex());
    ++gPoolGeneration;
    while (gIndexPools) {
        D3D8IndexBufferPool* const pool = gIndexPools;
        // The next pointer is read before the delete, as it lives inside the pool being deleted.
        gIndexPools = pool->next;
        delete pool;
    }
}

D3D8IndexBufferPool* indexPoolList() {
    return gIndexPools;
}
