/*
 * Paints small pictures in code, mostly by layering noise, sine patterns and hashed tones, and
 * returns them as canvases paired with output paths. Functions such as planks or glass draw
 * nothing themselves: they return a Painter holding its parameters, which runs once single or
 * twoTexture hands it a canvas. blockTexture picks the painters for a name, and paintAllTextures
 * walks the list of names and adds three shared images. No state is kept between pictures and the
 * seeds are constants, so a picture depends only on its name and the numbers written here;
 * changing a seed or the order of two drawing steps changes the pixels.
 */
#include "tools/blocktextures/parts/TexturePainter.h"

#include "level/BlockTextureNames.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Side of one block face in pixels. Several painters place details by pixel, so they depend on 64:
// aztec repeats a 16-pixel cell, and glyphs draws as far right as x = 56.
constexpr int kSize = 64;

using Painter = std::function<void(Canvas&)>;

Canvas painted(int w, int h, const Painter& paint) {
    Canvas c(w, h);
    paint(c);
    return c;
}

// A darker rim of width `rim` pixels and a light top-left edge: a bevelled block face.
void bevel(Canvas& c, int rim, float depth) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Distance in pixels to the nearest edge, so d numbers the square rings from the
            // outside in: 0 is the border, and rings from `rim` on are left alone.
            const int d = std::min(std::min(x, y), std::min(c.width() - 1 - x, c.height() - 1 - y));
            if (d >= rim)
                continue;
            // The first two tests keep the ends of each ring's top and left runs out of the light,
            // so the top-right and bottom-left corners count as shadow.
            const bool light = x < c.width() - 1 - d && y < c.height() - 1 - d && (x == d || y == d);
            // The light edge has full strength in every ring, while the shadow fades inwards. With
            // rim 4 and depth 0.35, the light factor is 1.35, and the shadow factor is 0.65 at d =
            // 0 and 0.825 at d = 2.
            const float k = light ? 1.0f + depth : 1.0f - depth * (1.0f - float(d) / rim);
            // Passing the old alpha back keeps any transparency the picture already has.
            c.set(x, y, scaled(c.at(x, y), k), c.alphaAt(x, y));
        }
}

// Multiplies each pixel by a random factor centred on 1, so the average brightness stays about the
// same. An amount of 0.15 gives factors of about 0.925 to 1.075 for hash values from 0 to 1.
void grain(Canvas& c, float amount, std::uint32_t seed) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const float n = 1.0f + amount * (hash01(x, y, seed) - 0.5f);
            c.set(x, y, scaled(c.at(x, y), n), c.alphaAt(x, y));
        }
}

// --- Painters ---

Painter glass(std::uint32_t base) {
    // The base colour doubles as the noise seed, so panes of different colours also get different
    // waves.
    return [base](Canvas& c) {
        const Rgb col = rgb(base);
        c.fill([&](float u, float v, int, int) {
            const float wave = fbm(u * 4, v * 4, 4, base, 3);
            // Brightness falls from about 1 at v = 0 to about 0.65 at v = 1, with a slight wave on
            // top.
            float k = 0.65f + 0.35f * (1.0f - v) + 0.15f * (wave - 0.5f);
            // Two diagonal gleams across the pane.
            const float d = u + v;
            // Both gleams follow lines of constant u + v: a broad one at 0.55 and a thinner,
            // weaker one at 0.72.
            k += 0.55f * smooth(0.06f, 0.0f, std::fabs(d - 0.55f)) + 0.3f * smooth(0.03f, 0.0f, std::fabs(d - 0.72f));
            // White is mixed in only above k = 1.1. The plain gradient stays below that, so it is
            // the gleams that turn white rather than just a brighter tint.
            return mix(scaled(col, k), rgb(0xFFFFFF), clamp01(k - 1.1f));
        });
        // The bevel comes last so that it shades the finished pane, gleams included.
        bevel(c, 4, 0.35f);
    };
}

Painter planks(std::uint32_t light, std::uint32_t dark, int count, std::uint32_t seed) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            // Splits v into a plank number and a position across that plank. With 4 planks, v =
            // 0.3 gives row 1.2: plank 1, at 0.2 of its width.
            const float row = v * count;
            const int plank = int(row);
            const float across = row - float(plank);
            // A hashed shift per plank moves both the noise and the stripes, so neighbouring
            // planks don't show the same grain.
            const float offset = hash01(plank, 0, seed) * 3.0f;
            const float g = fbm(u * 2 + offset, across * 0.5f + plank * 7.0f, 2, seed, 4);
            // The noise g bends the phase of the sine, which turns straight stripes into wavy
            // grain.
            const float stripes = 0.5f + 0.5f * std::sin((u * 18.0f + g * 6.0f + offset) * kPi);
            Rgb col = mix(rgb(dark), rgb(light), 0.35f + 0.45f * stripes + 0.2f * g);
            // Darkens the outer 8% on both sides of a plank, down to 0.4 of its tone at the joint
            // itself.
            const float gap = smooth(0.08f, 0.0f, std::min(across, 1.0f - across));
            col = scaled(col, 1.0f - 0.6f * gap);
            // Nails at the plank ends.
            const float du = std::min(std::fabs(u - 0.06f), std::fabs(u - 0.94f));
            // The two limits use different units: du is a share of the picture's width, across a
            // share of one plank. With 4 planks, 0.12 across is 0.03 of the picture's height,
            // close to the 0.025 allowed sideways.
            if (du < 0.025f && std::fabs(across - 0.5f) < 0.12f)
                col = rgb(0x404048);
            return col;
        });
    };
}

