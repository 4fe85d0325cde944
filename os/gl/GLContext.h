#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Our window-system binding for OpenGL: device contexts, pixel formats and rendering contexts in
// the shape the OpenGL renderer expects, over SDL2 and Mesa.
//
// Every context renders into an offscreen frame (a framebuffer object) of kFrameWidth x
// kFrameHeight pixels that this layer owns: colour RGBA8 or RGB565 by the pixel format, 16-bit
// depth. Making a context current binds that frame for drawing and reading, so the renderer never
// sees the window's own buffers. `swapBuffers` copies the frame to the window, scaled to its
// drawable size and letterboxed, when the device context has one, and leaves the frame as it is:
// the next frame's first read (the frame grab) sees the frame just shown.
//
// A context does not need a window: each one keeps a hidden host window of its own, so it can be
// made current without a window, outlive the window it first drew to, and be made current on a
// later one.
//
// Main thread only.
namespace os {

// The window a context draws to (an SDL window inside os/, see os/gl/NativeWindow.h); null means
// no window.
struct NativeWindow;
struct GLDeviceContext;
struct GLContext;

constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;

// Pixel format request, field by field as a Windows pixel format descriptor; fields we do not
// use stay 0.
constexpr std::uint32_t kPfdDoubleBuffer = 0x01;
constexpr std::uint32_t kPfdDrawToWindow = 0x04;
constexpr std::uint32_t kPfdSupportOpenGL = 0x20;
constexpr std::uint8_t kPfdTypeRGBA = 0;

struct PixelFormatDescriptor {
    std::uint16_t size = sizeof(PixelFormatDescriptor);
    std::uint16_t version = 1;
    std::uint32_t flags = 0;
    std::uint8_t pixelType = kPfdTypeRGBA;
    std::uint8_t colorBits = 0;
    std::uint8_t alphaBits = 0;
    std::uint8_t depthBits = 0;
    std::uint8_t stencilBits = 0;
};

// Pixel format numbers returned by choosePixelFormat.
constexpr int kPixelFormatRGBA8 = 1;  // 24 or 32 colour bits: an RGBA8 frame
constexpr int kPixelFormatRGB565 = 2; // 16 colour bits: an RGB565 frame

// The device context of window (null: the windowless surface). Cheap and allocation-free; pair
// every call with releaseDC. Null when the video system cannot start, when 16 are already held,
// or when a test forced the failure.
GLDeviceContext* getDC(NativeWindow* window);
// Forgets a device context from getDC; null is allowed.
void releaseDC(GLDeviceContext* dc);

// The format that meets pfd: kPixelFormatRGBA8 or kPixelFormatRGB565; 0 when the request cannot
// be met (no OpenGL support asked, a colour-index type, colour bits other than 16, 24 or 32,
// depth bits above 16).
int choosePixelFormat(GLDeviceContext* dc, const PixelFormatDescriptor& pfd);
// Gives the window of dc its pixel format. A window takes one format for its life: setting the
// same one again succeeds, a different one fails. A windowless dc takes any format (each
// windowless context has a frame of its own). False for a null dc or an unknown format.
bool setPixelFormat(GLDeviceContext* dc, int format, const PixelFormatDescriptor& pfd);

// A compatibility-profile context with its frame, in the pixel format of dc's window; null when
// dc has no pixel format or the context or frame cannot be made. A fresh context has no pending
// GL error. The caller owns it (deleteContext).
GLContext* createContext(GLDeviceContext* dc);
// Makes context current on dc's window (or on its host window when dc has none) and binds its
// frame. (null, null) makes no context current. False when the binding fails.
bool makeCurrent(GLDeviceContext* dc, GLContext* context);
// Frees the context and its frame; when it is current, no context is current afterwards. False
// for null.
bool deleteContext(GLContext* context);
// Shows the current context's frame in dc's window and keeps the frame. Without a window nothing
// is shown and true is returned. False when no context is current. A window of the frame's own
// size shows it 1:1: on a software rasteriser as the window's shared-memory image (read once,
// no GL drawing or swap), otherwise by an unscaled GL copy and a swap without waiting for the
// display (the swap interval is set once per window); a window of any other size (full screen
// on a larger display) gets the frame scaled and letterboxed through GL.
bool swapBuffers(GLDeviceContext* dc);

// How the last frame shown in a window reached it.
enum class FramePresentation : std::uint8_t {
    None,        // nothing shown yet
    WindowImage, // the window's shared-memory image
    GLBlit,      // a GL copy (scaled when the window is not the frame's size) and a swap
};
// Test hook: GLBlit or WindowImage decides how a 1:1 window is shown on any rasteriser (a
// window without an image still falls back to GL); None goes back to the choice by rasteriser.
void setFramePresentationForTest(FramePresentation how);
// How the last frame reached window; None for null or before the first.
FramePresentation lastFramePresentation(NativeWindow* window);
// Test hook: what window shows, as width x height RGBA bytes, rows top to bottom, alpha 255: its
// image, or after a GL swap the window's back buffer, which Mesa keeps across the swap (needs a
// current context). False when nothing was shown in it or it cannot be read.
bool readWindowRGBA(NativeWindow* window, std::vector<std::uint8_t>& out, int& width,
                    int& height);

// The current context, or null.
GLContext* currentContext();
// The context's pixel format (kPixelFormatRGBA8 or kPixelFormatRGB565).
int contextPixelFormat(const GLContext* context);

// Test and tool hook: the context's kept frame as kFrameWidth x kFrameHeight RGBA bytes, rows top
// to bottom, alpha 255 (as a window shows it). The current context is left as it was. False for
// null or when the frame cannot be read.
bool readFrameRGBA(GLContext* context, std::vector<std::uint8_t>& out);

// Bits per pixel the display runs at: 16, 24 or 32. The desktop's depth unless set.
int displayBitsPerPixel();
// Sets the display depth that displayBitsPerPixel reports (the window layer when it enters an
// emulated mode, tests); 0 goes back to the desktop's.
void setDisplayBitsPerPixel(int bits);

// Why the last call of this layer that needed the display or a rendering context failed, in
// words for the person starting the program ("no display is named: DISPLAY is not set"); empty
// while none failed. The window code notes its own failures here too, so one place answers "why
// can no window be opened".
const std::string& displayFailureReason();
void noteDisplayFailure(std::string reason);

// Calls that a test can make fail.
enum class GLCall : std::uint8_t {
    GetDC,
    ChoosePixelFormat,
    SetPixelFormat,
    CreateContext,
    MakeCurrent,
    SwapBuffers,
};
void setCallFailsForTest(GLCall call, bool fails);

// A window for tools that draw without the game's window layer: title, client size in pixels,
// shown or hidden. Null when it cannot be made. destroyGLWindow frees it (null allowed).
NativeWindow* createGLWindow(const char* title, int width, int height, bool shown);
void destroyGLWindow(NativeWindow* window);
// Handles pending window-system events for such windows (keeps a shown window responsive);
// false once a quit was asked for (window closed).
bool pumpGLWindowEvents();

} // namespace os
