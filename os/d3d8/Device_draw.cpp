#include <algorithm>
#include <cstring>
#include <optional>

#include "os/d3d8/Device.h"
#include "os/d3d8/GLCalls_local.h"
#include "os/d3d8/Registry_local.h"
#include "os/gl/GLContext.h"

// Drawing: the checks a draw passes, the capture hook, and the translation of the device's
// fixed-function state into OpenGL's.
namespace os::d3d8 {

struct Device::DrawCall {
    PrimitiveType type = PrimitiveType::TriangleList;
    std::uint32_t primitiveCount = 0;
    std::uint32_t vertexCount = 0; // vertices (or indices) the primitives use
    bool indexed = false;
    std::uint32_t startVertex = 0; // not indexed
    std::uint32_t minIndex = 0;    // indexed
    std::uint32_t numVertices = 0;
    std::uint32_t startIndex = 0;
};

namespace {

// Where each part of a vertex lies in a supported format.
struct Layout {
    std::uint32_t size = 0;
    int normal = -1;
    int diffuse = -1;
    int texCoord = -1;
};

Layout layoutOf(std::uint32_t fvf) {
    Layout l;
    std::uint32_t offset = (fvf & kFvfXyzRhw) ? 16 : 12;
    if (fvf & kFvfNormal) {
        l.normal = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & kFvfDiffuse) {
        l.diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & kFvfTex1) {
        l.texCoord = static_cast<int>(offset);
        offset += 8;
    }
    l.size = offset;
    return l;
}

GLenum glPrimitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::LineList:
        return GL_LINES;
    case PrimitiveType::TriangleList:
        return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

GLenum glCompare(std::uint32_t cmp) {
    constexpr GLenum kMap[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kMap[std::min<std::uint32_t>(cmp, kCmpAlways)];
}

GLenum glFactor(std::uint32_t factor) {
    constexpr GLenum kMap[] = {GL_ZERO,      GL_ONE,
                               GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                               GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                               GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                               GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    return kMap[std::min<std::uint32_t>(factor, kFactorInvDestColor)];
}

GLenum glArg(std::uint32_t arg) {
    // At stage 0 the current colour is the diffuse one.
    return arg == kArgTexture ? GL_TEXTURE : GL_PRIMARY_COLOR;
}

// Row-vector product: v x (a x b) = (v x a) x b.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[r * 4 + k] * b.m[k * 4 + c];
            }
            out.m[r * 4 + c] = sum;
        }
    }
    return out;
}

void glColour(GLenum name, const ColorValue& c) {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, name, v);
}

void glLightColour(GLenum light, GLenum name, const ColorValue& c) {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glLightfv(light, name, v);
}

void setTexGen(bool on) {
    for (const GLenum coord :
         {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) {
        if (on) {
            glEnable(coord);
        } else {
            glDisable(coord);
        }
    }
}

} // namespace

// --- Checks -----------------------------------------------------------------------------

Result Device::drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                             std::uint32_t primitiveCount) {
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.startVertex = startVertex;
    return draw(call);
}

Result Device::drawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex,
                                    std::uint32_t numVertices, std::uint32_t startIndex,
                                    std::uint32_t primitiveCount) {
    DrawCall call;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.indexed = true;
    call.minIndex = minIndex;
    call.numVertices = numVertices;
    call.startIndex = startIndex;
    return draw(call);
}

bool Device::indicesInRange(const DrawCall& call) const {
    const std::uint8_t* bytes = m_indices->m_data.data() + std::size_t{call.startIndex} * 2;
    const std::uint64_t end = std::uint64_t{call.minIndex} + call.numVertices;
    for (std::uint32_t i = 0; i < call.vertexCount; ++i) {
        std::uint16_t index = 0;
        std::memcpy(&index, bytes + std::size_t{i} * 2, 2);
        if (index < call.minIndex || index >= end) {
            return false;
        }
    }
    return true;
}

