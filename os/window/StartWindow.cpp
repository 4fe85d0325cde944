/*
 * Paints the start image and the window icon in memory, from arithmetic alone, and puts the image
 * into the start window. A Canvas collects the layers, each blended over those before it, so the
 * order of drawing decides what lies on top. createStartWindow makes the window hidden; once it is
 * shown, a paint message reaches its procedure, which calls redrawStartWindow to copy the stored
 * image to the window.
 */
#include "os/window/StartWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "os/window/WindowInternal.h"

namespace os {

namespace {

constexpr float kPi = 3.14159265f;

// Pixels start as transparent black, four bytes R, G, B, A each, row after row: pixel (x, y)
// begins at (y * w + x) * 4.
struct Canvas {
    int w;
    int h;
    std::vector<std::uint8_t> px;

    Canvas(int width, int height) : w(width), h(height), px(std::size_t(width) * height * 4, 0) {}

    // Blends colour (0..1 channels) over the pixel with coverage a.
    void blend(int x, int y, float r, float g, float b, float a) {
        // Shapes may reach past the edges, since this test drops what lies outside; disc, glow and
        // box rely on it and do no clipping.
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0f) {
            return;
        }
        a = std::min(a, 1.0f);
        std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
        const float inv = 1.0f - a;
        // Old and new are mixed by coverage and the fraction is cut off: 100 under full red at a =
        // 0.5 gives 50 + 127.5, stored as 177.
        p[0] = std::uint8_t(std::clamp(p[0] * inv + r * 255.0f * a, 0.0f, 255.0f));
        p[1] = std::uint8_t(std::clamp(p[1] * inv + g * 255.0f * a, 0.0f, 255.0f));
        p[2] = std::uint8_t(std::clamp(p[2] * inv + b * 255.0f * a, 0.0f, 255.0f));
        p[3] = std::uint8_t(std::clamp(p[3] * inv + 255.0f * a, 0.0f, 255.0f));
    }

    // A soft disc: full inside radius, fading over one pixel, times strength.
    void disc(float cx, float cy, float radius, float r, float g, float b, float strength) {
        const int x0 = int(std::floor(cx - radius - 1));
        const int x1 = int(std::ceil(cx + radius + 1));
        const int y0 = int(std::floor(cy - radius - 1));
        const int y1 = int(std::ceil(cy + radius + 1));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Measured from the pixel's centre. With radius 10, coverage is 1 up to distance
                // 9.5, 0.5 at 10 and 0 from 10.5 on.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                blend(x, y, r, g, b, std::clamp(radius + 0.5f - d, 0.0f, 1.0f) * strength);
            }
        }
    }

    // A glow: coverage falling off with the square of the distance.
    void glow(float cx, float cy, float radius, float r, float g, float b, float strength) {
        const int x0 = int(cx - radius);
        const int x1 = int(cx + radius);
        const int y0 = int(cy - radius);
        const int y1 = int(cy + radius);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
                if (d < 1.0f) {
                    blend(x, y, r, g, b, (1.0f - d) * (1.0f - d) * strength);
                }
            }
        }
    }

    void box(int x, int y, int bw, int bh, float r, float g, float b) {
        for (int j = 0; j < bh; ++j) {
            for (int i = 0; i < bw; ++i) {
                // A lighter top-left edge and a darker bottom-right edge.
                float shade = 1.0f;
                // In the corners where both edges meet the light one wins, as it is tested first.
                if (i < 2 || j < 2) {
                    shade = 1.3f;
                } else if (i >= bw - 2 || j >= bh - 2) {
                    shade = 0.6f;
                }
                blend(x + i, y + j, std::min(r * shade, 1.0f), std::min(g * shade, 1.0f),
                      std::min(b * shade, 1.0f), 1.0f);
            }
        }
    }
};

// A curl of glowing motes winding into a ball: the wisp.
void drawWisp(Canvas& c, float cx, float cy, float size) {
    for (int i = 0; i < 90; ++i) {
        // t runs from 0 to just under 1 while the curl makes 1.6 turns (3.2 pi) and its radius
        // shrinks from 1.12 to about 0.13 of size; the motes grow and brighten on the way in.
        const float t = float(i) / 90.0f;
        const float angle = t * 3.2f * kPi;
        const float radius = size * (1.0f - t) + size * 0.12f;
        const float x = cx + std::cos(angle) * radius;
        const float y = cy + std::sin(angle) * radius * 0.7f;
        c.glow(x, y, 2.0f + 6.0f * t, 0.75f, 0.95f, 1.0f, 0.25f + 0.5f * t);
    }
    c.glow(cx, cy, size * 0.55f, 0.6f, 0.9f, 1.0f, 0.9f);
    c.disc(cx, cy, size * 0.18f, 0.95f, 1.0f, 1.0f, 1.0f);
}

