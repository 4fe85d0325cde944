#pragma once

#include <cstdint>
#include <memory>

#include "core/Math.h"
#include "scene/RefCounted.h"

class ModelObjectLookup;
class PixelImage;
class Primitive;
class Stream;
class Texture;
struct QueueBucket;
struct RenderState;

// RenderMaterial::flags bits.
constexpr std::uint32_t kMaterialLit = 0x1;           // lighting on; the state's lights load
constexpr std::uint32_t kMaterialBlended = 0x2;       // alpha blending, the sorted list
constexpr std::uint32_t kMaterialColour = 0x10;       // material colour replaces vertex colours
constexpr std::uint32_t kMaterialTwoSided = 0x20;     // no culling (else cull mode 2)
constexpr std::uint32_t kMaterialEnvMap = 0x40;       // coordinates from camera-space normals
constexpr std::uint32_t kMaterialPositionMap = 0x80;  // coordinates from camera-space positions
constexpr std::uint32_t kMaterialAdditive = 0x100;    // additive blending, the additive list
constexpr std::uint32_t kMaterialAlphaTest = 0x400;   // alpha test at 128, the opaque list
constexpr std::uint32_t kMaterialHasSpecular = 0x800; // model files: specular fields follow
constexpr std::uint32_t kMaterialNeverDrawn = 0x80000000u; // never queued
constexpr int kMaterialSecondPassShift = 28;               // top nibble: gSecondPassMaterials index

// One texture of a model or of code, owned by this holder and deleted with it.
class ModelTexture final : public RefCounted {
public:
    ModelTexture();
    ~ModelTexture() override;

    // The texture, or null.
    Texture* texture() const { return m_texture.get(); }
    // Makes the texture from a decoded image through createTexture and Texture::setImage (the
    // texture takes over the image's pixels). False, with no texture, unless both sides are
    // powers of two or when no texture can be made for the current renderer.
    bool setImage(PixelImage& image);
    // Replaces the texture by a blank w x h one flagged for upload. False, with no texture,
    // unless both are powers of two.
    bool createBlank(int w, int h);
    // Takes ownership of texture (which may be null), deleting the old one.
    void adopt(std::unique_ptr<Texture> texture);

private:
    std::unique_ptr<Texture> m_texture;
};

// Type ids of the texture-coordinate animators.
constexpr int kAnimatorScroller = 1;
constexpr int kAnimatorEnvMapper = 3;

// A source of a material's texture matrix. Its transform holds rotation, offsets (position
// u, v, third) and scales (u, v, third); identity rotation, position 0 and scale 1 at first.
// The OpenGL path turns the transform into the texture matrix itself; the Direct3D 8 path asks
// for textureMatrix.
class TexCoordAnimator : public RefCounted {
public:
    ~TexCoordAnimator() override = default;
    // kAnimator* of the kind.
    virtual int typeId() const = 0;
    // Advances or recomputes the transform; flag 1 under OpenGL, 0 under Direct3D 8.
    virtual void update(int flag) = 0;
    // The Direct3D 8 texture matrix (row-vector form).
    virtual void textureMatrix(Mat4& out) const = 0;

    Transform transform;

protected:
    TexCoordAnimator() = default;
};

// Scrolls texture coordinates at a constant speed by the millisecond clock; offsets wrap to
// within +-16.
class TexCoordScroller final : public TexCoordAnimator {
public:
    TexCoordScroller() = default;

    int lastTime = 0;    // clock reading of the last update, ms
    float speedU = 0.0f; // per second
    float speedV = 0.0f;

    int typeId() const override { return kAnimatorScroller; }
    // When the clock (msClock) differs from lastTime: offsets += speed * elapsed ms * 0.001,
    // an offset above 16 loses 16 and one below -16 gains 16; lastTime = now.
    void update(int flag) override;
    // Identity with offset u, v in entries 8 and 9.
    void textureMatrix(Mat4& out) const override;
    // The update with an explicit clock reading (update passes msClock()).
    void advanceTo(int now);
};

// Maps camera-space normals to texture coordinates (environment mapping): a unit normal
// (x, y, z) gives u = offset u + scale u x and v = offset v - scale v y under Direct3D 8; OpenGL
// feeds the stored (negated) normals through the texture matrix made from the transform.
class TexCoordEnvMapper final : public TexCoordAnimator {
public:
    TexCoordEnvMapper() = default;