Result Device::draw(const DrawCall& given) {
    if (!m_sceneOpen) {
        return refuseSceneRule();
    }
    DrawCall call = given;
    const std::uint64_t count = verticesForPrimitives(call.type, call.primitiveCount);
    const std::uint32_t size = vertexStride(m_fvf);
    if (size == 0 || !m_stream || call.primitiveCount == 0 || m_streamStride < size ||
        count > 0xFFFFFFFFu) {
        return refuse();
    }
    call.vertexCount = static_cast<std::uint32_t>(count);
    const std::uint64_t stride = m_streamStride;
    // The first and one past the last vertex the draw may read.
    std::uint64_t firstVertex = call.startVertex;
    std::uint64_t vertexEnd = firstVertex + count;
    if (call.indexed) {
        if (!m_indices || call.numVertices == 0 ||
            std::uint64_t{call.startIndex} + count > m_indices->m_length / 2) {
            return refuse();
        }
        firstVertex = std::uint64_t{m_baseVertex} + call.minIndex;
        vertexEnd = firstVertex + call.numVertices;
    }
    // The last vertex read must end inside the buffer (in this form no product overflows).
    if (m_stream->m_length < size || vertexEnd - 1 > (m_stream->m_length - size) / stride) {
        return refuse();
    }

    if (!m_lost && !enterGL()) {
        return Result::InvalidCall;
    }
    std::optional<CapturedDraw> captured;
    {
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        if (m_stream->m_locked || (call.indexed && m_indices->m_locked)) {
            m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
            return Result::InvalidCall;
        }
        if (call.indexed && !indicesInRange(call)) {
            m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
            return Result::InvalidCall;
        }
        if (m_lost) {
            return Result::Ok; // a lost device draws nothing
        }
        if (m_capture) {
            captured = capture(call);
        }
        if (m_stream->m_usage & kUsageDynamic) {
            // What this draw reads may not be overwritten until the next discard.
            detail::widenRange(m_stream->m_drawnBegin, m_stream->m_drawnEnd,
                               static_cast<std::uint32_t>(firstVertex * stride),
                               static_cast<std::uint32_t>((vertexEnd - 1) * stride + size));
        }

        const bool pretransformed = (m_fvf & kFvfXyzRhw) != 0;
        applyCommonState(pretransformed);
        applyTransforms(pretransformed);
        applyColour(pretransformed);
        applyTextureStage(pretransformed);
        setVertexPointers(call);
        const GLenum mode = glPrimitive(call.type);
        if (call.indexed) {
            const std::size_t offset = std::size_t{call.startIndex} * 2;
            const void* indices = m_indices->m_data.data() + offset;
            if (m_indices->m_pool == Pool::Managed) {
                bindBuffer(GL_ELEMENT_ARRAY_BUFFER, *m_indices);
                indices = reinterpret_cast<const void*>(offset);
            } else {
                m_gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            }
            m_gl->drawRangeElements(mode, call.minIndex, call.minIndex + call.numVertices - 1,
                                    static_cast<GLsizei>(call.vertexCount), GL_UNSIGNED_SHORT,
                                    indices);
        } else {
            glDrawArrays(mode, static_cast<GLint>(call.startVertex),
                         static_cast<GLsizei>(call.vertexCount));
        }
        ++m_draws;
    }
    if (captured && m_capture) {
        m_capture(*captured);
    }
    return Result::Ok;
}