// Answers 0 to every message; an exposed start window draws its image again.
LResult startWindowProcedure(WindowHandle window, MessageId message, WParam, LParam) {
    if (message == kMsgPaint) {
        redrawStartWindow(window);
    }
    return 0;
}

} // namespace

std::vector<std::uint8_t> startImagePixels() {
    Canvas c(kStartImageWidth, kStartImageHeight);
    // Dusk sky from deep blue at the top to violet at the horizon.
    for (int y = 0; y < c.h; ++y) {
        const float t = float(y) / float(c.h - 1);
        for (int x = 0; x < c.w; ++x) {
            // Full coverage replaces the pixel and makes it opaque, so the sky has to come first.
            c.blend(x, y, 0.06f + 0.30f * t, 0.05f + 0.10f * t, 0.20f + 0.25f * t, 1.0f);
        }
    }
    // Stars, placed by a fixed integer hash so the image is the same on every run.
    for (int i = 0; i < 60; ++i) {
        const std::uint32_t hx = (std::uint32_t(i) * 2654435761u) >> 7;
        const std::uint32_t hy = (std::uint32_t(i) * 40503u + 977u) * 2246822519u >> 9;
        const int x = int(hx % std::uint32_t(c.w));
        const int y = int(hy % std::uint32_t(c.h * 2 / 3));
        c.blend(x, y, 1.0f, 1.0f, 0.9f, 0.4f + 0.1f * float(i % 6));
    }
    // A wall of blocks along the bottom, in four bands of colour.
    const float band[4][3] = {
        {0.85f, 0.30f, 0.25f}, {0.95f, 0.70f, 0.20f}, {0.30f, 0.75f, 0.40f}, {0.30f, 0.50f, 0.90f}};
    for (int row = 0; row < 4; ++row) {
        const int offset = (row % 2) * 12;
        // Odd rows are shifted by half a step, so column -1 fills their left end; with 400 pixels
        // the columns run to 16, and blend cuts the overhang.
        for (int col = -1; col < c.w / 24 + 1; ++col) {
            c.box(col * 24 + offset, c.h - 16 - row * 12, 22, 10, band[row][0], band[row][1],
                  band[row][2]);
        }
    }
    drawWisp(c, c.w * 0.5f, c.h * 0.42f, 70.0f);
    // A thin frame.
    for (int x = 0; x < c.w; ++x) {
        c.blend(x, 0, 0.8f, 0.9f, 1.0f, 0.8f);
        c.blend(x, c.h - 1, 0.8f, 0.9f, 1.0f, 0.8f);
    }
    for (int y = 0; y < c.h; ++y) {
        c.blend(0, y, 0.8f, 0.9f, 1.0f, 0.8f);
        c.blend(c.w - 1, y, 0.8f, 0.9f, 1.0f, 0.8f);
    }
    return c.px;
}

std::vector<std::uint8_t> iconPixels() {
    Canvas c(kIconSize, kIconSize);
    // The corners outside the disc stay transparent. The wisp fits inside: its outermost mote is
    // centred 12.32 from the middle and reaches 2 further, to 14.32 of 14.5.
    c.disc(16.0f, 16.0f, 14.5f, 0.10f, 0.12f, 0.35f, 1.0f);
    drawWisp(c, 16.0f, 16.0f, 11.0f);
    return c.px;
}

WindowHandle createStartWindow() {
    // Without SDL_WINDOW_OPENGL the window can be drawn through its window surface, and
    // destroyWindow takes the plain SDL path.
    return detail::createSpecialWindow(
        startWindowProcedure, "Tumble Wisp",
        SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR, SDL_WINDOWPOS_CENTERED,
        SDL_WINDOWPOS_CENTERED, kStartImageWidth, kStartImageHeight);
}

void redrawStartWindow(WindowHandle window) {
    SDL_Window* sdl = detail::sdlWindow(window);
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN)) {
        return;
    }
    // Painted at the first use and kept, as the surface below only borrows these bytes.
    static std::vector<std::uint8_t> sPixels = startImagePixels();
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
        sPixels.data(), kStartImageWidth, kStartImageHeight, 32, kStartImageWidth * 4,
        SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* target = SDL_GetWindowSurface(sdl);
    if (image && target) {
        SDL_BlitSurface(image, nullptr, target, nullptr);
        SDL_UpdateWindowSurface(sdl);
    }
    if (image) {
        SDL_FreeSurface(image);
    }
}

} // namespace os
