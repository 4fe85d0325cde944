/*
 * Brings up a Direct3D 8 device on adapter 0, keeps it usable through loss and window changes, and
 * drives its frames and render states. init must succeed before createDevice, which picks the
 * present parameters and then makes the device or hands over to resetDevice. A frame runs from
 * beginFrame, which first presents the previous one, to endFrame, which closes the scene without
 * showing it. Several state setters skip the device when a cached value already matches, so caches
 * and device must agree; reset writes both together once a device is made or reset.
 */
#include "render/D3D8Renderer.h"

#include <algorithm>
#include <vector>

#include "os/d3d8/Device.h"
#include "os/d3d8/Direct3D.h"
#include "os/gl/GLContext.h"
#include "os/system/Clock.h"
#include "os/window/Window.h"
#include "render/D3D8BufferPool.h"
#include "render/D3D8Texture.h"
#include "render/Texture.h"

using namespace os::d3d8;

// Borrowed views of m_d3d and m_device. They are set once the owned object exists and nulled
// before it is destroyed, so code outside the class does not see a dangling pointer.
os::d3d8::Direct3D* gD3D = nullptr;
os::d3d8::Device* gD3DDevice = nullptr;
os::d3d8::Caps gD3DCaps;
int gD3DCapabilityLevel = 2;
os::d3d8::PresentParameters gD3DPresentParameters;
bool gD3DCreating = false;
bool gD3DResetting = false;
std::uint32_t gD3DDepthModeCache = 0xFFFF;
std::uint32_t gD3DFilterState = 0xFFFF;

namespace {

// Used alone when the adapter has no hardware transform and lighting; the other three sets are
// tried in order when it has.
constexpr std::uint32_t kBehaviourSoftwareOnly = kCreateSoftwareVertexProcessing |
                                                 kCreateMultithreaded;
constexpr std::uint32_t kBehaviourHardware = kCreateHardwareVertexProcessing |
                                             kCreateMultithreaded |
                                             kCreateDisableDriverManagement;
constexpr std::uint32_t kBehaviourMixed = kCreateMixedVertexProcessing | kCreateMultithreaded |
                                          kCreateDisableDriverManagement;
constexpr std::uint32_t kBehaviourSoftware = kCreateSoftwareVertexProcessing |
                                             kCreateMultithreaded |
                                             kCreateDisableDriverManagement;

// How well a display mode's format serves a back buffer of bits bits per pixel.
int formatScore(Format format, int bits) {
    // The score is added to the size and refresh scores in choosePresentParameters. An ideal
    // format is worth 4, as much as a matching width or a matching height; 0 means the format adds
    // nothing, not that the mode is ruled out.
    switch (bits) {
    case 16:
        switch (format) {
        case Format::R5G6B5: return 4;
        case Format::X1R5G5B5:
        case Format::A1R5G5B5: return 3;
        case Format::A4R4G4B4: return 2;
        // A deeper format still earns a point for a 16-bit request, so it beats an unlisted format
        // when size and refresh are equal.
        case Format::R8G8B8:
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: return 1;
        default: return 0;
        }
    case 24:
        switch (format) {
        case Format::R8G8B8: return 4;
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: return 3;
        default: return 0;
        }
    case 32:
        switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: return 4;
        case Format::R8G8B8: return 3;
        default: return 0;
        }
    default: return 0;
    }
}

// True for the 24 and 32-bit colour formats, which decides the first choice of depth buffer
// format.
bool isDeepFormat(Format format) {
    return format == Format::R8G8B8 || format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
}

bool display16() {
    return os::displayBitsPerPixel() == 16;
}

} // namespace

os::d3d8::Light toD3D8Light(const DeviceLight& light) {
    Light out;
    out.type = light.type;
    out.diffuse = ColorValue{light.diffuse[0], light.diffuse[1], light.diffuse[2], light.diffuse[3]};
    out.specular =
        ColorValue{light.specular[0], light.specular[1], light.specular[2], light.specular[3]};
    out.ambient = ColorValue{light.ambient[0], light.ambient[1], light.ambient[2], light.ambient[3]};
    out.position = light.position;
    out.direction = light.direction;
    out.range = light.range;
    out.falloff = light.falloff;
    out.attenuation0 = light.attenuation0;
    out.attenuation1 = light.attenuation1;
    out.attenuation2 = light.attenuation2;
    out.theta = light.theta;
    out.phi = light.phi;
    return out;
}

D3D8Renderer::D3D8Renderer(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight)
    : Renderer(surfaceWidth, surfaceHeight) {
    // Depth range 0 to 1 is the whole range, so the viewport does not squeeze depth values.
    m_viewport = Viewport{0, 0, surfaceWidth, surfaceHeight, 0.0f, 1.0f};
}

