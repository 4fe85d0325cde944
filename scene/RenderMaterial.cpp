/*
 * Supplies what a material needs before it is drawn: a device texture, a texture-coordinate
 * transform and the fields read from a stream. Reading resolves ids through the lookup and retains
 * what it finds, until the material is destroyed. Animators keep their result in the shared
 * transform, so update has to run before textureMatrix for scroll offsets or a view rotation to be
 * current.
 */
#include "scene/RenderMaterial.h"

#include "core/PixelImage.h"
#include "core/Stream.h"
#include "platform/GameLoop.h"
#include "render/Texture.h"
#include "scene/Camera.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"

namespace {

// Clearing the lowest set bit leaves zero only for a power of two: 16 & 15 is 0, but 12 & 11 is 8.
// The first test keeps out zero and negative sizes.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

// ---- ModelTexture -------------------------------------------------------------------------

ModelTexture::ModelTexture() = default;
// Defined here, where Texture is a complete type, because the header only declares it and
// unique_ptr must delete it.
ModelTexture::~ModelTexture() = default;

bool ModelTexture::setImage(PixelImage& image) {
    // The old texture goes first, so every failure below leaves the holder empty.
    m_texture.reset();
    if (!isPowerOfTwo(image.width) || !isPowerOfTwo(image.height)) {
        return false;
    }
    std::unique_ptr<Texture> texture(createTexture());
    if (!texture) {
        return false;
    }
    texture->setImage(image);
    m_texture = std::move(texture);
    return true;
}

bool ModelTexture::createBlank(int w, int h) {
    m_texture.reset();
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) {
        return false;
    }
    std::unique_ptr<Texture> texture(createTexture(std::uint32_t(w), std::uint32_t(h), nullptr));
    if (!texture) {
        return false;
    }
    texture->dirty = 1;
    m_texture = std::move(texture);
    return true;
}

void ModelTexture::adopt(std::unique_ptr<Texture> texture) { m_texture = std::move(texture); }

// ---- animators ----------------------------------------------------------------------------

void TexCoordScroller::update(int /*flag*/) { advanceTo(msClock()); }

void TexCoordScroller::advanceTo(int now) {
    // Materials sharing this scroller within one clock reading advance it only once.
    if (now == lastTime) {
        return;
    }
    // Unsigned subtraction keeps the difference right when the clock wraps past the largest int.
    // With 200 ms elapsed and speedU 0.5, u moves by 0.1.
    const int elapsed = int(std::uint32_t(now) - std::uint32_t(lastTime));
    const float dt = float(elapsed) * 0.001f;
    const auto wrap = [](float& offset) {
        if (offset > 16.0f) {
            offset -= 16.0f;
        } else if (offset < -16.0f) {
            offset += 16.0f;
        }
    };
    transform.translation.x += speedU * dt;
    transform.translation.y += speedV * dt;
    wrap(transform.translation.x);
    wrap(transform.translation.y);
    lastTime = now;
}

void TexCoordScroller::textureMatrix(Mat4& out) const {
    out = Mat4{};
    // Two-component coordinates reach the device as (u, v, 1), so the third row acts as the
    // translation.
    out.m[8] = transform.translation.x;
    out.m[9] = transform.translation.y;
}

void TexCoordEnvMapper::setViewRotation(const Mat3& l) {
    // Writes the transpose of l, first two columns only, since u and v need no third; entries 2, 5
    // and 8 keep their values.
    float* r = transform.rotation.m;
    r[0] = l.m[0]; // R00 = L00
    r[1] = l.m[3]; // R01 = L10
    r[3] = l.m[1]; // R10 = L01
    r[4] = l.m[4]; // R11 = L11
    r[6] = l.m[2]; // R20 = L02
    r[7] = l.m[5]; // R21 = L12
}

void TexCoordEnvMapper::update(int flag) {
    if (flag == 1) {
        if (gCurrentRenderState && gCameraStack) {
            Mat3 l;
            mat3MultiplyTransposed(l, gCurrentRenderState->world.rotation,
                                   gCameraStack->transform.rotation);
            setViewRotation(l);
        }
    } else {
        // Normals generated by the device are already in camera space, so identity replaces the
        // view rotation.
        setViewRotation(Mat3{});
    }
    transform.translation = Vec3{offsetU, offsetV, 10.0f};
    transform.scale.x = scaleU;
    transform.scale.y = scaleV;
}

