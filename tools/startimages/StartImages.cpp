/*
 * Paints the title card, the loading card and the logo on a canvas of floats, and writes a canvas
 * as an 8-bit PNG. The shapes end in one of two canvas operations: blend covers what is there,
 * while add puts light on top and may pass 1. Colours are cut to range only when pixels() turns
 * them into bytes. Later painting lies over earlier, so the cards are built from back to front,
 * sky and stars first and lettering last. The stars come from a random source with a fixed seed,
 * which keeps the pictures repeatable.
 */
#include "tools/startimages/StartImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PixelImage.h"
#include "core/Random.h"

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Glyphs of the lettering, 5 x 7 cells, one row per string, '#' set.
struct Glyph {
    char letter;
    // Each row needs all five characters, blanks included, since lettering reads columns 0..4
    // without checking the length.
    const char* rows[7];
};
// Holds just the capitals of TUMBLE, WISP and LOADING; a new text may need new entries, because
// lettering leaves a gap for a letter it cannot find.
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
};

const Glyph* findGlyph(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.letter == c) {
            return &g;
        }
    }
    return nullptr;
}

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

} // namespace

// All zero means transparent black, which the logo keeps as its background. The sizes are widened
// first so that the product is not computed in int.
Canvas::Canvas(int canvasWidth, int canvasHeight)
    : width(canvasWidth), height(canvasHeight),
      rgba(static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight) * 4,
           0.0f) {}

void Canvas::blend(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= width || y >= height || a <= 0.0f) {
        return;
    }
    float* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     4];
    a = clamp01(a);
    p[0] = p[0] * (1.0f - a) + r * a;
    p[1] = p[1] * (1.0f - a) + g * a;
    p[2] = p[2] * (1.0f - a) + b * a;
    // Alpha closes part of the gap to 1: 0.5 over 0.5 gives 0.75, and an opaque pixel stays
    // opaque.
    p[3] = p[3] + (1.0f - p[3]) * a;
}

void Canvas::add(int x, int y, float r, float g, float b) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    float* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     4];
    p[0] += r;
    p[1] += g;
    p[2] += b;
    // Light on a transparent pixel would not show, so alpha rises to the brightest channel of this
    // light: (0.2, 0.4, 0.5) lifts it to at least 0.5. It never falls, and an opaque background is
    // not changed.
    p[3] = std::max(p[3], clamp01(std::max(r, std::max(g, b))));
}

std::vector<std::uint32_t> Canvas::pixels() const {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float* p = &rgba[i * 4];
        auto byte = [](float v) {
            return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0f));
        };
        out[i] = byte(p[3]) << 24 | byte(p[2]) << 16 | byte(p[1]) << 8 | byte(p[0]);
    }
    return out;
}

namespace {

void verticalGradient(Canvas& c, Colour top, Colour middle, Colour bottom) {
    for (int y = 0; y < c.height; ++y) {
        // Divided by height - 1 so that the last row reaches exactly 1; the canvas needs at least
        // two rows. The middle colour lies at 0.6 of the height, and row 300 of 600 is about 83 %
        // of the way to it.
        const float t = static_cast<float>(y) / static_cast<float>(c.height - 1);
        const Colour col =
            t < 0.6f ? mix(top, middle, t / 0.6f) : mix(middle, bottom, (t - 0.6f) / 0.4f);
        for (int x = 0; x < c.width; ++x) {
            c.blend(x, y, col.r, col.g, col.b, 1.0f);
        }
    }
}

// An additive soft glow: intensity falling off as exp(-(d / radius)^2).
void glow(Canvas& c, float cx, float cy, float radius, Colour col, float intensity) {
    // Three radii out the light is down to exp(-9), about 0.0001 of the intensity and far below
    // the cut-off of 0.002, so the edge of the square does not show.
    const int reach = static_cast<int>(radius * 3.0f) + 1;
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / radius;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / radius;
            const float k = intensity * std::exp(-(dx * dx + dy * dy));
            if (k > 0.002f) {
                c.add(x, y, col.r * k, col.g * k, col.b * k);
            }
        }
    }
}

// A filled disc with a one-pixel soft edge.
void disc(Canvas& c, float cx, float cy, float radius, Colour col, float alpha) {
    const int reach = static_cast<int>(radius) + 2;
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Coverage falls from 1 to 0 across the rim: with a radius of 3.5 it is 1 at distance
            // 3, 0.5 at 3.5 and 0 at 4.
            c.blend(x, y, col.r, col.g, col.b, alpha * clamp01(radius - d + 0.5f));
        }
    }
}

