// The Direct3D 8 side of the vertex and index buffers: slots in the backend's static pools.

#include <cassert>
#include <cstring>

#include "os/d3d8/Device.h"
#include "render/D3D8BufferPool.h"
#include "render/D3D8Renderer.h"
#include "scene/VertexBuffer.h"

// ---- D3D8VertexBuffer ---------------------------------------------------------------------

VertexBuffer* D3D8VertexBuffer::clone() const {
    D3D8VertexBuffer* const copy = new D3D8VertexBuffer;
    copy->copyFrom(*this);
    copy->vertexFormat = vertexFormat;
    return copy;
}

void D3D8VertexBuffer::allocate(int n, int positionType, int colourType, bool hasNormal,
                                bool hasTexCoord) {
    assert(n >= 0 && n <= 0xFFFF);
    formatFlags =
        std::uint8_t((positionType & kVertexPositionMask) | (colourType & kVertexColourMask) |
                     (hasNormal ? kVertexNormal : 0) | (hasTexCoord ? kVertexTexCoord : 0));
    // The device's order: three position floats (whatever the position type), normal, one
    // packed colour word, texture coordinates.
    int words = 3;
    // Offsets count 32-bit words from the start of the vertex. With normal, colour and texture
    // coordinates they come out as 3, 6 and 7, nine words in all, so the stride is 36 bytes. An
    // absent field keeps offset 0, which is the position's, so its presence has to be tested
    // before its offset is used.
    int normalAt = 0, colourAt = 0, texAt = 0;
    vertexFormat = os::d3d8::kFvfXyz;
    if (hasNormal) {
        normalAt = words;
        words += 3;
        vertexFormat |= os::d3d8::kFvfNormal;
    }
    if (colourType != 0) {
        colourAt = words;
        words += 1;
        vertexFormat |= os::d3d8::kFvfDiffuse;
    }
    if (hasTexCoord) {
        texAt = words;
        words += 2;
        vertexFormat |= os::d3d8::kFvfTex1;
    }
    offsets = std::uint16_t(0 << kOffsetShiftPosition | normalAt << kOffsetShiftNormal |
                            colourAt << kOffsetShiftColour | texAt << kOffsetShiftTexCoord);
    stride = std::uint8_t(words * 4);
    count = std::uint16_t(n);
    data.assign(std::size_t(n) * std::size_t(words), 0u);
    // The old placement was sized and formatted for the old vertices; dropping it makes the next
    // upload take a new one.
    pool = nullptr;
    firstVertex = -1;
}

// Changes just the copy in memory; the pool gets it with the next upload that covers this vertex.
// Without a colour field the call does nothing.
void D3D8VertexBuffer::setColour(int i, ColorRGBA colour) {
    assert(i >= 0 && i < count);
    if (hasColours()) {
        vertexWords(i)[fieldOffset(kOffsetShiftColour)] = colour;
    }
}

void D3D8VertexBuffer::commit(int first, int end) {
    upload(first, end);
}

// Copies vertices into the pool in one of three ways: an unplaced buffer gets new slots and is
// copied whole, a placed one with a valid half-open range has just that range rewritten, and a
// placed one with an empty or invalid range is copied whole again. With firstVertex 100, first 4
// and end 10, six vertices are written from slot 104.
void D3D8VertexBuffer::upload(int first, int end) {
    if (data.empty() || count == 0 || !gD3DDevice) {
        return;
    }
    const std::uint32_t generation = ::poolGeneration();
    if (pool && poolGeneration != generation) {
        // The pools it was placed in were freed with their renderer.
        pool = nullptr;
        firstVertex = -1;
    }
    if (!pool) {
        pool = getVertexPool(vertexFormat, count, false);
        if (!pool) {
            return;
        }
        poolGeneration = generation;
    }
    const bool placed = firstVertex >= 0;
    const bool range = placed && first < end && first >= 0 && end <= count;
    // Read before the vertices are written: a loss after this point is seen at the next draw.
    const std::uint32_t lostBefore = pool->buffer ? pool->buffer->contentsLost() : 0;
    PoolLock<void> lock;
    if (!placed) {
        lock = pool->lock(count);
    } else if (range) {
        lock = pool->lockAt(std::uint32_t(end - first), std::uint32_t(firstVertex + first));
    } else {
        lock = pool->lockAt(count, std::uint32_t(firstVertex));
    }
    if (!lock.data) {
        if (!placed) {
            pool = nullptr; // no room there: the next upload takes another pool
        }
        return;
    }
    // A partial write leaves contentsLost alone: after a loss the vertices outside the range are
    // still gone, and the old count makes bindStream upload the whole buffer.
    if (range) {
        std::memcpy(lock.data, vertexWords(first), std::size_t(end - first) * stride);
    } else {
        if (!placed) {
            firstVertex = std::int32_t(lock.first);
        }
        std::memcpy(lock.data, data.data(), std::size_t(count) * stride);
        contentsLost = lostBefore;
    }
    pool->unlock();
}

bool D3D8VertexBuffer::bindStream() {
    if (!gD3DDevice) {
        return false;
    }
    // The generation test has to come before pool->buffer is read, as an outdated pool is already
    // freed. The empty range (0, 0) asks upload for the whole buffer.
    if (!pool || poolGeneration != ::poolGeneration() || !pool->buffer || firstVertex < 0 ||
        pool->buffer->contentsLost() != contentsLost) {
        upload(0, 0);
    }
    if (!pool || !pool->buffer || firstVertex < 0) {
        return false;
    }
    // The stream starts at the beginning of the pool's buffer, so a draw has to add firstVertex
    // itself or through the base given to bindIndices.
    gD3DDevice->setStreamSource(0, pool->buffer, stride);
    gD3DDevice->setVertexFormat(vertexFormat);
    return true;
}

// ---- IndexBuffer ----------------------------------------------------------------------------

void IndexBuffer::upload() {
    if (indices.empty() || !gD3DDevice) {
        return;
    }
    if (largest == 0) {
        computeRange();
    }
    const std::uint32_t generation = ::poolGeneration();
    if (pool && poolGeneration == generation && pool->buffer) {
        return;
    }
    pool = getIndexPool(count());
    if (!pool) {
        return;
    }
    const PoolLock<std::uint16_t> lock = pool->lock(count());
    if (!lock.data) {
        pool = nullptr;
        return;
    }
    std::memcpy(lock.data, indices.data(), indices.size() * sizeof(std::uint16_t));
    firstIndex = lock.first;
    poolGeneration = generation;
    pool->unlock();
}

// The device adds baseVertex to the indices it reads, so they can stay relative to their own
// vertex buffer: with a base of 100, index 5 fetches vertex 105 of the pool.
bool IndexBuffer::bindIndices(std::uint32_t baseVertex) {
    if (!gD3DDevice) {
        return false;
    }
    if (!pool || poolGeneration != ::poolGeneration() || !pool->buffer) {
        upload();
    }
    if (!pool || !pool->buffer) {
        return false;
    }
    gD3DDevice->setIndices(pool->buffer, baseVertex);
    return true;
}
