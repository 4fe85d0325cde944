#include "os/gl/GLContext.h"
#include "os/gl/NativeWindow.h"

#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace os {

struct GLDeviceContext {
    SDL_Window* window = nullptr; // null: the windowless surface
    int windowlessFormat = 0;     // the format set on a windowless device context
    bool inUse = false;
};

struct GLContext {
    SDL_GLContext sdl = nullptr;
    SDL_Window* host = nullptr; // hidden window that keeps the context usable without a window
    int format = 0;
    GLuint frameBuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    // Mesa's software rasteriser draws the context: a frame reaches a window of its own size
    // cheapest as a shared-memory image (see presentFrame).
    bool softwareRasteriser = false;
    std::vector<std::uint8_t> staging; // the frame's rows read for the window image
};

namespace {

constexpr const char* kPixelFormatKey = "tw.pixelformat";
// Window data: how the last frame reached the window (FramePresentation), and whether the GL
// swap interval of the window has been set.
constexpr const char* kShownByKey = "tw.shownby";
constexpr const char* kSwapIntervalKey = "tw.swapinterval";
// Window data: set once the window system has refused the window an image of its own.
constexpr const char* kNoImageKey = "tw.noimage";

// Entry points beyond OpenGL 1.1, loaded through SDL once a context exists.
struct FrameBufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    bool loaded = false;
};

FrameBufferCalls sFbo;
GLDeviceContext sDeviceContexts[16];
GLContext* sCurrent = nullptr;
SDL_Window* sCurrentWindow = nullptr;
int sDisplayBitsOverride = 0;
bool sFails[6] = {};
std::string sDisplayFailure;
FramePresentation sForcedPresentation = FramePresentation::None;

// The window system's own words for the last failure, or what failed when it has none.
std::string sdlReason(const char* what) {
    const char* const error = SDL_GetError();
    std::string reason = what;
    if (error && *error) {
        reason += ": ";
        reason += error;
    }
    return reason;
}

bool fails(GLCall call) {
    return sFails[static_cast<int>(call)];
}

bool ensureVideo() {
    static bool sLibraryHeld = false;
    // Signals end a tool at once; the window system must not catch them (os/window/StopSignal.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    keepWindowImagesInMemory();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        noteDisplayFailure(sdlReason("the video system cannot start"));
        return false;
    }
    // The GL library stays loaded for the life of the process; otherwise destroying the last GL
    // window unloads the driver, and a window re-created after that loads it all over again.
    if (!sLibraryHeld) {
        sLibraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    }
    return true;
}

template <typename T> bool loadCall(T& slot, const char* name) {
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

bool loadFrameBufferCalls() {
    if (sFbo.loaded) {
        return true;
    }
    sFbo.loaded = loadCall(sFbo.genFramebuffers, "glGenFramebuffers") &&
                  loadCall(sFbo.deleteFramebuffers, "glDeleteFramebuffers") &&
                  loadCall(sFbo.bindFramebuffer, "glBindFramebuffer") &&
                  loadCall(sFbo.genRenderbuffers, "glGenRenderbuffers") &&
                  loadCall(sFbo.deleteRenderbuffers, "glDeleteRenderbuffers") &&
                  loadCall(sFbo.bindRenderbuffer, "glBindRenderbuffer") &&
                  loadCall(sFbo.renderbufferStorage, "glRenderbufferStorage") &&
                  loadCall(sFbo.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                  loadCall(sFbo.checkFramebufferStatus, "glCheckFramebufferStatus") &&
                  loadCall(sFbo.blitFramebuffer, "glBlitFramebuffer");
    return sFbo.loaded;
}

int windowFormat(const GLDeviceContext* dc) {
    if (!dc->window) {
        return dc->windowlessFormat;
    }
    return static_cast<int>(
        reinterpret_cast<std::intptr_t>(SDL_GetWindowData(dc->window, kPixelFormatKey)));
}

void drainErrors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Makes (window, context) current again after a temporary switch; a null context makes none
// current.
void restoreCurrent(SDL_Window* window, GLContext* context) {
    if (context) {
        SDL_GL_MakeCurrent(window ? window : context->host, context->sdl);
        sFbo.bindFramebuffer(GL_FRAMEBUFFER, context->frameBuffer);
    } else {
        SDL_GL_MakeCurrent(window, nullptr);
    }
}

bool buildFrame(GLContext* context) {
    sFbo.genFramebuffers(1, &context->frameBuffer);
    sFbo.genRenderbuffers(1, &context->colorBuffer);
    sFbo.genRenderbuffers(1, &context->depthBuffer);
    sFbo.bindRenderbuffer(GL_RENDERBUFFER, context->colorBuffer);
    sFbo.renderbufferStorage(GL_RENDERBUFFER,
                             context->format == kPixelFormatRGB565 ? GL_RGB565 : GL_RGBA8,
                             kFrameWidth, kFrameHeight);
    sFbo.bindRenderbuffer(GL_RENDERBUFFER, context->depthBuffer);
    sFbo.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kFrameWidth, kFrameHeight);
    sFbo.bindRenderbuffer(GL_RENDERBUFFER, 0);
    sFbo.bindFramebuffer(GL_FRAMEBUFFER, context->frameBuffer);
    sFbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 context->colorBuffer);
    sFbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 context->depthBuffer);
    if (sFbo.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // A new frame starts opaque black rather than undefined, so a grab before the first drawn
    // frame reads something defined.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    return true;
}

