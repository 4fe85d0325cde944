/*
 * Checks the values a caller sets on the device and stores the accepted ones. Setters test their
 * arguments before writing, so a refused call leaves the earlier state as it was. Plain values go
 * into m_state, while textures and buffers are held through counted references that rebind swaps.
 * Calls that change how lights come out also set m_lightsDirty.
 */
#include <cmath>

#include "os/d3d8/Device.h"
#include "os/d3d8/Registry_local.h"
#include "os/gl/GLContext.h"

// The state calls of the device: they only record; draws hand the state to OpenGL.
namespace os::d3d8 {

namespace {

bool isBool(std::uint32_t v) {
    return v <= 1;
}

bool isCompare(std::uint32_t v) {
    return v <= kCmpAlways;
}

bool isFactor(std::uint32_t v) {
    return v <= kFactorInvDestColor;
}

// Says whether v can be stored for state. Some states have a single accepted value, so setting
// them is allowed but changes nothing. Count and numbers outside the enum reach the final false,
// and setRenderState relies on that to keep its array index in range.
bool validRenderState(RenderState state, std::uint32_t v) {
    switch (state) {
    case RenderState::FillMode:
        return v == kFillSolid;
    case RenderState::Clipping:
        return v == 1;
    case RenderState::ClipPlaneEnable:
    case RenderState::ZBias:
        return v == 0;
    case RenderState::Ambient:
        return true;
    case RenderState::Lighting:
    case RenderState::SpecularEnable:
    case RenderState::LocalViewer:
    case RenderState::ColorVertex:
    case RenderState::ZEnable:
    case RenderState::ZWriteEnable:
    case RenderState::AlphaBlendEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::NormalizeNormals:
        return isBool(v);
    case RenderState::ShadeMode:
        return v == kShadeGouraud;
    case RenderState::DiffuseMaterialSource:
    case RenderState::AmbientMaterialSource:
        return v == kSourceMaterial || v == kSourceColor1 || v == kSourceColor2;
    case RenderState::SpecularMaterialSource:
        return v == kSourceMaterial || v == kSourceColor2;
    case RenderState::ZFunc:
    case RenderState::AlphaFunc:
        return isCompare(v);
    case RenderState::BlendOp:
        return v == kBlendOpAdd;
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        return isFactor(v);
    case RenderState::AlphaRef:
        return v <= 255;
    case RenderState::CullMode:
        return v == kCullNone || v == kCullClockwise || v == kCullCounterClockwise;
    case RenderState::Count:
        break;
    }
    return false;
}

// The <= tests accept every number from 0 up to the named constant, so renumbering those constants
// changes what passes.
bool validStageState(TextureStageState state, std::uint32_t v) {
    switch (state) {
    case TextureStageState::ColorOp:
    case TextureStageState::AlphaOp:
        return v <= kOpModulate;
    case TextureStageState::ColorArg1:
    case TextureStageState::ColorArg2:
    case TextureStageState::AlphaArg1:
    case TextureStageState::AlphaArg2:
        return v <= kArgTexture;
    case TextureStageState::MinFilter:
    case TextureStageState::MagFilter:
        return v == kFilterPoint || v == kFilterLinear;
    case TextureStageState::MipFilter:
        return v == kFilterNone;
    case TextureStageState::TexCoordIndex:
        return v == 0 || v == kTexCoordCameraSpaceNormal || v == kTexCoordCameraSpacePosition;
    case TextureStageState::TextureTransformFlags:
        return v == kTextureTransformDisable || v == kTextureTransformCount2;
    case TextureStageState::Count:
        break;
    }
    return false;
}

// Takes the new reference before dropping the old one: rebinding the same object at count 1 goes
// to 2 and back to 1, where the other order would delete it. The last release locks the registry
// mutex, so the caller must not hold it. Null empties the slot.
template <typename T> void rebind(T*& slot, T* resource) {
    if (resource) {
        resource->addRef();
    }
    if (slot) {
        slot->release();
    }
    slot = resource;
}

} // namespace

Result Device::setViewport(const Viewport& viewport) {
    // Summed in 64 bits, since x = 4294967295 with width 2 would wrap to 1 in 32 bits and pass.
    // The negated depth tests below also refuse NaN, for which every comparison is false.
    const std::uint64_t right = std::uint64_t{viewport.x} + viewport.width;
    const std::uint64_t bottom = std::uint64_t{viewport.y} + viewport.height;
    if (right > static_cast<std::uint64_t>(os::kFrameWidth) ||
        bottom > static_cast<std::uint64_t>(os::kFrameHeight) || !(viewport.minZ >= 0.0f) ||
        !(viewport.minZ <= viewport.maxZ) || !(viewport.maxZ <= 1.0f)) {
        return refuse();
    }
    m_viewport = viewport;
    return Result::Ok;
}

Result Device::setRenderState(RenderState state, std::uint32_t value) {
    if (!validRenderState(state, value)) {
        return refuse();
    }
    m_state.render[static_cast<std::size_t>(state)] = value;
    return Result::Ok;
}

// A state out of range gives 0, which can also be a stored value, so 0 alone does not show a bad
// argument.
std::uint32_t Device::renderState(RenderState state) const {
    return state < RenderState::Count ? m_state.render[static_cast<std::size_t>(state)] : 0;
}

Result Device::setTextureStageState(std::uint32_t stage, TextureStageState state,
                                    std::uint32_t value) {
    if (stage != 0 || !validStageState(state, value)) {
        return refuse();
    }
    m_state.stage[static_cast<std::size_t>(state)] = value;
    return Result::Ok;
}

std::uint32_t Device::textureStageState(TextureStageState state) const {
    return state < TextureStageState::Count ? m_state.stage[static_cast<std::size_t>(state)] : 0;
}

Result Device::setTexture(std::uint32_t stage, Texture* texture) {
    // A texture made by another device has another registry and is refused. Null passes and
    // unbinds the stage, but the stage number must still be valid.
    if (stage >= m_textures.size() || (texture && texture->m_registry != m_registry)) {
        return refuse();
    }
    rebind(m_textures[stage], texture);
    return Result::Ok;
}

Result Device::setTransform(TransformSlot slot, const Mat4& matrix) {
    const auto index = static_cast<std::size_t>(slot);
    if (index >= m_state.transforms.size()) {
        return refuse();
    }
    m_state.transforms[index] = matrix;
    if (slot == TransformSlot::View) {
        m_lightsDirty = true; // lights are given in world space
    }
    return Result::Ok;
}

// Any material is accepted, with no check of its values.
Result Device::setMaterial(const Material& material) {
    m_state.material = material;
    return Result::Ok;
}

Result Device::setLight(std::uint32_t index, const Light& light) {
    const Vec3& d = light.direction;
    // The squared length must be above zero, which refuses (0, 0, 0) and NaN; the direction is
    // stored without being normalised.
    if (index >= m_state.lights.size() || light.type != kLightDirectional ||
        !(d.x * d.x + d.y * d.y + d.z * d.z > 0.0f)) {
        return refuse();
    }
    m_state.lights[index] = light;
    m_state.lightSet[index] = true;
    m_lightsDirty = true;
    return Result::Ok;
}

Result Device::lightEnable(std::uint32_t index, bool enable) {
    if (index >= m_state.lights.size()) {
        return refuse();
    }
    // Enabling a light that was never set gives it white diffuse light along +z. Marking it as set
    // means a later enable keeps those values, and a later setLight replaces them. Disabling an
    // unset light creates nothing.
    if (enable && !m_state.lightSet[index]) {
        Light white;
        white.diffuse = ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
        white.direction = Vec3{0.0f, 0.0f, 1.0f};
        m_state.lights[index] = white;
        m_state.lightSet[index] = true;
    }
    m_state.lightOn[index] = enable;
    m_lightsDirty = true;
    return Result::Ok;
}

Result Device::setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) {
    if (stream != 0 || (buffer && buffer->m_registry != m_registry)) {
        return refuse();
    }
    rebind(m_stream, buffer);
    // Unbinding clears the stride too, so none is left over from the previous buffer. The stride
    // is not compared with the vertex format here, so the two calls can come in either order.
    m_streamStride = buffer ? stride : 0;
    return Result::Ok;
}

Result Device::setVertexFormat(std::uint32_t fvf) {
    if (!isSupportedVertexFormat(fvf)) {
        return refuse();
    }
    m_fvf = fvf;
    return Result::Ok;
}

// The base vertex is kept together with the buffer: changing it means calling this again, and a
// null buffer resets it to 0.
Result Device::setIndices(IndexBuffer* buffer, std::uint32_t baseVertex) {
    if (buffer && buffer->m_registry != m_registry) {
        return refuse();
    }
    rebind(m_indices, buffer);
    m_baseVertex = buffer ? baseVertex : 0;
    return Result::Ok;
}

} // namespace os::d3d8
