// The OpenGL set-up of a material: once per bucket, once per drawn primitive, and after the
// bucket.

#include <GL/gl.h>

#include "platform/Renderer.h"
#include "render/GLRenderer.h"
#include "render/Texture.h"
#include "scene/Lights.h"
#include "scene/Primitive.h"
#include "scene/RenderMaterial.h"
#include "scene/RenderQueue.h"
#include "scene/VertexBuffer.h"

namespace {

int bucketBlendMode(std::uint32_t flags) {
    if (!(flags & kMaterialBlended)) {
        return 0;
    }
    return (flags & kMaterialAdditive) ? kBlendAdditive : kBlendAlpha;
}

// The ambient and diffuse colour of the following draws from (r, g, b, a) bytes.
void colourMaterial(ColorRGBA rgb, std::uint32_t alpha) {
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor4ub(GLubyte((rgb >> 16) & 0xFF), GLubyte((rgb >> 8) & 0xFF), GLubyte(rgb & 0xFF),
               GLubyte(alpha & 0xFF));
}

void clientArray(GLenum array, bool on) {
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

void capability(GLenum cap, bool on) {
    if (on) {
        glEnable(cap);
    } else {
        glDisable(cap);
    }
}

} // namespace

void RenderMaterial::bindGL() {
    Renderer* const renderer = Renderer::current();
    if (!renderer) {
        return;
    }
    if (Texture* const t = deviceTexture()) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnable(GL_TEXTURE_2D);
        // Flag bit 0: the material's blend mode wins over the texture's.
        if (flags & kMaterialAlphaTest) {
            renderer->setAlphaTest(2, 128);
            t->bind(3);
        } else {
            renderer->setAlphaTest(2, 1);
            t->bind(1);
        }
        // The 2D path must bind its own texture again.
        renderer->currentTexture = nullptr;
    } else {
        glDisable(GL_TEXTURE_2D);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Texturing is off: the renderer must enable and bind its texture again.
        renderer->currentTexture = nullptr;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    renderer->setCullMode((flags & kMaterialTwoSided) ? 0 : 2);
    renderer->setBlendMode(bucketBlendMode(flags));
}

void RenderMaterial::unbindGL() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
    if (deviceTexture()) {
        glDisable(GL_TEXTURE_2D);
        if (animator) {
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
        }
        if (Renderer* const renderer = Renderer::current()) {
            renderer->currentTexture = nullptr;
        }
    }
}

void RenderMaterial::prepareDrawGL(Primitive& primitive) {
    Renderer* const renderer = Renderer::current();
    const VertexBuffer* const vb = primitive.vertexBuffer();
    if (!renderer || !vb) {
        return;
    }
    const RenderState* const st = gCurrentRenderState;
    const Texture* const tex = deviceTexture();

    // Texture matrix and generated coordinates; g tells the normal and pointer set-up below which
    // coordinates are generated.
    int g = 0;
    if (tex && animator) {
        animator->update(1);
        Mat4 m;
        transformToMatrixGL(m, animator->transform);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(m.m);
        glMatrixMode(GL_MODELVIEW);
        g = int(flags & (kMaterialEnvMap | kMaterialPositionMap));
    }

    // Highlights, white, only when a set device light has a specular part.
    const bool lit = (flags & kMaterialLit) != 0;
    if ((gLightFlags & kLightFlagSpecular) && lit && specularPower > 0.01f) {
        const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                    specularPower > 128.0f ? 128.0f : specularPower);
    } else {
        const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    }

    // Alpha: the state's global alpha forces alpha blending.
    std::uint32_t alpha = colour >> 24;
    if (st && (st->flags & kStateGlobalAlpha)) {
        alpha = st->flags & kStateAlphaMask;
        renderer->setBlendMode(kBlendAlpha);
    } else {
        renderer->setBlendMode(bucketBlendMode(flags));
    }

    // Colour: tint, material colour, or the vertex colours.
    bool colourArray = false;
    if (st && (st->flags & kStateTint)) {
        colourMaterial(st->tint, alpha);
    } else if ((flags & kMaterialColour) || !vb->hasColours()) {
        colourMaterial(colour, alpha);
    } else {
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        colourArray = true;
    }

    // Lighting and normals.
    NormalScaling scaling = normalScalingFor(st ? st->world.scale : Vec3{1.0f, 1.0f, 1.0f});
    bool normalArray = false;
    if (lit && vb->hasNormals()) {
        renderer->enableLighting();
        normalArray = (gLightFlags & kLightFlagSet) || (g & kMaterialEnvMap);
    } else {
        renderer->disableLighting();
        normalArray = (g & kMaterialEnvMap) != 0;
    }
    if (!normalArray) {
        scaling = NormalScaling::None;
    }

    // Rescaling is cheaper than renormalising where the context has it.
    if (gGLRescaleNormalSupported) {
        capability(GL_RESCALE_NORMAL, scaling == NormalScaling::Rescale);
        capability(GL_NORMALIZE, scaling == NormalScaling::Normalize);
    } else {
        capability(GL_NORMALIZE, scaling != NormalScaling::None);
    }

    // Pointers, then the arrays this draw reads. Buffers that are not in the OpenGL layout,
    // and layouts without a matching interleaved format, get separate pointers.
    const GLVertexBuffer* const glBuffer = dynamic_cast<const GLVertexBuffer*>(vb);
    if (!glBuffer) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        return;
    }
    if (g != 0 || !glBuffer->interleavedMatchesLayout()) {
        glBuffer->setPointersGL(g);
    } else {
        glInterleavedArrays(GLenum(glBuffer->interleavedFormat), glBuffer->stride,
                            glBuffer->data.data());
    }
    const bool texCoords = tex && (((g & kMaterialEnvMap) && vb->hasNormals()) ||
                                   (g & kMaterialPositionMap) || vb->hasTexCoords());
    glEnableClientState(GL_VERTEX_ARRAY);
    clientArray(GL_TEXTURE_COORD_ARRAY, texCoords);
    clientArray(GL_COLOR_ARRAY, colourArray && vb->hasColours());
    clientArray(GL_NORMAL_ARRAY, normalArray && vb->hasNormals());
}
