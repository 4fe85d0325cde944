/*
 * Paints the effect, particle, shadow and water pictures pixel by pixel from formulas, with no
 * input besides constants. A painter takes a zeroed image from blank(), works in float coordinates
 * centred on the picture or on one cell of a sheet, and packs each colour through rgba(). The
 * noise is seeded with fixed numbers and nothing is shared between painters, so they can run in
 * any order. makeEffectImages() runs them all, and makeEffectImage() picks one result out of that
 * list by name.
 */
#include "tools/effectassets/parts/EffectImages.h"

#include "tools/meshlib/Canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// One full turn in radians, so a sine or cosine of kTau * t repeats whenever t grows by a whole
// number.
constexpr float kTau = 6.2831853f;

// Clamping here lets the painters overshoot 0..1 freely. Adding 0.5 before the cast rounds to the
// nearest step: 0.5 becomes 127.5 + 0.5 = 128. Colour is not multiplied by alpha.
std::uint32_t rgba(float r, float g, float b, float a) {
    auto byte = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(a) << 24 | byte(b) << 16 | byte(g) << 8 | byte(r);
}

EffectImage blank(const char* name, int w, int h) {
    EffectImage image;
    image.name = name;
    image.width = w;
    image.height = h;
    // Zero is transparent black. debris() and explode() skip pixels outside their shapes and rely
    // on this.
    image.pixels.assign(std::size_t(w * h), 0u);
    return image;
}

// 8 x 4 cells of 32 x 32: tumbling chips of broken block, light grey (the particle colour tints
// them), each a jagged polygon seen from a different side, lit from the top left.
EffectImage debris() {
    EffectImage image = blank("images\\debris.png", 256, 128);
    for (int cell = 0; cell < 32; ++cell) {
        const int cx = (cell % 8) * 32;
        const int cy = (cell / 8) * 32;
        const float turn = float(cell) * 0.39f;
        // Stays between 0.45 and 1, so the division by it below is defined. A small value flattens
        // the chip as if it were seen nearly edge on.
        const float squash = 0.45f + 0.55f * std::fabs(std::cos(float(cell) * 0.7f));
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // 15.5 is the middle of a 32 pixel cell, between two pixels. The edge below
                // reaches at most 0.72 + 0.18 + 0.08 = 0.98, which is 13.7 pixels, so a chip stays
                // clear of its neighbours.
                const float px = (float(x) - 15.5f) / 14.0f;
                const float py = (float(y) - 15.5f) / 14.0f;
                const float rx = px * std::cos(turn) - py * std::sin(turn);
                const float ry = (px * std::sin(turn) + py * std::cos(turn)) / squash;
                const float angle = std::atan2(ry, rx);
                // Five uneven corners.
                const float edge = 0.72f + 0.18f * std::cos(5.0f * angle + float(cell)) +
                                   0.08f * std::cos(11.0f * angle + 2.0f * float(cell));
                const float d = std::sqrt(rx * rx + ry * ry);
                // The fade takes the last 0.08 inside the edge, about one pixel at 14 pixels per
                // unit, and smooths the outline.
                const float alpha = 1.0f - smooth(edge - 0.08f, edge, d);
                if (alpha <= 0.0f)
                    continue;
                // The slope of the light dies out toward d = 1, and the hashed grain uses the cell
                // as seed so that no two chips share it.
                const float light = 0.75f + 0.35f * (-rx * 0.6f - ry * 0.8f) * (1.0f - d) +
                                    0.1f * (hash01(x, y, std::uint32_t(cell)) - 0.5f);
                const float rim = smooth(edge - 0.2f, edge - 0.05f, d) * 0.25f;
                const float v = light - rim;
                // 256 is the sheet width given to blank() above; both must change together.
                image.pixels[std::size_t((cy + y) * 256 + cx + x)] = rgba(v, v, v * 0.97f, alpha);
            }
        }
    }
    return image;
}

// 4 x 4 frames of 64 x 64: frame 0 the full fireball, then ever smaller, cooler and thinner puffs
// up to frame 15, the last wisp of smoke.
EffectImage explode() {
    EffectImage image = blank("images\\explode.png", 256, 256);
    for (int frame = 0; frame < 16; ++frame) {
        const int fx = (frame % 4) * 64;
        const int fy = (frame / 4) * 64;
        // Runs from 0 in the first frame to exactly 1 in the last, so the radius shrinks from 0.95
        // to 0.5.
        const float k = float(frame) / 15.0f;
        const float radius = 0.95f - 0.45f * k;
        const float heat = 1.0f - k;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float px = (float(x) - 31.5f) / 32.0f;
                const float py = (float(y) - 31.5f) / 32.0f;
                const float d = std::sqrt(px * px + py * py);
                // Adding the frame number slides the noise by one step per frame, which gives each
                // puff a different outline.
                const float n = tileNoise(float(x) / 8.0f + float(frame), float(y) / 8.0f, 64, 7);
                const float r = radius * (0.8f + 0.3f * n);
                const float body = 1.0f - smooth(r * 0.4f, r, d);
                if (body <= 0.0f)
                    continue;
                const float core = 1.0f - smooth(0.0f, r * 0.7f, d);
                const float red = 0.55f + 0.45f * heat;
                // Green follows core and blue its square, so the middle is palest. In frame 0 the
                // centre is (1.0, 0.9, 0.7) and the rim (1.0, 0.3, 0.2); in frame 15 both are the
                // dull (0.55, 0.5, 0.45) of smoke.
                const float green = 0.3f + 0.6f * heat * core + 0.2f * (1.0f - heat);
                const float blue = 0.2f + 0.5f * heat * core * core + 0.25f * (1.0f - heat);
                // Cooling alone takes the opacity down to 0.35 in the last frame, and the noise
                // thins it unevenly.
                const float alpha = body * (0.35f + 0.65f * heat) * (0.7f + 0.3f * n);
                image.pixels[std::size_t((fy + y) * 256 + fx + x)] =
                    rgba(red, green, blue, alpha);
            }
        }
    }
    return image;
}