Painter crate(std::uint32_t light, std::uint32_t dark, bool cross) {
    return [=](Canvas& c) {
        // Lays the boards first; the frame and braces below overwrite parts of them, and the bevel
        // then shades the result as one face. The light colour also serves as the grain's seed.
        planks(light, dark, 4, light)(c);
        const Rgb frame = scaled(rgb(light), 0.8f);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const float u = float(x) / c.width();
                const float v = float(y) / c.height();
                const bool border = u < 0.12f || u > 0.88f || v < 0.12f || v > 0.88f;
                // One brace runs along u = v, from top left to bottom right; `cross` adds the
                // opposite diagonal.
                const bool brace = std::fabs(u - v) < 0.07f || (cross && std::fabs(u + v - 1.0f) < 0.07f);
                if (border || brace) {
                    const float g = fbm(u * 3, v * 3, 3, dark, 3);
                    c.set(x, y, scaled(frame, 0.85f + 0.3f * g));
                }
            }
        bevel(c, 3, 0.4f);
    };
}

Painter bark(std::uint32_t light, std::uint32_t dark, std::uint32_t seed) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            // Noise that changes four times faster across than along the trunk gives features
            // stretched lengthwise.
            const float n = fbm(u * 8, v * 2, 8, seed, 4);
            // The absolute sine makes about seven ridges across the picture with sharp dark
            // grooves where it reaches 0; the noise makes them wander.
            const float ridges = std::fabs(std::sin((u * 7.0f + n * 1.5f) * kPi));
            return mix(rgb(dark), rgb(light), clamp01(0.2f + 0.8f * ridges * (0.6f + 0.6f * n)));
        });
    };
}

Painter endGrain(std::uint32_t light, std::uint32_t dark, std::uint32_t barkColour) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float dx = u - 0.5f;
            const float dy = v - 0.5f;
            // A little noise added to the radius makes the rings and the bark's edge slightly
            // uneven rather than perfect circles.
            const float r = std::sqrt(dx * dx + dy * dy) + 0.03f * fbm(u * 4, v * 4, 4, light, 2);
            if (r > 0.46f)
                return rgb(barkColour);
            // Rings repeat every 2 pi / 60, about 0.105 of the width, so roughly four fit inside
            // the bark.
            const float rings = 0.5f + 0.5f * std::sin(r * 60.0f);
            return mix(rgb(dark), rgb(light), 0.4f + 0.6f * rings);
        });
    };
}

Painter stoneBlocks(std::uint32_t light, std::uint32_t mortar, int rows, int cols, std::uint32_t seed) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float ry = v * rows;
            const int row = int(ry);
            // Odd rows shift by half a block, so upright joints don't line up from one row to the
            // next.
            const float rx = u * cols + (row % 2 ? 0.5f : 0.0f);
            const int col = int(std::floor(rx));
            const float fx = rx - std::floor(rx);
            const float fy = ry - float(row);
            // Distance to the nearest joint, measured in block heights. The sideways part is
            // converted by rows / cols so that joints are equally thick both ways: with 4 rows and
            // 2 columns, fx = 0.03 gives 0.06, the mortar limit.
            const float edge = std::min(std::min(fx, 1.0f - fx) / cols * rows, std::min(fy, 1.0f - fy));
            // The mask gives the block cut by the right edge the same tone as its other half at
            // the left. With 2 columns, an odd row at u = 0.9 has rx = 2.3 and col 2, which masks
            // to 0. This needs cols to be a power of two; the callers here pass 1 or 2.
            const float tone = 0.85f + 0.25f * hash01(col & (cols - 1), row, seed);
            const float n = fbm(u * 8, v * 8, 8, seed, 4);
            Rgb stone = scaled(rgb(light), tone * (0.8f + 0.35f * n));
            if (edge < 0.06f)
                return rgb(mortar);
            // A slightly darker band just inside the mortar makes the stones look rounded at the
            // edge.
            if (edge < 0.12f)
                stone = scaled(stone, 0.85f);
            return stone;
        });
    };
}

Painter marble(std::uint32_t base, std::uint32_t vein, std::uint32_t seed) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float t = fbm(u * 3, v * 3, 3, seed, 5);
            // Veins lie where the sine crosses 0, bent by the noise t. The whole factors 2 and 3
            // move the sine by whole half-turns across the picture, and its absolute value repeats
            // every half-turn, so this part of the pattern adds no seam at the edges.
            const float s = std::fabs(std::sin((u * 2.0f + v * 3.0f + t * 4.0f) * kPi));
            return mix(rgb(vein), rgb(base), smooth(0.0f, 0.35f, s));
        });
    };
}