D3D8Renderer::~D3D8Renderer() {
    // Buffers and textures belong to the device, so they are released while it still exists.
    freeVertexPools();
    freeIndexPools();
    releaseD3D8Textures(true);
    if (m_device) {
        // Direct3D 8 has eight texture stages. A bound texture, stream or index buffer is
        // referenced by the device, so the bindings are dropped before the device goes.
        for (std::uint32_t stage = 0; stage < 8; ++stage) {
            m_device->setTexture(stage, nullptr);
        }
        m_device->setStreamSource(0, nullptr, 0);
        m_device->setIndices(nullptr, 0);
    }
    // The pools were obtained from getVertexPool and are not owned through these pointers; after
    // freeVertexPools they must not be used.
    m_pool2D = m_pool2DTex = m_pool3D = m_pool3DTex = nullptr;
    gD3DDevice = nullptr;
    m_device.reset();
    // The API object goes last, because the device was created from it.
    gD3D = nullptr;
    m_d3d.reset();
    // The globals outlive the renderer, so they return to their starting values for a later one.
    gD3DCapabilityLevel = 2;
    gD3DDepthModeCache = 0xFFFF;
    gD3DFilterState = 0xFFFF;
}

bool D3D8Renderer::live() const {
    return m_ready && m_device != nullptr;
}

// ---- API object and device -------------------------------------------------------------------

bool D3D8Renderer::init() {
    m_d3d = direct3DCreate8(kSdkVersion);
    if (!m_d3d) {
        return false;
    }
    m_adapterCount = m_d3d->adapterCount();
    if (m_d3d->adapterDisplayMode(0, m_desktop) != Result::Ok) {
        // On this failure m_ready stays false and gD3D stays null, so createDevice refuses to run.
        m_d3d.reset();
        return false;
    }
    gD3D = m_d3d.get();
    m_d3d->deviceCaps(0, DeviceType::Hardware, gD3DCaps);
    gD3DCapabilityLevel = gD3DCaps.vertexShaderMajor < 1  ? 0
                          : gD3DCaps.pixelShaderMajor >= 1 ? 2
                                                           : 1;
    m_ready = true;
    return true;
}

bool D3D8Renderer::choosePresentParameters(std::uint32_t w, std::uint32_t h, int bits,
                                           std::uint32_t refresh, bool windowed) {
    if (!m_d3d) {
        return false;
    }
    PresentParameters params;
    // A window that does not fit the desktop falls through to the full-screen search even though
    // windowed was asked: 1024 x 768 on an 800 x 600 desktop ends up full screen.
    if (windowed && m_desktop.width >= w && m_desktop.height >= h &&
        m_desktop.refreshRate >= refresh) {
        // A windowed back buffer takes the desktop's format here, so an unusable desktop format
        // fails outright and does not fall back to full screen.
        if (!isDisplayFormat(m_desktop.format)) {
            return false;
        }
        params.backBufferWidth = w;
        params.backBufferHeight = h;
        params.backBufferFormat = m_desktop.format;
        params.windowed = true;
    } else {
        int bestScore = 0;
        DisplayMode best;
        const std::uint32_t count = m_d3d->adapterModeCount(0);
        for (std::uint32_t i = 0; i < count; ++i) {
            DisplayMode mode;
            // A mode that cannot be read is skipped; the search goes on with the rest.
            if (m_d3d->enumAdapterModes(0, i, mode) != Result::Ok) {
                continue;
            }
            // Asking for 640 x 480 at 32 bits and refresh 0, a 640 x 480 X8R8G8B8 mode scores 4 +
            // 4 + 4 + 2 = 14. The same size in R5G6B5 scores 10, and so does 800 x 480 in
            // X8R8G8B8.
            const int score = (mode.width == w ? 4 : 0) + (mode.height == h ? 4 : 0) +
                              formatScore(mode.format, bits) +
                              (mode.refreshRate >= refresh ? 2 : 0);
            // The strict comparison keeps the first of several equal modes in enumeration order.
            if (score > bestScore) {
                bestScore = score;
                best = mode;
            }
        }
        // With refresh 0, as createDevice and resetDevice pass it, a readable mode scores at least
        // 2, so this fails only when no mode could be read.
        if (bestScore == 0) {
            return false;
        }
        // The size comes from the chosen mode and can differ from w x h when no mode matches
        // exactly.
        params.backBufferWidth = best.width;
        params.backBufferHeight = best.height;
        params.backBufferFormat = best.format;
        params.windowed = false;
    }
    params.backBufferCount = 0;
    params.swapEffect = SwapEffect::Discard;
    params.deviceWindow = m_deviceWindow;
    params.enableAutoDepthStencil = true;
    // The depth format follows the colour depth. It is a first choice only: createDevice tries
    // others when no device can be made with it.
    params.autoDepthStencilFormat = isDeepFormat(params.backBufferFormat) ? Format::D24S8
                                                                          : Format::D16;
    params.flags = 0;
    params.fullScreenRefreshRate = 0;
    // Stored only after all the choices succeeded, so a failed call leaves the earlier parameters
    // in place.
    gD3DPresentParameters = params;
    return true;
}

