/*
 * Owns the OpenGL context and turns the renderer's state calls into fixed-function GL state.
 * createDevice makes the context, sets its defaults and lets go of it; beginFrame makes it current
 * on a window, and endFrame shows the picture and lets go again. A non-null m_deviceContext marks
 * an open frame, and the GL state calls test it through inFrame before touching GL. Cull mode,
 * alpha test, ambient colour and the lighting flag are remembered so that repeated settings cost
 * no GL call, which holds only while GL state is changed through these methods.
 */
#include "render/GLRenderer.h"

#include <vector>

#include "os/gl/GLContext.h"
#include "render/GLRenderer_local.h"
#include "render/GLTexture.h"
#include "render/Texture.h"

using namespace glbackend;

bool gGLRescaleNormalSupported = false;

GLRenderer::GLRenderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight)
    : Renderer(surfaceWidth, surfaceHeight) {}

GLRenderer::~GLRenderer() {
    releaseDevice();
}

bool GLRenderer::createDevice() {
    // A second call starts over: the old context and its texture names are given up before a new
    // one is made.
    if (m_renderingContext) {
        releaseDevice();
    }
    os::GLDeviceContext* dc = os::getDC(m_deviceWindow);
    if (!dc) {
        return false;
    }
    os::PixelFormatDescriptor pfd;
    pfd.version = 1;
    pfd.flags = os::kPfdDrawToWindow | os::kPfdSupportOpenGL | os::kPfdDoubleBuffer;
    pfd.pixelType = os::kPfdTypeRGBA;
    // The display depth is followed only for 16 bits; a 32-bit display, for example, asks for 24
    // colour bits.
    pfd.colorBits = os::displayBitsPerPixel() == 16 ? 16 : 24;
    pfd.depthBits = 16;
    const int format = os::choosePixelFormat(dc, pfd);
    if (format == 0 || !os::setPixelFormat(dc, format, pfd)) {
        os::releaseDC(dc);
        return false;
    }
    os::GLContext* context = os::createContext(dc);
    if (!context) {
        os::releaseDC(dc);
        return false;
    }
    // The first glGetError is meaningful only with the context current, so it follows makeCurrent.
    // On failure the context is let go before it is deleted.
    if (!os::makeCurrent(dc, context) || glGetError() != GL_NO_ERROR) {
        os::makeCurrent(nullptr, nullptr);
        os::deleteContext(context);
        os::releaseDC(dc);
        return false;
    }
    // Stored only after every step has succeeded, so a failed call leaves it null and beginFrame
    // refuses to open a frame.
    m_renderingContext = context;

    // These settings live in the context and survive its being let go below, so they still hold
    // when beginFrame makes it current.
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_ALPHA_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Wrap and filter parameters belong to the texture object bound at this moment, the default
    // one; they do not carry over to textures with names of their own.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glDisable(GL_LIGHTING);
    // Matches the glDisable above. A flag left over from an earlier context would make
    // enableLighting return without turning lighting on.
    lightFlags = 0;

    os::makeCurrent(nullptr, nullptr);
    os::releaseDC(dc);
    return true;
}

// Can be called at any time, also twice or without a device: each part is skipped when its pointer
// is null. A frame still open is dropped without being shown.
int GLRenderer::releaseDevice() {
    if (m_deviceContext) {
        os::makeCurrent(nullptr, nullptr);
        os::releaseDC(m_deviceContext);
        m_deviceContext = nullptr;
        m_frameWindow = nullptr;
    }
    if (m_renderingContext) {
        // The names belong to this context: delete them while it is current. The windowless
        // surface serves even when the game window is already gone.
        os::GLDeviceContext* dc = os::getDC(nullptr);
        if (dc && os::makeCurrent(dc, m_renderingContext)) {
            releaseGLTextures();
        }
        os::makeCurrent(nullptr, nullptr);
        os::releaseDC(dc);
        os::deleteContext(m_renderingContext);
        m_renderingContext = nullptr;
        // The current texture was bound in the deleted context, so it must not count as bound in
        // the next one.
        currentTexture = nullptr;
    }
    return 1;
}

