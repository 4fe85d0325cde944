#pragma once

#include <array>
#include <cstdint>
#include <vector>

// 2D shape files (".2dg"): u16 shape count, then per shape two unused floats, a u16 triangle
// count and six floats per triangle (x0, y0, x1, y1, x2, y2). Little-endian. The reader stores
// the shapes from its last slot to its first, so the file's first shape is drawn last.
//
// Coordinates are in the shape's own unit: when drawn, each coordinate inside (-1, 1) scales with
// the wipe factor and each one outside stays fixed at 800 pixels per unit around the centre of
// the 800 x 600 surface.
struct Shape2DRecord {
    float unusedA = 0.0f;
    float unusedB = 0.0f;
    std::vector<std::array<float, 6>> triangles;
};

// Shapes in file order.
std::vector<std::uint8_t> writeShape2D(const std::vector<Shape2DRecord>& shapes);

// The iris of the screen-change wipe: a ring between a regular polygon of `sides` sides
// (a multiple of 4) and radius innerRadius (< 1, so it scales) and the square of corners
// (+-outer, +-outer) (outer >= 1, so it stays put). sides + 4 triangles.
Shape2DRecord makeIrisShape(int sides, float innerRadius, float outer);