bool D3D8Renderer::createDeviceWithFallbacks() {
    static constexpr std::uint32_t kWithHardware[] = {kBehaviourHardware, kBehaviourMixed,
                                                      kBehaviourSoftware};
    static constexpr std::uint32_t kWithoutHardware[] = {kBehaviourSoftwareOnly};
    // Without this capability the hardware and mixed modes are not tried at all.
    const bool hardware = (gD3DCaps.devCaps & kDevCapsHwTransformAndLight) != 0;
    const std::uint32_t* const flags = hardware ? kWithHardware : kWithoutHardware;
    const int count = hardware ? 3 : 1;
    for (int i = 0; i < count; ++i) {
        // Each attempt uses the same gD3DPresentParameters, so the caller can change a field there
        // and call again.
        if (m_d3d->createDevice(0, DeviceType::Hardware, m_deviceWindow, flags[i],
                                gD3DPresentParameters, m_device) == Result::Ok) {
            gD3DDevice = m_device.get();
            return true;
        }
    }
    return false;
}

bool D3D8Renderer::readDesktopMode() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The wait comes before the second and third tries only, so a desktop that stays
        // unreadable blocks the caller for about two seconds.
        if (attempt > 0) {
            os::sleepMs(1000);
        }
        if (m_d3d->adapterDisplayMode(0, m_desktop) == Result::Ok) {
            return true;
        }
    }
    return false;
}

bool D3D8Renderer::createDevice() {
    if (!m_ready) {
        return false;
    }
    // A nested call while the device is being made reports success and leaves the work to the
    // outer call. Each return after the flag is set must clear it, or later calls would do
    // nothing.
    if (gD3DCreating) {
        return true;
    }
    if (!readDesktopMode()) {
        return false;
    }
    // The whole condition before the question mark picks 16 bits: a 16-bit desktop, or capability
    // level 0 in full screen. Otherwise 32 bits are asked for.
    const int bits = display16() || (gD3DCapabilityLevel == 0 && m_fullScreen) ? 16 : 32;
    if (!choosePresentParameters(width, height, bits, 0, !m_fullScreen)) {
        return false;
    }
    gD3DCreating = true;
    if (!m_device) {
        if (!createDeviceWithFallbacks()) {
            bool made = false;
            // Each depth format runs through the full list of behaviour flags again. With hardware
            // transform and lighting that makes up to (1 + 3) x 3 = 12 creation attempts before
            // giving up.
            for (const Format depthFormat : {Format::D16, Format::D32, Format::D24S8}) {
                gD3DPresentParameters.autoDepthStencilFormat = depthFormat;
                if (createDeviceWithFallbacks()) {
                    made = true;
                    break;
                }
            }
            if (!made) {
                gD3DCreating = false;
                return false;
            }
        }
        // A new device has no open scene, whatever the flag said before.
        m_sceneOpen = false;
        // Remembered for resetDevice, which compares them with the wanted window and mode to
        // decide whether a device that is not lost still needs a reset.
        m_deviceOn = m_deviceWindow;
        m_deviceWindowed = gD3DPresentParameters.windowed;
        recreateD3D8Textures(display16());
        // The renderer's state caches start from the device defaults of reset, so that a mode
        // cached here is a mode the device has (the device's own defaults light every vertex
        // and blend nothing).
        reset(width, height);
    } else if (!resetDevice()) {
        gD3DCreating = false;
        return false;
    }

    // The loop goes over the addresses of the members so that it can fill them. Pools from an
    // earlier call are kept; resetDevice has already made their buffers again.
    for (D3D8VertexBufferPool** pool : {&m_pool2D, &m_pool2DTex, &m_pool3D, &m_pool3DTex}) {
        if (!*pool) {
            const std::uint32_t fvf = pool == &m_pool2D      ? kFvf2D
                                      : pool == &m_pool2DTex ? kFvf2DTex
                                      : pool == &m_pool3D    ? kFvf3D
                                                             : kFvf3DTex;
            *pool = getVertexPool(fvf, 0, true);
        }
    }

    // -1 is none of the cull modes 0, 1 and 2, so the next setCullMode with one of these reaches
    // the device and is not taken for a repeat.
    cullMode = -1;
    currentTexture = nullptr;
    textureBlendState = -1;
    const std::uint32_t everything = kClearTarget | kClearZBuffer | kClearStencil;
    m_device->clear(everything, 0xFF000000, 1.0f, 0);
    m_device->present(nullptr);
    // The Discard swap effect leaves the back buffer undefined after a present, so the clear is
    // repeated for the first real frame.
    m_device->clear(everything, 0xFF000000, 1.0f, 0);
    gD3DCreating = false;
    return true;
}