bool GLRenderer::beginFrame(os::NativeWindow* window, ColorRGBA, std::uint32_t) {
    // Forgets the remembered colour and texture, so that the first draw of the frame sets them
    // afresh.
    color = 0;
    currentTexture = nullptr;
    textureBlendState = 0;
    // A frame that was never ended still holds its device context; it is given back here without a
    // swap. From here until the end of a successful call, inFrame is false.
    if (m_deviceContext) {
        os::releaseDC(m_deviceContext);
        m_deviceContext = nullptr;
    }
    if (!m_renderingContext) {
        return false;
    }
    m_frameWindow = window;
    os::GLDeviceContext* dc = os::getDC(window);
    if (!dc) {
        return false;
    }
    if (!os::makeCurrent(dc, m_renderingContext)) {
        os::releaseDC(dc);
        return false;
    }
    // Set only once the context is current, because inFrame relies on it to permit GL calls.
    m_deviceContext = dc;
    // Texture names can be deleted only while the context is current, so the waiting ones are
    // dealt with at the start of a frame.
    deletePendingGLTextureNames();
    const GLsizei w = static_cast<GLsizei>(width);
    const GLsizei h = static_cast<GLsizei>(height);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    // Turned on again for each frame because endView turns it off.
    glEnable(GL_SCISSOR_TEST);
    return true;
}

bool GLRenderer::endFrame() {
    if (m_deviceContext) {
        // An open batch is closed while the context is still current and before the swap, so that
        // its triangles belong to this frame.
        if (m_batchOpen) {
            endTriangles();
        }
        os::swapBuffers(m_deviceContext);
        os::makeCurrent(nullptr, nullptr);
        os::releaseDC(m_deviceContext);
        m_deviceContext = nullptr;
        m_frameWindow = nullptr;
    }
    return true;
}

bool GLRenderer::clearFrame(os::NativeWindow*, ColorRGBA clearColour, std::uint32_t clearFlags) {
    clear(clearColour, clearFlags);
    return true;
}

