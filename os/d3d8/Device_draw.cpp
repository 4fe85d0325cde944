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

    // What the draw took from its resources under the registry's lock, for OpenGL after it.
    std::uint32_t firstByte = 0; // the vertex bytes the draw reads
    std::uint32_t endByte = 0;
    bool textured = false;      // stage 0 draws a texture
    bool uploadTexture = false; // its level 0 (copied) goes up before the draw
    std::uint32_t textureName = 0;
    BufferUse vertices;
    BufferUse indices;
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

// Camera space to OpenGL's eye space and back: z negated.
constexpr Mat4 kFlipZ{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}};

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

    call.firstByte = static_cast<std::uint32_t>(firstVertex * stride);
    call.endByte = static_cast<std::uint32_t>((vertexEnd - 1) * stride + size);

    if (!m_lost && !enterGL()) {
        return Result::InvalidCall;
    }
    std::optional<CapturedDraw> captured;
    {
        // Only memory is touched under the lock: OpenGL takes locks of its own.
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        if (m_stream->m_locked || (call.indexed && m_indices->m_locked)) {
            m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
            return Result::InvalidCall;
        }
        // Bytes never written yet are zero; the draw reads them from memory like the rest.
        m_stream->reach(call.endByte);
        if (call.indexed) {
            m_indices->reach((call.startIndex + call.vertexCount) * 2);
        }
        if (call.indexed && !indicesInRange(call)) {
            m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
            return Result::InvalidCall;
        }
        if (m_lost) {
            return Result::Ok; // a lost device draws nothing
        }
        if (m_capture && !m_stream->noSystemCopy()) {
            captured = capture(call, m_stream->m_data.data(), 0);
        }
        if (m_stream->m_usage & kUsageDynamic) {
            // What this draw reads may not be overwritten until the next discard.
            detail::widenRange(m_stream->m_drawnBegin, m_stream->m_drawnEnd, call.firstByte,
                               call.endByte);
        }
        takeResources(call);
    }

    const bool pretransformed = (m_fvf & kFvfXyzRhw) != 0;
    applyCommonState(pretransformed);
    applyTransforms(pretransformed);
    applyColour(pretransformed);
    if (call.textured) {
        bindTexture(call);
    }
    applyTextureStage(pretransformed, call.textured);
    setVertexPointers(call);
    const GLenum mode = glPrimitive(call.type);
    if (call.indexed) {
        std::uintptr_t indices = 0; // an offset into the buffer object, or an address
        if (call.indices.managed) {
            bindBuffer(GL_ELEMENT_ARRAY_BUFFER, call.indices, m_indexBytes);
            indices = std::uintptr_t{call.startIndex} * 2;
        } else {
            m_gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            indices = reinterpret_cast<std::uintptr_t>(m_indexBytes.data());
        }
        m_gl->drawRangeElements(mode, call.minIndex, call.minIndex + call.numVertices - 1,
                                static_cast<GLsizei>(call.vertexCount), GL_UNSIGNED_SHORT,
                                reinterpret_cast<const void*>(indices));
    } else {
        glDrawArrays(mode, 0, static_cast<GLsizei>(call.vertexCount));
    }
    ++m_draws;
    // A stream without a system copy is captured from what OpenGL holds.
    std::vector<std::uint8_t> readBack;
    const bool captureFromGL =
        m_capture && !captured && call.vertices.managed && (m_stream->m_usage & kUsageNoSystemCopy);
    if (captureFromGL) {
        readBack.resize(call.endByte - call.firstByte);
        m_gl->bindBuffer(GL_ARRAY_BUFFER, call.vertices.name);
        m_gl->getBufferSubData(GL_ARRAY_BUFFER, call.firstByte,
                               static_cast<GLsizeiptr>(readBack.size()), readBack.data());
    }
    {
        // Names made for this draw, kept by their resources (the device holds each of them).
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        if (captureFromGL) {
            captured = capture(call, readBack.data(), call.firstByte);
        }
        if (call.textured) {
            m_textures[0]->m_glName = call.textureName;
        }
        if (call.vertices.managed) {
            m_stream->m_glName = call.vertices.name;
        }
        if (call.indexed && call.indices.managed) {
            m_indices->m_glName = call.indices.name;
        }
    }
    for (std::vector<std::uint8_t>* scratch : {&m_textureBytes, &m_vertexBytes, &m_indexBytes}) {
        if (scratch->capacity() > kKeptScratchBytes) {
            *scratch = std::vector<std::uint8_t>();
        }
    }
    if (captured && m_capture) {
        m_capture(*captured);
    }
    return Result::Ok;
}