bool D3D8Renderer::resetDevice() {
    if (!m_device) {
        return false;
    }
    const Result level = m_device->testCooperativeLevel();
    // Here the device cannot be asked about its state, so no reset is tried.
    if (level == Result::InvalidCall) {
        return false;
    }
    // A device that is not lost still needs a reset when its window was replaced (the game
    // window is made again for every full-screen switch) or the display mode changed.
    if (level == Result::Ok && m_deviceOn == m_deviceWindow && m_deviceWindowed == !m_fullScreen) {
        return true;
    }
    // A reset must not happen inside a scene, so an open one is closed first.
    if (m_sceneOpen) {
        m_device->endScene();
        m_sceneOpen = false;
    }
    // Direct3D 8 refuses a reset while resources in its default pool exist, and dynamic vertex
    // buffers live there. The release has to come before the reset and the re-creation after it.
    releaseDynamicVertexBuffers();
    releaseD3D8Textures(false);
    if (!choosePresentParameters(width, height, display16() ? 16 : 32, 0, !m_fullScreen)) {
        return false;
    }
    gD3DResetting = true;
    // A reset refused for another reason than the loss is tried a few times, then left to the
    // next present.
    bool done = false;
    for (int attempt = 0; attempt < 10 && !done; ++attempt) {
        // Only DeviceLost is waited for; DeviceNotReset is the state in which a reset can work.
        // Ten waits of 50 ms in each of ten attempts add up to about 5 seconds at most, plus the
        // time of the reset calls.
        for (int wait = 0; wait < 10 && m_device->testCooperativeLevel() == Result::DeviceLost;
             ++wait) {
            os::sleepMs(50);
        }
        done = m_device->reset(gD3DPresentParameters) == Result::Ok;
    }
    // Cleared before the textures are made again, since they make nothing while the flag is set.
    gD3DResetting = false;
    if (!done) {
        return false;
    }
    // Updated only after success, so after a failed reset the old values still show what the
    // device was last set up for.
    m_deviceOn = m_deviceWindow;
    m_deviceWindowed = gD3DPresentParameters.windowed;
    recreateDynamicVertexBuffers();
    recreateD3D8Textures(display16());
    // A device reset puts the render states back to their defaults, so states and caches are
    // written anew.
    reset(width, height);
    return true;
}

int D3D8Renderer::present(os::NativeWindow* window) {
    if (!live()) {
        return 0;
    }
    // The fallback window serves only the minimised test. The device gets the caller's pointer
    // unchanged, and null there means the window it was set up with.
    os::NativeWindow* const target = window ? window : m_deviceWindow;
    if (target && os::isIconic(os::windowFromNative(target))) {
        return 1;
    }
    const Result level = m_device->testCooperativeLevel();
    // The repair runs only for these two results. When it succeeds, the present below still goes
    // ahead.
    if ((level == Result::DeviceLost || level == Result::DeviceNotReset) && !resetDevice()) {
        return 0;
    }
    return m_device->present(window) == Result::Ok ? 1 : 0;
}

// ---- frames ----------------------------------------------------------------------------------

bool D3D8Renderer::beginFrame(os::NativeWindow* window, ColorRGBA, std::uint32_t) {
    if (!live()) {
        return false;
    }
    // A scene left open by the caller is closed, because presenting belongs outside a scene.
    if (m_sceneOpen) {
        m_device->endScene();
        m_sceneOpen = false;
    }
    // Shows the frame drawn before this one. Its result is not used: a minimised window or a
    // failed present does not stop the new frame from starting.
    present(window);
    m_viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    m_device->setViewport(m_viewport);
    // If the device refuses the scene, the flag stays false while the call still returns true;
    // endView is where a caller can see it.
    m_sceneOpen = m_device->beginScene() == Result::Ok;
    return true;
}

bool D3D8Renderer::clearFrame(os::NativeWindow*, ColorRGBA clearColour, std::uint32_t clearFlags) {
    clear(clearColour, clearFlags);
    return true;
}

