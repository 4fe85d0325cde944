/*
 * Holds images for use without a graphics API: constructors enter the texture in the shared list,
 * the destructor removes it, and copying goes through the templates in TextureCopy.h.
 */
#include "render/MemoryTexture.h"

#include "render/TextureCopy.h"

MemoryTexture::MemoryTexture(std::uint32_t imageWidth, std::uint32_t imageHeight,
                             std::uint32_t* imagePixels)
    : Texture(imageWidth, imageHeight, imagePixels) {
    dirty = 1;
    joinTextureList();
}

MemoryTexture::MemoryTexture() {
    joinTextureList();
}

MemoryTexture::MemoryTexture(const MemoryTexture& source, std::uint32_t* ownPixels) : Texture(source, ownPixels) {
    joinTextureList();
}

MemoryTexture::~MemoryTexture() {
    leaveTextureList();
}

Texture* MemoryTexture::recolouredCopy(const float matrix[9]) const {
    return makeRecolouredCopy(*this, matrix);
}

Texture* MemoryTexture::clone() const {
    return makeClone(*this);
}

// Ignores the flags too, so the renderer's blend mode stays unchanged.
void MemoryTexture::bind(std::uint32_t) {}
