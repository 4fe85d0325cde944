#pragma once

#include "tools/golden_support/Golden.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Looking at the pixels of a shot: a pixel's colour and how many pixels of a rectangle match.
struct Rgb {
    int r, g, b;
};

// The colour at (x, y), which must lie inside the image.
inline Rgb at(const golden::Image& image, int x, int y) {
    const std::uint8_t* p = &image.rgba[std::size_t(4 * (y * image.width + x))];
    return {p[0], p[1], p[2]};
}

// Pixels of the rectangle for which the test holds.
inline int count(const golden::Image& image, int x0, int y0, int w, int h,
                 const std::function<bool(const Rgb&)>& test) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += test(at(image, x, y)) ? 1 : 0;
    return n;
}