bool D3D8Renderer::begin2D() {
    if (live()) {
        // Drawing starts on the whole surface again, whatever viewport a clip rect had left.
        m_viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
        applyViewport();
    }
    return true;
}

bool D3D8Renderer::endFrame() {
    if (live()) {
        // An open batch holds locked vertices that are not drawn yet, so it must be finished while
        // the scene is still open.
        if (m_batch) {
            endTriangles();
        }
        if (m_sceneOpen) {
            m_device->endScene();
            m_sceneOpen = false;
        }
    }
    return true;
}

bool D3D8Renderer::resetAndClear(ColorRGBA colour, std::uint32_t flags) {
    clear(colour, flags);
    return true;
}

bool D3D8Renderer::endView() {
    // Only reports whether a scene is open; nothing is ended here.
    return live() && m_sceneOpen;
}

void D3D8Renderer::clear(ColorRGBA colour, std::uint32_t flags) {
    if (!live() || flags == 0) {
        return;
    }
    // The plan splits the request into real device clears and a wash, a rectangle drawn in the
    // given colour.
    const ClearPlan plan = planClear(colour, flags);
    std::uint32_t deviceFlags = 0;
    if (plan.clearColor) {
        deviceFlags |= kClearTarget;
    }
    if (plan.clearDepth) {
        deviceFlags |= kClearZBuffer;
    }
    if (deviceFlags) {
        // The target is cleared opaque whatever alpha was passed, so 0x00112233 clears to
        // 0xFF112233. Depth 1.0 is the farthest value, which lets later drawing pass the
        // less-or-equal test.
        m_device->clear(deviceFlags, colour | 0xFF000000u, 1.0f, 0);
    }
    // Drawn after the device clear so that it lies on top, and with the colour's own alpha.
    if (plan.wash) {
        fillRectColor(colour, 0.0f, 0.0f, float(width), float(height));
    }
}

// ---- states ----------------------------------------------------------------------------------

void D3D8Renderer::reset(std::uint32_t newWidth, std::uint32_t newHeight) {
    // Runs first because the origin and the recorded alpha test used below come from the base
    // class.
    Renderer::reset(newWidth, newHeight);
    m_originCopyX = originX;
    m_originCopyY = originY;
    m_viewport = Viewport{0, 0, newWidth, newHeight, 0.0f, 1.0f};
    // The fields above are kept up to date even without a device; the rest needs one.
    if (!live()) {
        return;
    }
    Device& d = *m_device;
    d.setTexture(0, nullptr);
    // Kept in step with the empty stage 0, so that no later draw takes an old texture as still
    // bound.
    currentTexture = nullptr;
    applyViewport();
    d.setRenderState(RenderState::FillMode, kFillSolid);
    d.setRenderState(RenderState::Clipping, 1);
    d.setRenderState(RenderState::ClipPlaneEnable, 0);
    d.setRenderState(RenderState::Lighting, 0);
    d.setRenderState(RenderState::Ambient, 0);
    d.setRenderState(RenderState::SpecularEnable, 0);
    d.setRenderState(RenderState::LocalViewer, 0);
    d.setRenderState(RenderState::ShadeMode, kShadeGouraud);
    d.setRenderState(RenderState::ColorVertex, 1);
    // Diffuse and ambient come from the vertex colour and specular from the material, so geometry
    // is coloured through its vertices once lighting is on.
    d.setRenderState(RenderState::DiffuseMaterialSource, kSourceColor1);
    d.setRenderState(RenderState::AmbientMaterialSource, kSourceColor1);
    d.setRenderState(RenderState::SpecularMaterialSource, kSourceMaterial);
    // Both caches must match the Lighting and Ambient values written above, or enableLighting and
    // setAmbient would skip needed calls.
    lightFlags = 0;
    ambient = 0;
    d.setTextureStageState(0, TextureStageState::TextureTransformFlags, kTextureTransformDisable);
    // Colour and alpha are texture times vertex colour: a white, opaque vertex leaves the texture
    // as it is, and a lower vertex alpha fades it.
    d.setTextureStageState(0, TextureStageState::ColorOp, kOpModulate);
    d.setTextureStageState(0, TextureStageState::ColorArg1, kArgTexture);
    d.setTextureStageState(0, TextureStageState::ColorArg2, kArgDiffuse);
    d.setTextureStageState(0, TextureStageState::AlphaOp, kOpModulate);
    d.setTextureStageState(0, TextureStageState::AlphaArg1, kArgTexture);
    d.setTextureStageState(0, TextureStageState::AlphaArg2, kArgDiffuse);
    d.setTextureStageState(0, TextureStageState::MinFilter, kFilterLinear);
    d.setTextureStageState(0, TextureStageState::MagFilter, kFilterLinear);
    d.setTextureStageState(0, TextureStageState::MipFilter, kFilterNone);
    // Has bit 0 set to match the linear filters just written.
    gD3DFilterState = 3;
    d.setRenderState(RenderState::ZEnable, 1);
    d.setRenderState(RenderState::ZWriteEnable, 1);
    d.setRenderState(RenderState::ZFunc, kCmpLessEqual);
    d.setRenderState(RenderState::ZBias, 0);
    // Describes the depth states written just above. If those change, this must change too,
    // because setDepthMode trusts it to decide what to skip.
    gD3DDepthModeCache = kDepthLessEqual;
    // Alpha blending on, unless a locked mode keeps the device on the locked one.
    acceptBlendMode(kBlendAlpha);
    d.setRenderState(RenderState::BlendOp, kBlendOpAdd);
    // setBlendMode does not touch the source factor or the operation, so alpha and additive
    // blending both rely on these two values.
    d.setRenderState(RenderState::SrcBlend, kFactorSrcAlpha);
    // Read back and not assumed to be alpha, since a locked mode may have been kept.
    const int word = blendModeWord();
    d.setRenderState(RenderState::AlphaBlendEnable, (word & (kBlendAlpha | kBlendAdditive)) ? 1 : 0);
    d.setRenderState(RenderState::DestBlend,
                     (word & kBlendAlpha) || !(word & kBlendAdditive) ? kFactorInvSrcAlpha
                                                                      : kFactorOne);
    // The base reset has already recorded its alpha test, but the device may hold another one
    // (a new or reset device): write the recorded test through to it, past the cache.
    const std::uint32_t recorded = alphaTestState;
    alphaTestState = ~0u;
    // Unpacks the form setAlphaTest stores: 0x00020080 gives mode 2 and reference 0x80.
    setAlphaTest(int(recorded >> 16), int(recorded & 0xFF));
    d.setTexture(0, nullptr);
}

