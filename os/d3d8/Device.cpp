/*
 * Runs a Direct3D 8 style device on an OpenGL context: it creates and replaces the context, keeps
 * the state defaults, presents, clears, creates resources and reads the front buffer back. OpenGL
 * work goes through enterGL, which checks the thread, makes the context current and deletes names
 * queued by resources. The registry, shared with the resources, holds those queues under its
 * mutex, which must be free when enterGL is called. present copies the back buffer into a texture,
 * and getFrontBuffer reads that texture. A lost device draws and presents nothing until reset
 * succeeds.
 */
#include "os/d3d8/Device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "os/d3d8/Adapter_local.h"
#include "os/d3d8/GLCalls_local.h"
#include "os/d3d8/Registry_local.h"
#include "os/gl/GLContext.h"
#include "os/window/Window.h"

namespace os::d3d8 {

namespace detail {

template <typename T> static bool loadCall(T& slot, const char* name) {
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

// Needs a current context, since the addresses can depend on it; createContext therefore calls
// enterGL first. The chain stops at the first function not found, leaving the later slots
// unfilled.
bool GLCalls::load() {
    return loadCall(genBuffers, "glGenBuffers") && loadCall(deleteBuffers, "glDeleteBuffers") &&
           loadCall(bindBuffer, "glBindBuffer") && loadCall(bufferData, "glBufferData") &&
           loadCall(bufferSubData, "glBufferSubData") &&
           loadCall(getBufferSubData, "glGetBufferSubData") &&
           loadCall(drawRangeElements, "glDrawRangeElements");
}

} // namespace detail

namespace {

constexpr std::uint32_t kMaxTextureSize = 4096;
constexpr std::uint32_t kMaxSurfaceSize = 8192;

bool isDepthFormat(Format format) {
    return format == Format::D16 || format == Format::D32 || format == Format::D24S8;
}

// Also the test by which reset decides whether the present context can be kept.
int pixelFormatFor(Format backBuffer) {
    return formatColorBits(backBuffer) == 16 ? os::kPixelFormatRGB565 : os::kPixelFormatRGBA8;
}

// Gives the window of dc the pixel format of the back buffer; false when it has another one.
bool setWindowPixelFormat(os::GLDeviceContext* dc, Format backBuffer) {
    os::PixelFormatDescriptor pfd;
    pfd.flags = os::kPfdDrawToWindow | os::kPfdSupportOpenGL | os::kPfdDoubleBuffer;
    pfd.pixelType = os::kPfdTypeRGBA;
    // A back buffer that is not 16-bit asks for 24 colour bits. The depth buffer is asked for in
    // either case, even when the parameters want none.
    pfd.colorBits = formatColorBits(backBuffer) == 16 ? 16 : 24;
    pfd.depthBits = 16;
    const int format = os::choosePixelFormat(dc, pfd);
    // The choice is compared before it is set, so a window is not given a format that differs from
    // the back buffer's.
    return format == pixelFormatFor(backBuffer) && os::setPixelFormat(dc, format, pfd);
}

// The larger side decides: 256 x 64 halves 256 eight times to reach 1, which gives 9 levels. A
// size of 0 gives 1, so createTexture can call this before it checks its arguments.
std::uint32_t fullChainLevels(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    for (std::uint32_t size = std::max(width, height); size > 1; size >>= 1) {
        ++levels;
    }
    return levels;
}

} // namespace

// --- Creation and destruction ---------------------------------------------------------------

Device::Device(const PresentParameters& params)
    : m_registry(std::make_shared<detail::Registry>()), m_gl(std::make_unique<detail::GLCalls>()),
      m_shadow(std::make_unique<detail::GLShadow>()), m_params(params) {
    // Reads m_params for the viewport and the depth test, so the parameters must be stored by now.
    // No context exists yet; createContext makes it separately.
    resetState();
}

Device::~Device() {
    // Bindings go first, while the context still exists, so that the enterGL calls in
    // destroyContext can delete names already queued for deletion.
    releaseBindings();
    destroyContext();
    {
        // Resources hold the same registry and can outlive the device, so the names and the alive
        // flag change together under its lock.
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        m_registry->forgetAllGLNames();
        m_registry->deviceAlive = false;
    }
    if (!m_params.windowed) {
        detail::setFullScreenMode(std::nullopt);
    }
}

// Changes nothing and counts nothing; reset decides which refusals count. InvalidCall is for
// parameters that break the rules, NotAvailable for acceptable ones this device can't serve.
Result Device::checkPresentParameters(const PresentParameters& params) {
    if (params.backBufferCount > 1 || params.flags != 0 ||
        params.swapEffect != SwapEffect::Discard || !isDisplayFormat(params.backBufferFormat) ||
        (params.enableAutoDepthStencil && !isDepthFormat(params.autoDepthStencilFormat))) {
        return Result::InvalidCall;
    }
    if (params.windowed) {
        DisplayMode desktop;
        if (!detail::adapterDesktopMode(desktop)) {
            return Result::NotAvailable;
        }
        // A windowed back buffer must have the desktop's format; no conversion is offered.
        if (params.backBufferFormat != desktop.format) {
            return Result::InvalidCall;
        }
    } else if (!detail::adapterHasMode(params.backBufferWidth, params.backBufferHeight,
                                       params.backBufferFormat, params.fullScreenRefreshRate)) {
        return Result::InvalidCall;
    }
    // Tested last, so a listed mode of another size gives NotAvailable, while an unlisted one has
    // already given InvalidCall.
    if (params.backBufferWidth != static_cast<std::uint32_t>(os::kFrameWidth) ||
        params.backBufferHeight != static_cast<std::uint32_t>(os::kFrameHeight)) {
        return Result::NotAvailable;
    }
    return Result::Ok;
}

// Works from params rather than m_params, because reset calls it before storing the new
// parameters.
bool Device::createContext(const PresentParameters& params) {
    os::GLDeviceContext* dc = os::getDC(params.deviceWindow);
    if (!dc) {
        return false;
    }
    os::GLContext* context = nullptr;
    if (setWindowPixelFormat(dc, params.backBufferFormat)) {
        context = os::createContext(dc);
    }
    os::releaseDC(dc);
    if (!context) {
        return false;
    }
    // Must be set before enterGL, which refuses to run without a context.
    m_context = context;
    if (!enterGL() || !m_gl->load()) {
        destroyContext();
        return false;
    }
    glDisable(GL_DITHER);
    // Rows are packed without padding in both directions. Under OpenGL's default alignment of 4, a
    // row of three 16-bit texels (6 bytes) would be read as 8, and the rows after it would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glCullFace(GL_BACK);
    // Adds the specular colour after texturing, as Direct3D does; otherwise the texture would
    // darken the highlights.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    // Stays on, so every clear is limited by the scissor rectangle; clear sets the rectangle
    // itself.
    glEnable(GL_SCISSOR_TEST);
    // Camera-space positions as generated coordinates: the planes are taken in eye space under
    // the identity model-view, so (s, t, r, q) = (x, y, z, w) of the eye-space vertex.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    constexpr GLfloat kPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    constexpr GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
    for (int i = 0; i < 4; ++i) {
        glTexGenfv(kCoords[i], GL_EYE_PLANE, kPlanes[i]);
    }
    // Holds the last presented frame for getFrontBuffer. The null data only reserves storage,
    // hence m_frontValid is false until present fills it.
    glGenTextures(1, &m_frontTexture);
    glBindTexture(GL_TEXTURE_2D, m_frontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, os::kFrameWidth, os::kFrameHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_frontValid = false;
    // A new context starts with OpenGL's defaults, so what was remembered of the old one no longer
    // applies: the lights must be sent again and the shadow starts over.
    m_lightsDirty = true;
    *m_shadow = detail::GLShadow{};
    if (!params.windowed) {
        detail::setFullScreenMode(DisplayMode{params.backBufferWidth, params.backBufferHeight,
                                              params.fullScreenRefreshRate,
                                              params.backBufferFormat});
    }
    // An error raised by any of the set-up calls above makes creation fail.
    return glGetError() == GL_NO_ERROR;
}

// Does nothing without a context or away from the device thread, where OpenGL can't be called.
void Device::destroyContext() {
    if (!m_context || !enterGL()) {
        return;
    }
    {
        // Every live resource's copy goes with the context.
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        m_registry->dropUploadedCopies(Pool::Managed);
        m_registry->dropUploadedCopies(Pool::Default);
    }
    // The lock above has to be released first, since enterGL takes the same mutex.
    enterGL(); // deletes what the drop handed over
    if (m_frontTexture) {
        glDeleteTextures(1, &m_frontTexture);
        m_frontTexture = 0;
    }
    // The context is detached from the thread before it is deleted.
    os::makeCurrent(nullptr, nullptr);
    os::deleteContext(m_context);
    m_context = nullptr;
}

// Writes only the device's own record and makes no OpenGL calls. Call it after m_params changes:
// the depth test starts on only with an automatic depth buffer, and the viewport takes the back
// buffer's size. Bindings are not touched; releaseBindings handles those.
void Device::resetState() {
    auto& rs = m_state.render;
    const auto set = [&rs](RenderState state, std::uint32_t value) {
        rs[static_cast<std::size_t>(state)] = value;
    };
    set(RenderState::FillMode, kFillSolid);
    set(RenderState::Clipping, 1);
    set(RenderState::ClipPlaneEnable, 0);
    set(RenderState::Lighting, 1);
    set(RenderState::Ambient, 0);
    set(RenderState::SpecularEnable, 0);
    set(RenderState::LocalViewer, 1);
    set(RenderState::ShadeMode, kShadeGouraud);
    set(RenderState::ColorVertex, 1);
    set(RenderState::DiffuseMaterialSource, kSourceColor1);
    set(RenderState::AmbientMaterialSource, kSourceMaterial);
    set(RenderState::SpecularMaterialSource, kSourceColor2);
    set(RenderState::ZEnable, m_params.enableAutoDepthStencil ? 1 : 0);
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::ZFunc, kCmpLessEqual);
    set(RenderState::ZBias, 0);
    set(RenderState::AlphaBlendEnable, 0);
    set(RenderState::BlendOp, kBlendOpAdd);
    set(RenderState::SrcBlend, kFactorOne);
    set(RenderState::DestBlend, kFactorZero);
    set(RenderState::AlphaTestEnable, 0);
    set(RenderState::AlphaRef, 0);
    set(RenderState::AlphaFunc, kCmpAlways);
    set(RenderState::CullMode, kCullCounterClockwise);
    set(RenderState::NormalizeNormals, 0);

    auto& ts = m_state.stage;
    const auto setStage = [&ts](TextureStageState state, std::uint32_t value) {
        ts[static_cast<std::size_t>(state)] = value;
    };
    // Colour starts as texture times current colour, while alpha comes from the texture alone.
    setStage(TextureStageState::ColorOp, kOpModulate);
    setStage(TextureStageState::ColorArg1, kArgTexture);
    setStage(TextureStageState::ColorArg2, kArgCurrent);
    setStage(TextureStageState::AlphaOp, kOpSelectArg1);
    setStage(TextureStageState::AlphaArg1, kArgTexture);
    setStage(TextureStageState::AlphaArg2, kArgCurrent);
    setStage(TextureStageState::MinFilter, kFilterPoint);
    setStage(TextureStageState::MagFilter, kFilterPoint);
    setStage(TextureStageState::MipFilter, kFilterNone);
    setStage(TextureStageState::TexCoordIndex, 0);
    setStage(TextureStageState::TextureTransformFlags, kTextureTransformDisable);

    m_state.transforms.fill(Mat4{});
    m_state.material = Material{};
    m_state.lights.fill(Light{});
    m_state.lightSet.fill(false);
    m_state.lightOn.fill(false);
    m_viewport = Viewport{0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
    m_fvf = 0;
    m_lightsDirty = true;
}

// The device owns one reference for each bound resource. Each pointer is cleared after its
// release, so calling this again, as the destructor does after a reset, releases nothing twice.
void Device::releaseBindings() {
    for (Texture*& texture : m_textures) {
        if (texture) {
            texture->release();
            texture = nullptr;
        }
    }
    if (m_stream) {
        m_stream->release();
        m_stream = nullptr;
    }
    m_streamStride = 0;
    if (m_indices) {
        m_indices->release();
        m_indices = nullptr;
    }
    m_baseVertex = 0;
}

// --- Threads and counting -------------------------------------------------------------------

bool Device::onDeviceThread() const {
    if (std::this_thread::get_id() == m_registry->deviceThread) {
        return true;
    }
    // Atomic because the threads counted here are by definition not the device's. Relaxed order is
    // enough, as nothing else is read on the strength of the count.
    m_registry->glCallsOffDeviceThread.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// The gate before OpenGL calls. False means that the caller must make none: wrong thread, no
// context, or a context that could not be made current.
bool Device::enterGL() {
    if (!onDeviceThread() || !m_context) {
        return false;
    }
    // Skips the switch when the context is already current, which keeps repeated calls cheap.
    if (os::currentContext() != m_context) {
        os::GLDeviceContext* dc = os::getDC(nullptr);
        const bool current = dc && os::makeCurrent(dc, m_context);
        os::releaseDC(dc);
        if (!current) {
            return false;
        }
    }
    std::vector<std::uint32_t> textures;
    std::vector<std::uint32_t> buffers;
    {
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        // The swap empties the queues under the lock, so each name is deleted once. The OpenGL
        // calls follow after unlocking, so other threads queueing names don't wait for them.
        textures.swap(m_registry->texturesToDelete);
        buffers.swap(m_registry->buffersToDelete);
    }
    if (!textures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }
    if (!buffers.empty()) {
        m_gl->deleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    }
    return true;
}

// Touches only an atomic counter and takes no lock, so it may be called with the registry's mutex
// held, as reset does.
Result Device::refuse() {
    m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
    return Result::InvalidCall;
}

// Kept apart from invalidCalls: a call made in the wrong scene state is counted here and not
// there.
Result Device::refuseSceneRule() {
    ++m_sceneRuleViolations;
    return Result::InvalidCall;
}

DeviceCounters Device::counters() const {
    DeviceCounters c;
    c.sceneRuleViolations = m_sceneRuleViolations;
    c.invalidCalls = m_registry->invalidCalls.load(std::memory_order_relaxed);
    c.glCallsOffDeviceThread = m_registry->glCallsOffDeviceThread.load(std::memory_order_relaxed);
    c.draws = m_draws;
    c.presents = m_presents;
    return c;
}

void Device::setDrawCapture(DrawCaptureHook hook) {
    m_capture = std::move(hook);
}

// With lostReports 2, testCooperativeLevel answers DeviceLost twice and then DeviceNotReset until
// a reset succeeds. With 0 the device can be reset at once.
void Device::simulateDeviceLoss(std::uint32_t lostReports) {
    m_lost = true;
    m_lostReportsLeft = lostReports;
}

// --- Cooperative level, reset, present ----------------------------------------------------

Result Device::testCooperativeLevel() {
    if (!m_lost) {
        return Result::Ok;
    }
    if (m_lostReportsLeft > 0) {
        // Only this function uses up the reports; reset and present check the loss without
        // shortening it.
        --m_lostReportsLeft;
        return Result::DeviceLost;
    }
    return Result::DeviceNotReset;
}

Result Device::reset(const PresentParameters& params) {
    if (!onDeviceThread()) {
        return Result::InvalidCall;
    }
    if (m_sceneOpen) {
        return refuseSceneRule();
    }
    // The caller has to poll testCooperativeLevel until the reports run out; retrying reset alone
    // never gets past this point.
    if (m_lost && m_lostReportsLeft > 0) {
        return Result::DeviceLost;
    }
    {
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        // Default-pool resources do not survive a reset, so the caller must release them all
        // first. Managed ones may stay.
        if (m_registry->hasLiveResourceIn(Pool::Default)) {
            return refuse();
        }
    }
    const Result check = checkPresentParameters(params);
    if (check != Result::Ok) {
        // Only InvalidCall is counted as a wrong call; NotAvailable is passed on uncounted.
        return check == Result::InvalidCall ? refuse() : check;
    }

    // Comes after all the checks, so a refused reset leaves the adapter reporting the old
    // full-screen mode.
    if (!m_params.windowed) {
        detail::setFullScreenMode(std::nullopt);
    }
    // Compares pixel formats, not back buffer formats: two formats that map to the same pixel
    // format keep the context, while going from 16-bit to 32-bit colour replaces it.
    const bool sameFrame =
        m_context && os::contextPixelFormat(m_context) == pixelFormatFor(params.backBufferFormat);
    if (!sameFrame) {
        // Another colour depth needs another frame, so another context; every uploaded copy
        // goes with the old one.
        destroyContext();
        if (!createContext(params)) {
            return Result::NotAvailable;
        }
    } else {
        // A new window needs the matching pixel format before it can be drawn to with the kept
        // context. A null window leaves everything as it is.
        if (params.deviceWindow != m_params.deviceWindow && params.deviceWindow) {
            os::GLDeviceContext* dc = os::getDC(params.deviceWindow);
            const bool ok = dc && setWindowPixelFormat(dc, params.backBufferFormat);
            os::releaseDC(dc);
            if (!ok) {
                return Result::NotAvailable;
            }
        }
        // Video memory does not survive a reset: managed resources come back from memory.
        const std::lock_guard<std::mutex> lock(m_registry->mutex);
        // The managed pool is enough here, as the check above found no live default-pool resource.
        m_registry->dropUploadedCopies(Pool::Managed);
    }
    // createContext has already done this for a new context; the kept one needs it here, since the
    // old mode was cleared above.
    if (!params.windowed) {
        detail::setFullScreenMode(DisplayMode{params.backBufferWidth, params.backBufferHeight,
                                              params.fullScreenRefreshRate,
                                              params.backBufferFormat});
    }
    // Stored before resetState, which takes the viewport and the depth default from it.
    m_params = params;
    releaseBindings();
    resetState();
    m_lost = false;
    m_lostReportsLeft = 0;
    return Result::Ok;
}

// A null window means the device's own. Scene and loss are checked before any OpenGL call.
Result Device::present(NativeWindow* window) {
    if (m_sceneOpen) {
        return refuseSceneRule();
    }
    if (m_lost) {
        return Result::DeviceLost;
    }
    if (!enterGL()) {
        return Result::InvalidCall;
    }
    uploadPendingBuffers();
    // The copy must be taken before the swap, after which the back buffer's contents are
    // undefined.
    glBindTexture(GL_TEXTURE_2D, m_frontTexture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, os::kFrameWidth, os::kFrameHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_frontValid = true;

    NativeWindow* const target = window ? window : m_params.deviceWindow;
    // With no window at all the frame still counts as presented: it is in the front texture, and
    // the flush sends the commands off.
    if (!target) {
        glFlush();
        ++m_presents;
        return Result::Ok;
    }
    os::GLDeviceContext* dc = os::getDC(target);
    bool shown = dc != nullptr;
    // The device's own window got its format in createContext or reset; another one gets it here.
    if (shown && target != m_params.deviceWindow) {
        shown = setWindowPixelFormat(dc, m_params.backBufferFormat);
    }
    shown = shown && os::swapBuffers(dc);
    os::releaseDC(dc);
    // By now the front texture already holds this frame, though the present is refused and not
    // counted.
    if (!shown) {
        return refuse();
    }
    ++m_presents;
    return Result::Ok;
}

// --- Scenes and clearing ------------------------------------------------------------------

Result Device::beginScene() {
    // A scene is just this flag: scenes don't nest, and present and reset are refused while one is
    // open.
    if (m_sceneOpen) {
        return refuseSceneRule();
    }
    m_sceneOpen = true;
    return Result::Ok;
}

Result Device::endScene() {
    if (!m_sceneOpen) {
        return refuseSceneRule();
    }
    m_sceneOpen = false;
    return Result::Ok;
}

Result Device::clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t) {
    // The depth tests are written as negations so that NaN, which fails every comparison, is
    // refused too. Clearing depth needs an automatic depth buffer.
    if (flags == 0 || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) ||
        ((flags & kClearZBuffer) && !m_params.enableAutoDepthStencil) || !(z >= 0.0f) ||
        !(z <= 1.0f)) {
        return refuse();
    }
    // Valid arguments on a lost device or an empty viewport succeed without drawing.
    if (m_lost || m_viewport.width == 0 || m_viewport.height == 0) {
        return Result::Ok;
    }
    if (!enterGL()) {
        return Result::InvalidCall;
    }
    // The stencil flag is accepted but adds no bit, so on its own it clears nothing.
    GLbitfield bits = 0;
    if (flags & kClearTarget) {
        // glClear obeys the write masks, so a mask left off by earlier drawing would keep the old
        // contents; the depth mask below is opened for the same reason.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as ARGB: 0x80FF0000 gives red 1.0, green and blue 0, and alpha
        // 128/255, about 0.5.
        glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(colour & 0xFF) / 255.0f,
                     static_cast<float>(colour >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // glClear ignores the viewport but obeys the scissor, so the scissor confines it. For y 100
    // and height 200 the rectangle starts at kFrameHeight - 300.
    if (bits) {
        // The viewport's rows counted from the top; OpenGL counts from the bottom.
        setScissor(static_cast<std::int32_t>(m_viewport.x),
                   os::kFrameHeight - static_cast<std::int32_t>(m_viewport.y + m_viewport.height),
                   static_cast<std::int32_t>(m_viewport.width),
                   static_cast<std::int32_t>(m_viewport.height));
        glClear(bits);
    }
    return Result::Ok;
}

// --- Resources ------------------------------------------------------------------------------

template <typename T, typename Make> Result Device::adopt(T*& out, Make make) {
    // The object is built without the lock and linked under it, so the registry sees only finished
    // resources. Running out of memory becomes a result code; other exceptions pass through.
    try {
        out = make();
    } catch (const std::bad_alloc&) {
        out = nullptr;
        return Result::OutOfMemory;
    }
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    m_registry->link(out);
    return Result::Ok;
}

Result Device::createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t usage, Format format, Pool pool, Texture*& out) {
    // Cleared first, so every failure leaves the caller with null; the other create functions do
    // the same.
    out = nullptr;
    const std::uint32_t chain = fullChainLevels(width, height);
    // Levels may run from 0, meaning the full chain, up to the chain's length: 256 x 64 accepts 9
    // and refuses 10. A texel size of 0 marks a format that can't be a texture. Only the managed
    // pool is taken.
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize ||
        textureTexelBytes(format) == 0 || pool != Pool::Managed || (usage & ~kUsageNoSystemCopy) ||
        levels > chain) {
        return refuse();
    }
    // Asked only after the arguments pass, so a refused call does not use up an injected failure.
    if (detail::takeTextureCreationFailure()) {
        return Result::OutOfVideoMemory;
    }
    return adopt(out, [&] {
        return new Texture(m_registry, width, height, levels == 0 ? chain : levels, usage, format);
    });
}

Result Device::createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  Pool pool, VertexBuffer*& out) {
    out = nullptr;
    // Dynamic buffers must be in the default pool, and buffers without a system copy in the
    // managed one, so the two flags can't be combined. An fvf of 0 leaves the vertex format open.
    if (length == 0 || (usage & ~(kUsageWriteOnly | kUsageDynamic | kUsageNoSystemCopy)) ||
        (pool != Pool::Default && pool != Pool::Managed) ||
        ((usage & kUsageDynamic) && pool != Pool::Default) ||
        ((usage & kUsageNoSystemCopy) && pool != Pool::Managed) ||
        (fvf != 0 && !isSupportedVertexFormat(fvf))) {
        return refuse();
    }
    if (detail::takeBufferCreationFailure()) {
        return Result::OutOfVideoMemory;
    }
    return adopt(out, [&] { return new VertexBuffer(m_registry, length, usage, fvf, pool); });
}

Result Device::createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                 Pool pool, IndexBuffer*& out) {
    out = nullptr;
    // The length is in bytes and must be even, as each index takes two. The dynamic flag, allowed
    // for vertex buffers, is refused here.
    if (length == 0 || length % 2 != 0 || (usage & ~kUsageWriteOnly) || format != Format::Index16 ||
        (pool != Pool::Default && pool != Pool::Managed)) {
        return refuse();
    }
    if (detail::takeBufferCreationFailure()) {
        return Result::OutOfVideoMemory;
    }
    return adopt(out, [&] { return new IndexBuffer(m_registry, length, usage, pool); });
}

Result Device::createImageSurface(std::uint32_t width, std::uint32_t height, Format format,
                                  Surface*& out) {
    out = nullptr;
    // The single format keeps surfaces at 4 bytes per pixel, which getFrontBuffer relies on.
    if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize ||
        format != Format::A8R8G8B8) {
        return refuse();
    }
    return adopt(out, [&] { return new Surface(m_registry, width, height, format); });
}