void Device::takeResources(DrawCall& call) {
    Texture* texture = m_textures[0];
    if (texture &&
        m_state.stage[static_cast<std::size_t>(TextureStageState::ColorOp)] != kOpDisable) {
        // A texture that is being written keeps the copy it had; with none it draws untextured,
        // as one does that holds its texels nowhere.
        const bool writing = (texture->m_writeLockedLevels & 1u) != 0;
        std::vector<std::uint8_t>& levelZero = texture->m_levels[0];
        const bool uploadable = !writing && !levelZero.empty();
        call.textureName = texture->m_glName;
        call.textured = call.textureName != 0 || uploadable;
        if (call.textured && (call.textureName == 0 || texture->m_dirty) && uploadable) {
            if (texture->m_usage & kUsageNoSystemCopy) {
                m_textureBytes = std::move(levelZero);
                levelZero = std::vector<std::uint8_t>();
            } else {
                m_textureBytes = levelZero;
            }
            texture->m_dirty = false;
            call.uploadTexture = true;
        }
    }
    takeBuffer(*m_stream, call.firstByte, call.endByte, call.vertices, m_vertexBytes);
    if (call.indexed) {
        const std::uint32_t first = call.startIndex * 2;
        takeBuffer(*m_indices, first, first + call.vertexCount * 2, call.indices, m_indexBytes);
    }
}

void Device::takeBuffer(Buffer& buffer, std::uint32_t begin, std::uint32_t end, BufferUse& use,
                        std::vector<std::uint8_t>& bytes) {
    use = BufferUse{};
    if (buffer.m_pool != Pool::Managed) {
        // Drawn from a copy of the bytes the draw reads.
        bytes.assign(buffer.m_data.begin() + begin, buffer.m_data.begin() + end);
        return;
    }
    use.managed = true;
    use.name = buffer.m_glName;
    if (buffer.noSystemCopy()) {
        // A store of the whole length at once: what it held is nowhere else to copy from.
        use.store = use.name == 0;
        use.length = buffer.m_length;
        if (use.store) {
            buffer.m_uploadedBytes = buffer.m_length;
        }
        use.pieces = std::move(buffer.m_pending);
        buffer.m_pending.clear();
        buffer.m_dirtyBegin = buffer.m_dirtyEnd = 0;
        return;
    }
    const auto held = static_cast<std::uint32_t>(buffer.m_data.size());
    if (use.name == 0 || held > buffer.m_uploadedBytes) {
        // The store holds what memory holds; bytes reached since need a larger one.
        use.store = true;
        use.begin = 0;
        use.end = held;
        buffer.m_uploadedBytes = held;
    } else {
        use.begin = std::min(buffer.m_dirtyBegin, held);
        use.end = std::min(buffer.m_dirtyEnd, held);
    }
    bytes.assign(buffer.m_data.begin() + use.begin, buffer.m_data.begin() + use.end);
    buffer.m_dirtyBegin = buffer.m_dirtyEnd = 0;
}

