// Pictures drawn in the source: gradients and the shapes of `image N paint`.

#include <algorithm>
#include <cmath>

#include "tools/uic/compiler/UicCompiler_local.h"

namespace uic {

namespace {

// Pixels of uiePng (bytes R, G, B, A) from 0xAARRGGBB, and back.
std::uint32_t pngPixel(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF,
                        b = argb & 0xFF;
    return a << 24 | b << 16 | g << 8 | r;
}
std::uint32_t argbOf(std::uint32_t pixel) {
    return pngPixel(pixel); // the swap of red and blue is its own inverse
}

std::uint32_t lerpColour(std::uint32_t c0, std::uint32_t c1, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = float((c0 >> shift) & 0xFF);
        const float b = float((c1 >> shift) & 0xFF);
        out |= std::uint32_t(int(a + (b - a) * t + 0.5f) & 0xFF) << shift;
    }
    return out;
}

// src (0xAARRGGBB) with its alpha times coverage (0..1), laid over dst.
std::uint32_t over(std::uint32_t dst, std::uint32_t src, float coverage) {
    const float sa = float(src >> 24) / 255.0f * coverage;
    const float da = float(dst >> 24) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    if (oa <= 0.0f) {
        return 0;
    }
    std::uint32_t out = std::uint32_t(oa * 255.0f + 0.5f) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const float s = float((src >> shift) & 0xFF);
        const float d = float((dst >> shift) & 0xFF);
        const float c = (s * sa + d * da * (1.0f - sa)) / oa;
        out |= std::uint32_t(std::min(255.0f, c + 0.5f)) << shift;
    }
    return out;
}