void freeFrame(GLContext* context) {
    if (context->frameBuffer) {
        sFbo.bindFramebuffer(GL_FRAMEBUFFER, 0);
        sFbo.deleteFramebuffers(1, &context->frameBuffer);
    }
    if (context->colorBuffer) {
        sFbo.deleteRenderbuffers(1, &context->colorBuffer);
    }
    if (context->depthBuffer) {
        sFbo.deleteRenderbuffers(1, &context->depthBuffer);
    }
    context->frameBuffer = context->colorBuffer = context->depthBuffer = 0;
}

// Shows the frame through GL in the window, which must be current: scaled to the window's
// drawable size and letterboxed (the bars cleared black) or, at the frame's own size, copied
// as it is; then the swap. Every renderer state is left as it was.
void blitFrameToWindow(GLContext* context, SDL_Window* window, int drawableW, int drawableH) {
    const float scaleX = static_cast<float>(drawableW) / kFrameWidth;
    const float scaleY = static_cast<float>(drawableH) / kFrameHeight;
    const float s = std::min(scaleX, scaleY);
    const int w = static_cast<int>(kFrameWidth * s + 0.5f);
    const int h = static_cast<int>(kFrameHeight * s + 0.5f);
    const int x = (drawableW - w) / 2;
    const int y = (drawableH - h) / 2;
    const bool exact = w == kFrameWidth && h == kFrameHeight;
    const bool covers = x == 0 && y == 0 && w == drawableW && h == drawableH;

    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    sFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, context->frameBuffer);
    sFbo.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!covers) {
        GLfloat clearColor[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    }
    sFbo.blitFramebuffer(0, 0, kFrameWidth, kFrameHeight, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                         exact ? GL_NEAREST : GL_LINEAR);
    // The interval belongs to the window's drawable: set once, not every frame.
    if (!SDL_GetWindowData(window, kSwapIntervalKey)) {
        SDL_GL_SetSwapInterval(0);
        SDL_SetWindowData(window, kSwapIntervalKey, window);
    }
    SDL_GL_SwapWindow(window);
    sFbo.bindFramebuffer(GL_FRAMEBUFFER, context->frameBuffer);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

// The GL pixel transfer that reads the frame in the layout of a window image; false for a
// layout we do not write.
bool windowImageTransfer(const SDL_Surface& image, GLenum& format, GLenum& type) {
    switch (image.format->format) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888:
        format = GL_BGRA;
        type = GL_UNSIGNED_INT_8_8_8_8_REV;
        return true;
    case SDL_PIXELFORMAT_RGB565:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    default:
        return false;
    }
}