CapturedDraw Device::capture(const DrawCall& call, const std::uint8_t* vertexBytes,
                             std::uint32_t firstByte) const {
    CapturedDraw out;
    out.type = call.type;
    out.fvf = m_fvf;
    out.primitiveCount = call.primitiveCount;
    out.vertices.reserve(call.vertexCount);
    const Layout layout = layoutOf(m_fvf);
    for (std::uint32_t i = 0; i < call.vertexCount; ++i) {
        std::uint64_t vertex = std::uint64_t{call.startVertex} + i;
        if (call.indexed) {
            std::uint16_t index = 0;
            std::memcpy(&index, m_indices->m_data.data() + (std::size_t{call.startIndex} + i) * 2,
                        2);
            vertex = std::uint64_t{m_baseVertex} + index;
        }
        const std::uint8_t* p = vertexBytes + (vertex * m_streamStride - firstByte);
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

void Device::loadMatrix(int which, const Mat4& m) {
    detail::GLShadow& shadow = *m_shadow;
    if (shadow.matrixKnown[which] && std::memcmp(shadow.matrices[which].m, m.m, sizeof m.m) == 0) {
        return;
    }
    constexpr GLenum kModes[] = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE};
    if (which != detail::GLShadow::ModelView) {
        glMatrixMode(kModes[which]);
    }
    glLoadMatrixf(m.m);
    if (which != detail::GLShadow::ModelView) {
        glMatrixMode(GL_MODELVIEW);
    }
    shadow.matrices[which] = m;
    shadow.matrixKnown[which] = true;
}

void Device::setScissor(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    detail::GLShadow& shadow = *m_shadow;
    const std::array<GLint, 4> rect{x, y, w, h};
    if (!shadow.rectsKnown || shadow.scissor != rect) {
        glScissor(x, y, w, h);
        shadow.scissor = rect;
    }
}

void Device::applyCommonState(bool pretransformed) {
    const auto rs = [this](RenderState s) { return m_state.render[static_cast<std::size_t>(s)]; };
    detail::GLShadow& shadow = *m_shadow;

    // Viewport rows count from the top; OpenGL's from the bottom. Pre-transformed vertices are
    // already in pixels of the whole target and are only clipped to the viewport.
    const auto x = static_cast<GLint>(m_viewport.x);
    const auto y = static_cast<GLint>(os::kFrameHeight - m_viewport.y - m_viewport.height);
    const auto w = static_cast<GLint>(m_viewport.width);
    const auto h = static_cast<GLint>(m_viewport.height);
    const std::array<GLint, 4> viewport =
        pretransformed ? std::array<GLint, 4>{0, 0, os::kFrameWidth, os::kFrameHeight}
                       : std::array<GLint, 4>{x, y, w, h};
    const std::array<float, 2> depthRange{m_viewport.minZ, m_viewport.maxZ};
    if (!shadow.rectsKnown || shadow.viewport != viewport) {
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        shadow.viewport = viewport;
    }
    if (!shadow.rectsKnown || shadow.depthRange != depthRange) {
        glDepthRange(depthRange[0], depthRange[1]);
        shadow.depthRange = depthRange;
    }
    setScissor(x, y, w, h);
    shadow.rectsKnown = true;

    if (rs(RenderState::ZEnable) && m_params.enableAutoDepthStencil) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(glCompare(rs(RenderState::ZFunc)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);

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
        break;
    case kCullCounterClockwise:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
}

void Device::applyTransforms(bool pretransformed) {
    if (pretransformed) {
        // Pixel centres at whole numbers here, at halves in OpenGL: x maps to x + 0.5 of the
        // window, y (down) to height - 0.5 - y (up); z is the depth itself (0..1 to -1..1).
        // Edges that fall on pixel centres take the pixels on their left and top edges only,
        // whatever OpenGL's own tie rule: everything moves up and left by one step of the
        // rasteriser's sub-pixel grid, which leaves no edge on a centre. (An orthographic
        // projection from l, r, b, t = -0.5 + s, W - 0.5 + s, H - 0.5 + s, -0.5 + s and depth
        // 0 to 1.)
        constexpr float kTieShift = 1.0f / 256.0f;
        constexpr float kW = static_cast<float>(os::kFrameWidth);
        constexpr float kH = static_cast<float>(os::kFrameHeight);
        Mat4 ortho;
        ortho.m[0] = 2.0f / kW;
        ortho.m[5] = -2.0f / kH;
        ortho.m[10] = 2.0f;
        ortho.m[12] = -(kW - 1.0f + 2.0f * kTieShift) / kW;
        ortho.m[13] = (kH - 1.0f + 2.0f * kTieShift) / kH;
        ortho.m[14] = -1.0f;
        loadMatrix(detail::GLShadow::Projection, ortho);
        loadMatrix(detail::GLShadow::ModelView, Mat4{});
        return;
    }
    // OpenGL's eye space is camera space with z negated (kFlipZ): OpenGL lights and generates
    // coordinates as if the eye looked along -z, so there its non-local viewer, (0, 0, 1),
    // points back at the camera, as a highlight needs. The flip comes off again at the start of
    // the projection, so vertices land where they would without it.
    // Clip-space z runs from 0 to w here and from -w to w in OpenGL: z' = 2z - w.
    Mat4 depthRange;
    depthRange.m[10] = 2.0f;
    depthRange.m[14] = -1.0f;
    const auto& t = m_state.transforms;
    loadMatrix(detail::GLShadow::Projection,
               multiply(multiply(kFlipZ, t[static_cast<std::size_t>(TransformSlot::Projection)]),
                        depthRange));
    const Mat4 view = multiply(t[static_cast<std::size_t>(TransformSlot::View)], kFlipZ);
    if (m_lightsDirty) {
        loadMatrix(detail::GLShadow::ModelView, view);
        applyLights();
        m_lightsDirty = false;
    }
    loadMatrix(detail::GLShadow::ModelView,
               multiply(t[static_cast<std::size_t>(TransformSlot::World)], view));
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
    detail::GLShadow& shadow = *m_shadow;
    const bool hasDiffuse = (m_fvf & kFvfDiffuse) != 0;
    const bool hasNormal = (m_fvf & kFvfNormal) != 0;
    const bool lit = !pretransformed && rs(RenderState::Lighting) != 0;

    // Vertex colours feed a material colour only from the diffuse vertex colour; the specular
    // source (kSourceColor2) always falls back to the material here.
    const bool colourVertex = lit && rs(RenderState::ColorVertex) && hasDiffuse;
    const bool diffuseFromVertex =
        colourVertex && rs(RenderState::DiffuseMaterialSource) == kSourceColor1;
    const bool ambientFromVertex =
        colourVertex && rs(RenderState::AmbientMaterialSource) == kSourceColor1;
    const bool trackColour = diffuseFromVertex || ambientFromVertex;
    const GLenum trackMode = diffuseFromVertex && ambientFromVertex ? GL_AMBIENT_AND_DIFFUSE
                             : diffuseFromVertex                    ? GL_DIFFUSE
                                                                    : GL_AMBIENT;
    if (shadow.colourMaterialOn && (!trackColour || shadow.colourMaterialMode != trackMode)) {
        // The tracked material colours now hold a vertex colour, not the material's.
        glDisable(GL_COLOR_MATERIAL);
        shadow.colourMaterialOn = false;
        shadow.materialKnown = false;
    }

    if (!lit) {
        // Unlit: the vertex colour, or opaque white; the material plays no part.
        glDisable(GL_LIGHTING);
        if (!hasDiffuse && !shadow.currentWhite) {
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            shadow.currentWhite = true;
        }
    } else {
        glEnable(GL_LIGHTING);
        const std::uint32_t ambient = rs(RenderState::Ambient);
        const bool localViewer = rs(RenderState::LocalViewer) != 0;
        if (!shadow.lightModelKnown || shadow.ambient != ambient ||
            shadow.localViewer != localViewer) {
            const GLfloat global[4] = {static_cast<float>((ambient >> 16) & 0xFF) / 255.0f,
                                       static_cast<float>((ambient >> 8) & 0xFF) / 255.0f,
                                       static_cast<float>(ambient & 0xFF) / 255.0f,
                                       static_cast<float>(ambient >> 24) / 255.0f};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer ? GL_TRUE : GL_FALSE);
            shadow.ambient = ambient;
            shadow.localViewer = localViewer;
            shadow.lightModelKnown = true;
        }
        Material m = m_state.material;
        if (!rs(RenderState::SpecularEnable)) {
            m.specular = ColorValue{0, 0, 0, 0};
        }
        m.power = std::clamp(m.power, 0.0f, 128.0f);
        if (!shadow.materialKnown || std::memcmp(&shadow.material, &m, sizeof m) != 0) {
            glColour(GL_AMBIENT, m.ambient);
            glColour(GL_DIFFUSE, m.diffuse);
            glColour(GL_SPECULAR, m.specular);
            glColour(GL_EMISSION, m.emissive);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.power);
            shadow.material = m;
            shadow.materialKnown = true;
        }
        if (trackColour && !shadow.colourMaterialOn) {
            glColorMaterial(GL_FRONT_AND_BACK, trackMode);
            glEnable(GL_COLOR_MATERIAL);
            shadow.colourMaterialOn = true;
            shadow.colourMaterialMode = trackMode;
        }
    }

    if (hasDiffuse) {
        glEnableClientState(GL_COLOR_ARRAY);
        shadow.currentWhite = false;
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (hasNormal) {
        glEnableClientState(GL_NORMAL_ARRAY);
        shadow.currentNormalZero = false;
        if (rs(RenderState::NormalizeNormals)) {
            glEnable(GL_NORMALIZE);
        } else {
            glDisable(GL_NORMALIZE);
        }
    } else {
        // No normal: a lit vertex gets no diffuse or specular light (N.L = 0).
        glDisableClientState(GL_NORMAL_ARRAY);
        if (!shadow.currentNormalZero) {
            glNormal3f(0.0f, 0.0f, 0.0f);
            shadow.currentNormalZero = true;
        }
        glDisable(GL_NORMALIZE);
    }
}

void Device::applyTextureStage(bool pretransformed, bool textured) {
    const auto ts = [this](TextureStageState s) {
        return m_state.stage[static_cast<std::size_t>(s)];
    };
    detail::GLShadow& shadow = *m_shadow;
    Texture* texture = m_textures[0];
    const std::uint32_t colourOp = ts(TextureStageState::ColorOp);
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
        const std::array<std::uint32_t, 6> combine{colourOp,
                                                   ts(TextureStageState::ColorArg1),
                                                   ts(TextureStageState::ColorArg2),
                                                   ts(TextureStageState::AlphaOp),
                                                   ts(TextureStageState::AlphaArg1),
                                                   ts(TextureStageState::AlphaArg2)};
        if (!shadow.combineKnown || shadow.combine != combine) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            // One combiner per channel group: select an argument, or modulate the two.
            const auto setCombiner = [](GLenum combineName, GLenum source0, GLenum source1,
                                        GLenum operand0, GLenum operand1, GLenum operandValue,
                                        std::uint32_t op, std::uint32_t arg1, std::uint32_t arg2) {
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
            setCombiner(GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_OPERAND0_RGB,
                        GL_OPERAND1_RGB, GL_SRC_COLOR, combine[0], combine[1], combine[2]);
            setCombiner(GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_OPERAND0_ALPHA,
                        GL_OPERAND1_ALPHA, GL_SRC_ALPHA, combine[3], combine[4], combine[5]);
            shadow.combine = combine;
            shadow.combineKnown = true;
        }
    }

    // Coordinates: the vertex's own, or generated in camera space.
    const std::uint32_t source = pretransformed ? 0 : ts(TextureStageState::TexCoordIndex);
    const bool ownArray = source == 0 && (m_fvf & kFvfTex1);
    if (ownArray) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        shadow.currentTexCoordDefault = false;
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (!shadow.currentTexCoordDefault) {
            glTexCoord4f(0.0f, 0.0f, 0.0f, 1.0f); // generated normals keep q = 1
            shadow.currentTexCoordDefault = true;
        }
    }
    if (!shadow.texCoordSourceKnown || shadow.texCoordSource != source) {
        setTexGen(source != 0);
        if (source == kTexCoordCameraSpaceNormal) {
            glDisable(GL_TEXTURE_GEN_Q);
            for (const GLenum coord : {GL_S, GL_T, GL_R}) {
                glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
            }
        } else if (source == kTexCoordCameraSpacePosition) {
            for (const GLenum coord : {GL_S, GL_T, GL_R, GL_Q}) {
                glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            }
        }
        shadow.texCoordSource = source;
        shadow.texCoordSourceKnown = true;
    }

    Mat4 m;
    if (!pretransformed &&
        ts(TextureStageState::TextureTransformFlags) == kTextureTransformCount2) {
        // Two outputs, no projective divide: the q output stays 1. The vertex's own two
        // coordinates enter as (u, v, 1, 0), OpenGL's as (s, t, 0, 1): the third row moves to
        // the fourth.
        m = m_state.transforms[static_cast<std::size_t>(TransformSlot::Texture0)];
        if (source == 0) {
            for (int c = 0; c < 4; ++c) {
                m.m[12 + c] = m.m[8 + c];
                m.m[8 + c] = 0.0f;
            }
        } else {
            // Generated in OpenGL's eye space, whose z is camera space's negated.
            m = multiply(kFlipZ, m);
        }
        for (int r = 0; r < 4; ++r) {
            m.m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
        }
    }
    loadMatrix(detail::GLShadow::TextureMatrix, m);
}