// A thin glowing ring, white at its line and pale cyan around it.
EffectImage laserRing() {
    EffectImage image = blank("images\\laser_ring.png", 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float px = (float(x) - 31.5f) / 32.0f;
            const float py = (float(y) - 31.5f) / 32.0f;
            const float d = std::sqrt(px * px + py * py);
            // A bell curve over the distance from radius 0.78, about 25 pixels from the centre.
            // The whole exponent 2 keeps pow valid for the negative values inside the ring.
            const float line = std::exp(-std::pow((d - 0.78f) / 0.06f, 2.0f));
            const float glow = std::exp(-std::pow((d - 0.78f) / 0.2f, 2.0f)) * 0.45f;
            const float a = std::min(1.0f, line + glow);
            image.pixels[std::size_t(y * 64 + x)] =
                rgba(0.6f + 0.4f * line, 0.95f, 1.0f, a);
        }
    }
    return image;
}

// Rainbow bands from top to bottom (red at the top), fading out at both edges.
EffectImage rainbow() {
    EffectImage image = blank("images\\rainbow.png", 64, 64);
    for (int y = 0; y < 64; ++y) {
        const float t = (float(y) + 0.5f) / 64.0f;
        const float hue = t * 0.8f; // red .. violet
        // The three cosines peak a third of a turn apart. Hue 0 gives red 1 with green and blue
        // near 0.26, green peaks at hue 0.33 and blue at 0.67.
        const float r = 0.5f + 0.5f * std::cos(kTau * (hue + 0.0f));
        const float g = 0.5f + 0.5f * std::cos(kTau * (hue - 0.33f));
        const float b = 0.5f + 0.5f * std::cos(kTau * (hue - 0.67f));
        const float a = smooth(0.0f, 0.2f, t) * (1.0f - smooth(0.8f, 1.0f, t));
        for (int x = 0; x < 64; ++x)
            image.pixels[std::size_t(y * 64 + x)] = rgba(r, g, b, a);
    }
    return image;
}

// Deep blue water with pale caustic lines, tiling seamlessly.
EffectImage water() {
    EffectImage image = blank("images\\water.png", 128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // No half pixel is added: column 128 would be u = 1, which must equal u = 0 for the
            // tiles to join.
            const float u = float(x) / 128.0f;
            const float v = float(y) / 128.0f;
            // The third argument equals the number of noise cells across the picture, 8 and 16, so
            // the noise repeats at the border.
            const float n = tileNoise(u * 8.0f, v * 8.0f, 8, 3) * 0.6f +
                            tileNoise(u * 16.0f, v * 16.0f, 16, 5) * 0.4f;
            // The wave counts 2 and 3 must stay whole numbers, or a seam appears between tiles.
            // The noise bends the waves by shifting their phase.
            const float waves = std::sin(kTau * (2.0f * u + n)) * std::sin(kTau * (3.0f * v + n));
            // Brightest where the waves cross zero. The sixth power thins that to lines: at
            // |waves| = 0.2 only 0.8^6 = 0.26 is left.
            const float caustic = std::pow(1.0f - std::fabs(waves), 6.0f);
            const float r = 0.08f + 0.5f * caustic;
            const float g = 0.35f + 0.45f * caustic + 0.1f * n;
            const float b = 0.6f + 0.35f * caustic + 0.05f * n;
            image.pixels[std::size_t(y * 128 + x)] = rgba(r, g, b, 1.0f);
        }
    }
    return image;
}

// Shadows: black, opaque in the middle half of the picture and fading out to its edges (the
// quads are drawn at twice the footprint).
EffectImage shadow(const char* name, int shape) {
    // Shape 0 is a disc, 1 a square, and any other value the triangle.
    EffectImage image = blank(name, 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float u = (float(x) + 0.5f) / 64.0f;
            const float v = (float(y) + 0.5f) / 64.0f;
            float d = 0.0f; // 0 inside the footprint, 1 at the picture's edge
            const float px = std::fabs(u - 0.5f) * 2.0f;
            const float py = std::fabs(v - 0.5f) * 2.0f;
            if (shape == 0) {
                d = std::sqrt(px * px + py * py);
            } else if (shape == 1) {
                d = std::max(px, py);
            } else {
                // The triangular footprint fills the half u + v <= 1 of the inner square.
                const float outside = std::max(0.0f, (u + v - 1.0f) * 1.4142f);
                // Past the diagonal, d climbs quickly and cuts the other half away: at u = v =
                // 0.75 it is 0.5 + 1.41 = 1.91, fully clear. Inside the triangle it stays at 0.5
                // or more.
                d = std::max(std::max(px, py), 0.5f + outside * 2.0f);
            }
            const float a = 0.85f * (1.0f - smooth(0.45f, 1.0f, d));
            image.pixels[std::size_t(y * 64 + x)] = rgba(0.0f, 0.0f, 0.0f, a);
        }
    }
    return image;
}