    float scaleU = 0.49f;
    float scaleV = 0.49f;
    float offsetU = 0.5f;
    float offsetV = 0.5f;

    int typeId() const override { return kAnimatorEnvMapper; }
    // Flag 1 (OpenGL): the rotation's first two columns from camera rotation x transpose(world
    // rotation of the current render state) (left unchanged without a state or camera); flag 0
    // (Direct3D 8): those entries of the identity. Then position (offset u, offset v, 10) and
    // scale u, v the stored scales.
    void update(int flag) override;
    // Rows i < 3: [4i] = R(i, 0) scale u, [4i + 1] = -R(i, 1) scale v, [4i + 2, 4i + 3] = 0;
    // [12] = offset u, [13] = offset v, [14] = [15] = 0.
    void textureMatrix(Mat4& out) const override;
    // The update with an explicit view rotation (camera rotation x transpose(world rotation)).
    void setViewRotation(const Mat3& l);
};

// type 3: a TexCoordEnvMapper read with readTexCoordEnvMapper; any other type (or a short read)
// gives null. The result has count 0.
TexCoordAnimator* readTexCoordAnimator(int type, Stream& stream);
// Four floats through tryReadFloat: scale u, scale v, offset u, offset v. Null on a short read.
TexCoordEnvMapper* readTexCoordEnvMapper(Stream& stream);

// How normals must be fixed for a world scale (OpenGL per-draw set-up).
enum class NormalScaling : std::uint8_t {
    None,      // unit scale
    Rescale,   // uniform but not unit
    Normalize, // non-uniform
};
// Non-uniform when (sx - sy)^2 + (sx - sz)^2 + (sz - sy)^2 > 0.0001; else uniform but not unit
// when sx^2 + sy^2 + sz^2 or sx + sy + sz lies outside [2.95, 3.05); else none.
NormalScaling normalScalingFor(const Vec3& scale);

// How the render queue draws the primitives of a geometry item: texture, colour, lighting,
// blending, culling, alpha test, generated texture coordinates and a second pass.
class RenderMaterial final : public RefCounted {
public:
    // No texture or animator, flags 0, colour 0, specular 0, power 20.
    RenderMaterial() = default;
    // Releases the texture and the animator.
    ~RenderMaterial() override;

    // Code that makes materials sets flags and colour directly and the
    // texture and animator through setTexture / setAnimator.
    ModelTexture* texture = nullptr;      // retained, or null
    TexCoordAnimator* animator = nullptr; // retained, or null
    std::uint32_t flags = 0;              // kMaterial*
    ColorRGBA colour = 0;                 // 0xAARRGGBB; alpha is the opacity
    ColorRGBA specularColour = 0;         // stored only; highlights are drawn white
    float specularPower = 20.0f;          // highlights are off at 0.01 or less
    QueueBucket* bucket = nullptr;        // the render queue's bucket this frame, or null

    void setTexture(ModelTexture* t) { assignRef(texture, t); }
    void setAnimator(TexCoordAnimator* a) { assignRef(animator, a); }
    // The device texture, or null.
    Texture* deviceTexture() const;

    // Little-endian: u16 texture id, u16 animator id, u32 flags, u32 colour; with
    // kMaterialHasSpecular u32 specular colour and u8 specular byte (power = byte / 255). A
    // non-zero texture or animator id is looked up in lookup (when given) and retained when
    // found; one not found leaves the field null and is no error. False only on a short read.
    bool read(Stream& stream, ModelObjectLookup* lookup);

    // OpenGL set-up, called only by the render queue's flush: once per bucket (bindGL), once
    // per drawn primitive with the current render state in force (prepareDrawGL), and after the
    // bucket (unbindGL).
    void bindGL();
    void prepareDrawGL(Primitive& primitive);
    void unbindGL();
    // Direct3D 8 set-up, called only by the render queue's flush: once per bucket (bindD3D8) and
    // once per drawn primitive (prepareDrawD3D8).
    void bindD3D8();
    void prepareDrawD3D8(Primitive& primitive);
};