CapturedDraw Device::capture(const DrawCall& call) const {
    CapturedDraw out;
    out.type = call.type;
    out.fvf = m_fvf;
    out.primitiveCount = call.primitiveCount;
    out.vertices.reserve(call.vertexCount);
    const Layout layout = layoutOf(m_fvf);
    const std::uint8_t* data = m_stream->m_data.data();
    for (std::uint32_t i = 0; i < call.vertexCount; ++i) {
        std::uint64_t vertex = std::uint64_t{call.startVertex} + i;
        if (call.indexed) {
            std::uint16_t index = 0;
            std::memcpy(&index, m_indices->m_data.data() + (std::size_t{call.startIndex} + i) * 2,
                        2);
            vertex = std::uint64_t{m_baseVertex} + index;
        }
        const std::uint8_t* p = data + vertex * m_streamStride;
        CapturedVertex v;
        std::memcpy(&v.x, p, 4);
        std::memcpy(&v.y, p + 4, 4);
        std::memcpy(&v.z, p + 8, 4);
        if (m_fvf & kFvfXyzRhw) {
            std::memcpy(&v.rhw, p + 12, 4);
        }
        if (layout.normal >= 0) {
            std::memcpy(&v.normal.x, p + layout.normal, 4);
            std::memcpy(&v.normal.y, p + layout.normal + 4, 4);
            std::memcpy(&v.normal.z, p + layout.normal + 8, 4);
        }
        if (layout.diffuse >= 0) {
            std::memcpy(&v.diffuse, p + layout.diffuse, 4);
        }
        if (layout.texCoord >= 0) {
            std::memcpy(&v.u, p + layout.texCoord, 4);
            std::memcpy(&v.v, p + layout.texCoord + 4, 4);
        }
        out.vertices.push_back(v);
    }
    return out;
}

// --- State translation ----------------------------------------------------------------------

