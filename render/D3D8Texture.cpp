/*
 * Gives each texture a managed Direct3D 8 copy that can be thrown away and filled again, with the
 * pixels in memory as the lasting source. Making the copy and filling it are separate steps:
 * makeDeviceTexture only allocates, and fill converts the texels, which normally waits until bind
 * finds the texture dirty or without a copy. bind also skips device calls whose effect is already
 * in place, judging by the renderer's currentTexture and the filter bit in gD3DFilterState. The
 * two free functions at the end walk the shared texture list under its lock when the device loses
 * or regains its resources; they mark textures dirty and leave the filling to bind.
 */
#include "render/D3D8Texture.h"

#include "os/d3d8/Device.h"
#include "os/gl/GLContext.h"
#include "platform/Renderer.h"
#include "render/D3D8Renderer.h"
#include "render/TextureCopy.h"

using namespace os::d3d8;

bool preferD3D8Texture16() {
    return os::displayBitsPerPixel() == 16 || gD3DCapabilityLevel < 2;
}

D3D8Texture::D3D8Texture(std::uint32_t imageWidth, std::uint32_t imageHeight,
                         std::uint32_t* imagePixels)
    : Texture(imageWidth, imageHeight, imagePixels) {
    // Filled at the first bind: a texture never drawn costs no converted copy.
    makeDeviceTexture(preferD3D8Texture16());
    // The copy and the dirty flag are set before the texture joins the list, so a walk of the list
    // does not meet it half made.
    dirty = 1;
    joinTextureList();
}

D3D8Texture::D3D8Texture() {
    joinTextureList();
}

// The new object takes ownPixels and starts with a null deviceTexture, not the source's copy, so
// two textures never release one device object. The missing copy alone makes the first bind create
// and fill one.
D3D8Texture::D3D8Texture(const D3D8Texture& source, std::uint32_t* ownPixels)
    : Texture(source, ownPixels) {
    joinTextureList();
}

D3D8Texture::~D3D8Texture() {
    // Leaving the list comes first, so that releaseD3D8Textures and recreateD3D8Textures can no
    // longer reach this texture while its copy is being released.
    leaveTextureList();
    releaseDeviceTexture();
}

::Texture* D3D8Texture::recolouredCopy(const float matrix[9]) const {
    return makeRecolouredCopy(*this, matrix);
}

::Texture* D3D8Texture::clone() const {
    return makeClone(*this);
}

void D3D8Texture::releaseDeviceTexture() {
    if (deviceTexture) {
        deviceTexture->release();
        deviceTexture = nullptr;
    }
}

// A true result does not promise a copy: callers must look at deviceTexture as well. During a
// reset any existing copy is left as it was.
bool D3D8Texture::makeDeviceTexture(bool use16) {
    if (!gD3DDevice || paddedWidth == 0 || paddedHeight == 0 || !pixels) {
        return false;
    }
    if (gD3DResetting) {
        return true;
    }
    releaseDeviceTexture();
    // The result goes through a local, so a failed creation leaves deviceTexture null, as the
    // release above set it.
    os::d3d8::Texture* made = nullptr;
    // The pixels here are what a lost copy is filled again from, so the device keeps none.
    if (gD3DDevice->createTexture(paddedWidth, paddedHeight, 0, kUsageNoSystemCopy,
                                  use16 ? Format::A4R4G4B4 : Format::A8R8G8B8, Pool::Managed,
                                  made) == Result::Ok) {
        deviceTexture = made;
    }
    return true;
}

bool D3D8Texture::create(bool use16) {
    if (!makeDeviceTexture(use16)) {
        return false;
    }
    // During a reset nothing was made or filled, so dirty must stay as it is for a later bind to
    // do the work.
    if (gD3DResetting) {
        return true;
    }
    if (deviceTexture && !fill()) {
        return false;
    }
    dirty = 0;
    return true;
}

// Converts straight into the locked level, choosing the layout from the format the level reports
// and not from the current preference, so a copy made earlier in the other format can still be
// refilled.
bool D3D8Texture::fill() {
    if (!deviceTexture || !pixels) {
        return false;
    }
    SurfaceDesc desc;
    LockedRect locked;
    // The lock is tried only once the description has succeeded, so this early return leaves
    // nothing locked.
    if (deviceTexture->levelDesc(0, desc) != Result::Ok ||
        deviceTexture->lockRect(0, locked, nullptr, 0) != Result::Ok) {
        return true;
    }
    // A copy of another size (the image was replaced since) would be written past its end.
    bool known = desc.width == paddedWidth && desc.height == paddedHeight;
    auto* const bits = static_cast<std::uint8_t*>(locked.bits);
    for (std::uint32_t y = 0; y < paddedHeight && known; ++y) {
        // Rows are stepped by the pitch the device reports, which may be larger than the texels of
        // a row need; the source rows are exactly paddedWidth texels apart.
        std::uint8_t* row = bits + std::size_t(y) * std::size_t(locked.pitch);
        const std::uint32_t* source = pixels + std::size_t(y) * paddedWidth;
        for (std::uint32_t x = 0; x < paddedWidth; ++x) {
            const std::uint32_t p = source[x];
            // Red is in the lowest byte of a pixel and alpha in the highest. For p = 0x80402010, r
            // is 0x10, g 0x20, b 0x40 and a 0x80; the 32-bit layout then stores the bytes 40 20 10
            // 80.
            const std::uint8_t r = std::uint8_t(p), g = std::uint8_t(p >> 8),
                               b = std::uint8_t(p >> 16), a = std::uint8_t(p >> 24);
            if (desc.format == Format::A8R8G8B8) {
                row[4 * x] = b;
                row[4 * x + 1] = g;
                row[4 * x + 2] = r;
                row[4 * x + 3] = a;
            } else if (desc.format == Format::A4R4G4B4) {
                // Keeps the upper four bits of each channel. The pixel 0x80402010 becomes 0x8124,
                // stored low byte first as 24 81.
                const std::uint16_t v = std::uint16_t((a >> 4) << 12 | (r >> 4) << 8 |
                                                      (g >> 4) << 4 | (b >> 4));
                row[2 * x] = std::uint8_t(v);
                row[2 * x + 1] = std::uint8_t(v >> 8);
            } else {
                // Clearing known also ends the outer loop, and the release below then discards the
                // copy.
                known = false;
                break;
            }
        }
    }
    // The unlock stands first in the condition so that it runs even when the format or size was
    // refused; the copy must not be released while still locked.
    if (deviceTexture->unlockRect(0) != Result::Ok || !known) {
        releaseDeviceTexture();
        return false;
    }
    return true;
}

