#include "tools/meshlib/Shape2DWriter.h"

#include <cassert>
#include <cmath>

#include "core/Math.h"
#include "tools/meshlib/ByteWriter.h"

std::vector<std::uint8_t> writeShape2D(const std::vector<Shape2DRecord>& shapes) {
    ByteWriter out;
    out.u16(static_cast<std::uint32_t>(shapes.size()));
    for (const Shape2DRecord& shape : shapes) {
        out.f32(shape.unusedA);
        out.f32(shape.unusedB);
        out.u16(static_cast<std::uint32_t>(shape.triangles.size()));
        for (const auto& triangle : shape.triangles) {
            for (const float value : triangle) {
                out.f32(value);
            }
        }
    }
    return out.take();
}

Shape2DRecord makeIrisShape(int sides, float innerRadius, float outer) {
    assert(sides >= 4 && sides % 4 == 0);
    Shape2DRecord shape;
    auto inner = [&](int i) {
        const float a = 2.0f * kPi * static_cast<float>(i % sides) / static_cast<float>(sides);
        return std::array<float, 2>{innerRadius * std::cos(a), innerRadius * std::sin(a)};
    };
    // Quadrant q (0..3) runs from angle 90q to 90(q + 1) degrees; its corner sits at 45 + 90q.
    const float cornerX[4] = {outer, -outer, -outer, outer};
    const float cornerY[4] = {outer, outer, -outer, -outer};
    const int perQuadrant = sides / 4;
    for (int q = 0; q < 4; ++q) {
        // Every inner edge of the quadrant fans to the quadrant's corner.
        for (int k = 0; k < perQuadrant; ++k) {
            const auto a = inner(q * perQuadrant + k);
            const auto b = inner(q * perQuadrant + k + 1);
            shape.triangles.push_back({a[0], a[1], b[0], b[1], cornerX[q], cornerY[q]});
        }
        // Between this corner and the next one the ring spans to the inner vertex on the axis.
        const int next = (q + 1) % 4;
        const auto axis = inner((q + 1) * perQuadrant);
        shape.triangles.push_back(
            {cornerX[q], cornerY[q], cornerX[next], cornerY[next], axis[0], axis[1]});
    }
    return shape;
}