// Part 0 has its moulding at the bottom, part 2 has it at the top, and any other value gives a
// plain shaft. The three share the same marble and flutes, so they line up when stacked.
Painter column(int part) {
    return [part](Canvas& c) {
        marble(0xF0EEE8, 0xA8A8B0, 7)(c);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const float u = float(x) / c.width();
                const float v = float(y) / c.height();
                // Fluting: shaded grooves down the shaft.
                float k = 0.8f + 0.2f * std::cos(u * 8.0f * 2.0f * kPi);
                // The moulding replaces the flutes in the last or first 28% of the height.
                const bool moulding = (part == 0 && v > 0.72f) || (part == 2 && v < 0.28f);
                if (moulding) {
                    // m runs from 0 where the shaft begins to 1 at the outer end, so base and top
                    // mirror each other. The sine below makes three rounded bands of it: in the
                    // base, v = 0.86 gives m = 0.5 and k = 1.05, the crest of the middle band.
                    const float m = part == 0 ? (v - 0.72f) / 0.28f : (0.28f - v) / 0.28f;
                    k = 0.75f + 0.3f * std::fabs(std::sin(m * 3.0f * kPi));
                }
                c.set(x, y, scaled(c.at(x, y), k));
            }
    };
}

Painter metal(std::uint32_t base) {
    return [base](Canvas& c) {
        c.fill([&](float u, float v, int x, int y) {
            // The first hash depends on y alone and makes streaks over the full width; the second
            // changes every 8 pixels along x and breaks them up.
            const float brushed = 0.9f + 0.12f * hash01(0, y, base) + 0.05f * hash01(x / 8, y, base);
            // A soft highlight along the diagonal u = v, at most 1.15 times the tone.
            const float sheen = 0.85f + 0.3f * std::exp(-20.0f * (u - v) * (u - v));
            return scaled(rgb(base), brushed * sheen);
        });
        // Stamps a rivet of radius 0.05 near each corner, replacing the brushed surface there.
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                for (const float cx : {0.12f, 0.88f})
                    for (const float cy : {0.12f, 0.88f}) {
                        const float dx = float(x) / c.width() - cx;
                        const float dy = float(y) / c.height() - cy;
                        const float d = std::sqrt(dx * dx + dy * dy);
                        // The rivet is lit from the top left: at dx = dy = -0.03 the factor is
                        // 1.46, at +0.03 it is 0.74.
                        if (d < 0.05f)
                            c.set(x, y, scaled(rgb(0xD8D8E0), 1.1f - 6.0f * (dx + dy)));
                    }
        bevel(c, 3, 0.45f);
    };
}

Painter ground(std::uint32_t light, std::uint32_t dark, float scale, std::uint32_t seed) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            // The scale is also passed as a whole number, which drops any fraction; the callers
            // here use whole scales, so both values agree.
            const float n = fbm(u * scale, v * scale, int(scale), seed, 5);
            return mix(rgb(dark), rgb(light), n);
        });
        // Per-pixel grain goes over the smooth noise to give it a sandy surface.
        grain(c, 0.15f, seed);
    };
}

// Earth below a fringe of the top colour: the side of a turf or snow block.
Painter fringed(const Painter& below, std::uint32_t top, float depth, std::uint32_t seed) {
    // The capture copies `below`, so the returned painter does not depend on the caller's object
    // staying alive.
    return [=](Canvas& c) {
        below(c);
        for (int x = 0; x < c.width(); ++x) {
            const float u = float(x) / c.width();
            // One noise value per column gives the fringe its ragged lower edge. The noise is only
            // added to depth, so depth is roughly the shallowest the fringe gets.
            const float edge = depth + 0.08f * fbm(u * 16, 0.5f, 16, seed, 2);
            for (int y = 0; y < c.height(); ++y) {
                const float v = float(y) / c.height();
                if (v < edge)
                    c.set(x, y, scaled(rgb(top), 0.85f + 0.25f * hash01(x, y, seed)));
                else if (v < edge + 0.04f)
                    c.set(x, y, scaled(c.at(x, y), 0.7f));
            }
        }
    };
}

Painter grassTop(std::uint32_t light, std::uint32_t dark, std::uint32_t seed) {
    return [=](Canvas& c) {
        ground(light, dark, 8, seed)(c);
        // Scatters 220 short blades of 4 pixels that step one column right halfway down. The
        // remainders wrap a blade round the edges: one starting at (63, 62) continues at (63, 63),
        // (0, 0) and (0, 1).
        for (int i = 0; i < 220; ++i) {
            const int x = int(hash01(i, 1, seed) * c.width());
            const int y = int(hash01(i, 2, seed) * c.height());
            for (int k = 0; k < 4; ++k)
                c.set((x + k / 2) % c.width(), (y + k) % c.height(), scaled(rgb(light), 1.2f));
        }
    };
}

Painter bandages(bool horizontal) {
    return [horizontal](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            // The level wraps ripple by one full sine wave, so they meet at the left and right
            // edges; the others simply slant.
            const float t = horizontal ? v + 0.05f * std::sin(u * 2.0f * kPi) : u * 0.6f + v;
            const float band = t * 7.0f;
            const float f = band - std::floor(band);
            const float n = fbm(u * 6, v * 6, 6, 11, 3);
            Rgb col = mix(rgb(0x9C8A64), rgb(0xE4D8B4), 0.5f + 0.5f * n);
            // Each of the seven strips starts dark and reaches full tone after a quarter of its
            // width, which makes it seem to come out from under its neighbour.
            col = scaled(col, 0.6f + 0.4f * smooth(0.0f, 0.25f, f));
            return col;
        });
    };
}