Result Device::resourceManagerDiscardBytes(std::uint32_t bytes) {
    // Zero asks for everything to be discarded; a partial discard is not offered.
    if (bytes != 0) {
        return refuse();
    }
    if (!onDeviceThread()) {
        return Result::InvalidCall;
    }
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    // Makes no OpenGL call itself; names handed over by the drop are deleted by the next enterGL.
    m_registry->dropUploadedCopies(Pool::Managed);
    return Result::Ok;
}

Result Device::getFrontBuffer(Surface* destination) {
    DisplayMode mode;
    // The image covers the whole display, so the surface must have the display mode's exact size.
    // The mode is read with adapterCurrentMode, which leaves injected read failures for the calls
    // they are meant for.
    if (!destination || !detail::adapterCurrentMode(mode) ||
        destination->m_format != Format::A8R8G8B8 || destination->m_width != mode.width ||
        destination->m_height != mode.height) {
        return refuse();
    }
    if (!enterGL()) {
        return Result::InvalidCall;
    }
    constexpr std::size_t kRow = static_cast<std::size_t>(os::kFrameWidth) * 4;
    // Filled with zeros, so a read before the first present gives black.
    std::vector<std::uint8_t> frame(kRow * os::kFrameHeight, 0);
    if (m_frontValid) {
        glBindTexture(GL_TEXTURE_2D, m_frontTexture);
        // BGRA bytes are how A8R8G8B8 lies in memory on a little-endian machine, so pixels can be
        // copied byte for byte.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, frame.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    int originX = 0;
    int originY = 0;
    // In a window the frame sits at the client area's place on the desktop; otherwise it starts at
    // 0, 0.
    if (m_params.windowed && m_params.deviceWindow) {
        int w = 0;
        int h = 0;
        os::clientRect(os::windowFromNative(m_params.deviceWindow), originX, originY, w, h);
    }

    // Held to the end, so the surface's locked state can't change under the same mutex while its
    // pixels are written.
    const std::lock_guard<std::mutex> lock(m_registry->mutex);
    if (destination->m_locked) {
        m_registry->invalidCalls.fetch_add(1, std::memory_order_relaxed);
        return Result::InvalidCall;
    }
    std::vector<std::uint8_t>& out = destination->m_data;
    // Everything outside the frame becomes opaque black; other windows on the desktop are not
    // captured.
    for (std::size_t i = 0; i < out.size(); i += 4) {
        out[i] = out[i + 1] = out[i + 2] = 0;
        out[i + 3] = 255;
    }
    const std::size_t outRow = std::size_t{destination->m_width} * 4;
    // The copy is bottom-up; the surface is top-down. Only the part on the surface is copied.
    const int x0 = std::max(0, -originX);
    // Columns are clipped to the display once for all rows: with originX -100 the copy starts at
    // frame column 100, and with originX 500 on a display 1024 wide it stops before column 524 at
    // the latest. A window entirely off to one side makes the range empty.
    const int x1 = std::min(os::kFrameWidth, static_cast<int>(mode.width) - originX);
    for (int y = 0; y < os::kFrameHeight && x0 < x1; ++y) {
        const int outY = originY + y;
        if (outY < 0 || outY >= static_cast<int>(mode.height)) {
            continue;
        }
        // Row 0 of the window is the last row in the texture, row 1 the one before it.
        const std::uint8_t* src =
            frame.data() + kRow * static_cast<std::size_t>(os::kFrameHeight - 1 - y);
        std::uint8_t* dst = out.data() + outRow * static_cast<std::size_t>(outY);
        for (int x = x0; x < x1; ++x) {
            // Never before the start of the row, because x is at least -originX.
            std::uint8_t* p = dst + static_cast<std::size_t>(originX + x) * 4;
            const std::uint8_t* s = src + static_cast<std::size_t>(x) * 4;
            p[0] = s[0];
            p[1] = s[1];
            p[2] = s[2];
            // Alpha is forced to opaque, whatever the frame's drawing left in it.
            p[3] = 255;
        }
    }
    return Result::Ok;
}

} // namespace os::d3d8