// Signed distance in pixels from the centre of pixel (px, py) to the edge of the rounded
// rectangle (x, y, w, h) with corner radius r: negative inside.
float roundedDistance(int px, int py, int x, int y, int w, int h, int r) {
    const float hw = float(w) * 0.5f, hh = float(h) * 0.5f;
    const float radius = std::min(float(r), std::min(hw, hh));
    const float qx = std::fabs(float(px) + 0.5f - (float(x) + hw)) - (hw - radius);
    const float qy = std::fabs(float(py) + 0.5f - (float(y) + hh)) - (hh - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float coverageInside(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

} // namespace

std::vector<std::uint8_t> gradientPng(int w, int h, std::uint32_t top, std::uint32_t bottom) {
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const float t = h > 1 ? float(y) / float(h - 1) : 0.0f;
        std::fill_n(pixels.begin() + std::ptrdiff_t(y) * w, w,
                    pngPixel(lerpColour(top, bottom, t)));
    }
    return uiePng(w, h, pixels);
}

const std::vector<std::uint8_t>& placeholderPng() {
    static const std::vector<std::uint8_t> png = uiePng(1, 1, {0u});
    return png;
}

// image N paint W H { ... }: shapes painted in order over a transparent canvas. fill, gradient,
// frame, disc and triangle replace the pixels they cover; round, ring and shadow have soft
// (anti-aliased) edges and are laid over what is there.
std::vector<std::uint8_t> Compiler::paint() {
    const int w = int(integer("width", 1, 4096));
    const int h = int(integer("height", 1, 4096));
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h), 0u);
    auto at = [&](int px, int py) -> std::uint32_t& {
        return pixels[std::size_t(py) * std::size_t(w) + std::size_t(px)];
    };
    auto put = [&](int px, int py, std::uint32_t argb) {
        if (px >= 0 && py >= 0 && px < w && py < h) {
            at(px, py) = pngPixel(argb);
        }
    };
    // Calls cover(px, py) for every pixel of the canvas inside (x0, y0, rw, rh) grown by grow.
    auto eachPixel = [&](int x0, int y0, int rw, int rh, int grow, auto&& cover) {
        for (int py = std::max(0, y0 - grow); py < std::min(h, y0 + rh + grow); ++py) {
            for (int px = std::max(0, x0 - grow); px < std::min(w, x0 + rw + grow); ++px) {
                cover(px, py);
            }
        }
    };
    auto blend = [&](int px, int py, std::uint32_t argb, float coverage) {
        if (coverage > 0.0f) {
            at(px, py) = pngPixel(over(argbOf(at(px, py)), argb, coverage));
        }
    };
    expect("{");
    while (nextBlockLine()) {
        const std::string shape =
            identifier("fill, gradient, frame, disc, triangle, round, ring or shadow");
        if (shape == "fill" || shape == "gradient" || shape == "frame") {
            const int x0 = s16("x"), y0 = s16("y"), rw = s16("width"), rh = s16("height");
            const std::uint32_t c0 = colour("colour");
            const std::uint32_t c1 = shape == "gradient" ? colour("colour") : c0;
            const int border = shape == "frame" ? int(integer("frame width", 1, 255)) : 0;
            for (int py = y0; py < y0 + rh; ++py) {
                const float t = rh > 1 ? float(py - y0) / float(rh - 1) : 0.0f;
                for (int px = x0; px < x0 + rw; ++px) {
                    const bool edge = px < x0 + border || px >= x0 + rw - border ||
                                      py < y0 + border || py >= y0 + rh - border;
                    if (border == 0 || edge) {
                        put(px, py, lerpColour(c0, c1, t));
                    }
                }
            }
        } else if (shape == "disc") {
            const int cx = s16("x"), cy = s16("y"), r = int(integer("radius", 0, 4096));
            const std::uint32_t c = colour("colour");
            for (int py = cy - r; py <= cy + r; ++py) {
                for (int px = cx - r; px <= cx + r; ++px) {
                    if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) {
                        put(px, py, c);
                    }
                }
            }
        } else if (shape == "triangle") {
            int v[6];
            for (int& k : v) {
                k = s16("corner");
            }
            const std::uint32_t c = colour("colour");
            auto side = [](int ax, int ay, int bx, int by, int px, int py) {
                return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
            };
            for (int py = 0; py < h; ++py) {
                for (int px = 0; px < w; ++px) {
                    const int a = side(v[0], v[1], v[2], v[3], px, py);
                    const int b = side(v[2], v[3], v[4], v[5], px, py);
                    const int d = side(v[4], v[5], v[0], v[1], px, py);
                    if ((a >= 0 && b >= 0 && d >= 0) || (a <= 0 && b <= 0 && d <= 0)) {
                        put(px, py, c);
                    }
                }
            }
        } else if (shape == "round" || shape == "ring" || shape == "shadow") {
            // round X Y W H R C0 [C1]    a filled rounded rectangle, C0 at the top to C1 at the
            //                            bottom (C0 throughout without C1)
            // ring X Y W H R WIDTH C     its outline, WIDTH pixels inside the edge
            // shadow X Y W H R SPREAD C  the rounded rectangle's shadow: C inside, fading to
            //                            nothing SPREAD pixels outside
            const int x0 = s16("x"), y0 = s16("y");
            const int rw = int(integer("width", 1, 4096)), rh = int(integer("height", 1, 4096));
            const int r = int(integer("corner radius", 0, 2048));
            const int size =
                shape == "round"
                    ? 0
                    : int(integer(shape == "ring" ? "ring width" : "shadow spread", 1, 255));
            const std::uint32_t c0 = colour("colour");
            const std::uint32_t c1 = shape == "round" && !atLineEnd() ? colour("colour") : c0;
            if (shape == "round") {
                eachPixel(x0, y0, rw, rh, 0, [&](int px, int py) {
                    const float t = rh > 1 ? float(py - y0) / float(rh - 1) : 0.0f;
                    blend(px, py, lerpColour(c0, c1, t),
                          coverageInside(roundedDistance(px, py, x0, y0, rw, rh, r)));
                });
            } else if (shape == "ring") {
                eachPixel(x0, y0, rw, rh, 0, [&](int px, int py) {
                    const float d = roundedDistance(px, py, x0, y0, rw, rh, r);
                    blend(px, py, c0, coverageInside(d) - coverageInside(d + float(size)));
                });
            } else {
                eachPixel(x0, y0, rw, rh, size, [&](int px, int py) {
                    const float d = roundedDistance(px, py, x0, y0, rw, rh, r);
                    const float fade = std::clamp(1.0f - d / float(size), 0.0f, 1.0f);
                    blend(px, py, c0, d <= 0.0f ? 1.0f : fade * fade);
                });
            }
        } else {
            fail("unknown paint shape '" + shape + "'");
        }
        expectLineEnd();
    }
    return uiePng(w, h, pixels);
}

} // namespace uic
