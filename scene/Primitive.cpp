/*
 * Keeps a strip's vertex and index buffers alive by reference and picks the vertices to draw. A
 * morph primitive looks at the current render state on each call, so inherited draws that ask
 * vertexBuffer() follow a morph table without overrides.
 */
#include "scene/Primitive.h"

#include "scene/RenderQueue.h"
#include "scene/VertexBuffer.h"

TriangleList::TriangleList(VertexBuffer* vertices, IndexBuffer* indices)
    : m_vertices(retainRef(vertices)), m_indices(retainRef(indices)) {}

TriangleList::~TriangleList() {
    releaseRef(m_vertices);
    releaseRef(m_indices);
}

MorphTriangleList::MorphTriangleList(VertexBuffer* vertices, IndexBuffer* indices)
    : TriangleList(vertices, indices) {}

VertexBuffer* MorphTriangleList::vertexBuffer() const {
    const RenderState* const state = gCurrentRenderState;
    // The slot must lie below the table's count: slot 3 needs at least four entries. A null entry
    // also falls back to the own buffer.
    if (state && state->vertexBuffers && morphSlot < state->vertexBufferCount &&
        state->vertexBuffers[morphSlot]) {
        return state->vertexBuffers[morphSlot];
    }
    return m_vertices;
}

void MorphTriangleList::captureBasePositions() {
    // Cleared first, so a repeated call replaces the copy and a null buffer leaves it empty.
    basePositions.clear();
    if (!m_vertices) {
        return;
    }
    basePositions.reserve(std::size_t(m_vertices->count) * 3);
    for (int i = 0; i < m_vertices->count; ++i) {
        const Vec3 p = m_vertices->position(i);
        basePositions.push_back(p.x);
        basePositions.push_back(p.y);
        basePositions.push_back(p.z);
    }
}