// Shows the current context's frame in a window of the frame's own size as the window system's
// own image of the window (shared memory with the X server): the frame is read once, its rows
// turned top down, and the image is put. No GL drawing and no GL swap: on a software rasteriser
// a blit into the window is a full-screen draw of its own, and the swap copies that again.
// False (nothing shown) when the window has no such image or it has another size or layout.
bool showAsWindowImage(GLContext* context, SDL_Window* window) {
    if (SDL_GetWindowData(window, kNoImageKey)) {
        return false;
    }
    SDL_Surface* const image = SDL_GetWindowSurface(window);
    if (!image) {
        SDL_SetWindowData(window, kNoImageKey, window);
        return false;
    }
    GLenum format = 0;
    GLenum type = 0;
    if (image->w != kFrameWidth || image->h != kFrameHeight ||
        !windowImageTransfer(*image, format, type)) {
        return false;
    }
    const std::size_t bytesPerPixel = image->format->BytesPerPixel;
    const std::size_t row = static_cast<std::size_t>(kFrameWidth) * bytesPerPixel;
    context->staging.resize(row * kFrameHeight);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    sFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, context->frameBuffer);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, format, type, context->staging.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (SDL_MUSTLOCK(image) && SDL_LockSurface(image) != 0) {
        return false;
    }
    auto* const pixels = static_cast<std::uint8_t*>(image->pixels);
    for (int y = 0; y < kFrameHeight; ++y) {
        std::memcpy(pixels + static_cast<std::size_t>(image->pitch) * y,
                    context->staging.data() + row * (kFrameHeight - 1 - y), row);
    }
    if (SDL_MUSTLOCK(image)) {
        SDL_UnlockSurface(image);
    }
    return SDL_UpdateWindowSurface(window) == 0;
}

void noteShownBy(SDL_Window* window, FramePresentation how) {
    SDL_SetWindowData(window, kShownByKey,
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(how)));
}

FramePresentation shownBy(SDL_Window* window) {
    return static_cast<FramePresentation>(
        reinterpret_cast<std::intptr_t>(SDL_GetWindowData(window, kShownByKey)));
}

// Shows the current context's frame in window (see swapBuffers).
bool presentFrame(GLContext* context, SDL_Window* window) {
    int drawableW = 0;
    int drawableH = 0;
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    if (drawableW <= 0 || drawableH <= 0) {
        return true;
    }
    const bool oneToOne = drawableW == kFrameWidth && drawableH == kFrameHeight;
    const bool asImage = sForcedPresentation == FramePresentation::None
                             ? context->softwareRasteriser
                             : sForcedPresentation == FramePresentation::WindowImage;
    if (oneToOne && asImage && showAsWindowImage(context, window)) {
        noteShownBy(window, FramePresentation::WindowImage);
        return true;
    }
    SDL_Window* const previousWindow = sCurrentWindow;
    if (sCurrentWindow != window && SDL_GL_MakeCurrent(window, context->sdl) != 0) {
        return false;
    }
    blitFrameToWindow(context, window, drawableW, drawableH);
    if (previousWindow != window) {
        restoreCurrent(previousWindow, context);
    }
    noteShownBy(window, FramePresentation::GLBlit);
    return true;
}

} // namespace

const std::string& displayFailureReason() { return sDisplayFailure; }

void noteDisplayFailure(std::string reason) { sDisplayFailure = std::move(reason); }

GLDeviceContext* getDC(NativeWindow* window) {
    if (fails(GLCall::GetDC) || !ensureVideo()) {
        return nullptr;
    }
    // Device contexts are taken every frame; a few fixed slots keep that free of allocation.
    for (GLDeviceContext& dc : sDeviceContexts) {
        if (!dc.inUse) {
            dc = GLDeviceContext{};
            dc.inUse = true;
            dc.window = toSdlWindow(window);
            return &dc;
        }
    }
    return nullptr;
}

void releaseDC(GLDeviceContext* dc) {
    if (dc) {
        dc->inUse = false;
    }
}

int choosePixelFormat(GLDeviceContext* dc, const PixelFormatDescriptor& pfd) {
    if (!dc || fails(GLCall::ChoosePixelFormat)) {
        return 0;
    }
    if (!(pfd.flags & kPfdSupportOpenGL) || pfd.pixelType != kPfdTypeRGBA || pfd.depthBits > 16) {
        return 0;
    }
    switch (pfd.colorBits) {
    case 16:
        return kPixelFormatRGB565;
    case 24:
    case 32:
        return kPixelFormatRGBA8;
    default:
        return 0;
    }
}

bool setPixelFormat(GLDeviceContext* dc, int format, const PixelFormatDescriptor&) {
    if (!dc || fails(GLCall::SetPixelFormat)) {
        return false;
    }
    if (format != kPixelFormatRGBA8 && format != kPixelFormatRGB565) {
        return false;
    }
    if (!dc->window) {
        // Every windowless context has a frame of its own, so nothing ties them to one format.
        dc->windowlessFormat = format;
        return true;
    }
    const int existing = windowFormat(dc);
    if (existing != 0) {
        return existing == format;
    }
    SDL_SetWindowData(dc->window, kPixelFormatKey,
                      reinterpret_cast<void*>(static_cast<std::intptr_t>(format)));
    return true;
}