// Sets up the pixel coordinates for 2D drawing. Both matrices are replaced, so anything the 3D
// layer left in them is lost.
bool GLRenderer::begin2D() {
    if (!inFrame()) {
        return false;
    }
    // Without culling, 2D shapes are drawn whichever way their corners wind.
    setCullMode(0);
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped to make y run downwards, and the translation below moves the
    // origin from the centre to the upper left corner. On an 800x600 surface, vertex (0, 0)
    // becomes (-400, -300), the upper left, and (400, 300) becomes the centre. Depth 0 lies at
    // distance 1, inside the near limit of 0.1.
    glOrtho(-w / 2.0, w / 2.0, h / 2.0, -h / 2.0, 0.1, 100000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(static_cast<float>(-w / 2.0), static_cast<float>(-h / 2.0), 0.0f);
    disableLighting();
    // This is the whole surface, so the call only stores the rectangle and turns the four clip
    // planes off.
    setClipRect(0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    return true;
}

bool GLRenderer::endView() {
    if (!inFrame()) {
        return false;
    }
    glDisable(GL_SCISSOR_TEST);
    return true;
}

void GLRenderer::reset(std::uint32_t newWidth, std::uint32_t newHeight) {
    if (inFrame()) {
        // Old errors are drained first, so that the glGetError after the probe can only report the
        // probe itself. The loop needs a current context, which inFrame ensures.
        while (glGetError() != GL_NO_ERROR) {
        }
        // Only the error matters here, not the answer: a context that does not know the name
        // raises GL_INVALID_ENUM.
        glIsEnabled(GL_RESCALE_NORMAL);
        gGLRescaleNormalSupported = glGetError() != GL_INVALID_ENUM;
        // Lets the current vertex colour stand in for the material colour while lighting is on.
        glEnable(GL_COLOR_MATERIAL);
    }
    Renderer::reset(newWidth, newHeight);
    if (inFrame()) {
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
    currentTexture = nullptr;
    // Runs outside a frame too, where it only stores the mode. Inside one, blending was switched
    // off above, so it stays off if the mode is not accepted.
    setBlendMode(kBlendAlpha);
}

// Brings the state to a known base before clearing. The clear comes last because it may draw a
// rectangle, which is subject to the blend, cull and alpha settings made here.
bool GLRenderer::resetAndClear(ColorRGBA colour, std::uint32_t flags) {
    if (!inFrame()) {
        return false;
    }
    alpha = 255;
    setColor(0xFFFFFFFF);
    setCullMode(0);
    glDisable(GL_TEXTURE_2D);
    currentTexture = nullptr;
    setBlendMode(kBlendAlpha);
    disableLighting();
    // Mode 2 with reference 1 passes only alpha above 1/255: a texel of alpha 1 is dropped, one of
    // alpha 2 is drawn.
    setAlphaTest(2, 1);
    clear(colour, flags);
    return true;
}

// planClear decides which buffers are really cleared and whether the colour is laid over the
// picture as a rectangle instead. glClear obeys the scissor box and the depth mask, so depth is
// not cleared while depth writes are off.
void GLRenderer::clear(ColorRGBA colour, std::uint32_t flags) {
    if (!inFrame() || flags == 0) {
        return;
    }
    const ClearPlan plan = planClear(colour, flags);
    GLbitfield bits = 0;
    if (plan.clearColor) {
        glClearColor(red(colour) / 255.0f, green(colour) / 255.0f, blue(colour) / 255.0f, 0.5f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (plan.clearDepth) {
        glClearDepth(1.0);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) {
        glClear(bits);
    }
    // Drawn after glClear, which would otherwise erase it.
    if (plan.wash) {
        fillRectColor(colour, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    }
}

void GLRenderer::setDepth(float z) {
    depth = z;
}

void GLRenderer::setDepthWrite(bool on) {
    if (inFrame()) {
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
}

// The colour is remembered outside a frame as well, but reaches GL only inside one.
void GLRenderer::setColor(ColorRGBA colour) {
    color = colour;
    if (inFrame()) {
        sendColour(colour);
    }
}

// The move is relative and adds up: (10, 0) followed by (5, 0) puts the origin 15 to the right.
// Clip planes already set stay where they are, since GL fixed them when they were given.
void GLRenderer::moveOrigin(float dx, float dy) {
    originX += dx;
    originY += dy;
    if (inFrame()) {
        glTranslatef(dx, dy, 0.0f);
    }
}

void GLRenderer::setClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    clip = ClipRect{x, y, w, h};
    if (!inFrame()) {
        return;
    }
    const bool full = x == 0 && y == 0 && w == static_cast<std::int32_t>(width) &&
                      h == static_cast<std::int32_t>(height);
    if (full) {
        for (int i = 0; i < 4; ++i) {
            glDisable(GL_CLIP_PLANE0 + i);
        }
        return;
    }
    // Each plane keeps the points where a*x + b*y + d is not negative. With y = 100 and h = 50,
    // top keeps y >= 100 and bottom keeps y <= 150. The edges are added as doubles, so a very
    // large rectangle cannot overflow 32 bits.
    const double top[4] = {0.0, 1.0, 0.0, -static_cast<double>(y)};
    const double bottom[4] = {0.0, -1.0, 0.0, static_cast<double>(y) + h};
    const double right[4] = {-1.0, 0.0, 0.0, static_cast<double>(x) + w};
    const double left[4] = {1.0, 0.0, 0.0, -static_cast<double>(x)};
    // glClipPlane transforms the plane by the model-view matrix in force at the call, so the
    // matrix and origin must be set up before the clip rectangle.
    glClipPlane(GL_CLIP_PLANE0, top);
    glClipPlane(GL_CLIP_PLANE1, bottom);
    glClipPlane(GL_CLIP_PLANE2, right);
    glClipPlane(GL_CLIP_PLANE3, left);
    for (int i = 0; i < 4; ++i) {
        glEnable(GL_CLIP_PLANE0 + i);
    }
}

// Copies the frame drawn so far, scaled to the texture's size, into the texture's pixels. It must
// run before endFrame, because the back buffer's content is undefined after the swap. Returns 0,
// with the texture untouched, when there is no frame or either size is zero.
int GLRenderer::grabFrame(Texture* texture) {
    if (!inFrame() || !texture || !texture->pixels || texture->width == 0 || texture->height == 0 ||
        width == 0 || height == 0) {
        return 0;
    }
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * height);
    // With an alignment of 4 and four bytes per pixel the rows arrive without gaps, as the vector
    // expects. The caller's alignment is put back afterwards.
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                 GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    const int w = static_cast<int>(texture->width);
    const int h = static_cast<int>(texture->height);
    // The read starts at the bottom row, so the rows are written bottom-up. A padded texture
    // gets the image rows at the start of its padded rows.
    if (texture->paddedWidth == texture->width) {
        scaleImageBox(frame.data(), static_cast<int>(width), static_cast<int>(height),
                      texture->pixels, w, -h);
    } else {
        // The scaler writes rows without gaps, so a padded texture goes through a tight image
        // first. For an image 100 wide padded to 128, row 3 is read from index 300 and written at
        // 384; the padding texels keep their old values.
        std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * h);
        scaleImageBox(frame.data(), static_cast<int>(width), static_cast<int>(height), image.data(),
                      w, -h);
        for (int y = 0; y < h; ++y) {
            std::copy(image.begin() + static_cast<std::ptrdiff_t>(y) * w,
                      image.begin() + static_cast<std::ptrdiff_t>(y + 1) * w,
                      texture->pixels + static_cast<std::size_t>(y) * texture->paddedWidth);
        }
    }
    // The API copy no longer matches the pixels.
    texture->dirty = 1;
    return 1;
}

void GLRenderer::setCullMode(std::int32_t mode) {
    // Outside a frame the mode is not remembered, so the same call made later inside a frame still
    // takes effect.
    if (!inFrame() || mode == cullMode) {
        return;
    }
    cullMode = mode;
    // Back faces are culled in both modes; the mode only selects which winding counts as the
    // front. Other values draw both sides.
    if (mode == 1 || mode == 2) {
        glEnable(GL_CULL_FACE);
        glFrontFace(mode == 1 ? GL_CCW : GL_CW);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void GLRenderer::setDepthMode(std::uint32_t flags) {
    if (!inFrame()) {
        return;
    }
    if (flags & kDepthTestOff) {
        glDisable(GL_DEPTH_TEST);
    } else {
        glEnable(GL_DEPTH_TEST);
        // When the two bits match neither constant, the comparison set earlier stays in force.
        if ((flags & 6) == kDepthLess) {
            glDepthFunc(GL_LESS);
        } else if ((flags & 6) == kDepthLessEqual) {
            glDepthFunc(GL_LEQUAL);
        }
    }
    // The mask is set even with the test off, although GL then writes no depth at all; it counts
    // once the test is on again. It also overrides an earlier setDepthWrite.
    glDepthMask((flags & kDepthWriteOff) ? GL_FALSE : GL_TRUE);
}

void GLRenderer::setBlendMode(int mode) {
    // acceptBlendMode is called first so that the mode is handled outside a frame too; only the GL
    // calls need one.
    if (!acceptBlendMode(mode) || !inFrame()) {
        return;
    }
    // Alpha wins when both bits are set. For a source of 200 at alpha 128 over a background of
    // 100, alpha blending gives about 150 and additive about 200.
    if (mode & kBlendAlpha) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
    } else if (mode & kBlendAdditive) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

void GLRenderer::setAlphaTest(int mode, int ref) {
    if (!inFrame()) {
        return;
    }
    // Mode and reference are packed into one word for the comparison: mode 2 with reference 1 is
    // 0x20001. Only the low eight bits of the reference count, so 257 acts as 1.
    const std::uint32_t state =
        static_cast<std::uint32_t>(mode) << 16 | (static_cast<std::uint32_t>(ref) & 0xFF);
    if (state == alphaTestState) {
        return;
    }
    alphaTestState = state;
    // The test itself stays enabled from createDevice on; modes other than 2 and 3 let every
    // fragment through.
    const GLenum function = mode == 2 ? GL_GREATER : mode == 3 ? GL_LESS : GL_ALWAYS;
    glAlphaFunc(function, static_cast<float>(ref & 0xFF) / 255.0f);
}

void GLRenderer::enableLighting() {
    if (!inFrame() || (lightFlags & 1)) {
        return;
    }
    glEnable(GL_LIGHTING);
    lightFlags |= 1;
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
}

void GLRenderer::disableLighting() {
    if (!inFrame()) {
        return;
    }
    // Sent without looking at the flag, unlike in enableLighting, so lighting is certainly off
    // after the call.
    glDisable(GL_LIGHTING);
    lightFlags &= ~1u;
}

void GLRenderer::setLight(int index, const DeviceLight& light) {
    // GL guarantees at least eight lights, so indices 0 to 7 exist in every context.
    if (!inFrame() || index < 0 || index > 7) {
        return;
    }
    const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
    glEnable(id);
    glLightfv(id, GL_AMBIENT, light.ambient);
    glLightfv(id, GL_DIFFUSE, light.diffuse);
    glLightfv(id, GL_SPECULAR, light.specular);
    // A fourth component of 0 makes the light directional. GL transforms the vector by the
    // model-view matrix current at this call, so the matrix must be in place beforehand. For other
    // types, the position set earlier for this light remains.
    if (light.type == 3) {
        const float position[4] = {light.direction.x, light.direction.y, light.direction.z, 0.0f};
        glLightfv(id, GL_POSITION, position);
    }
}

void GLRenderer::disableLight(int index) {
    if (!inFrame() || index < 0 || index > 7) {
        return;
    }
    glDisable(static_cast<GLenum>(GL_LIGHT0 + index));
}

void GLRenderer::setAmbient(ColorRGBA colour) {
    // Ignored while lighting is off, and not remembered either, so enableLighting must come before
    // it.
    if (!inFrame() || !(lightFlags & 1) || colour == ambient) {
        return;
    }
    ambient = colour;
    const float value[4] = {red(colour) / 255.0f, green(colour) / 255.0f, blue(colour) / 255.0f,
                            1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, value);
}