void Device::setVertexPointers(DrawCall& call) {
    const Layout layout = layoutOf(m_fvf);
    const auto stride = static_cast<GLsizei>(m_streamStride);
    // An offset into the bound buffer object, or the address of the copied bytes. The pointers
    // stand where index 0 would be, so that OpenGL copies no more than the draw reads.
    std::uintptr_t base = 0;
    if (call.vertices.managed) {
        bindBuffer(GL_ARRAY_BUFFER, call.vertices, m_vertexBytes);
        base = (call.indexed ? std::uintptr_t{m_baseVertex} : std::uintptr_t{call.startVertex}) *
               m_streamStride;
    } else {
        m_gl->bindBuffer(GL_ARRAY_BUFFER, 0);
        base = reinterpret_cast<std::uintptr_t>(m_vertexBytes.data());
        if (call.indexed) {
            base -= std::uintptr_t{call.minIndex} * m_streamStride;
        }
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

void Device::bindTexture(DrawCall& call) {
    Texture& texture = *m_textures[0];
    if (call.textureName == 0) {
        glGenTextures(1, &call.textureName);
    }
    glBindTexture(GL_TEXTURE_2D, call.textureName);
    if (call.uploadTexture) {
        const bool small = texture.m_format == Format::A4R4G4B4;
        glTexImage2D(GL_TEXTURE_2D, 0, small ? GL_RGBA4 : GL_RGBA8,
                     static_cast<GLsizei>(texture.m_width), static_cast<GLsizei>(texture.m_height),
                     0, GL_BGRA, small ? GL_UNSIGNED_SHORT_4_4_4_4_REV : GL_UNSIGNED_BYTE,
                     m_textureBytes.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
}

void Device::uploadPendingBuffers() {
    struct Upload {
        Buffer* buffer; // with a reference while its upload is under way
        BufferUse use;
    };
    std::vector<Upload> uploads;
    {
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        for (Resource* r = m_registry->first; r; r = r->m_next) {
            auto* const buffer = dynamic_cast<Buffer*>(r);
            if (!buffer || !buffer->noSystemCopy() || buffer->m_pending.empty() ||
                buffer->m_locked || !buffer->addRefUnlessReleased()) {
                continue;
            }
            Upload upload{buffer, BufferUse{}};
            takeBuffer(*buffer, 0, 0, upload.use, m_vertexBytes);
            uploads.push_back(std::move(upload));
        }
    }
    if (uploads.empty()) {
        return;
    }
    for (Upload& upload : uploads) {
        bindBuffer(GL_ARRAY_BUFFER, upload.use, m_vertexBytes);
    }
    m_gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    {
        // Only this thread drops uploaded copies, so each name is still the buffer's to keep.
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        for (const Upload& upload : uploads) {
            upload.buffer->m_glName = upload.use.name;
        }
    }
    for (const Upload& upload : uploads) {
        upload.buffer->release();
    }
}

void Device::bindBuffer(std::uint32_t target, BufferUse& use,
                        const std::vector<std::uint8_t>& bytes) {
    if (use.name == 0) {
        m_gl->genBuffers(1, &use.name);
    }
    m_gl->bindBuffer(target, use.name);
    if (use.length != 0) {
        if (use.store) {
            m_gl->bufferData(target, static_cast<GLsizeiptr>(use.length), nullptr, GL_STATIC_DRAW);
        }
        for (const auto& [offset, piece] : use.pieces) {
            m_gl->bufferSubData(target, offset, static_cast<GLsizeiptr>(piece.size()),
                                piece.data());
        }
        use.pieces.clear();
        return;
    }
    if (use.store) {
        m_gl->bufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                         GL_STATIC_DRAW);
        return;
    }
    if (use.begin < use.end) {
        m_gl->bufferSubData(target, use.begin, use.end - use.begin, bytes.data());
    }
}

} // namespace os::d3d8