void Device::applyCommonState(bool pretransformed) {
    const auto rs = [this](RenderState s) { return m_state.render[static_cast<std::size_t>(s)]; };

    // Viewport rows count from the top; OpenGL's from the bottom. Pre-transformed vertices are
    // already in pixels of the whole target and are only clipped to the viewport.
    const auto x = static_cast<GLint>(m_viewport.x);
    const auto y = static_cast<GLint>(os::kFrameHeight - m_viewport.y - m_viewport.height);
    const auto w = static_cast<GLsizei>(m_viewport.width);
    const auto h = static_cast<GLsizei>(m_viewport.height);
    if (pretransformed) {
        glViewport(0, 0, os::kFrameWidth, os::kFrameHeight);
    } else {
        glViewport(x, y, w, h);
    }
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);
    glDepthRange(m_viewport.minZ, m_viewport.maxZ);

    if (rs(RenderState::ZEnable) && m_params.enableAutoDepthStencil) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(glCompare(rs(RenderState::ZFunc)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    if (rs(RenderState::AlphaTestEnable)) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(glCompare(rs(RenderState::AlphaFunc)),
                    static_cast<float>(rs(RenderState::AlphaRef)) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(glFactor(rs(RenderState::SrcBlend)), glFactor(rs(RenderState::DestBlend)));
    } else {
        glDisable(GL_BLEND);
    }

    // The winding is judged as it appears on screen, and both kinds of vertices reach OpenGL's
    // window the right way up, so "clockwise on screen" is clockwise there too.
    switch (rs(RenderState::CullMode)) {
    case kCullClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    case kCullCounterClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    glShadeModel(GL_SMOOTH);
}

void Device::applyTransforms(bool pretransformed) {
    glMatrixMode(GL_PROJECTION);
    if (pretransformed) {
        // Pixel centres at whole numbers here, at halves in OpenGL: x maps to x + 0.5 of the
        // window, y (down) to height - 0.5 - y (up); z is the depth itself (0..1 to -1..1).
        // Edges that fall on pixel centres take the pixels on their left and top edges only,
        // whatever OpenGL's own tie rule: everything moves up and left by one step of the
        // rasteriser's sub-pixel grid, which leaves no edge on a centre.
        constexpr double kTieShift = 1.0 / 256.0;
        glLoadIdentity();
        glOrtho(-0.5 + kTieShift, os::kFrameWidth - 0.5 + kTieShift,
                os::kFrameHeight - 0.5 + kTieShift, -0.5 + kTieShift, 0.0, -1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return;
    }
    // Clip-space z runs from 0 to w here and from -w to w in OpenGL: z' = 2z - w.
    Mat4 depthRange;
    depthRange.m[10] = 2.0f;
    depthRange.m[14] = -1.0f;
    const auto& t = m_state.transforms;
    const Mat4 projection =
        multiply(t[static_cast<std::size_t>(TransformSlot::Projection)], depthRange);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    const Mat4& view = t[static_cast<std::size_t>(TransformSlot::View)];
    if (m_lightsDirty) {
        glLoadMatrixf(view.m);
        applyLights();
        m_lightsDirty = false;
    }
    const Mat4 modelView = multiply(t[static_cast<std::size_t>(TransformSlot::World)], view);
    glLoadMatrixf(modelView.m);
}

void Device::applyLights() {
    // The view matrix is loaded: OpenGL keeps each light's position in eye space as given now.
    for (std::size_t i = 0; i < m_state.lights.size(); ++i) {
        const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
        if (!m_state.lightOn[i]) {
            glDisable(id);
            continue;
        }
        const Light& light = m_state.lights[i];
        glLightColour(id, GL_AMBIENT, light.ambient);
        glLightColour(id, GL_DIFFUSE, light.diffuse);
        glLightColour(id, GL_SPECULAR, light.specular);
        // A direction the light travels; OpenGL wants the direction toward the light.
        const GLfloat position[4] = {-light.direction.x, -light.direction.y, -light.direction.z,
                                     0.0f};
        glLightfv(id, GL_POSITION, position);
        glEnable(id);
    }
}

void Device::applyColour(bool pretransformed) {
    const auto rs = [this](RenderState s) { return m_state.render[static_cast<std::size_t>(s)]; };
    const bool hasDiffuse = (m_fvf & kFvfDiffuse) != 0;
    const bool hasNormal = (m_fvf & kFvfNormal) != 0;
    const bool lit = !pretransformed && rs(RenderState::Lighting) != 0;

    if (!lit) {
        // Unlit: the vertex colour, or opaque white; the material plays no part.
        glDisable(GL_LIGHTING);
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        glEnable(GL_LIGHTING);
        const std::uint32_t ambient = rs(RenderState::Ambient);
        const GLfloat global[4] = {static_cast<float>((ambient >> 16) & 0xFF) / 255.0f,
                                   static_cast<float>((ambient >> 8) & 0xFF) / 255.0f,
                                   static_cast<float>(ambient & 0xFF) / 255.0f,
                                   static_cast<float>(ambient >> 24) / 255.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER,
                      rs(RenderState::LocalViewer) ? GL_TRUE : GL_FALSE);

        // The material is sent on every lit draw: colour material overwrites it in OpenGL.
        const Material& m = m_state.material;
        glDisable(GL_COLOR_MATERIAL);
        glColour(GL_AMBIENT, m.ambient);
        glColour(GL_DIFFUSE, m.diffuse);
        glColour(GL_SPECULAR,
                 rs(RenderState::SpecularEnable) ? m.specular : ColorValue{0, 0, 0, 0});
        glColour(GL_EMISSION, m.emissive);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));

        // Vertex colours feed a material colour only from the diffuse vertex colour; the
        // specular source (kSourceColor2) always falls back to the material here.
        const bool colourVertex = rs(RenderState::ColorVertex) && hasDiffuse;
        const bool diffuse =
            colourVertex && rs(RenderState::DiffuseMaterialSource) == kSourceColor1;
        const bool ambientFromVertex =
            colourVertex && rs(RenderState::AmbientMaterialSource) == kSourceColor1;
        if (diffuse || ambientFromVertex) {
            glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                                               : diffuse                    ? GL_DIFFUSE
                                                                            : GL_AMBIENT);
            glEnable(GL_COLOR_MATERIAL);
        }
    }

    if (hasDiffuse) {
        glEnableClientState(GL_COLOR_ARRAY);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (hasNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        if (rs(RenderState::NormalizeNormals)) {
            glEnable(GL_NORMALIZE);
        } else {
            glDisable(GL_NORMALIZE);
        }
    } else {
        // No normal: a lit vertex gets no diffuse or specular light (N.L = 0).
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0.0f, 0.0f, 0.0f);
        glDisable(GL_NORMALIZE);
    }
}