// Rolling hills: the ground below a sum of sines, shaded from rim to foot.
void hills(Canvas& c, float base, float amplitude, float phase, Colour rim, Colour foot) {
    for (int x = 0; x < c.width; ++x) {
        const float fx = static_cast<float>(x);
        // The weights add up to 1, so the ridge stays within amplitude of base: 470 and 26 keep it
        // between rows 444 and 496. Rows count downwards, so a positive sine raises the hill.
        const float top = base - amplitude * (0.6f * std::sin(fx * 0.006f + phase) +
                                              0.4f * std::sin(fx * 0.017f + phase * 2.3f));
        for (int y = static_cast<int>(top) - 1; y < c.height; ++y) {
            // The share of the row that lies below the ridge, for a smooth edge: a ridge at 470.25
            // covers row 470 by 0.75 and row 469 not at all.
            const float cover = clamp01(static_cast<float>(y) + 1.0f - top);
            const float t = clamp01((static_cast<float>(y) - top) / 120.0f);
            const Colour col = mix(rim, foot, t);
            c.blend(x, y, col.r, col.g, col.b, cover);
        }
    }
}

void stars(Canvas& c, RandomSource& random, int count, float maxY) {
    for (int i = 0; i < count; ++i) {
        // Each star takes four draws in this order. Another draw, or another order, would move the
        // stars and change the image.
        const float x = static_cast<float>(random.next() % c.width);
        const float y = static_cast<float>(random.next()) / 32768.0f * maxY;
        const float size = 0.4f + static_cast<float>(random.next() % 100) / 100.0f;
        const float shine = 0.3f + static_cast<float>(random.next() % 70) / 100.0f;
        glow(c, x, y, size, {0.9f, 0.92f, 1.0f}, shine);
    }
}

// The wisp: a bright core with a halo and a tail of fading sparks curling behind it.
void wisp(Canvas& c, float cx, float cy, float scale, float tailTurn) {
    for (int i = 30; i >= 1; --i) {
        // Runs from 1 at the far end of the tail down towards the core. At 0.5 a spark has a
        // radius of 1.6 scale before the stretching below and an intensity of 0.275; at 1 the
        // intensity is 0 and nothing is drawn.
        const float t = static_cast<float>(i) / 30.0f;
        const float angle = tailTurn + t * 2.6f;
        const float radius = scale * (0.5f + 2.2f * t);
        const float x = cx - std::cos(angle) * radius * 1.4f;
        const float y = cy + std::sin(angle) * radius * 0.6f + t * scale * 0.8f;
        glow(c, x, y, scale * (0.28f - 0.2f * t), {0.45f, 0.85f, 1.0f}, 0.55f * (1.0f - t));
    }
    glow(c, cx, cy, scale * 1.6f, {0.25f, 0.55f, 1.0f}, 0.35f);
    glow(c, cx, cy, scale * 0.7f, {0.6f, 0.9f, 1.0f}, 0.8f);
    // Painted last and opaque, so it replaces the light summed up in the middle with one even
    // near-white.
    disc(c, cx, cy, scale * 0.32f, {1.0f, 1.0f, 0.97f}, 1.0f);
}

// Text in the block letters: each set cell a rounded square of cell pixels, with a drop shadow
// and a top-to-bottom fill gradient. (x, y) is the top-left corner; returns the drawn width.
float lettering(Canvas& c, const char* text, float x, float y, float cell, Colour topColour,
                Colour bottomColour, bool shadow) {
    const float advance = cell * 6.0f;
    const float textHeight = cell * 7.0f;
    // The shadows of the whole text get a pass of their own, so that none falls on the face of a
    // neighbouring letter. Without a shadow the loop starts at pass 1.
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        const float offset = pass == 0 ? cell * 0.35f : 0.0f;
        float penX = x;
        for (const char* p = text; *p != '\0'; ++p, penX += advance) {
            const Glyph* glyph = findGlyph(*p);
            if (glyph == nullptr) {
                continue;
            }
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph->rows[row][col] != '#') {
                        continue;
                    }
                    const float x0 = penX + static_cast<float>(col) * cell + offset;
                    const float y0 = y + static_cast<float>(row) * cell + offset;
                    const float rounding = cell * 0.3f;
                    for (int py = static_cast<int>(y0) - 1; py <= static_cast<int>(y0 + cell) + 1;
                         ++py) {
                        for (int px = static_cast<int>(x0) - 1;
                             px <= static_cast<int>(x0 + cell) + 1; ++px) {
                            // Signed distance to a rounded box slightly larger than the cell, so
                            // neighbouring cells merge into strokes.
                            const float hx = cell * 0.5f + 1.2f;
                            // Distance beyond a box shrunk by rounding, which d takes off again to
                            // round the corners. For a cell of 11, hx is 6.7 and rounding 3.3: at
                            // 6.7 beside the centre qx is 3.3, d is 0 and the coverage 0.5; at the
                            // centre d is -6.7 and the coverage 1.
                            const float qx =
                                std::fabs(static_cast<float>(px) + 0.5f - (x0 + cell * 0.5f)) - hx +
                                rounding;
                            const float qy =
                                std::fabs(static_cast<float>(py) + 0.5f - (y0 + cell * 0.5f)) - hx +
                                rounding;
                            const float outside =
                                std::sqrt(std::max(qx, 0.0f) * std::max(qx, 0.0f) +
                                          std::max(qy, 0.0f) * std::max(qy, 0.0f));
                            const float d = outside + std::min(std::max(qx, qy), 0.0f) - rounding;
                            const float cover = clamp01(0.5f - d);
                            if (cover <= 0.0f) {
                                continue;
                            }
                            if (pass == 0) {
                                c.blend(px, py, 0.02f, 0.02f, 0.08f, cover * 0.6f);
                            } else {
                                // Measured from the top of the text, not of the cell, so one
                                // gradient runs through the whole letter.
                                const float t = clamp01((static_cast<float>(py) - y) / textHeight);
                                const Colour fill = mix(topColour, bottomColour, t);
                                c.blend(px, py, fill.r, fill.g, fill.b, cover);
                            }
                        }
                    }
                }
            }
        }
    }
    return advance * static_cast<float>(std::strlen(text)) - cell;
}