// The editor's highlight overlay, drawn additively through the environment mapper: a green glow
// brightest at the centre of the reflection with a soft ring around it, black (nothing added)
// toward the edges.
EffectImage greenAdditive() {
    EffectImage image = blank("images\\green_additive.png", 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float px = (float(x) - 31.5f) / 32.0f;
            const float py = (float(y) - 31.5f) / 32.0f;
            const float d = std::sqrt(px * px + py * py);
            const float core = std::exp(-d * d * 6.0f);
            const float ring = 0.45f * std::exp(-std::pow((d - 0.62f) / 0.12f, 2.0f));
            const float k = std::min(1.0f, core + ring);
            // Squaring k for red keeps the faint parts green and lets only the peak turn pale.
            // Alpha can stay 1 because black adds nothing.
            image.pixels[std::size_t(y * 64 + x)] = rgba(0.35f * k * k, k, 0.45f * k, 1.0f);
        }
    }
    return image;
}

// 4 x 4 cells of 64 x 64 additive sprites on black: round glows, four- and eight-pointed
// sparkles, rings and soft flares in white, gold and blue, for glints and sparks.
EffectImage spritesAdditive() {
    EffectImage image = blank("images\\sprites_additive.png", 256, 256);
    const float tints[4][3] = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.85f, 0.45f}, {0.55f, 0.8f, 1.0f},
                               {1.0f, 0.6f, 0.9f}};
    for (int cell = 0; cell < 16; ++cell) {
        const int cx = (cell % 4) * 64;
        const int cy = (cell / 4) * 64;
        // The row chooses the form and the column the tint, so each form comes in four colours.
        const int kind = cell / 4;
        const float* tint = tints[cell % 4];
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Dividing by 30 and not 32 ends a sprite 30 pixels from the centre, leaving a
                // thin black border between cells.
                const float px = (float(x) - 31.5f) / 30.0f;
                const float py = (float(y) - 31.5f) / 30.0f;
                const float d = std::sqrt(px * px + py * py);
                const float angle = std::atan2(py, px);
                float k = 0.0f;
                if (kind == 0) {
                    k = std::exp(-d * d * 5.0f);
                } else if (kind == 1) {
                    // |cos 2a| peaks at four angles a quarter turn apart, and the 24th power
                    // narrows the peaks to arms.
                    const float arms = std::pow(std::fabs(std::cos(2.0f * angle)), 24.0f);
                    k = std::exp(-d * d * 30.0f) + arms * std::max(0.0f, 1.0f - d);
                } else if (kind == 2) {
                    k = std::exp(-std::pow((d - 0.6f) / 0.09f, 2.0f)) + 0.5f * std::exp(-d * d * 40.0f);
                } else {
                    // Eight arms, 45 degrees apart. The cosine factor below is 1 along an arm and
                    // falls to 0.2 halfway between two.
                    const float arms = std::pow(std::fabs(std::cos(4.0f * angle)), 16.0f);
                    k = 0.7f * std::exp(-d * d * 9.0f) + 0.6f * arms * std::max(0.0f, 1.0f - d) *
                                                          (0.6f + 0.4f * std::cos(8.0f * angle));
                }
                // Forces every form to black at d = 1, since the bell curves alone never reach
                // zero.
                k = std::clamp(k * (1.0f - smooth(0.85f, 1.0f, d)), 0.0f, 1.0f);
                image.pixels[std::size_t((cy + y) * 256 + cx + x)] =
                    rgba(tint[0] * k, tint[1] * k, tint[2] * k, 1.0f);
            }
        }
    }
    return image;
}

} // namespace

std::vector<EffectImage> makeEffectImages() {
    std::vector<EffectImage> images;
    images.push_back(debris());
    images.push_back(explode());
    images.push_back(laserRing());
    images.push_back(rainbow());
    images.push_back(water());
    images.push_back(shadow("images\\shadow_rnd.png", 0));
    images.push_back(shadow("images\\shadow_sq.png", 1));
    images.push_back(shadow("images\\shadow_tri.png", 2));
    images.push_back(greenAdditive());
    images.push_back(spritesAdditive());
    return images;
}

// Paints all the pictures on each call and copies out the match, so callers needing several should
// take the whole list. The name must match exactly, backslash and case included.
EffectImage makeEffectImage(const std::string& name) {
    for (EffectImage& image : makeEffectImages())
        if (image.name == name)
            return image;
    return EffectImage{};
}
