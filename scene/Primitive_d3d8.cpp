// The Direct3D 8 draw of the primitives.

#include "os/d3d8/Device.h"
#include "render/D3D8Renderer.h"
#include "scene/Primitive.h"
#include "scene/VertexBuffer.h"

void TriangleList::drawD3D8() {
    IndexBuffer* const indices = m_indices;
    auto* const vertices = dynamic_cast<D3D8VertexBuffer*>(vertexBuffer());
    if (!gD3DDevice || !indices || !vertices || indices->triangleCount() == 0) {
        return;
    }
    // Index buffers filled in code get their range on first use, as at upload.
    if (indices->largest == 0) {
        indices->computeRange();
    }
    // The device would read past the vertices.
    if (indices->largest >= vertices->count) {
        return;
    }
    if (!vertices->bindStream() || !indices->bindIndices(std::uint32_t(vertices->firstVertex))) {
        return;
    }
    gD3DDevice->drawIndexedPrimitive(os::d3d8::PrimitiveType::TriangleStrip, indices->smallest,
                                     std::uint32_t(indices->largest - indices->smallest) + 1,
                                     indices->firstIndex, std::uint32_t(indices->triangleCount()));
}