bool D3D8Texture::ensureUploaded() {
    if (deviceTexture) {
        SurfaceDesc desc;
        // Only the size decides whether the copy can be kept. A 256x256 copy of an image now
        // padded to 512x256 is released and made anew.
        if (deviceTexture->levelDesc(0, desc) == Result::Ok && desc.width == paddedWidth &&
            desc.height == paddedHeight) {
            const bool filled = fill();
            // Cleared whatever fill returned. Where fill gave up on the format or the unlock it
            // has released the copy, and bind tries again because deviceTexture is null.
            dirty = 0;
            return filled;
        }
        releaseDeviceTexture();
    }
    return create(preferD3D8Texture16());
}

void D3D8Texture::bind(std::uint32_t flags) {
    Renderer* const renderer = Renderer::current();
    if (gD3DDevice && renderer && renderer->kind() == kRendererKindD3D8) {
        // This is checked even when the texture is already current, since its pixels may have
        // changed since the last bind.
        if (dirty || !deviceTexture) {
            ensureUploaded();
        }
        if (renderer->currentTexture != this) {
            if (gD3DDevice->setTexture(0, deviceTexture) != Result::Ok) {
                releaseDeviceTexture();
                ensureUploaded();
                gD3DDevice->setTexture(0, deviceTexture);
            }
            renderer->currentTexture = this;
        }
        // Bit 0 of gD3DFilterState mirrors the filter last sent to stage 0, so the two state calls
        // are made only on a change; the other bits are kept.
        if ((gD3DFilterState & 1) != (linearFilter ? 1u : 0u)) {
            const std::uint32_t filter = linearFilter ? kFilterLinear : kFilterPoint;
            gD3DDevice->setTextureStageState(0, TextureStageState::MinFilter, filter);
            gD3DDevice->setTextureStageState(0, TextureStageState::MagFilter, filter);
            gD3DFilterState = (gD3DFilterState & ~1u) | (linearFilter ? 1u : 0u);
        }
    }
    if (!(flags & 1) && renderer) {
        renderer->setBlendMode(blendMode);
    }
}

void releaseD3D8Textures(bool releaseObjects) {
    if (gD3DDevice) {
        // Stage 0 is unbound before any copy is released, and the renderer forgets its current
        // texture so that the next bind calls setTexture again instead of skipping it.
        gD3DDevice->setTexture(0, nullptr);
        if (Renderer* const renderer = Renderer::current()) {
            renderer->currentTexture = nullptr;
        }
        gD3DDevice->resourceManagerDiscardBytes(0);
    }
    const TextureListLock hold;
    for (::Texture* t = gTextureList; t; t = t->next) {
        // The list is shared by all texture kinds; the cast passes over those that are not
        // Direct3D 8 textures.
        if (auto* const d3d = dynamic_cast<D3D8Texture*>(t)) {
            if (releaseObjects) {
                d3d->releaseDeviceTexture();
            }
            d3d->dirty = 1;
        }
    }
}

bool recreateD3D8Textures(bool use16) {
    if (!gD3DDevice) {
        return false;
    }
    gD3DDevice->resourceManagerDiscardBytes(0);
    bool allMade = true;
    const TextureListLock hold;
    for (::Texture* t = gTextureList; t; t = t->next) {
        auto* const d3d = dynamic_cast<D3D8Texture*>(t);
        if (!d3d || !d3d->pixels || d3d->paddedWidth == 0 || d3d->paddedHeight == 0) {
            continue;
        }
        // Every copy is filled at its texture's next bind, so that only what is drawn holds
        // converted texels until the device has them.
        d3d->dirty = 1;
        // An existing copy is kept whatever its format, even if that differs from use16.
        if (d3d->deviceTexture) {
            continue;
        }
        d3d->makeDeviceTexture(use16);
        // The pointer is tested because makeDeviceTexture also returns true when the device could
        // not make the copy. During a reset a missing copy is expected and is not counted as a
        // failure.
        if (!d3d->deviceTexture && !gD3DResetting) {
            d3d->makeDeviceTexture(!use16);
            // Left without one, the texture tries again at its next bind.
            allMade = allMade && d3d->deviceTexture;
        }
    }
    return allMade;
}