GLContext* createContext(GLDeviceContext* dc) {
    if (!dc || fails(GLCall::CreateContext)) {
        return nullptr;
    }
    const int format = windowFormat(dc);
    if (format == 0) {
        return nullptr;
    }
    auto* context = new GLContext;
    context->format = format;
    context->host = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!context->host) {
        noteDisplayFailure(sdlReason("no window for an OpenGL context can be made"));
        delete context;
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating a context makes it current; the caller's binding comes back afterwards.
    SDL_Window* const previousWindow = sCurrentWindow;
    GLContext* const previous = sCurrent;
    context->sdl = SDL_GL_CreateContext(context->host);
    bool ok = context->sdl != nullptr;
    if (!ok) {
        noteDisplayFailure(sdlReason("no OpenGL 2.1 compatibility context can be made"));
    } else if (!loadFrameBufferCalls()) {
        ok = false;
        noteDisplayFailure("the OpenGL driver offers no framebuffer objects");
    } else {
        ok = buildFrame(context);
        if (!ok) {
            freeFrame(context);
            noteDisplayFailure("the OpenGL driver cannot make the 800 x 600 frame");
        }
        const auto* const renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        context->softwareRasteriser = renderer && (std::strstr(renderer, "llvmpipe") ||
                                                   std::strstr(renderer, "softpipe") ||
                                                   std::strstr(renderer, "Software Rasterizer"));
        drainErrors();
    }
    if (!ok) {
        if (context->sdl) {
            SDL_GL_DeleteContext(context->sdl);
        }
        SDL_DestroyWindow(context->host);
        delete context;
        context = nullptr;
    }
    restoreCurrent(previousWindow, previous);
    return context;
}

bool makeCurrent(GLDeviceContext* dc, GLContext* context) {
    if (fails(GLCall::MakeCurrent)) {
        return false;
    }
    if (!context) {
        SDL_GL_MakeCurrent(sCurrentWindow, nullptr);
        sCurrent = nullptr;
        sCurrentWindow = nullptr;
        return true;
    }
    SDL_Window* target = context->host;
    if (dc && dc->window) {
        // As with any window system: a context only draws to windows of its own pixel format.
        if (windowFormat(dc) != context->format) {
            return false;
        }
        target = dc->window;
    }
    if (SDL_GL_MakeCurrent(target, context->sdl) != 0) {
        return false;
    }
    sFbo.bindFramebuffer(GL_FRAMEBUFFER, context->frameBuffer);
    sCurrent = context;
    sCurrentWindow = target == context->host ? nullptr : target;
    return true;
}

bool deleteContext(GLContext* context) {
    if (!context) {
        return false;
    }
    SDL_Window* const previousWindow = sCurrentWindow;
    GLContext* const previous = sCurrent == context ? nullptr : sCurrent;
    SDL_GL_MakeCurrent(context->host, context->sdl);
    freeFrame(context);
    SDL_GL_MakeCurrent(context->host, nullptr);
    SDL_GL_DeleteContext(context->sdl);
    SDL_DestroyWindow(context->host);
    delete context;
    if (previous) {
        restoreCurrent(previousWindow, previous);
    } else {
        sCurrent = nullptr;
        sCurrentWindow = nullptr;
    }
    return true;
}

bool swapBuffers(GLDeviceContext* dc) {
    if (!sCurrent || fails(GLCall::SwapBuffers)) {
        return false;
    }
    if (!dc || !dc->window) {
        glFlush();
        return true;
    }
    return presentFrame(sCurrent, dc->window);
}

GLContext* currentContext() {
    return sCurrent;
}

int contextPixelFormat(const GLContext* context) {
    return context ? context->format : 0;
}

