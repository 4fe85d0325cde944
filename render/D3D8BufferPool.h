#pragma once

#include <cstdint>

// The vertex and index buffers of the Direct3D 8 backend: a few large device buffers shared
// through pools. A dynamic vertex pool serves the renderer's per-frame drawing as a ring (its
// buffer lives in the device's default pool and must be released before a device reset and made
// again after it); a static vertex pool, and every index pool, is filled once from front to back
// by the meshes of the 3D layer (managed pool: it survives a reset). A static vertex pool's buffer
// keeps no system copy, so its meshes write their vertices again when the buffer's contents are
// lost (os::d3d8::Buffer::contentsLost).
//
// Every pool is on one global list per kind, newest first. The lists and the pools' fill counts
// are guarded by one lock, so the asset loader may fill static pools on its worker thread while
// the main thread draws through the dynamic ones. Without a device (gD3DDevice) every request
// and lock fails.
namespace os::d3d8 {
class VertexBuffer;
class IndexBuffer;
} // namespace os::d3d8

// A lock result: the first writable element (null on failure) and its index in the buffer (0 on
// failure), which is what a draw takes as its start.
template <typename T> struct PoolLock {
    T* data = nullptr;
    std::uint32_t first = 0;
};

// Bytes per vertex of the twelve vertex format codes the program uses (position 0x2 or
// pre-transformed position 0x4, normal 0x10 with 0x2 only, diffuse 0x40, one texture pair
// 0x100); 0 for any other code.
std::uint32_t vertexStrideForFvf(std::uint32_t fvf);

// Element counts a pool's buffer is first tried at, and the smallest it is made at after halving.
constexpr std::uint32_t kPoolFirstSize = 65536;
constexpr std::uint32_t kPoolSmallestSize = 128;
// The capacity of a pool whose buffer could not be made at any size.
constexpr std::uint32_t kPoolFailedCapacity = 64;

class D3D8VertexBufferPool {
public:
    D3D8VertexBufferPool* next = nullptr; // the global list
    std::uint8_t locked = 0;
    std::uint8_t dynamic = 0;
    std::uint32_t capacity = 0; // vertices
    std::uint32_t used = 0;     // vertices handed out, or the ring position
    std::uint32_t fvf = 0;
    os::d3d8::VertexBuffer* buffer = nullptr; // null until made; one reference

    D3D8VertexBufferPool(std::uint32_t format, bool isDynamic);
    ~D3D8VertexBufferPool();
    D3D8VertexBufferPool(const D3D8VertexBufferPool&) = delete;
    D3D8VertexBufferPool& operator=(const D3D8VertexBufferPool&) = delete;

    // When the pool has no buffer: tries 65536 vertices, halving after each failure down to 128;
    // write-only (and dynamic, in the default pool, for a dynamic pool; else managed without a
    // system copy). The
    // capacity is the size made, or 64 when every size failed (no buffer then).
    void createBuffer();
    // Locks count vertices. Dynamic: after the previous ones without overwriting them, or from 0
    // with the old contents given up when the rest is too small. Static: from used. The buffer
    // is made when missing. (null, 0) without a device or buffer, for a count of 0 or above the
    // capacity, or when the device refuses.
    PoolLock<void> lock(std::uint32_t count);
    // Dynamic pools as lock; static pools lock count vertices from first (used is raised to
    // first + count when that is larger).
    PoolLock<void> lockAt(std::uint32_t count, std::uint32_t first);
    // Unlocks the buffer (made when missing) and clears locked.
    void unlock();
    // Gives the buffer back (dynamic pools before a device reset).
    void releaseBuffer();
};

class D3D8IndexBufferPool {
public:
    D3D8IndexBufferPool* next = nullptr; // the global list
    std::uint32_t locked = 0;
    std::uint32_t capacity = 0; // 16-bit indices
    std::uint32_t used = 0;
    os::d3d8::IndexBuffer* buffer = nullptr; // null when it could not be made; one reference

    D3D8IndexBufferPool();
    ~D3D8IndexBufferPool();
    D3D8IndexBufferPool(const D3D8IndexBufferPool&) = delete;
    D3D8IndexBufferPool& operator=(const D3D8IndexBufferPool&) = delete;

    // 65536 indices, halving after each failure down to 128, write-only, managed; the capacity
    // is the size made (64 without a buffer).
    void createBuffer();
    // Locks count indices from used. (null, 0) without a device or buffer, for a count of 0 or
    // one that does not fit, or when the device refuses.
    PoolLock<std::uint16_t> lock(std::uint32_t count);
    void unlock();
};

// The first dynamic pool of format (dynamic), or the first static pool of format with room for
// count more vertices; otherwise a new pool at the front of the list with its buffer made. Null
// without a device.
D3D8VertexBufferPool* getVertexPool(std::uint32_t fvf, std::uint32_t count, bool dynamic);
// The first index pool with room for count more indices, else a new one at the front. Null
// without a device.
D3D8IndexBufferPool* getIndexPool(std::uint32_t count);
// Unbinds stream 0 and releases the buffer of every dynamic pool (before a device reset).
void releaseDynamicVertexBuffers();
// Makes the buffer of every dynamic pool again as createBuffer does (after a device reset).
void recreateDynamicVertexBuffers();
// Releases every buffer and deletes every pool of the kind.
void freeVertexPools();
void freeIndexPools();

// Counts the freeing of the pools (freeVertexPools, freeIndexPools): a slot taken under another
// generation belongs to pools that are gone.
std::uint32_t poolGeneration();

// The pools now on the lists, newest first (for tests and the device reset).
D3D8VertexBufferPool* vertexPoolList();
D3D8IndexBufferPool* indexPoolList();
