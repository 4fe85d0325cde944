// The Direct3D 8 set-up of a material: once per bucket and once per drawn primitive.

#include "os/d3d8/Device.h"
#include "platform/Renderer.h"
#include "render/D3D8Renderer.h"
#include "render/Texture.h"
#include "scene/Lights.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/VertexBuffer.h"

using os::d3d8::ColorValue;
using os::d3d8::Material;
using DeviceState = os::d3d8::RenderState;
using os::d3d8::TextureStageState;

namespace {

// The device material as the bucket set-up made it and the draws changed it since; whether a
// draw changed its colour from the bucket's (so the next draw must set it again); whether
// highlights are on.
Material gMaterial;
bool gMaterialChanged = false;
bool gHighlights = false;

int bucketBlendMode(std::uint32_t flags) {
    if (!(flags & kMaterialBlended)) {
        return 0;
    }
    return (flags & kMaterialAdditive) ? kBlendAdditive : kBlendAlpha;
}

ColorValue colourValue(ColorRGBA c, float alpha) {
    return ColorValue{float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                      float(c & 0xFF) / 255.0f, alpha};
}

// Whether highlights are drawn: some set device light has a specular part and the power is
// above 0.01. Returns whether that changed the material.
bool applyHighlights(float power) {
    const bool on = (gLightFlags & kLightFlagSpecular) && power > 0.01f;
    const bool changed = on != gHighlights;
    gHighlights = on;
    gMaterial.power = on ? power : 0.0f;
    gD3DDevice->setRenderState(DeviceState::SpecularEnable, on ? 1 : 0);
    return changed;
}

void setRenderStateIfChanged(DeviceState state, std::uint32_t value) {
    if (gD3DDevice->renderState(state) != value) {
        gD3DDevice->setRenderState(state, value);
    }
}

} // namespace

void RenderMaterial::bindD3D8() {
    Renderer* const renderer = Renderer::current();
    if (!renderer || !gD3DDevice) {
        return;
    }
    if (Texture* const t = deviceTexture()) {
        if (flags & kMaterialAlphaTest) {
            renderer->setAlphaTest(2, 128);
            t->bind(3);
        } else {
            renderer->setAlphaTest(2, 1);
            t->bind(1);
        }
        if (animator) {
            animator->update(0);
            Mat4 m;
            animator->textureMatrix(m);
            gD3DDevice->setTransform(os::d3d8::TransformSlot::Texture0, m);
            const std::uint32_t index = (flags & kMaterialEnvMap) ? os::d3d8::kTexCoordCameraSpaceNormal
                                        : (flags & kMaterialPositionMap)
                                            ? os::d3d8::kTexCoordCameraSpacePosition
                                            : 0;
            gD3DDevice->setTextureStageState(0, TextureStageState::TexCoordIndex, index);
            gD3DDevice->setTextureStageState(0, TextureStageState::TextureTransformFlags,
                                             os::d3d8::kTextureTransformCount2);
        } else {
            gD3DDevice->setTextureStageState(0, TextureStageState::TexCoordIndex, 0);
            gD3DDevice->setTextureStageState(0, TextureStageState::TextureTransformFlags,
                                             os::d3d8::kTextureTransformDisable);
        }
    } else {
        gD3DDevice->setTexture(0, nullptr);
        renderer->currentTexture = nullptr;
    }

    const float alpha = float(colour >> 24) / 255.0f;
    gMaterial = Material{};
    gMaterial.diffuse = colourValue(colour, alpha);
    gMaterial.ambient = gMaterial.diffuse;
    gMaterial.specular = ColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    applyHighlights(specularPower);
    gD3DDevice->setMaterial(gMaterial);
    gMaterialChanged = false;

    gD3DDevice->setRenderState(DeviceState::ColorVertex, (flags & kMaterialColour) ? 0 : 1);
    renderer->setCullMode((flags & kMaterialTwoSided) ? 0 : 2);
    if (flags & kMaterialLit) {
        renderer->enableLighting();
    } else if (flags & kMaterialColour) {
        // Only the white ambient light lights the material colour.
        renderer->enableLighting();
        lightsOff();
    } else {
        renderer->disableLighting();
    }
    renderer->setBlendMode(bucketBlendMode(flags));
}

void RenderMaterial::prepareDrawD3D8(Primitive& /*primitive*/) {
    Renderer* const renderer = Renderer::current();
    if (!renderer || !gD3DDevice) {
        return;
    }
    const RenderState* const st = gCurrentRenderState;
    const bool lit = (flags & kMaterialLit) != 0;

    // Renormalised normals where the world scale is not unit and normals are used.
    const bool normalsUsed = (flags & kMaterialEnvMap) || (lit && (gLightFlags & kLightFlagSet));
    const bool scaled = st && normalScalingFor(st->world.scale) != NormalScaling::None;
    setRenderStateIfChanged(DeviceState::NormalizeNormals, normalsUsed && scaled ? 1 : 0);

    // The colour with the material's opacity, or the state's global alpha.
    float alpha = float(colour >> 24) / 255.0f;
    if (st && (st->flags & kStateGlobalAlpha)) {
        alpha = float(st->flags & kStateAlphaMask) / 255.0f;
        renderer->setBlendMode(kBlendAlpha);
        gMaterialChanged = true;
    } else {
        renderer->setBlendMode(bucketBlendMode(flags));
    }
    gMaterial.diffuse = colourValue(colour, alpha);
    gMaterial.ambient = gMaterial.diffuse;

    // Highlights follow the lights the state loaded; whether they changed decides below whether
    // the device's material is set again.
    const bool highlightsChanged = applyHighlights(specularPower);

    // A tint replaces the colour; a changed colour is set again once.
    if (st && (st->flags & kStateTint)) {
        gMaterial.diffuse = colourValue(st->tint, alpha);
        gMaterial.ambient = gMaterial.diffuse;
        gD3DDevice->setRenderState(DeviceState::ColorVertex, 0);
        gMaterialChanged = true;
        gD3DDevice->setMaterial(gMaterial);
    } else if (gMaterialChanged) {
        gMaterialChanged = false;
        if (flags & kMaterialColour) {
            gD3DDevice->setRenderState(DeviceState::ColorVertex, 0);
            gD3DDevice->setMaterial(gMaterial);
        } else {
            gD3DDevice->setRenderState(DeviceState::ColorVertex, 1);
            if (highlightsChanged) {
                gD3DDevice->setMaterial(gMaterial);
            }
        }
    } else {
        if (!(flags & kMaterialColour)) {
            gD3DDevice->setRenderState(DeviceState::ColorVertex, 1);
        }
        if (highlightsChanged) {
            gD3DDevice->setMaterial(gMaterial);
        }
    }
}