void D3D8Renderer::setDepth(float z) {
    depth = z;
    // Depth 0 gives rhw 1 and z 0, depth 1 gives 0.5 and 0.5, and depth 3 gives 0.25 and 0.75, so
    // z nears 1 as the depth grows. The depth must stay above -1 for rhw to be finite and
    // positive.
    m_rhw2D = 1.0f / (z + 1.0f);
    m_z2D = 1.0f - m_rhw2D;
}

void D3D8Renderer::setDepthWrite(bool on) {
    if (live()) {
        m_device->setRenderState(RenderState::ZWriteEnable, on ? 1 : 0);
    }
}

void D3D8Renderer::setColor(ColorRGBA colour) {
    // Adding 1 makes a renderer alpha of 255 exact: 256 x a >> 8 is a. With renderer alpha 127 and
    // colour alpha 200 the result is 128 x 200 >> 8 = 100.
    const std::uint32_t a = ((std::uint32_t(alpha) + 1) * (colour >> 24)) >> 8;
    // From 245 up the colour counts as opaque and is drawn without blending.
    setBlendMode(a < 245 ? kBlendAlpha : 0);
    color = a << 24 | (colour & 0xFFFFFFu);
}

void D3D8Renderer::moveOrigin(float dx, float dy) {
    originX += dx;
    originY += dy;
    m_originCopyX = originX;
    m_originCopyY = originY;
}

void D3D8Renderer::setClipRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    const std::int32_t surfaceW = std::int32_t(width);
    const std::int32_t surfaceH = std::int32_t(height);
    if (x < 0) {
        // The part left of the surface is cut off and the right edge stays put: x = -10 with w =
        // 50 becomes x = 0 with w = 40.
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > surfaceW) {
        w = surfaceW - x;
    }
    if (y + h > surfaceH) {
        h = surfaceH - y;
    }
    // A rect beyond an edge has a negative size by now: on a 640 wide surface, x = 700 with w = 50
    // gives w = -60. Zero keeps the conversion to unsigned below from turning it into a huge size.
    w = std::max(w, 0);
    h = std::max(h, 0);
    // Compared after clamping, so different requests that come out as the same rect cost no device
    // call.
    if (clip.x == x && clip.y == y && clip.w == w && clip.h == h) {
        return;
    }
    clip = ClipRect{x, y, w, h};
    // A rect wholly off the surface keeps its place but clips everything away; the device's
    // viewport must lie on the surface.
    m_viewport = Viewport{std::uint32_t(std::min(x, surfaceW)), std::uint32_t(std::min(y, surfaceH)),
                          std::uint32_t(w), std::uint32_t(h), 0.0f, 1.0f};
    if (live()) {
        applyViewport();
    }
}