Painter pirates() {
    return [](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float n = fbm(u * 4, v * 4, 4, 3, 3);
            Rgb col = scaled(rgb(0x1C1C24), 0.8f + 0.4f * n);
            auto dist = [](float x, float y, float cx, float cy) {
                return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            };
            // Crossed bones, then the skull with its eyes.
            const float b1 = std::fabs((u - 0.5f) - (v - 0.62f)) / 1.414f;
            const float b2 = std::fabs((u - 0.5f) + (v - 0.62f)) / 1.414f;
            const bool bones = (b1 < 0.035f || b2 < 0.035f) && dist(u, v, 0.5f, 0.62f) < 0.38f;
            // The skull is a disc of radius 0.2 joined to a narrower box for the jaw.
            const bool skull = dist(u, v, 0.5f, 0.42f) < 0.2f ||
                               (std::fabs(u - 0.5f) < 0.1f && v > 0.42f && v < 0.66f);
            const bool eye = dist(u, v, 0.42f, 0.42f) < 0.055f || dist(u, v, 0.58f, 0.42f) < 0.055f;
            // Eyes win over both shapes, so the dark cloth shows through them.
            if ((skull || bones) && !eye)
                col = rgb(0xECE8DC);
            return col;
        });
        bevel(c, 3, 0.3f);
    };
}

Painter ribs(std::uint32_t light, std::uint32_t dark, int count, std::uint32_t seed) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            // Gives `count` ribs with grooves at both side edges, since count is a whole number.
            const float rib = std::fabs(std::sin(u * count * kPi));
            const float n = fbm(u * 4, v * 8, 4, seed, 3);
            // The square root widens the lit part of a rib and narrows the groove: a value of 0.25
            // becomes 0.5.
            return mix(rgb(dark), rgb(light), clamp01(std::pow(rib, 0.5f) * (0.75f + 0.4f * n)));
        });
    };
}

Painter scales(std::uint32_t light, std::uint32_t dark) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float rows = 8.0f;
            const float ry = v * rows;
            const int row = int(ry);
            const float rx = u * rows + (row % 2 ? 0.5f : 0.0f);
            const float fx = rx - std::floor(rx) - 0.5f;
            const float fy = ry - float(row);
            // Distance from the middle of the cell's top edge, with the height counting a little
            // less. Brightness drops away from that point: at the middle of the bottom edge d is
            // about 0.89, and the shade clamps to 0.
            const float d = std::sqrt(fx * fx + fy * fy * 0.8f);
            const float shade = clamp01(1.0f - d * 1.3f);
            return mix(rgb(dark), rgb(light), shade);
        });
    };
}

Painter roofTiles() {
    return [](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float rows = 5.0f;
            const float ry = v * rows;
            const int row = int(ry);
            const float rx = u * 4.0f + (row % 2 ? 0.5f : 0.0f);
            const float fx = rx - std::floor(rx) - 0.5f;
            const float fy = ry - float(row);
            // Each tile's rounded lower edge.
            const float lower = 0.75f + 0.25f * std::sqrt(std::max(0.0f, 1.0f - 4.0f * fx * fx));
            const float n = fbm(u * 8, v * 8, 8, 21, 3);
            Rgb col = scaled(rgb(0xB04A2C), 0.75f + 0.35f * n);
            col = scaled(col, 0.7f + 0.4f * (1.0f - std::fabs(fx)));
            // What lies below the curved edge is drawn as deep shadow.
            if (fy > lower)
                col = scaled(col, 0.45f);
            return col;
        });
    };
}

Painter tiles(std::uint32_t glaze, std::uint32_t grout, bool diamond) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float fx = u * 4.0f - std::floor(u * 4.0f);
            const float fy = v * 4.0f - std::floor(v * 4.0f);
            // Grout takes 6% on each side of a tile, so neighbouring tiles form a joint of 12% of
            // a tile.
            if (std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy)) < 0.06f)
                return rgb(grout);
            Rgb col = scaled(rgb(glaze), 0.9f + 0.25f * (1.0f - fy));
            // Adding the two distances instead of taking a true length gives a diamond, not a
            // disc.
            const float dd = std::fabs(fx - 0.5f) + std::fabs(fy - 0.5f);
            if (diamond && dd < 0.25f)
                col = rgb(0xF4F4F8);
            return col;
        });
    };
}

Painter web() {
    return [](Canvas& c) {
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                // Half a pixel is added so that samples lie at pixel centres, which keeps the web
                // symmetric about the middle of the picture.
                const float dx = (float(x) + 0.5f) / c.width() - 0.5f;
                const float dy = (float(y) + 0.5f) / c.height() - 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float a = std::atan2(dy, dx);
                const float spokes = std::fabs(std::sin(a * 4.0f)) * r * c.width();
                // The angle term changes by exactly 1 over a full turn, and the absolute sine
                // repeats at that step, so the spiral has no break where atan2 jumps from pi to
                // -pi.
                const float spiral = std::fabs(std::sin((r * 14.0f - a / (2.0f * kPi)) * kPi));
                // Only the left and top borders are drawn; where the picture repeats, the next
                // copy supplies the other two, so the line isn't doubled.
                const bool thread = spokes < 0.8f || (spiral < 0.16f && r < 0.48f) ||
                                    (x == 0 || y == 0);
                // Gaps get the thread's colour with zero alpha, so smoothing at a thread's edge
                // brings in no foreign colour.
                c.set(x, y, rgb(0xF0F0F4), thread ? 1.0f : 0.0f);
            }
    };
}

