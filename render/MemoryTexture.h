#pragma once

#include "render/Texture.h"

// A texture that never touches a graphics API (renderer kind 4): pixels only. Binding does
// nothing.
class MemoryTexture final : public Texture {
public:
    MemoryTexture();
    ~MemoryTexture() override;
    MemoryTexture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t* imagePixels);

    Texture* recolouredCopy(const float matrix[9]) const override;
    Texture* clone() const override;
    void bind(std::uint32_t flags) override;

private:
    MemoryTexture(const MemoryTexture& source, std::uint32_t* ownPixels);
    template <typename T> friend Texture* makeRecolouredCopy(const T&, const float[9]);
    template <typename T> friend Texture* makeClone(const T&);
};