void Device::applyTextureStage(bool pretransformed) {
    const auto ts = [this](TextureStageState s) {
        return m_state.stage[static_cast<std::size_t>(s)];
    };
    Texture* texture = m_textures[0];
    const std::uint32_t colourOp = ts(TextureStageState::ColorOp);
    const bool textured = texture && colourOp != kOpDisable && bindTexture(*texture);
    if (!textured) {
        glDisable(GL_TEXTURE_2D);
    } else {
        glEnable(GL_TEXTURE_2D);
        const GLint minFilter =
            ts(TextureStageState::MinFilter) == kFilterLinear ? GL_LINEAR : GL_NEAREST;
        const GLint magFilter =
            ts(TextureStageState::MagFilter) == kFilterLinear ? GL_LINEAR : GL_NEAREST;
        if (texture->m_glMinFilter != static_cast<std::uint32_t>(minFilter)) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            texture->m_glMinFilter = static_cast<std::uint32_t>(minFilter);
        }
        if (texture->m_glMagFilter != static_cast<std::uint32_t>(magFilter)) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
            texture->m_glMagFilter = static_cast<std::uint32_t>(magFilter);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // One combiner per channel group: select an argument, or modulate the two.
        const auto combine = [](GLenum combineName, GLenum source0, GLenum source1, GLenum operand0,
                                GLenum operand1, GLenum operandValue, std::uint32_t op,
                                std::uint32_t arg1, std::uint32_t arg2) {
            if (op == kOpModulate) {
                glTexEnvi(GL_TEXTURE_ENV, combineName, GL_MODULATE);
                glTexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(glArg(arg1)));
                glTexEnvi(GL_TEXTURE_ENV, source1, static_cast<GLint>(glArg(arg2)));
            } else {
                const std::uint32_t arg = op == kOpSelectArg1   ? arg1
                                          : op == kOpSelectArg2 ? arg2
                                                                : kArgDiffuse;
                glTexEnvi(GL_TEXTURE_ENV, combineName, GL_REPLACE);
                glTexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(glArg(arg)));
            }
            glTexEnvi(GL_TEXTURE_ENV, operand0, static_cast<GLint>(operandValue));
            glTexEnvi(GL_TEXTURE_ENV, operand1, static_cast<GLint>(operandValue));
        };
        combine(GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_OPERAND0_RGB, GL_OPERAND1_RGB,
                GL_SRC_COLOR, colourOp, ts(TextureStageState::ColorArg1),
                ts(TextureStageState::ColorArg2));
        combine(GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_OPERAND0_ALPHA,
                GL_OPERAND1_ALPHA, GL_SRC_ALPHA, ts(TextureStageState::AlphaOp),
                ts(TextureStageState::AlphaArg1), ts(TextureStageState::AlphaArg2));
    }

    // Coordinates: the vertex's own, or generated in camera space.
    const std::uint32_t source = pretransformed ? 0 : ts(TextureStageState::TexCoordIndex);
    glTexCoord4f(0.0f, 0.0f, 0.0f, 1.0f);
    if (source == kTexCoordCameraSpaceNormal) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        setTexGen(true);
        glDisable(GL_TEXTURE_GEN_Q); // q stays the current 1
        for (const GLenum coord : {GL_S, GL_T, GL_R}) {
            glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        }
    } else if (source == kTexCoordCameraSpacePosition) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        setTexGen(true);
        for (const GLenum coord : {GL_S, GL_T, GL_R, GL_Q}) {
            glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        }
    } else {
        setTexGen(false);
        if (m_fvf & kFvfTex1) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }

    glMatrixMode(GL_TEXTURE);
    if (pretransformed || ts(TextureStageState::TextureTransformFlags) != kTextureTransformCount2) {
        glLoadIdentity();
    } else {
        // Two outputs, no projective divide: the q output stays 1. The vertex's own two
        // coordinates enter as (u, v, 1, 0), OpenGL's as (s, t, 0, 1): the third row moves to
        // the fourth.
        Mat4 m = m_state.transforms[static_cast<std::size_t>(TransformSlot::Texture0)];
        if (source == 0) {
            for (int c = 0; c < 4; ++c) {
                m.m[12 + c] = m.m[8 + c];
                m.m[8 + c] = 0.0f;
            }
        }
        for (int r = 0; r < 4; ++r) {
            m.m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
        }
        glLoadMatrixf(m.m);
    }
    glMatrixMode(GL_MODELVIEW);
}