Painter framework() {
    return [](Canvas& c) {
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const float u = float(x) / c.width();
                const float v = float(y) / c.height();
                const bool frame = u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f;
                const bool brace = std::fabs(u - v) < 0.06f || std::fabs(u + v - 1.0f) < 0.06f;
                // Dividing the coordinates by 4 gives each 4 by 4 patch of pixels one tone.
                const float shade = 0.8f + 0.2f * hash01(x / 4, y / 4, 5);
                // Writes every pixel, gaps included, so whatever the canvas held before doesn't
                // matter.
                c.set(x, y, scaled(rgb(0x8A6A3A), shade), frame || brace ? 1.0f : 0.0f);
            }
    };
}

Painter catseye() {
    return [](Canvas& c) {
        // A single stone with a mortar rim serves as the setting for the eye.
        stoneBlocks(0x3A3A44, 0x202028, 1, 1, 17)(c);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const float dx = float(x) / c.width() - 0.5f;
                const float dy = float(y) / c.height() - 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                if (r < 0.3f) {
                    Rgb iris = mix(rgb(0xF0E040), rgb(0x60A020), r / 0.3f);
                    // The slit pupil is 0.05 wide on each side of the centre line at the middle
                    // and narrows to 0.01 at the iris's top and bottom.
                    if (std::fabs(dx) < 0.04f * (1.0f - std::fabs(dy) / 0.3f) + 0.01f)
                        iris = rgb(0x101008);
                    // The glint is tested after the pupil so that it lies over it.
                    if (std::sqrt((dx + 0.1f) * (dx + 0.1f) + (dy + 0.1f) * (dy + 0.1f)) < 0.05f)
                        iris = rgb(0xFFFFFF);
                    c.set(x, y, iris);
                }
            }
        bevel(c, 4, 0.3f);
    };
}

Painter aztec() {
    return [](Canvas& c) {
        stoneBlocks(0x8C8468, 0x4C4838, 2, 1, 31)(c);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                // A step-fret band across the middle of each block.
                const int cell = 16;
                const int cx = x % cell;
                // Each of the two stone rows is 32 pixels high, so the band fills y 8 to 23 and 40
                // to 55, centred in its block; cy counts from the band's top.
                const int cy = (y % 32) - 8;
                if (cy < 0 || cy >= cell)
                    continue;
                // Five straight strokes in a 16-pixel cell join into one hooked line, repeated
                // four times across the picture.
                const bool groove = (cy == 2 && cx >= 2 && cx < 14) || (cx == 13 && cy >= 2 && cy < 13) ||
                                    (cy == 12 && cx >= 6 && cx < 14) || (cx == 6 && cy >= 6 && cy < 13) ||
                                    (cy == 6 && cx >= 6 && cx < 10);
                if (groove)
                    c.set(x, y, scaled(c.at(x, y), 0.55f));
            }
        // A mossy tint in the lower corners.
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                // Multiplying by the height makes the moss grow downwards, and the 0.2 subtracted
                // below keeps the top rows bare. This pass follows the carving, so moss covers the
                // grooves too.
                const float m = fbm(float(x) / 16, float(y) / 16, 4, 77, 3) * float(y) / c.height();
                c.set(x, y, mix(c.at(x, y), rgb(0x4E6A30), clamp01(m - 0.2f)));
            }
    };
}

Painter glyphs() {
    return [](Canvas& c) {
        stoneBlocks(0xD8B878, 0x9A7C48, 2, 1, 41)(c);
        for (int i = 0; i < 10; ++i) {
            // Places five signs in each of two rows. They start 11 pixels apart and are 7 wide,
            // and the row step of 32 puts one row on each course of stone.
            const int gx = 6 + (i % 5) * 11;
            const int gy = 6 + (i / 5) * 32;
            // The bits of one hash switch the sign's cells on or off, which gives ten fixed shapes
            // without a table.
            const std::uint32_t shape = hash32(std::uint32_t(i), 9, 41);
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 7; ++x) {
                    // The sign is a grid of 3 columns by 6 rows of cells, using bits 0 to 17.
                    // Within a cell, the third column is drawn only on its first row, which leaves
                    // notches between the strokes.
                    const bool on = (shape >> ((y / 3) * 3 + x / 3) & 1u) != 0 && (x % 3 != 2 || y % 3 == 0);
                    if (on)
                        c.set(gx + x, gy + y, scaled(c.at(gx + x, gy + y), 0.6f));
                }
        }
    };
}

