#pragma once

#include "core/Math.h"

#include <cstdint>

class LevelElement;
class Renderer;

// The turning 3D pictures of the palettes and of the block panel, drawn through the preview
// camera (gPreviewCamera) into a viewport of the 2D surface from inside a UI render: the 3D view
// is begun, drawn, flushed and left again, so 2D drawing goes on afterwards.
struct PalettePreview {
    // Viewport in pixels of the 2D surface; its own aspect is used.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    float turnDegrees = 0.0f; // the element's heading about the vertical axis
    // The global tint of the drawing (kElementNoTint: each element shows its own tint).
    std::uint32_t tint = 0x80000000u;
    // A material put on every element of the drawn copy, 0 for the elements' own; never on a
    // Rail Target, which keeps its look.
    std::int32_t material = 0;
    float cutHeight = 1000.0f; // bricks above it are drawn faded (see drawElement)
    int alpha = 255;           // 0..255, the UI's fade
};

// Draws a copy of source as the preview shows it: its bottom centre at the origin, turned by
// turnDegrees, tilted 33 degrees toward a camera pitched 22 degrees that stands back 1.5 times
// the length of the extent along its view axis and a quarter of that length higher. Only the
// viewport's depth is cleared. Nothing for an empty viewport or without a current renderer.
void drawPalettePreview(Renderer& renderer, const LevelElement& source, const PalettePreview& view);
