#pragma once

#include "core/Math.h"
#include "scene/RefCounted.h"

#include <cstdint>
#include <vector>

class Primitive;

// Small helpers of this folder for meshes made in code: vertices in the model file's layout
// (position, normal, texture coordinates) gathered here, then turned into the current
// renderer's buffer as one triangle strip.
struct CodeMesh {
    struct Vertex {
        Vec3 position;
        Vec3 normal;
        float u = 0.0f;
        float v = 0.0f;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> strip;

    std::uint16_t add(const Vec3& position, const Vec3& normal, float u = 0.0f, float v = 0.0f);
    // Appends a run of strip indices, joined to what is there by two repeated indices (an even
    // count, so later triangles keep their winding). A part of odd length is padded by
    // repeating its last index.
    void appendStrip(const std::vector<std::uint16_t>& part);
    // A flat rectangle facing outward along normal with `up` its vertical direction as seen from
    // outside (front faces wound clockwise, as the render queue expects).
    void addQuad(const Vec3& centre, const Vec3& normal, const Vec3& up, float halfWidth,
                 float halfHeight);
    // The strip in the current renderer's buffer; null when no buffer can be made or the mesh
    // has too many vertices for 16-bit indices.
    Ref<Primitive> toPrimitive() const;
};
