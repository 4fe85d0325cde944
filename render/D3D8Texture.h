#pragma once

#include "render/Texture.h"

namespace os::d3d8 {
class Texture;
}

// A texture for the Direct3D 8 renderer. Its pixels, copies and blend mode behave as for every
// texture; its device copy is a managed texture of the padded size with a full chain of levels,
// of which level 0 is filled from the pixels (A8R8G8B8, or A4R4G4B4 on a 16-bit display or
// below capability level 2). The copy is made at once when a texture is made from pixels while a
// device exists (on any thread: the asset loader makes textures on its worker), else at the next
// bind; either way it is filled at the next bind, so a texture never drawn holds no converted
// texels. The device keeps no system copy of it (kUsageNoSystemCopy): once drawn, its texels are
// on the device only, and whenever the device drops them the texture is dirty again
// (releaseD3D8Textures, recreateD3D8Textures) and its next bind fills them from the pixels.
// Binding without a device only hands the texture's blend mode to the renderer.
class D3D8Texture final : public Texture {
public:
    // The device's copy, null while none exists; one reference.
    os::d3d8::Texture* deviceTexture = nullptr;

    D3D8Texture();
    // Releases the device copy first.
    ~D3D8Texture() override;
    // From pixels; made on the device at once when one exists, else dirty.
    D3D8Texture(std::uint32_t imageWidth, std::uint32_t imageHeight, std::uint32_t* imagePixels);

    Texture* recolouredCopy(const float matrix[9]) const override;
    Texture* clone() const override;
    // Makes or refills the device copy when dirty or missing, sets it on stage 0 unless it is the
    // renderer's current texture (a refused binding is retried once with a new copy), sets the
    // filters when the linear flag differs from the device's, and without flag bit 0 hands the
    // blend mode to the renderer.
    void bind(std::uint32_t flags) override;

    // Makes the device copy in A4R4G4B4 (use16) or A8R8G8B8, unfilled. False without a device
    // or with no pixels; true (doing nothing) while a device reset is under way; true without a
    // copy when the device cannot make one.
    bool makeDeviceTexture(bool use16);
    // makeDeviceTexture, then fills the copy. False as makeDeviceTexture is or when the fill
    // fails; true without a copy when the device cannot make one (the next bind tries again;
    // dirty is cleared).
    bool create(bool use16);
    // Writes every padded texel into level 0 of the copy. True, leaving the copy unchanged, when
    // the level cannot be described or locked; false (and the copy released) for a format other
    // than the two or a failed unlock.
    bool fill();
    // Refills the copy (clearing dirty) or, without one, makes it in the preferred format.
    bool ensureUploaded();
    // Gives the device copy back.
    void releaseDeviceTexture();

private:
    D3D8Texture(const D3D8Texture& source, std::uint32_t* ownPixels);
    template <typename T> friend Texture* makeRecolouredCopy(const T&, const float[9]);
    template <typename T> friend Texture* makeClone(const T&);
};

// Whether textures are made in A4R4G4B4: on a 16-bit display or below capability level 2.
bool preferD3D8Texture16();
// Drops the device copies: unbinds stage 0 (the renderer forgets its current texture), discards
// the managed copies from video memory and, with releaseObjects, releases every texture's copy;
// every texture becomes dirty. Nothing happens to the device without one.
void releaseD3D8Textures(bool releaseObjects);
// Makes every texture dirty, so that its next bind fills its copy, and gives one a copy in the
// preferred format (use16: A4R4G4B4) and failing that in the other where it has none; false
// when some texture could be made in neither (it tries again at its next bind). Textures without
// pixels are left alone.
bool recreateD3D8Textures(bool use16);