bool readFrameRGBA(GLContext* context, std::vector<std::uint8_t>& out) {
    if (!context) {
        return false;
    }
    SDL_Window* const previousWindow = sCurrentWindow;
    GLContext* const previous = sCurrent;
    if (previous != context && SDL_GL_MakeCurrent(context->host, context->sdl) != 0) {
        return false;
    }
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    sFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, context->frameBuffer);
    constexpr std::size_t kRow = static_cast<std::size_t>(kFrameWidth) * 4;
    std::vector<std::uint8_t> bottomUp(kRow * kFrameHeight);
    glReadPixels(0, 0, kFrameWidth, kFrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    const bool ok = glGetError() == GL_NO_ERROR;
    if (previous != context) {
        restoreCurrent(previousWindow, previous);
    }
    if (!ok) {
        return false;
    }
    out.resize(bottomUp.size());
    for (int y = 0; y < kFrameHeight; ++y) {
        std::memcpy(out.data() + kRow * y, bottomUp.data() + kRow * (kFrameHeight - 1 - y), kRow);
    }
    for (std::size_t i = 3; i < out.size(); i += 4) {
        out[i] = 255;
    }
    return true;
}

int displayBitsPerPixel() {
    if (sDisplayBitsOverride != 0) {
        return sDisplayBitsOverride;
    }
    SDL_DisplayMode mode;
    if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 32;
    }
    const int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    if (bits <= 16) {
        return 16;
    }
    return bits == 24 ? 24 : 32;
}

void setDisplayBitsPerPixel(int bits) {
    sDisplayBitsOverride = bits;
}

void setCallFailsForTest(GLCall call, bool callFails) {
    sFails[static_cast<int>(call)] = callFails;
}

void setFramePresentationForTest(FramePresentation how) {
    sForcedPresentation = how;
}

FramePresentation lastFramePresentation(NativeWindow* window) {
    SDL_Window* const sdlWindow = toSdlWindow(window);
    return sdlWindow ? shownBy(sdlWindow) : FramePresentation::None;
}

bool readWindowRGBA(NativeWindow* window, std::vector<std::uint8_t>& out, int& width,
                    int& height) {
    SDL_Window* const sdlWindow = toSdlWindow(window);
    if (!sdlWindow) {
        return false;
    }
    const FramePresentation how = shownBy(sdlWindow);
    if (how == FramePresentation::WindowImage) {
        SDL_Surface* const image = SDL_GetWindowSurface(sdlWindow);
        if (!image) {
            return false;
        }
        SDL_Surface* const rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) {
            return false;
        }
        width = rgba->w;
        height = rgba->h;
        out.resize(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            std::memcpy(out.data() + static_cast<std::size_t>(width) * 4 * y,
                        static_cast<const std::uint8_t*>(rgba->pixels) +
                            static_cast<std::size_t>(rgba->pitch) * y,
                        static_cast<std::size_t>(width) * 4);
        }
        SDL_FreeSurface(rgba);
    } else if (how == FramePresentation::GLBlit) {
        if (!sCurrent) {
            return false;
        }
        SDL_Window* const previousWindow = sCurrentWindow;
        if (sCurrentWindow != sdlWindow && SDL_GL_MakeCurrent(sdlWindow, sCurrent->sdl) != 0) {
            return false;
        }
        SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
        std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(width) * height * 4);
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        sFbo.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        const bool ok = glGetError() == GL_NO_ERROR;
        sFbo.bindFramebuffer(GL_FRAMEBUFFER, sCurrent->frameBuffer);
        if (previousWindow != sdlWindow) {
            restoreCurrent(previousWindow, sCurrent);
        }
        if (!ok) {
            return false;
        }
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        out.resize(bottomUp.size());
        for (int y = 0; y < height; ++y) {
            std::memcpy(out.data() + row * y, bottomUp.data() + row * (height - 1 - y), row);
        }
    } else {
        return false;
    }
    for (std::size_t i = 3; i < out.size(); i += 4) {
        out[i] = 255;
    }
    return true;
}

void keepWindowImagesInMemory() {
    // Over any setting of the environment: an image drawn through a renderer of the window
    // system's own would put a second GL context on a window that ours draws to.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
}

NativeWindow* createGLWindow(const char* title, int width, int height, bool shown) {
    if (!ensureVideo()) {
        return nullptr;
    }
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
    return toNativeWindow(window);
}

void destroyGLWindow(NativeWindow* window) {
    SDL_Window* sdlWindow = toSdlWindow(window);
    if (!sdlWindow) {
        return;
    }
    // The current context moves to its own host window, so it stays usable without this one.
    if (sCurrent && sCurrentWindow == sdlWindow) {
        SDL_GL_MakeCurrent(sCurrent->host, sCurrent->sdl);
        sCurrentWindow = nullptr;
    }
    SDL_DestroyWindow(sdlWindow);
}

bool pumpGLWindowEvents() {
    bool running = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            running = false;
        }
    }
    return running;
}

} // namespace os
