/*
 * Gathers vertices and strip indices on the CPU and turns them into a drawable primitive. Callers
 * add vertices, join their indices into the one strip with appendStrip or addQuad, and call
 * toPrimitive last, which copies both lists and leaves the mesh as it was.
 */
#include "level/draw/MeshBuilder_local.h"

#include "scene/Primitive.h"
#include "scene/VertexBuffer.h"

std::uint16_t CodeMesh::add(const Vec3& position, const Vec3& normal, float u, float v) {
    vertices.push_back({position, normal, u, v});
    return std::uint16_t(vertices.size() - 1);
}

void CodeMesh::appendStrip(const std::vector<std::uint16_t>& part) {
    if (part.empty())
        return;
    if (!strip.empty()) {
        // With the padding below, the strip length stays even, so each part starts at an even
        // index: 0 1 2 3 joined with 4 5 6 7 gives 0 1 2 3 3 4 4 5 6 7, the new part at index 6.
        strip.push_back(strip.back());
        strip.push_back(part.front());
    }
    strip.insert(strip.end(), part.begin(), part.end());
    if (part.size() % 2 != 0)
        strip.push_back(part.back());
}

void CodeMesh::addQuad(const Vec3& centre, const Vec3& normal, const Vec3& up, float halfWidth,
                       float halfHeight) {
    const Vec3 right = vec3Cross(normal, up);
    const Vec3 r = vec3Scaled(right, halfWidth);
    const Vec3 u = vec3Scaled(up, halfHeight);
    const std::uint16_t tl = add(vec3Add(vec3Sub(centre, r), u), normal, 0.0f, 0.0f);
    const std::uint16_t tr = add(vec3Add(vec3Add(centre, r), u), normal, 1.0f, 0.0f);
    const std::uint16_t bl = add(vec3Sub(vec3Sub(centre, r), u), normal, 0.0f, 1.0f);
    const std::uint16_t br = add(vec3Sub(vec3Add(centre, r), u), normal, 1.0f, 1.0f);
    appendStrip({tl, tr, bl, br});
}

Ref<Primitive> CodeMesh::toPrimitive() const {
    // Beyond 65536 vertices the 16-bit result of add wraps to 0, so larger meshes are refused
    // here.
    if (vertices.empty() || vertices.size() > 0xFFFF || strip.size() > 0xFFFF)
        return Ref<Primitive>();
    Ref<VertexArray> array(new VertexArray);
    array->allocate(int(vertices.size()), kVertexPosition3, 0, true, true);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        array->setPosition(int(i), vertices[i].position);
        array->setNormal(int(i), vertices[i].normal);
        array->setTexCoord(int(i), vertices[i].u, vertices[i].v);
    }
    Ref<VertexBuffer> buffer(array->toBackendBuffer());
    if (!buffer)
        return Ref<Primitive>();
    Ref<IndexBuffer> indices(new IndexBuffer);
    indices->indices = strip;
    indices->computeRange();
    return Ref<Primitive>(new TriangleList(buffer.get(), indices.get()));
}