Painter wheel() {
    return [](Canvas& c) {
        planks(0x9A6A3C, 0x5A3A1C, 3, 52)(c);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const float dx = float(x) / c.width() - 0.5f;
                const float dy = float(y) / c.height() - 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const float a = std::atan2(dy, dx);
                // The spokes below run to 0.4, past the rim's inner edge at 0.38, so no gap opens
                // between them.
                const bool rim = r > 0.38f && r < 0.46f;
                const bool hub = r < 0.08f;
                // The sine of four times the angle is 0 in eight directions; multiplying by r
                // keeps the spokes about equally thick from hub to rim.
                const bool spoke = r < 0.4f && std::fabs(std::sin(a * 4.0f)) * r < 0.025f;
                if (rim || spoke)
                    c.set(x, y, scaled(rgb(0x6A4424), 0.9f + 0.2f * hash01(x, y, 3)));
                // Hub and tyre are drawn after the wood, so they cover the inner ends of the
                // spokes and the outermost sliver of the rim.
                if (hub || (r > 0.455f && r < 0.48f))
                    c.set(x, y, rgb(0x505058));
            }
    };
}

Painter shingles() {
    return [](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float ry = v * 6.0f;
            const int row = int(ry);
            const float rx = u * 5.0f + (row % 2 ? 0.5f : 0.0f);
            const int col = int(std::floor(rx));
            const float fx = rx - std::floor(rx);
            const float fy = ry - float(row);
            Rgb shingle = scaled(rgb(0x7A5434), 0.75f + 0.35f * hash01(col, row, 61));
            // Each shingle brightens towards its lower end, then drops to half tone at the joint,
            // which makes the rows seem to overlap.
            shingle = scaled(shingle, 0.8f + 0.3f * fy);
            if (fx < 0.05f || fy > 0.9f)
                shingle = scaled(shingle, 0.5f);
            return shingle;
        });
        grain(c, 0.12f, 61);
    };
}

Painter treadPlate() {
    return [](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            const float fx = u * 8.0f - std::floor(u * 8.0f) - 0.5f;
            const float fy = v * 8.0f - std::floor(v * 8.0f) - 0.5f;
            // Colours the cells like a chessboard so that neighbouring ridges lean opposite ways;
            // eight cells per side is an even number, so this alternation carries on where the
            // picture repeats.
            const bool even = (int(u * 8.0f) + int(v * 8.0f)) % 2 == 0;
            const float d = even ? std::fabs(fx + fy) : std::fabs(fx - fy);
            // The limits of 0.35 stop each ridge short of its cell's edge, so ridges never touch.
            const bool raised = d < 0.12f && std::fabs(fx) < 0.35f && std::fabs(fy) < 0.35f;
            return scaled(rgb(0x4A4E54), raised ? 1.35f : 0.9f + 0.1f * fbm(u * 4, v * 4, 4, 8, 2));
        });
        bevel(c, 3, 0.4f);
    };
}

Painter ironBound() {
    return [](Canvas& c) {
        planks(0x5A3C22, 0x2E1C0E, 4, 43)(c);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const float v = float(y) / c.height();
                // Two iron straps, each a tenth of the height, lie over the planks at 20% and 80%.
                if (std::fabs(v - 0.2f) < 0.05f || std::fabs(v - 0.8f) < 0.05f)
                    c.set(x, y, scaled(rgb(0x3A3A40), 0.9f + 0.3f * hash01(x, y, 2)));
            }
        bevel(c, 3, 0.4f);
    };
}

// Shared by the plain snow block and the top of the two-part one, so both show exactly the same
// pixels.
Painter snowPainter() { return ground(0xFAFCFF, 0xC8D8EC, 6, 71); }

Painter plain(std::uint32_t colour, float noise) {
    return [=](Canvas& c) {
        c.fill([&](float u, float v, int, int) {
            // With noise 0 the factor is exactly 1 and the colour comes out flat; the white block
            // and the fallback colour use this.
            return scaled(rgb(colour), 1.0f + noise * (fbm(u * 4, v * 4, 4, colour, 3) - 0.5f));
        });
    };
}

// A two-texture picture: the side on the left half, the top on the right.
Canvas twoTexture(const Painter& side, const Painter& top) {
    Canvas out(kSize * 2, kSize);
    // Each half is painted on its own square canvas, so u and v, bevels and wrapped blades refer
    // to that half alone and cannot spill into the other.
    const Canvas left = painted(kSize, kSize, side);
    const Canvas right = painted(kSize, kSize, top);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            out.set(x, y, left.at(x, y), left.alphaAt(x, y));
            out.set(kSize + x, y, right.at(x, y), right.alphaAt(x, y));
        }
    return out;
}

Canvas single(const Painter& p) { return painted(kSize, kSize, p); }

