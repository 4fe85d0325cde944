#pragma once

#include "render/Texture.h"

// The device layer's texture object; it comes with the Direct3D 8 device.
struct D3D8TextureObject;

// A texture for the Direct3D 8 renderer. Its pixels, copies and blend mode behave as for every
// texture; its device object is made from the pixels by the Direct3D 8 backend and is null while
// none exists (always, until that backend has a device). Binding without a device only hands the
// texture's blend mode to the renderer.
class D3D8Texture final : public Texture {
public:
    // The device's copy of the pixels, null while none exists; made and released by the
    // Direct3D 8 backend.
    D3D8TextureObject* deviceTexture = nullptr;

    D3D8Texture();
    ~D3D8Texture() override;
    // From pixels; starts dirty while no device exists to upload to.
    D3D8Texture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t* imagePixels);

    Texture* recolouredCopy(const float matrix[9]) const override;
    Texture* clone() const override;
    void bind(std::uint32_t flags) override;

private:
    D3D8Texture(const D3D8Texture& source, std::uint32_t* ownPixels);
    template <typename T> friend Texture* makeRecolouredCopy(const T&, const float[9]);
    template <typename T> friend Texture* makeClone(const T&);
};