void Device::setVertexPointers(const DrawCall& call) {
    const Layout layout = layoutOf(m_fvf);
    const auto stride = static_cast<GLsizei>(m_streamStride);
    // An address in memory, or an offset into the bound buffer object.
    std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_stream->m_data.data());
    if (m_stream->m_pool == Pool::Managed) {
        bindBuffer(GL_ARRAY_BUFFER, *m_stream);
        base = 0;
    } else {
        m_gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (call.indexed) {
        base += std::uintptr_t{m_baseVertex} * m_streamStride;
    }
    const auto at = [base](int offset) {
        return reinterpret_cast<const void*>(base + static_cast<std::uintptr_t>(offset));
    };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, at(0));
    if (layout.normal >= 0) {
        glNormalPointer(GL_FLOAT, stride, at(layout.normal));
    }
    if (layout.diffuse >= 0) {
        // The colour word 0xAARRGGBB lies in memory as B, G, R, A.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.diffuse));
    }
    if (layout.texCoord >= 0) {
        glTexCoordPointer(2, GL_FLOAT, stride, at(layout.texCoord));
    }
}

// --- Uploads ---------------------------------------------------------------------------------

bool Device::bindTexture(Texture& texture) {
    const bool locked = (texture.m_writeLockedLevels & 1u) != 0;
    if (texture.m_glName == 0) {
        if (locked) {
            return false; // nothing uploaded yet, and the data is being written
        }
        glGenTextures(1, &texture.m_glName);
        texture.m_dirty = true;
    }
    glBindTexture(GL_TEXTURE_2D, texture.m_glName);
    if (texture.m_dirty && !locked) {
        const bool small = texture.m_format == Format::A4R4G4B4;
        glTexImage2D(GL_TEXTURE_2D, 0, small ? GL_RGBA4 : GL_RGBA8,
                     static_cast<GLsizei>(texture.m_width), static_cast<GLsizei>(texture.m_height),
                     0, GL_BGRA, small ? GL_UNSIGNED_SHORT_4_4_4_4_REV : GL_UNSIGNED_BYTE,
                     texture.m_levels[0].data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        texture.m_dirty = false;
    }
    return true;
}

void Device::bindBuffer(std::uint32_t target, Buffer& buffer) {
    if (buffer.m_glName == 0) {
        m_gl->genBuffers(1, &buffer.m_glName);
        m_gl->bindBuffer(target, buffer.m_glName);
        m_gl->bufferData(target, buffer.m_length, buffer.m_data.data(), GL_STATIC_DRAW);
    } else {
        m_gl->bindBuffer(target, buffer.m_glName);
        if (buffer.m_dirtyBegin < buffer.m_dirtyEnd) {
            m_gl->bufferSubData(target, buffer.m_dirtyBegin,
                                buffer.m_dirtyEnd - buffer.m_dirtyBegin,
                                buffer.m_data.data() + buffer.m_dirtyBegin);
        }
    }
    buffer.m_dirtyBegin = buffer.m_dirtyEnd = 0;
}

} // namespace os::d3d8