// Matches the name exactly. A new texture needs a branch here and an entry in blockTextureNames:
// without the entry paintAllTextures won't include it, and without the branch it falls through to
// the last line.
Canvas blockTexture(const std::string& name) {
    const Painter earth = ground(0x8A6440, 0x4E3620, 8, 5);
    if (name == "blue_glass") return single(glass(0x3060E0));
    if (name == "cactus_wood_2tex")
        return twoTexture(ribs(0x6E9A48, 0x2E5420, 6, 2), endGrain(0xA8C878, 0x6E9A48, 0x2E5420));
    if (name == "catseye") return single(catseye());
    if (name == "crate_wood") return single(crate(0xC09050, 0x7A5428, false));
    if (name == "crate_wood2") return single(crate(0x9A7040, 0x5A3C1C, true));
    if (name == "cyan_glass") return single(glass(0x30C8E0));
    if (name == "fir_tree_wood") return single(bark(0x7A5634, 0x3A2414, 7));
    if (name == "fir_tree_wood_snow")
        return single(fringed(bark(0x7A5634, 0x3A2414, 7), 0xF4F8FF, 0.25f, 8));
    if (name == "framework") return single(framework());
    if (name == "ghost_tree_wood_2tex")
        return twoTexture(bark(0x8A8098, 0x3A3444, 10), endGrain(0xA89CB0, 0x6A6074, 0x3A3444));
    if (name == "grass_2tex")
        return twoTexture(fringed(earth, 0x4E9A34, 0.22f, 11), grassTop(0x5EAA3C, 0x2E6A1C, 11));
    if (name == "green_glass") return single(glass(0x30B040));
    if (name == "grey") return single(plain(0x909090, 0.15f));
    if (name == "grey_stone_block") return single(stoneBlocks(0x8C8C90, 0x505054, 4, 2, 14));
    if (name == "grog1_glass_2tex")
        return twoTexture(glass(0x4A8A3A), glass(0x6AAA4A));
    if (name == "leather_2tex")
        return twoTexture(
            [](Canvas& c) {
                ground(0x8A5430, 0x5A3018, 10, 16)(c);
                // Stitches sit 5 pixels in from all four sides, at every fourth pixel. The bevel
                // that follows changes only the outer 3 pixels, so it leaves them at full colour.
                for (int i = 4; i < kSize - 4; i += 4) {
                    c.set(i, 5, rgb(0xE0C890));
                    c.set(i, kSize - 6, rgb(0xE0C890));
                    c.set(5, i, rgb(0xE0C890));
                    c.set(kSize - 6, i, rgb(0xE0C890));
                }
                bevel(c, 3, 0.3f);
            },
            ground(0x6A4024, 0x402010, 10, 17));
    if (name == "magenta_glass") return single(glass(0xD030C0));
    if (name == "marble") return single(marble(0xF0EEE8, 0x9A9AA4, 18));
    if (name == "marble_col_base") return single(column(0));
    if (name == "marble_col_mid") return single(column(1));
    if (name == "marble_col_top") return single(column(2));
    if (name == "marble_lined")
        return single([](Canvas& c) {
            // Lines are inlaid at rows 0, 16, 32 and 48, each a bright row above a dark one, which
            // makes them look raised.
            marble(0xEAE6DC, 0x9A948A, 22)(c);
            for (int y = 0; y < c.height(); ++y)
                if (y % 16 < 2)
                    for (int x = 0; x < c.width(); ++x)
                        c.set(x, y, rgb(y % 16 == 0 ? 0xD8B040 : 0x8A6A20));
        });
    if (name == "metal_blue") return single(metal(0x4A6AB0));
    if (name == "metal_green") return single(metal(0x4A9A5A));
    if (name == "metal_red") return single(metal(0xB04A40));
    if (name == "mud_2tex")
        return twoTexture(
            [](Canvas& c) {
                c.fill([](float u, float v, int, int) {
                    // The noise bends the level bands so the layers of earth look uneven.
                    const float layer = 0.5f + 0.5f * std::sin((v * 9.0f + 0.6f * fbm(u * 4, v * 4, 4, 26, 3)) * kPi);
                    return mix(rgb(0x4A3420), rgb(0x7A5A38), layer);
                });
                grain(c, 0.2f, 26);
            },
            [](Canvas& c) {
                // Puddles replace the ground wherever a broad noise passes 0.62, with a sparkle of
                // up to 40% of the lighter colour per pixel.
                ground(0x6A4A2C, 0x3A2614, 6, 27)(c);
                for (int y = 0; y < c.height(); ++y)
                    for (int x = 0; x < c.width(); ++x)
                        if (fbm(float(x) / 16, float(y) / 16, 4, 28, 3) > 0.62f)
                            c.set(x, y, mix(rgb(0x5A6A78), rgb(0xA8B8C8), hash01(x, y, 1) * 0.4f));
            });
    if (name == "mummy") return single(bandages(false));
    if (name == "mummy_h") return single(bandages(true));
    if (name == "orange_glass") return single(glass(0xF08020));
    if (name == "pirates") return single(pirates());
    if (name == "pumpkin_wood") return single(ribs(0xF08A20, 0x8A4008, 4, 31));
    if (name == "purple_glass") return single(glass(0x7A3AD0));
    if (name == "red_glass") return single(glass(0xD02828));
    if (name == "reptile") return single(scales(0x7AB048, 0x2A4A18));
    if (name == "rock1") return single(ground(0x8A7E70, 0x463C34, 6, 35));
    if (name == "roofTiles1") return single(roofTiles());
    if (name == "scrubgrass2_2tex")
        return twoTexture(fringed(ground(0x9A7A50, 0x5A4428, 8, 37), 0x8A9A40, 0.15f, 37),
                          grassTop(0xA8A850, 0x6A6A2C, 37));
    if (name == "scrubgrass_2tex")
        return twoTexture(fringed(ground(0x8A6A44, 0x4E3A22, 8, 38), 0x6A8A38, 0.18f, 38),
                          grassTop(0x8AA848, 0x4A6A28, 38));
    if (name == "snow") return single(snowPainter());
    if (name == "snow_2tex")
        return twoTexture(fringed(ground(0xB8CCE4, 0x7A94B8, 6, 40), 0xF8FAFF, 0.3f, 40),
                          snowPainter());
    if (name == "solid_dark_rock") return single(ground(0x40404A, 0x18181E, 6, 41));
    if (name == "solid_metal_base") return single(treadPlate());
    if (name == "solid_wood_base") return single(ironBound());
    if (name == "stone_aztec1") return single(aztec());
    if (name == "stone_block") return single(stoneBlocks(0xC8B48C, 0x7A6A50, 2, 1, 45));
    if (name == "stone_egypt1_2tex")
        return twoTexture(glyphs(), stoneBlocks(0xD8B878, 0x9A7C48, 2, 2, 46));
    if (name == "tree_wood_2tex")
        return twoTexture(bark(0x8A6440, 0x3E2814, 47), endGrain(0xD8B07A, 0xA07A48, 0x4E3420));
    if (name == "web") return single(web());
    if (name == "white") return single(plain(0xFFFFFF, 0.0f));
    if (name == "wood_plank") return single(planks(0xC8965A, 0x7A5228, 4, 50));
    if (name == "wood_roof") return single(shingles());
    if (name == "wood_wheel") return single(wheel());
    if (name == "yellow_glass") return single(glass(0xE8D020));
    if (name == "tiles_2tex")
        return twoTexture(tiles(0x3A6AC8, 0xD8D8D0, false), tiles(0x5A8AE0, 0xE8E8E0, true));
    // An unknown name gives a flat magenta square, which stands out at once, instead of an error.
    return single(plain(0xFF00FF, 0.0f));
}

