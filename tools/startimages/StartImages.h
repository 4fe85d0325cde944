#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The start-up images, painted in code: the title card "splash.png" (800 x 600), the loading
// card "loader.png" (800 x 600) and the small "logo.png" (256 x 128, transparent around the
// picture). Painting is deterministic, so the files are the same on every build.

// A picture being painted: straight RGBA floats in 0..1, rows top-down.
struct Canvas {
    Canvas(int canvasWidth, int canvasHeight);
    // Paints colour (r, g, b) over the pixel with coverage a (0..1); outside does nothing.
    void blend(int x, int y, float r, float g, float b, float a);
    // Adds light to the pixel (clamped only when written out).
    void add(int x, int y, float r, float g, float b);
    // Pixels as PixelImage keeps them (A << 24 | B << 16 | G << 8 | R).
    std::vector<std::uint32_t> pixels() const;

    int width;
    int height;
    std::vector<float> rgba;
};

Canvas paintSplash();
Canvas paintLoader();
Canvas paintLogo();
// Writes canvas as a PNG at path, through a temporary file renamed into place; false on failure.
bool writeCanvasPng(const Canvas& canvas, const std::string& path);
