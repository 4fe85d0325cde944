#pragma once

#include <cstdint>
#include <vector>

#include "scene/RefCounted.h"

class IndexBuffer;
class VertexBuffer;

// Type ids of the primitive kinds.
constexpr int kPrimitiveTriangleList = 2;
constexpr int kPrimitiveMorphTriangleList = 5;

// Something a geometry item draws with its material: a vertex buffer and its indices, drawn as
// one triangle strip. The render queue sets the current state and the material before it calls
// a draw operation.
class Primitive : public RefCounted {
public:
    ~Primitive() override = default;
    // The kind (kPrimitive*).
    virtual int typeId() const = 0;
    // Draws the strip with OpenGL; the material set-up has already pointed the client arrays at
    // vertexBuffer(). Draws nothing for a strip of fewer than 3 indices or one whose indices
    // reach past the vertex buffer.
    virtual void drawGL() = 0;
    // Draws the strip with Direct3D 8 from vertexBuffer()'s slot: the vertex range from the
    // smallest to the largest index, index count - 2 triangles. The same cases as drawGL draw
    // nothing, and so does a buffer of another backend.
    virtual void drawD3D8() = 0;
    // The buffer whose vertices are drawn now (see MorphTriangleList); may be null.
    virtual VertexBuffer* vertexBuffer() const = 0;

protected:
    Primitive() = default;
};

// A vertex buffer and an index buffer, both retained.
class TriangleList : public Primitive {
public:
    // Retains both (either may be null, then nothing is drawn).
    TriangleList(VertexBuffer* vertices, IndexBuffer* indices);
    // Releases both.
    ~TriangleList() override;

    int typeId() const override { return kPrimitiveTriangleList; }
    void drawGL() override;
    void drawD3D8() override;
    // Its own buffer.
    VertexBuffer* vertexBuffer() const override { return m_vertices; }

    VertexBuffer* vertices() const { return m_vertices; }
    IndexBuffer* indices() const { return m_indices; }

protected:
    VertexBuffer* m_vertices = nullptr;
    IndexBuffer* m_indices = nullptr;
};

// A triangle list whose vertices a morph node may replace: below a morph node the current render
// state carries a table of vertex buffers, and this primitive draws entry morphSlot of it.
class MorphTriangleList final : public TriangleList {
public:
    MorphTriangleList(VertexBuffer* vertices, IndexBuffer* indices);

    int typeId() const override { return kPrimitiveMorphTriangleList; }
    // Entry morphSlot of the current render state's vertex-buffer table when the state has one
    // and the slot lies inside it; else its own buffer.
    VertexBuffer* vertexBuffer() const override;

    // Index into a morph target set's buffer list, set when the target set is read.
    std::uint16_t morphSlot = 0;
    // Copy of the vertex positions at load time, three floats per vertex.
    std::vector<float> basePositions;

    // Fills basePositions from the own vertex buffer (VertexBuffer::position of every vertex).
    void captureBasePositions();
};
