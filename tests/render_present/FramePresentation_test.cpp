// How a frame reaches a window: what the window shows after the swap, by window size, pixel
// format and presentation path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "os/gl/GLContext.h"
#include "render/GLRenderer.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Four quarters of different colours tell a flipped, mirrored or channel-swapped picture from
// the right one.
constexpr ColorRGBA kTopLeft = 0xFFFF0000u;
constexpr ColorRGBA kTopRight = 0xFF00FF00u;
constexpr ColorRGBA kBottomLeft = 0xFF0000FFu;
constexpr ColorRGBA kBottomRight = 0xFFFFFF80u;

void drawQuarters(GLRenderer& renderer) {
    renderer.begin2D();
    renderer.fillRectColor(kTopLeft, 0, 0, 400, 300);
    renderer.fillRectColor(kTopRight, 400, 0, 400, 300);
    renderer.fillRectColor(kBottomLeft, 0, 300, 400, 300);
    renderer.fillRectColor(kBottomRight, 400, 300, 400, 300);
}

std::uint32_t rgbOf(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
}

struct PresentCase {
    const char* name;
    int windowW, windowH;
    os::FramePresentation forced;   // None: the rasteriser's own choice
    os::FramePresentation expected; // how the frame reached the window
    int tolerance;                  // per channel, against the drawn colours
};

// Presents two frames of quarters in a new window of the case's size through the renderer's
// context, then checks what the window shows and that the frame is kept.
void checkShown(GLRenderer& renderer, const PresentCase& c) {
    os::setFramePresentationForTest(c.forced);
    os::NativeWindow* window = os::createGLWindow("present", c.windowW, c.windowH, true);
    ASSERT_NE(window, nullptr) << c.name;
    // As the renderer's device set-up does for its own window: the context's pixel format.
    os::GLDeviceContext* dc = os::getDC(window);
    os::PixelFormatDescriptor pfd;
    ASSERT_TRUE(os::setPixelFormat(dc, os::contextPixelFormat(renderer.renderingContext()), pfd));
    os::releaseDC(dc);
    for (int frame = 0; frame < 2; ++frame) { // the second frame: the window set up already
        ASSERT_TRUE(renderer.beginFrame(window, 0, kClearColor | kClearDepth)) << c.name;
        renderer.clearFrame(window, 0xFF000000u, kClearColor | kClearDepth);
        drawQuarters(renderer);
        ASSERT_TRUE(renderer.endFrame());
    }
    EXPECT_EQ(os::lastFramePresentation(window), c.expected) << c.name;

    ASSERT_TRUE(renderer.beginFrame(window, 0, 0)); // a current context for the read
    std::vector<std::uint8_t> shown;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(os::readWindowRGBA(window, shown, w, h)) << c.name;
    ASSERT_EQ(w, c.windowW) << c.name;
    ASSERT_EQ(h, c.windowH) << c.name;
    const float scale = std::min(float(w) / 800.0f, float(h) / 600.0f);
    const int pictureW = int(800.0f * scale + 0.5f);
    const int pictureH = int(600.0f * scale + 0.5f);
    const int left = (w - pictureW) / 2;
    const int top = (h - pictureH) / 2;
    const struct {
        float u, v; // inside the picture, 0..1 from its top left
        ColorRGBA colour;
    } probes[] = {{0.1f, 0.1f, kTopLeft},    {0.9f, 0.1f, kTopRight},
                  {0.1f, 0.9f, kBottomLeft}, {0.9f, 0.9f, kBottomRight},
                  {0.0f, 0.0f, kTopLeft},    {0.999f, 0.999f, kBottomRight}};
    for (const auto& p : probes) {
        const int x = left + int(p.u * float(pictureW));
        const int y = top + int(p.v * float(pictureH));
        EXPECT_TRUE(nearRgb(rgbOf(shown, w, x, y), p.colour & 0xFFFFFFu, c.tolerance))
            << c.name << " at " << x << "," << y << ": " << std::hex << rgbOf(shown, w, x, y);
    }
    if (left > 0) {
        EXPECT_EQ(rgbOf(shown, w, left / 2, h / 2), 0u) << c.name << ": bar left of the picture";
        EXPECT_EQ(rgbOf(shown, w, w - 1 - left / 2, h / 2), 0u) << c.name << ": bar right of it";
    }
    if (top > 0) {
        EXPECT_EQ(rgbOf(shown, w, w / 2, top / 2), 0u) << c.name << ": bar above the picture";
    }
    // The frame stays as drawn after it was shown.
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(os::readFrameRGBA(renderer.renderingContext(), kept));
    EXPECT_TRUE(nearRgb(rgbOf(kept, 800, 599, 450), kBottomRight & 0xFFFFFFu, c.tolerance))
        << c.name;
    renderer.endFrame();
    os::destroyGLWindow(window);
}

// Each case against one context of the display's depth (0: the desktop's), in turn.
void checkAll(int displayBits, std::initializer_list<PresentCase> cases) {
    resetBlendWord();
    os::setDisplayBitsPerPixel(displayBits);
    {
        GLRenderer renderer(800, 600);
        ASSERT_TRUE(renderer.createDevice());
        for (const PresentCase& c : cases)
            checkShown(renderer, c);
    }
    os::setFramePresentationForTest(os::FramePresentation::None);
    os::setDisplayBitsPerPixel(0);
    resetBlendWord();
}

} // namespace

// The window shows the frame upright with its colours, wherever it went: the window image at the
// frame's size on this software rasteriser, an unscaled GL copy when forced, a letterboxed GL
// scale in a window of another size (black bars, the picture centred at the largest size that
// fits), and a 16-bit frame quantised as drawn. The frame itself is kept for the next grab.
TEST(FramePresentation, TheWindowShowsTheFrameUpright) {
    using os::FramePresentation;
    checkAll(
        0, {
               {"one to one", 800, 600, FramePresentation::None, FramePresentation::WindowImage, 0},
               {"one to one through GL", 800, 600, FramePresentation::GLBlit,
                FramePresentation::GLBlit, 0},
               {"wider window", 1000, 700, FramePresentation::None, FramePresentation::GLBlit, 2},
               {"taller window", 640, 600, FramePresentation::None, FramePresentation::GLBlit, 2},
           });
    checkAll(16, {{"16-bit frame one to one", 800, 600, FramePresentation::None,
                   FramePresentation::WindowImage, 8}});
}