void TexCoordEnvMapper::textureMatrix(Mat4& out) const {
    const float* r = transform.rotation.m;
    // Generated normals have three components, so the offset sits in the fourth row. With identity
    // rotation and the default values, normal (1, 0, 0) gives u = 0.5 + 0.49 = 0.99 and v = 0.5.
    for (int i = 0; i < 3; ++i) {
        out.m[4 * i] = r[i * 3] * scaleU;
        out.m[4 * i + 1] = -r[i * 3 + 1] * scaleV;
        out.m[4 * i + 2] = 0.0f;
        out.m[4 * i + 3] = 0.0f;
    }
    out.m[12] = offsetU;
    out.m[13] = offsetV;
    out.m[14] = 0.0f;
    out.m[15] = 0.0f;
}

TexCoordEnvMapper* readTexCoordEnvMapper(Stream& stream) {
    // All four values are read before the allocation, so a short read has nothing to free.
    float values[4];
    for (float& value : values) {
        if (!stream.tryReadFloat(value)) {
            return nullptr;
        }
    }
    TexCoordEnvMapper* const mapper = new TexCoordEnvMapper;
    mapper->scaleU = values[0];
    mapper->scaleV = values[1];
    mapper->offsetU = values[2];
    mapper->offsetV = values[3];
    return mapper;
}

TexCoordAnimator* readTexCoordAnimator(int type, Stream& stream) {
    if (type == kAnimatorEnvMapper) {
        return readTexCoordEnvMapper(stream);
    }
    return nullptr;
}

NormalScaling normalScalingFor(const Vec3& s) {
    const float dxy = s.x - s.y;
    const float dxz = s.x - s.z;
    const float dzy = s.z - s.y;
    // Scale (1, 1, 1.02) sums to about 0.0008 and counts as non-uniform.
    if (dxy * dxy + dxz * dxz + dzy * dzy > 0.0001f) {
        return NormalScaling::Normalize;
    }
    const float squares = s.x * s.x + s.y * s.y + s.z * s.z;
    const float sum = s.x + s.y + s.z;
    const auto outside = [](float v) { return v < 2.95f || v >= 3.05f; };
    // Unit scale gives 3 for both sums. The plain sum also catches (-1, -1, -1), whose squares add
    // up to 3 but whose sum is -3.
    if (outside(squares) || outside(sum)) {
        return NormalScaling::Rescale;
    }
    return NormalScaling::None;
}

// ---- RenderMaterial -----------------------------------------------------------------------

RenderMaterial::~RenderMaterial() {
    releaseRef(texture);
    releaseRef(animator);
}

Texture* RenderMaterial::deviceTexture() const { return texture ? texture->texture() : nullptr; }

bool RenderMaterial::read(Stream& stream, ModelObjectLookup* lookup) {
    std::uint16_t textureId = 0;
    std::uint16_t animatorId = 0;
    std::uint32_t readFlags = 0;
    std::uint32_t readColour = 0;
    if (!stream.tryReadU16(textureId) || !stream.tryReadU16(animatorId) ||
        !stream.tryReadU32(readFlags) || !stream.tryReadU32(readColour)) {
        return false;
    }
    // Stored before the specular part is read, so a false return from there leaves the new flags
    // and colour in place.
    flags = readFlags;
    colour = readColour;
    if (flags & kMaterialHasSpecular) {
        std::uint32_t specular = 0;
        std::uint8_t powerByte = 0;
        if (!stream.tryReadU32(specular) || !stream.tryReadU8(powerByte)) {
            return false;
        }
        specularColour = specular;
        specularPower = float(powerByte) / 255.0f;
    }
    if (lookup && textureId != 0) {
        setTexture(lookup->findTexture(textureId));
    }
    if (lookup && animatorId != 0) {
        setAnimator(lookup->findAnimator(animatorId));
    }
    return true;
}
