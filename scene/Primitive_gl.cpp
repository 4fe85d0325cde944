// The OpenGL draw of the primitives.

#include <GL/gl.h>

#include "scene/Primitive.h"
#include "scene/VertexBuffer.h"

void TriangleList::drawGL() {
    IndexBuffer* const indices = m_indices;
    const VertexBuffer* const vertices = vertexBuffer();
    if (!indices || !vertices || indices->triangleCount() == 0) {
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
    glDrawElements(GL_TRIANGLE_STRIP, GLsizei(indices->count()), GL_UNSIGNED_SHORT,
                   indices->indices.data());
}