void D3D8Renderer::applyViewport() {
    // The device pointer is not checked here; callers must have checked live first.
    const bool open = m_sceneOpen;
    if (open) {
        m_device->endScene();
    }
    m_device->setViewport(m_viewport);
    if (open) {
        // A refused restart leaves the flag false, so a later endFrame does not end a scene that
        // is not open.
        m_sceneOpen = m_device->beginScene() == Result::Ok;
    }
}

void D3D8Renderer::setDepthMode(std::uint32_t flags) {
    if (flags == gD3DDepthModeCache || !live()) {
        return;
    }
    const std::uint32_t cached = gD3DDepthModeCache;
    if (flags & kDepthTestOff) {
        m_device->setRenderState(RenderState::ZEnable, 0);
    } else if (cached & kDepthTestOff) {
        m_device->setRenderState(RenderState::ZEnable, 1);
    }
    // Only bits 1 and 2 pick the comparison; any other combination leaves the device's function as
    // it was.
    if ((flags & 6) == kDepthLess) {
        m_device->setRenderState(RenderState::ZFunc, kCmpLess);
    } else if ((flags & 6) == kDepthLessEqual) {
        m_device->setRenderState(RenderState::ZFunc, kCmpLessEqual);
    }
    if (flags & kDepthWriteOff) {
        m_device->setRenderState(RenderState::ZWriteEnable, 0);
    } else if (cached & kDepthWriteOff) {
        m_device->setRenderState(RenderState::ZWriteEnable, 1);
    }
    gD3DDepthModeCache = flags;
}

void D3D8Renderer::setBlendMode(int mode) {
    // acceptBlendMode is asked before the device check, so it sees the mode even when there is no
    // device to write it to.
    if (!acceptBlendMode(mode) || !live()) {
        return;
    }
    // Alpha wins when both bits are set, the same order that reset uses. Turning blending off
    // leaves the destination factor alone, as it has no effect then.
    if (mode & kBlendAlpha) {
        m_device->setRenderState(RenderState::AlphaBlendEnable, 1);
        m_device->setRenderState(RenderState::DestBlend, kFactorInvSrcAlpha);
    } else if (mode & kBlendAdditive) {
        m_device->setRenderState(RenderState::AlphaBlendEnable, 1);
        m_device->setRenderState(RenderState::DestBlend, kFactorOne);
    } else {
        m_device->setRenderState(RenderState::AlphaBlendEnable, 0);
    }
}

void D3D8Renderer::setCullMode(std::int32_t mode) {
    // The device check comes first, so a mode set without a device is not cached.
    if (!live() || mode == cullMode) {
        return;
    }
    cullMode = mode;
    m_device->setRenderState(RenderState::CullMode, mode == 1   ? kCullClockwise
                                                    : mode == 2 ? kCullCounterClockwise
                                                                : kCullNone);
}

void D3D8Renderer::setAlphaTest(int mode, int ref) {
    // The mode goes in the upper half and the reference in the low byte: mode 2 with reference
    // 0x80 is 0x00020080. Only 8 bits of the reference count, so 256 becomes 0.
    const std::uint32_t state = std::uint32_t(mode) << 16 | (std::uint32_t(ref) & 0xFF);
    if (!live() || state == alphaTestState) {
        return;
    }
    // The halves are compared separately, so changing only the reference costs one device call.
    if ((state >> 16) != (alphaTestState >> 16)) {
        // Mode 2 keeps pixels with alpha above the reference and mode 3 those below it; other
        // modes turn the test off.
        m_device->setRenderState(RenderState::AlphaTestEnable, mode == 2 || mode == 3 ? 1 : 0);
        m_device->setRenderState(RenderState::AlphaFunc, mode == 2   ? kCmpGreater
                                                         : mode == 3 ? kCmpLess
                                                                     : kCmpAlways);
    }
    if ((state & 0xFF) != (alphaTestState & 0xFF)) {
        m_device->setRenderState(RenderState::AlphaRef, state & 0xFF);
    }
    alphaTestState = state;
}

void D3D8Renderer::enableLighting() {
    // Bit 0 of lightFlags mirrors the Lighting state, so repeated calls cost nothing.
    if (!live() || (lightFlags & 1)) {
        return;
    }
    m_device->setRenderState(RenderState::Lighting, 1);
    lightFlags |= 1;
}

void D3D8Renderer::disableLighting() {
    if (!live() || !(lightFlags & 1)) {
        return;
    }
    m_device->setRenderState(RenderState::Lighting, 0);
    lightFlags &= ~1u;
}