// Must agree with the width lettering draws, since callers use it to centre a line: six cells per
// letter less the last gap, so WISP at a cell of 11 is 253 wide.
float letteringWidth(const char* text, float cell) {
    return cell * 6.0f * static_cast<float>(std::strlen(text)) - cell;
}

} // namespace

Canvas paintSplash() {
    Canvas c(800, 600);
    verticalGradient(c, {0.03f, 0.03f, 0.14f}, {0.16f, 0.10f, 0.36f}, {0.45f, 0.22f, 0.40f});
    RandomSource random(2024);
    stars(c, random, 260, 380.0f);
    glow(c, 400.0f, 470.0f, 260.0f, {0.55f, 0.30f, 0.45f}, 0.35f); // dusk behind the hills
    // The far ridge comes first; the nearer, darker one then covers its foot.
    hills(c, 470.0f, 26.0f, 0.7f, {0.16f, 0.12f, 0.30f}, {0.07f, 0.05f, 0.15f});
    hills(c, 530.0f, 20.0f, 2.9f, {0.09f, 0.07f, 0.20f}, {0.03f, 0.02f, 0.08f});
    wisp(c, 560.0f, 330.0f, 46.0f, 0.3f);
    const float cell = 11.0f;
    const char* title1 = "TUMBLE";
    const char* title2 = "WISP";
    lettering(c, title1, 400.0f - letteringWidth(title1, cell) * 0.5f, 110.0f, cell,
              {1.0f, 0.95f, 0.70f}, {1.0f, 0.62f, 0.25f}, true);
    lettering(c, title2, 400.0f - letteringWidth(title2, cell) * 0.5f, 110.0f + cell * 9.0f, cell,
              {0.75f, 0.95f, 1.0f}, {0.35f, 0.70f, 1.0f}, true);
    return c;
}

Canvas paintLoader() {
    Canvas c(800, 600);
    verticalGradient(c, {0.02f, 0.02f, 0.08f}, {0.06f, 0.05f, 0.18f}, {0.10f, 0.06f, 0.20f});
    RandomSource random(77);
    stars(c, random, 140, 600.0f);
    // A ring of twelve sparks around the wisp, brightening around the circle like a spinner.
    const float cx = 400.0f;
    const float cy = 270.0f;
    for (int i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) / 12.0f * 2.0f * kPi;
        const float x = cx + std::cos(angle) * 110.0f;
        const float y = cy + std::sin(angle) * 110.0f;
        // Divided by 11 so that the last spark reaches full brightness, while the angle divides by
        // 12 so that it does not land on the first.
        const float bright = 0.25f + 0.75f * static_cast<float>(i) / 11.0f;
        glow(c, x, y, 9.0f, {0.5f, 0.85f, 1.0f}, bright);
        disc(c, x, y, 3.5f, {0.9f, 0.97f, 1.0f}, bright);
    }
    wisp(c, cx, cy, 30.0f, 1.2f);
    const float cell = 7.0f;
    const char* text = "LOADING";
    lettering(c, text, 400.0f - letteringWidth(text, cell) * 0.5f, 440.0f, cell,
              {0.85f, 0.95f, 1.0f}, {0.45f, 0.65f, 0.95f}, true);
    return c;
}

Canvas paintLogo() {
    Canvas c(256, 128);
    // No gradient is painted here, so pixels that nothing touches keep alpha 0.
    wisp(c, 52.0f, 60.0f, 22.0f, 0.5f);
    const float cell = 4.0f;
    lettering(c, "TUMBLE", 100.0f, 28.0f, cell, {1.0f, 0.95f, 0.70f}, {1.0f, 0.62f, 0.25f}, true);
    lettering(c, "WISP", 100.0f, 28.0f + cell * 9.0f, cell, {0.75f, 0.95f, 1.0f},
              {0.35f, 0.70f, 1.0f}, true);
    return c;
}

bool writeCanvasPng(const Canvas& canvas, const std::string& path) {
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const std::vector<std::uint32_t> pixels = canvas.pixels();
    const long written = savePngFile(file, canvas.width, canvas.height, pixels.data());
    // Closed before the result is judged: buffered data may fail to reach the disk only here, and
    // the file must be closed on both ways out.
    const bool closed = std::fclose(file) == 0;
    // Tested in order, so the rename happens only after a successful write and close, and a
    // failure leaves an image already at path as it was.
    if (written <= 0 || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
