#include "render/D3D8Texture.h"

#include "platform/Renderer.h"
#include "render/TextureCopy.h"

D3D8Texture::D3D8Texture(std::uint32_t imageWidth, std::uint32_t imageHeight,
                         std::uint32_t* imagePixels)
    : Texture(imageWidth, imageHeight, imagePixels) {
    dirty = 1;
    joinTextureList();
}

D3D8Texture::D3D8Texture() {
    joinTextureList();
}

D3D8Texture::D3D8Texture(const D3D8Texture& source, std::uint32_t* ownPixels) : Texture(source, ownPixels) {
    joinTextureList();
}

D3D8Texture::~D3D8Texture() {
    leaveTextureList();
}

Texture* D3D8Texture::recolouredCopy(const float matrix[9]) const {
    return makeRecolouredCopy(*this, matrix);
}

Texture* D3D8Texture::clone() const {
    return makeClone(*this);
}

void D3D8Texture::bind(std::uint32_t flags) {
    if (!(flags & 1)) {
        if (Renderer* renderer = Renderer::current()) {
            renderer->setBlendMode(blendMode);
        }
    }
}