void D3D8Renderer::setLight(int index, const DeviceLight& light) {
    if (!live() || index < 0 || index > 7) {
        return;
    }
    m_device->setLight(std::uint32_t(index), toD3D8Light(light));
    // Setting a light also switches it on, but it has no effect until enableLighting is called.
    m_device->lightEnable(std::uint32_t(index), true);
}

void D3D8Renderer::disableLight(int index) {
    if (live() && index >= 0 && index <= 7) {
        m_device->lightEnable(std::uint32_t(index), false);
    }
}

void D3D8Renderer::setAmbient(ColorRGBA colour) {
    // With lighting off the colour is dropped, not remembered, so enableLighting has to come
    // first.
    if (!live() || !(lightFlags & 1) || colour == ambient) {
        return;
    }
    ambient = colour;
    m_device->setRenderState(RenderState::Ambient, colour);
}

// ---- frame grab ------------------------------------------------------------------------------

int D3D8Renderer::grabFrame(::Texture* texture) {
    if (!live() || !texture || !texture->pixels || texture->width == 0 || texture->height == 0 ||
        width == 0 || height == 0) {
        return 0;
    }
    DisplayMode mode;
    if (m_d3d->adapterDisplayMode(0, mode) != Result::Ok) {
        return 0;
    }
    Surface* surface = nullptr;
    // The front buffer is read as the whole screen in A8R8G8B8, so the surface takes the size of
    // the current display mode and not of the renderer.
    if (m_device->createImageSurface(mode.width, mode.height, Format::A8R8G8B8, surface) !=
        Result::Ok) {
        return 0;
    }
    LockedRect locked;
    // The lock is tried only after the copy succeeded; either failure releases the surface before
    // leaving.
    if (m_device->getFrontBuffer(surface) != Result::Ok ||
        surface->lockRect(locked, nullptr, kLockReadOnly) != Result::Ok) {
        surface->release();
        return 0;
    }
    int originXOnDesktop = 0;
    int originYOnDesktop = 0;
    // In a window the picture starts at the client area's place on the desktop; in full screen it
    // starts at 0, 0.
    if (gD3DPresentParameters.windowed && m_deviceWindow) {
        int w = 0;
        int h = 0;
        os::clientRect(os::windowFromNative(m_deviceWindow), originXOnDesktop, originYOnDesktop, w,
                       h);
    }
    const int frameW = int(width);
    const int frameH = int(height);
    // Filled with opaque black first, so pixels skipped below need no writing.
    std::vector<std::uint32_t> frame(std::size_t(frameW) * std::size_t(frameH), 0xFF000000u);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.bits);
    for (int y = 0; y < frameH; ++y) {
        const int sy = originYOnDesktop + y;
        if (sy < 0 || sy >= int(mode.height)) {
            continue; // off the desktop: black
        }
        for (int x = 0; x < frameW; ++x) {
            const int sx = originXOnDesktop + x;
            if (sx < 0 || sx >= int(mode.width)) {
                continue;
            }
            // Rows are pitch bytes apart, which can be more than width x 4.
            const std::uint8_t* p = bytes + std::size_t(sy) * std::size_t(locked.pitch) +
                                    std::size_t(sx) * 4;
            // A8R8G8B8 lies in memory as blue, green, red, alpha. Blue goes to bits 16 to 23 and
            // red to the low byte, so bytes 10 20 30 (hex) become 0xFF102030; the alpha read is
            // ignored.
            frame[std::size_t(y) * std::size_t(frameW) + std::size_t(x)] =
                0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        }
    }
    surface->unlockRect();
    surface->release();

    const int w = int(texture->width);
    const int h = int(texture->height);
    // Without padding the rows follow one another and the scaler can write straight into the
    // texture.
    if (texture->paddedWidth == texture->width) {
        scaleImageBox(frame.data(), frameW, frameH, texture->pixels, w, h);
    } else {
        std::vector<std::uint32_t> image(std::size_t(w) * std::size_t(h));
        scaleImageBox(frame.data(), frameW, frameH, image.data(), w, h);
        for (int y = 0; y < h; ++y) {
            // Rows are copied one by one to their padded places: with width 100 and padded width
            // 128, row 1 starts at pixel 128. The padding itself is left untouched.
            std::copy(image.begin() + std::ptrdiff_t(y) * w, image.begin() + std::ptrdiff_t(y + 1) * w,
                      texture->pixels + std::size_t(y) * texture->paddedWidth);
        }
    }
    // The device's copy no longer matches the pixels.
    texture->dirty = 1;
    return 1;
}