// A sphere-mapped sky and ground with a soft sun, for the shiny materials.
Canvas env1() {
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Maps pixel centres to -1..1, with dy growing downwards, so negative dy is sky.
            const float dx = (x + 0.5f) / 64.0f - 1.0f;
            const float dy = (y + 0.5f) / 64.0f - 1.0f;
            // The limit at 1 gives the corners outside the circle the same darkening as its rim.
            const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            Rgb sky = mix(rgb(0xE8F0FF), rgb(0x4A78C8), clamp01(-dy));
            Rgb earth = mix(rgb(0x8A7A60), rgb(0x3A3026), clamp01(dy * 1.5f));
            // The horizon sits slightly below the middle, at dy = 0.05; the next step hides the
            // hard line under a band of white haze.
            Rgb col = dy < 0.05f ? sky : earth;
            col = mix(col, rgb(0xFFFFFF), smooth(0.08f, 0.0f, std::fabs(dy - 0.05f)) * 0.6f);
            // The sun's glow is centred up and to the left and fades smoothly: 0.2 away from the
            // centre its weight is about 0.3.
            const float sun = std::exp(-30.0f * ((dx + 0.35f) * (dx + 0.35f) + (dy + 0.4f) * (dy + 0.4f)));
            col = mix(col, rgb(0xFFFFF0), sun);
            // Darkens towards the rim, down to 0.75 of the tone at r = 1, after the sun has been
            // added.
            col = scaled(col, 0.75f + 0.25f * (1.0f - r * r));
            c.set(x, y, col);
        }
    return c;
}

Canvas scrollyWater() {
    Canvas c(64, 64);
    c.fill([](float u, float v, int, int) {
        const float n = fbm(u * 4, v * 4, 4, 57, 4);
        // Four whole waves fit the height, so the sine itself meets at top and bottom when the
        // picture scrolls; the noise bends the crests.
        const float ripple = 0.5f + 0.5f * std::sin((v * 4.0f + n * 1.5f) * 2.0f * kPi);
        Rgb col = mix(rgb(0x1A5A9A), rgb(0x4AA8E0), 0.3f + 0.5f * ripple);
        // Foam starts only where ripple times noise exceeds 0.55 and is full at 0.65, so it shows
        // on crests where the noise is high as well.
        return mix(col, rgb(0xE8F8FF), smooth(0.9f, 1.0f, ripple * n + 0.35f));
    });
    return c;
}

Canvas slats() {
    Canvas c(64, 64);
    // Uses the same board painter as the wooden blocks, with its own colours and seed.
    planks(0xB88A50, 0x6A4A24, 4, 90)(c);
    return c;
}

} // namespace

// Gives code outside this namespace one texture by name, with the same pixels that
// paintAllTextures produces for it and the same magenta fallback.
Canvas paintBlockTexture(const std::string& name) { return blockTexture(name); }

// Paths are relative and use forward slashes; the caller joins them to its output folder. Block
// textures come first, in the order of blockTextureNames, then the three shared images. All
// canvases are held in memory until the caller is done with the list.
std::vector<NamedTexture> paintAllTextures() {
    std::vector<NamedTexture> out;
    for (const char* name : blockTextureNames())
        out.push_back({std::string("block_textures/") + name + ".png", blockTexture(name)});
    out.push_back({"images/env1.png", env1()});
    out.push_back({"images/scrolly_water.png", scrollyWater()});
    out.push_back({"images/slats.png", slats()});
    return out;
}
