#pragma once

#include <cstddef>
#include <cstring>

#include "render/Texture.h"

// The copies shared by every texture class T, which gives these templates access to its copying
// constructor T(const T& source, std::uint32_t* ownPixels).

// A copy whose image texels go through applyColourMatrix; texels outside the image are 0.
template <typename T> Texture* makeRecolouredCopy(const T& source, const float matrix[9]) {
    if (!source.pixels) {
        return nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(source.paddedWidth) * source.paddedHeight;
    auto* pixels = new std::uint32_t[count]();
    for (std::uint32_t y = 0; y < source.height && y < source.paddedHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * source.paddedWidth;
        for (std::uint32_t x = 0; x < source.width && x < source.paddedWidth; ++x) {
            pixels[row + x] = applyColourMatrix(matrix, source.pixels[row + x]);
        }
    }
    return new T(source, pixels);
}

// A copy of all padded pixels.
template <typename T> Texture* makeClone(const T& source) {
    const std::size_t count = static_cast<std::size_t>(source.paddedWidth) * source.paddedHeight;
    std::uint32_t* pixels = nullptr;
    if (source.pixels) {
        pixels = new std::uint32_t[count];
        std::memcpy(pixels, source.pixels, count * sizeof(std::uint32_t));
    }
    return new T(source, pixels);
}
