/*
 * Paints the car skins, the chrome reflection, the driver uniforms and the balls. A painter fills
 * a Canvas with a ground colour computed from u and v, then paints shapes over it, each given as a
 * distance that is negative inside, so later shapes cover earlier ones. Car skins finish with
 * shadeUnderside(), which must come last to darken the marks together with the ground. The make
 * functions turn each Canvas into a named EffectImage through imageOf(), and makeAllPictures()
 * joins their lists to the one from makeEffectImages(). Seeds are fixed numbers or the base
 * colour, so a picture depends only on the arguments of its painter.
 */
#include "tools/effectassets/parts/Skins.h"

#include "tools/meshlib/Canvas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The result holds its own pixels, so the canvas may be a temporary, as it is in the make
// functions below.
EffectImage imageOf(const std::string& name, const Canvas& canvas) {
    EffectImage image;
    image.name = name;
    image.width = canvas.width();
    image.height = canvas.height();
    image.pixels = canvas.pixels();
    return image;
}

// Distance to a point set along a closed wavy band: |v - centre - amplitude sin(...)| - half.
float waveBand(float x, float y, float centre, float amplitude, float waves, float width,
               float half, float phase = 0.0f) {
    // The distance is measured straight along y, so steep parts of the wave look thinner than flat
    // ones. With a whole number of waves the band meets itself at x = width. For centre 22 and
    // half 2.2 at x = 0 and phase 0, y = 22 gives -2.2, inside, and y = 25 gives 0.8, outside.
    return std::fabs(y - centre - amplitude * std::sin(2.0f * kPi * waves * x / width + phase)) -
           half;
}

// A digit 0..9 drawn with seven rounded bars in a box of height h centred at (cx, cy).
float digitDistance(float x, float y, float cx, float cy, float h, int digit) {
    // Bit i of a digit's mask switches on row i of ends below, so the two tables must keep the
    // same order.
    static const int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Half the width of the box: a digit of height 20 is 12.8 wide, measured between the middles
    // of its upright bars.
    const float w = h * 0.32f;
    const float t = h * 0.09f;
    const float top = cy - h * 0.5f;
    const float mid = cy;
    const float bottom = cy + h * 0.5f;
    const float left = cx - w;
    const float right = cx + w;
    const float ends[7][4] = {{left, top, right, top},     {right, top, right, mid},
                              {right, mid, right, bottom}, {left, bottom, right, bottom},
                              {left, mid, left, bottom},   {left, top, left, mid},
                              {left, mid, right, mid}};
    // Starts far away so that the first lit bar replaces it. Taking the minimum joins the bars
    // into one shape that is painted in one go.
    float d = 1e9f;
    // The remainder keeps the index inside the table for large numbers, so 12 draws as 2. The
    // digit must not be negative.
    for (int i = 0; i < 7; ++i)
        if (kSegments[digit % 10] & (1 << i))
            d = std::min(d,
                         segmentDistance(x, y, ends[i][0], ends[i][1], ends[i][2], ends[i][3], t));
    return d;
}

// Cells of a scale pattern: the distance to the nearest of a jittered grid of points, scaled to
// 0 at a point and about 1 at a cell's edge.
float cellular(float x, float y, float cell, std::uint32_t seed, int period) {
    const int cx = int(std::floor(x / cell));
    const int cy = int(std::floor(y / cell));
    float best = 1e9f;
    float second = 1e9f;
    // The jitter can put the nearest point in a neighbouring cell, so the eight cells around are
    // searched too.
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i;
            const int gy = cy + j;
            // In C++ the remainder of a negative number is negative, hence the second step: with
            // period 19, column -1 gives -1, then 18. Only the jitter wraps; the point itself is
            // still placed from gx, next to the pixel. Rows do not wrap.
            const int wx = ((gx % period) + period) % period;
            // The jitter stays between 0.2 and 0.8 of a cell, which keeps points of neighbouring
            // cells from falling together. The y offset uses another seed, or the points would all
            // lie on diagonals.
            const float px = (float(gx) + 0.2f + 0.6f * hash01(wx, gy, seed)) * cell;
            const float py = (float(gy) + 0.2f + 0.6f * hash01(wx, gy, seed + 7)) * cell;
            const float d = std::hypot(x - px, y - py);
            // The old nearest distance has to move to second before it is overwritten.
            if (d < best) {
                second = best;
                best = d;
            } else if (d < second) {
                second = d;
            }
        }
    // Zero where two points are equally near, which is on the border between two scales, and
    // larger toward the middle of a scale. Callers use low values for the dark outlines.
    return (second - best) / cell;
}

// --- Car skins: x = u x 128 along the body (nose at the left), y = v x 128 around it (row 0
// the bottom, 32 the left side, 64 the top, 96 the right side).

constexpr float kS = float(kCarSkinSize);
// The rows go once round the body and meet again under it, so shapes meant for both flanks are
// placed at equal distances from this row.
constexpr float kTopRow = 0.5f * kS;
constexpr float kSideRows[2] = {0.25f * kS, 0.75f * kS};

// The side marks sit here along the body, behind the front wheels.
constexpr float kMarkX = 0.5f * kS;

// A round mark on both sides: radius r in u pixels, the v radius follows the body's aspect.
void sideDisc(Canvas& c, float r, const Rgb& colour, float ring = 0.0f, Rgb ringColour = {}) {
    for (const float row : kSideRows) {
        // Dividing the row offset by the aspect turns it into the units of x, so the disc looks
        // round on the body though it is an ellipse in the picture.
        auto d = [=](float x, float y) {
            return std::hypot(x - kMarkX, (y - row) / kSkinAspect) - r;
        };
        // The ring is a larger disc painted first, and the disc then covers its middle. With r =
        // 16 and ring = 2.5 the colour shows from 16 to 18.5. The other order would hide the disc.
        if (ring > 0.0f)
            c.paint([=](float x, float y) { return d(x, y) - ring; }, ringColour);
        c.paint(d, colour);
    }
}

// Both flanks get the same digit at the same size, centred on the spot that sideDisc() uses.
void sideNumber(Canvas& c, int digit, const Rgb& colour) {
    for (const float row : kSideRows)
        c.paint(
            [=](float x, float y) {
                // Moves the row to an undistorted space where the mark is centred on kSideRows[0]:
                // y = row maps to exactly that value. Many marks below use the same step, so one
                // set of shape coordinates serves both sides.
                return digitDistance(x, kSideRows[0] + (y - row) / kSkinAspect, kMarkX,
                                     kSideRows[0], 20.0f, digit);
            },
            colour);
}

// gap runs from the spine to the middle of a stripe and half is half its width. With half 3 and
// gap 7 the stripes cover rows 54 to 60 and 68 to 74.
void topStripes(Canvas& c, const Rgb& colour, float half, float gap) {
    for (const float sign : {-1.0f, 1.0f})
        c.paint([=](float, float y) { return std::fabs(y - kTopRow - sign * gap) - half; }, colour);
}

// Covers all rows from x = 0 up to length, so it also hides the front end of any stripe painted
// before it.
void noseTip(Canvas& c, const Rgb& colour, float length) {
    c.paint([=](float x, float) { return x - length; }, colour);
}

// The underside (rows near 0 and 128) a little darker, so the body reads as rounded.
void shadeUnderside(Canvas& c) {
    // min(v, 1 - v) is the distance to the seam under the car, so both ends of the picture darken
    // alike: 0.72 at the seam, back to full brightness at 0.22, about row 28. The factor
    // multiplies what is there, so a second call would darken again. Alpha is kept.
    for (int y = 0; y < c.height(); ++y) {
        const float v = (float(y) + 0.5f) / float(c.height());
        const float k = 0.72f + 0.28f * smooth(0.0f, 0.22f, std::min(v, 1.0f - v));
        for (int x = 0; x < c.width(); ++x)
            c.set(x, y, scaled(c.at(x, y), k), c.alphaAt(x, y));
    }
}

// base is also the noise seed, so each colour gets its own faint mottling. The accent colours the
// stripes, the nose and the ring of the number disc.
Canvas solidSkin(std::uint32_t base, std::uint32_t accent, int number) {
    Canvas c(kCarSkinSize, kCarSkinSize);
    const Rgb b = rgb(base);
    // The cosine is 1 on top and -1 underneath, so the sheen falls from 1.0 to 0.84 before the
    // noise is added.
    c.fill([&](float u, float v, int, int) {
        const float sheen = 0.92f + 0.08f * std::cos(2.0f * kPi * (v - 0.5f)) +
                            0.04f * fbm(u * 4.0f, v * 4.0f, 4, base, 2);
        return scaled(b, sheen);
    });
    topStripes(c, rgb(accent), 3.0f, 7.0f);
    noseTip(c, rgb(accent), 10.0f);
    // The disc goes over the stripes and under the number. A digit of height 20 has its corners
    // about 12 from the centre, well within the radius of 16.
    sideDisc(c, 16.0f, rgb(0xF8F8F8), 2.5f, rgb(accent));
    sideNumber(c, number, rgb(0x181818));
    shadeUnderside(c);
    return c;
}

Canvas flameSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    // At the nose u is 0 and the mix is even all round. Toward the tail the top turns redder and
    // the underside darker.
    c.fill([](float u, float v, int, int) {
        return mix(rgb(0x16080A), rgb(0x3A0C10),
                   0.5f + 0.5f * std::cos(2.0f * kPi * (v - 0.5f)) * u);
    });
    // Tongues of flame licking back from the nose: a noisy front edge per colour layer.
    const std::uint32_t colours[3] = {0xD02010, 0xF07018, 0xFFD040};
    // How far each colour reaches from the nose, as a share of the length. The values must fall,
    // because the later, brighter layers are laid over the earlier ones and would otherwise cover
    // them completely.
    const float reach[3] = {0.85f, 0.66f, 0.45f};
    for (int layer = 0; layer < 3; ++layer) {
        for (int y = 0; y < kCarSkinSize; ++y)
            for (int x = 0; x < kCarSkinSize; ++x) {
                const float u = (float(x) + 0.5f) / kS;
                const float v = (float(y) + 0.5f) / kS;
                // Six whole waves round the body, so the tongues join at the seam. The noise
                // shifts their phase to make them uneven.
                const float tongue =
                    0.5f + 0.5f * std::sin(2.0f * kPi * v * 6.0f +
                                           3.0f * fbm(u * 3.0f, v * 6.0f, 6, 11, 3));
                // In the first layer the front lies between 0.85 * 0.45 = 0.38 and 0.85, less up
                // to 0.12 of fine noise. The seed changes with the layer, so the edges do not run
                // parallel.
                const float edge = reach[layer] * (0.45f + 0.55f * tongue) -
                                   0.12f * fbm(u * 8.0f, v * 8.0f, 8, 17 + layer, 2);
                // The gap to the edge in pixels, halved: coverage rises from 0 to 1 over two
                // pixels, which softens the front.
                const float coverage = clamp01((edge - u) * kS * 0.5f);
                c.blend(x, y, rgb(colours[layer]), coverage);
            }
    }
    topStripes(c, rgb(0xC0C0C8), 1.5f, 9.0f);
    shadeUnderside(c);
    return c;
}

Canvas tigerSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int, int) {
        // The limits are given high before low to turn the ramp round: belly is 1 near the seam
        // and 0 from 0.18 upward. Other skins below use the same trick.
        const float belly = smooth(0.18f, 0.06f, std::min(v, 1.0f - v));
        return mix(mix(rgb(0xE07A18), rgb(0xF2A040), fbm(u * 6.0f, v * 6.0f, 6, 5, 2)),
                   rgb(0xF4ECD8), belly);
    });
    // Stripes across the body, thick over the back and thinning toward the belly, each with
    // its own wobble.
    for (int i = 0; i < 11; ++i) {
        // Stripes start 11 apart and move by at most 4, so their base positions stay in order and
        // at least 7 apart. The third hash argument is shared with lean, and the second keeps the
        // two values different.
        const float x0 = 8.0f + float(i) * 11.0f + 4.0f * hash01(i, 0, 3);
        const float lean = 6.0f * (hash01(i, 1, 3) - 0.5f);
        c.paint(
            [=](float x, float y) {
                // 0 on the spine and 1 at the seam underneath, the same on both flanks, so the
                // stripes are mirrored except for the wobble below.
                const float fromTop = std::fabs(y - kTopRow) / (0.5f * kS);
                // Half the stripe width, from 4.0 on the spine down to 1.28 at the seam.
                const float half = 3.4f * (1.0f - 0.8f * fromTop) + 0.6f;
                const float centre = x0 + lean * fromTop + 3.0f * std::sin(y * 0.21f + float(i));
                // The added 2.5 ends the stripes before the belly. At fromTop 0.78 half is only
                // 1.88, so the distance stays above zero from there on and nothing is painted.
                return std::fabs(x - centre) - half + 2.5f * (fromTop > 0.78f ? 1.0f : 0.0f);
            },
            rgb(0x141008));
    }
    shadeUnderside(c);
    return c;
}

Canvas westernSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    // Planks along the body with dark seams and a grain.
    c.fill([](float u, float v, int, int) {
        // Splits the turn into twelve planks: the whole part is the plank and the rest the
        // position across it.
        const float row = v * 12.0f;
        const int plank = int(row);
        const float across = row - float(plank);
        // A different shift for each plank keeps the grain from running on across a seam.
        const float offset = hash01(plank, 0, 21) * 5.0f;
        const float grain = fbm(u * 3.0f + offset, across + float(plank) * 3.0f, 3, 23, 4);
        // The noise is added inside the sine, which bends the evenly spaced rings into wood grain.
        const float rings = 0.5f + 0.5f * std::sin((u * 22.0f + grain * 5.0f + offset) * kPi);
        Rgb col = mix(rgb(0x6A3E1C), rgb(0xB07A44), 0.3f + 0.45f * rings + 0.25f * grain);
        // Darkens the outer 9 percent on both sides of a plank, down to 0.45 of its brightness
        // right at the joint. Two neighbouring planks thus share one seam.
        col = scaled(col, 1.0f - 0.55f * smooth(0.09f, 0.0f, std::min(across, 1.0f - across)));
        return col;
    });
    // Iron bands with nails, a brass nose and a sheriff's star on both sides.
    for (const float x0 : {14.0f, 104.0f})
        c.paint([=](float x, float) { return std::fabs(x - x0) - 3.0f; }, rgb(0x303034));
    noseTip(c, rgb(0xC89A3A), 8.0f);
    for (const float row : kSideRows) {
        // The dark disc goes first as a backing. Its radius of 17 leaves a rim of 2 around the
        // points of the star, which reach 15.
        c.paint(
            [=](float x, float y) {
                return circleDistance(x, kSideRows[0] + (y - row) / kSkinAspect, kMarkX,
                                      kSideRows[0], 17.0f);
            },
            rgb(0x2A1A0E));
        c.paint(
            [=](float x, float y) {
                return starDistance(x, kSideRows[0] + (y - row) / kSkinAspect, kMarkX, kSideRows[0],
                                    15.0f, 6.5f, 5);
            },
            rgb(0xF0C850));
    }
    // Painted after the iron bands and the nose, so these stripes run over both without a break.
    topStripes(c, rgb(0xE8D8B0), 1.5f, 5.0f);
    shadeUnderside(c);
    return c;
}

Canvas orientalSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int, int) {
        // A factor of 1.0 on top and 0.7 underneath, to which shadeUnderside() adds its own
        // darkening later.
        const float lacquer = 0.85f + 0.15f * std::cos(2.0f * kPi * (v - 0.5f));
        return scaled(mix(rgb(0x9A0E12), rgb(0xC81E1E), fbm(u * 2.0f, v * 2.0f, 2, 31, 3)),
                      lacquer);
    });
    // Gold wave scallops along the lower flanks.
    for (const float row : {20.0f, 108.0f})
        for (int i = 0; i < 9; ++i) {
            // The circles stand 15 apart with a radius of 9, so each overlaps the next by 3 and
            // the row reads as linked scallops.
            const float cx = 7.0f + float(i) * 15.0f;
            c.paint(
                [=](float x, float y) {
                    // Taking the absolute value turns the disc into its outline, 1.3 to either
                    // side of the circle. The offset of 6 puts the centres on rows 26 and 102,
                    // both 38 from the spine.
                    return std::fabs(
                               circleDistance(x, y, cx, row + (row < 64.0f ? 6.0f : -6.0f), 9.0f)) -
                           1.3f;
                },
                rgb(0xE8B840));
        }
    // A black spine with gold edges over the top, and a golden sun disc on both sides.
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 7.0f; }, rgb(0xE8B840));
    // Narrower than the gold band under it, so 1.5 rows of gold remain visible along each edge.
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 5.5f; }, rgb(0x141010));
    sideDisc(c, 14.0f, rgb(0xF0C040), 2.0f, rgb(0x141010));
    // The small red disc must follow sideDisc(), whose gold centre would otherwise cover it.
    for (const float row : kSideRows)
        c.paint(
            [=](float x, float y) {
                return circleDistance(x, kSideRows[0] + (y - row) / kSkinAspect, kMarkX,
                                      kSideRows[0], 6.0f);
            },
            rgb(0xC81E1E));
    noseTip(c, rgb(0x141010), 9.0f);
    shadeUnderside(c);
    return c;
}

Canvas spaceSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int, int) {
        // The noise changes sixteen times faster along the body than around it, which draws it out
        // into fine streaks like brushed metal.
        const float brushed = 0.86f + 0.1f * fbm(u * 32.0f, v * 2.0f, 32, 41, 2);
        return scaled(rgb(0xD8DEE8), brushed);
    });
    // Panel lines and rivets of a hull.
    for (const float x0 : {22.0f, 46.0f, 82.0f, 110.0f})
        c.paint([=](float x, float) { return std::fabs(x - x0) - 0.6f; }, rgb(0x606878));
    // The rows are paired about the spine, 48 and 20 away on each side, so the panels match on
    // both flanks.
    for (const float y0 : {16.0f, 44.0f, 84.0f, 112.0f})
        c.paint([=](float, float y) { return std::fabs(y - y0) - 0.6f; }, rgb(0x606878));
    // Blue and red flight stripes over the top, a planet with a ring on both sides.
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 6.0f; }, rgb(0x1E50C8));
    // Lies in the middle of the wider blue stripe and so has to be painted after it.
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 1.8f; }, rgb(0xE03020));
    for (const float row : kSideRows) {
        // The mapping of sideNumber() again: takes a picture row to the undistorted space shared
        // by both flanks.
        auto local = [row](float y) { return kSideRows[0] + (y - row) / kSkinAspect; };
        c.paint([=](float x,
                    float y) { return circleDistance(x, local(y), kMarkX, kSideRows[0], 15.0f); },
                rgb(0x10183A));
        c.paint(
            [=](float x, float y) {
                const float dx = x - kMarkX;
                // Stretching the row distance flattens the circle to an ellipse: 11.5 wide to each
                // side but only 11.5 / 2.6 = 4.4 high.
                const float dy = (local(y) - kSideRows[0]) * 2.6f;
                return std::fabs(std::hypot(dx, dy) - 11.5f) - 1.2f;
            },
            rgb(0xF0C040));
        // The planet comes last. Its radius of 6.5 is more than the height of the ring, so it
        // hides the middle and only the two ends stick out.
        c.paint([=](float x,
                    float y) { return circleDistance(x, local(y), kMarkX, kSideRows[0], 6.5f); },
                rgb(0x40A0F0));
    }
    noseTip(c, rgb(0x1E50C8), 8.0f);
    shadeUnderside(c);
    return c;
}

Canvas dinoSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int x, int y) {
        // 128 / 7 + 1 = 19 columns of scales are needed to cover the width, and the jitter repeats
        // after that many.
        const float e = cellular(float(x), float(y), 7.0f, 51, kCarSkinSize / 7 + 1);
        const float spot = smooth(0.62f, 0.7f, fbm(u * 5.0f, v * 5.0f, 5, 53, 3));
        // e is low along the borders between scales, so these stay dark green and the scales
        // lighten inward.
        Rgb scale = mix(rgb(0x2E6A22), rgb(0x5AA038), smooth(0.0f, 0.35f, e));
        // The spot is multiplied by a ramp of e as well, so orange appears only inside the scales
        // and their dark outlines run through the spots.
        scale = mix(scale, rgb(0xE08A20), spot * smooth(0.1f, 0.4f, e));
        const float belly = smooth(0.2f, 0.08f, std::min(v, 1.0f - v));
        (void)u;
        return mix(scale, rgb(0xD8C890), belly);
    });
    // A ridge of bony plates along the spine and teeth at the nose.
    for (int i = 0; i < 8; ++i) {
        const float cx = 24.0f + float(i) * 12.0f;
        c.paint(
            [=](float x, float y) {
                // A weighted sum of the two distances gives a diamond: 4.5 / 1.2 = 3.75 to each
                // side along the body and 4.5 / 0.55 = 8.2 across the spine. With centres 12
                // apart, 4.5 pixels stay free between plates.
                return std::fabs(x - cx) * 1.2f + std::fabs(y - kTopRow) * 0.55f - 4.5f;
            },
            rgb(0xC8B070));
    }
    for (const float row : kSideRows)
        for (int i = 0; i < 5; ++i) {
            const float cy = row - 12.0f + float(i) * 6.0f;
            // Each tooth is a wedge reaching x = 12 at its own row. Three rows away it is down to
            // 12 - 4.8 = 7.2, where it meets the next tooth, so the roots form one solid strip.
            c.paint([=](float x, float y) { return std::fabs(y - cy) * 1.6f + x - 12.0f; },
                    rgb(0xF4F0E0));
        }
    shadeUnderside(c);
    return c;
}

Canvas egyptSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int, int) {
        return scaled(mix(rgb(0xC8A048), rgb(0xE8C870), fbm(u * 6.0f, v * 6.0f, 6, 61, 3)),
                      0.9f + 0.1f * std::cos(2.0f * kPi * (v - 0.5f)));
    });
    // Lapis bands with gold zigzags, and an eye of the falcon on both sides.
    for (const float y0 : {10.0f, 46.0f, 82.0f, 118.0f}) {
        // The blue band goes first and reaches 4 rows to either side, enough to hold the zigzag
        // painted on it.
        c.paint([=](float, float y) { return std::fabs(y - y0) - 4.0f; }, rgb(0x1A3C8A));
        c.paint(
            [=](float x, float y) {
                // A triangle wave between -2 and 2 that repeats every 8 pixels: 2 at x = 0, -2 at
                // x = 4. With its thickness of 0.8 it stays within 2.8 rows of the band's middle.
                const float zig = std::fabs(std::fmod(x + 64.0f, 8.0f) - 4.0f) - 2.0f;
                return std::fabs(y - y0 - zig) - 0.8f;
            },
            rgb(0xF0D060));
    }
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 4.5f; }, rgb(0x1A3C8A));
    for (const float row : kSideRows) {
        auto local = [row](float y) { return kSideRows[0] + (y - row) / kSkinAspect; };
        const float cy = kSideRows[0];
        // The almond of the eye, its pupil, the brow and the tear line below.
        c.paint(
            [=](float x, float y) {
                // An ellipse test in units of its half axes, 16 and 7. It is not a true distance,
                // so the factor below brings its slope at the outline nearer to one per pixel,
                // which is what a soft edge needs.
                const float dx = (x - kMarkX) / 16.0f;
                const float dy = (local(y) - cy) / 7.0f;
                return (dx * dx + dy * dy - 1.0f) * 6.0f;
            },
            rgb(0x101010));
        c.paint(
            [=](float x, float y) {
                // Smaller by 3 at the corners and 2 across, so the dark ellipse below it remains
                // as the rim of the eye.
                const float dx = (x - kMarkX) / 13.0f;
                const float dy = (local(y) - cy) / 5.0f;
                return (dx * dx + dy * dy - 1.0f) * 5.0f;
            },
            rgb(0xF4ECD8));
        // Radius 4 fits inside the pale ellipse, which is 5 high to each side, so a line of white
        // is left all round.
        c.paint([=](float x, float y) { return circleDistance(x, local(y), kMarkX, cy, 4.0f); },
                rgb(0x101010));
        c.paint(
            [=](float x, float y) {
                return segmentDistance(x, local(y), kMarkX - 16.0f, cy - 10.0f, kMarkX + 16.0f,
                                       cy - 10.0f, 1.6f);
            },
            rgb(0x101010));
        c.paint(
            [=](float x, float y) {
                return segmentDistance(x, local(y), kMarkX - 4.0f, cy + 6.0f, kMarkX - 8.0f,
                                       cy + 15.0f, 1.6f);
            },
            rgb(0x101010));
    }
    noseTip(c, rgb(0x1A3C8A), 8.0f);
    shadeUnderside(c);
    return c;
}

Canvas ghostSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int, int) {
        const float mist = fbm(u * 4.0f, v * 4.0f, 4, 71, 4);
        return mix(rgb(0x140C22), rgb(0x3A2458), mist);
    });
    // Pale green wisps trailing along the body.
    for (int i = 0; i < 5; ++i) {
        const float centre = 12.0f + float(i) * 26.0f;
        c.paint(
            [=](float x, float y) {
                // Two whole waves along the length. The wisp widens from a half width of 1.4 at
                // the nose to 2.6 at the tail, and the phase i keeps the five from running in
                // step.
                return waveBand(x, y, centre, 5.0f, 2.0f, kS, 1.4f + 1.2f * x / kS, float(i));
            },
            rgb(0x80F0A0), 0.55f);
    }
    // A grinning pumpkin on both sides: a ribbed orange gourd, a stalk, and a glowing face.
    for (const float row : kSideRows) {
        auto local = [row](float y) { return kSideRows[0] + (y - row) / kSkinAspect; };
        const float cy = kSideRows[0] + 2.0f;
        // The stalk is painted before the lobes, which then cover its lower end.
        c.paint(
            [=](float x, float y) {
                return segmentDistance(x, local(y), kMarkX, cy - 12.0f, kMarkX + 3.0f, cy - 17.0f,
                                       2.0f);
            },
            rgb(0x3A6A20));
        // The lobes overlap and the order counts: the middle one covers part of the first, and the
        // last covers part of the middle one. The middle is also wider and lighter, which gives
        // the ribbed look.
        for (const float lobe : {-6.0f, 0.0f, 6.0f})
            c.paint(
                [=](float x, float y) {
                    const float dx = (x - kMarkX - lobe) / (lobe == 0.0f ? 9.0f : 8.0f);
                    const float dy = (local(y) - cy) / 11.0f;
                    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * 8.0f;
                },
                lobe == 0.0f ? rgb(0xF08A18) : rgb(0xD86A10));
        for (const float side : {-5.0f, 5.0f})
            c.paint(
                [=](float x, float y) {
                    const float ly = local(y);
                    // The larger of two distances keeps only what lies inside both, here a
                    // triangle. It is about 3.5 wide to each side at ly = cy - 7 and narrows to a
                    // point at cy - 2.5.
                    return std::max(std::fabs(x - kMarkX - side) * 1.3f + (ly - cy + 3.0f),
                                    -(ly - cy + 3.0f) - 3.5f) -
                           0.5f;
                },
                rgb(0xFFE060));
        c.paint(
            [=](float x, float y) {
                const float ly = local(y);
                // A triangle wave from 0 to 2, repeating every 4 pixels. Adding 40 keeps the
                // argument of fmod positive across the mouth, since fmod of a negative number is
                // negative and would break the pattern.
                const float teeth = std::fabs(std::fmod(x - kMarkX + 40.0f, 4.0f) - 2.0f);
                // The first part cuts the mouth off 8 to either side. The second follows a
                // parabola that has moved 2.6 rows by its ends, with a half thickness between 1.2
                // and 2.4 that makes the jagged teeth.
                return std::max(std::fabs(x - kMarkX) - 8.0f,
                                std::fabs(ly - cy - 5.0f - 0.04f * (x - kMarkX) * (x - kMarkX)) -
                                    1.2f - 0.6f * teeth);
            },
            rgb(0xFFE060));
    }
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 2.0f; }, rgb(0x80F0A0));
    noseTip(c, rgb(0xF07818), 8.0f);
    shadeUnderside(c);
    return c;
}

Canvas medievalSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    // Steel plates overlapping along the body, each with a brighter leading edge and rivets.
    c.fill([](float u, float v, int x, int) {
        // Climbs across each 16 pixel plate and drops back at the next, so the jump in brightness
        // forms the edge. Apart from the noise, k goes from 0.7 to about 0.93.
        const float plate = std::fmod(float(x), 16.0f) / 16.0f;
        const float k = 0.7f + 0.25f * plate + 0.05f * fbm(u * 16.0f, v * 4.0f, 16, 81, 2);
        return scaled(rgb(0xA8AEB8), k);
    });
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            // Puts the rivets 3 pixels before the end of each plate, so the spacing has to follow
            // the plate width of 16.
            const float cx = 13.0f + float(i) * 16.0f;
            const float cy = 8.0f + float(j) * 16.0f;
            c.paint([=](float x, float y) { return circleDistance(x, y, cx, cy, 1.3f); },
                    rgb(0xE8ECF0));
        }
    // A blue and gold band over the top and a heraldic shield with a cross on both sides.
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 7.0f; }, rgb(0xD8B040));
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 5.0f; }, rgb(0x203C90));
    for (const float row : kSideRows) {
        auto local = [row](float y) { return kSideRows[0] + (y - row) / kSkinAspect; };
        const float cy = kSideRows[0];
        // grow widens the same outline evenly, so one formula draws both the gold border and the
        // red field.
        auto shield = [=](float x, float y, float grow) {
            const float ly = local(y);
            const float dx = std::fabs(x - kMarkX);
            const float top = std::max(dx - (13.0f + grow), (cy - 14.0f - grow) - ly);
            // The lower half narrows as the row increases. With grow 0 it is 13 wide to each side
            // at the middle, as the upper half is, so the two join without a step, and it closes
            // 13 / 0.9 = 14.4 rows further on.
            const float point = dx + (ly - cy) * 0.9f - (13.0f + grow);
            return ly < cy ? top : std::max(point, dx - (13.0f + grow));
        };
        // The larger shield first, then the red one over it, which leaves a border of gold.
        c.paint([=](float x, float y) { return shield(x, y, 2.0f); }, rgb(0xD8B040));
        c.paint([=](float x, float y) { return shield(x, y, 0.0f); }, rgb(0xC01818));
        c.paint(
            [=](float x, float y) {
                const float ly = local(y);
                // The minimum joins the two bars of the cross, while each maximum bounds one bar
                // in both directions.
                return std::min(
                    std::max(std::fabs(x - kMarkX) - 2.5f, std::fabs(ly - cy + 1.0f) - 13.0f),
                    std::max(std::fabs(ly - cy + 4.0f) - 2.5f, std::fabs(x - kMarkX) - 11.0f));
            },
            rgb(0xF4F4F4));
    }
    noseTip(c, rgb(0xD8B040), 7.0f);
    shadeUnderside(c);
    return c;
}

Canvas seaSkin() {
    Canvas c(kCarSkinSize, kCarSkinSize);
    c.fill([](float u, float v, int, int) {
        // 1 on top and 0 underneath, so the water is light along the back and deep blue at the
        // belly.
        const float depth = 0.5f + 0.5f * std::cos(2.0f * kPi * (v - 0.5f));
        return mix(rgb(0x0A3A78), rgb(0x1C86C0),
                   depth * (0.85f + 0.15f * fbm(u * 4, v * 4, 4, 91, 3)));
    });
    // White wave crests along the lower flanks, a sandy stripe on top, a starfish on both sides.
    for (const float row : {22.0f, 106.0f}) {
        // Six whole waves over the length of the body, 4 rows high to each side of the middle.
        c.paint([=](float x, float y) { return waveBand(x, y, row, 4.0f, 6.0f, kS, 2.2f); },
                rgb(0xF0F8FF));
        c.paint(
            [=](float x, float y) {
                // The thinner crest lies 7 rows nearer to the belly on both flanks, at rows 15 and
                // 113. The phase of 1.5 sets it off from the white one.
                return waveBand(x, y, row + (row < 64 ? -7.0f : 7.0f), 3.0f, 6.0f, kS, 1.2f, 1.5f);
            },
            rgb(0x9AD8F0));
    }
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 5.0f; }, rgb(0xF0D890));
    // Narrower than the sand stripe and painted over it, so sand shows on both sides.
    c.paint([](float, float y) { return std::fabs(y - kTopRow) - 1.5f; }, rgb(0xE05A30));
    for (const float row : kSideRows)
        c.paint(
            [=](float x, float y) {
                return starDistance(x, kSideRows[0] + (y - row) / kSkinAspect, kMarkX, kSideRows[0],
                                    16.0f, 6.0f, 5);
            },
            rgb(0xF07A3C));
    noseTip(c, rgb(0xF0F8FF), 7.0f);
    shadeUnderside(c);
    return c;
}

// The chrome reflection: a bright sky over a dark horizon and a warm ground, as seen in a
// polished surface.
Canvas chromeReflection() {
    Canvas c(64, 64);
    c.fill([](float u, float v, int, int) {
        // A quick change from sky to ground over 6 percent of the height, which gives the hard
        // horizon typical of chrome.
        const float horizon = smooth(0.47f, 0.53f, v);
        // Sky and ground each use their own half of v, and the clamp holds the end colour in the
        // other half. The sky is darkest at the horizon, and the ground begins with its dark tone
        // there.
        const Rgb sky = mix(rgb(0xF4F8FF), rgb(0x8AA8D0), clamp01(v * 2.0f));
        const Rgb ground = mix(rgb(0x403830), rgb(0x9A8870), clamp01((v - 0.5f) * 2.0f));
        Rgb col = mix(sky, ground, horizon);
        // A soft white spot that fades out at 0.08 from its centre in the upper left.
        const float glint = smooth(0.08f, 0.0f, std::hypot(u - 0.3f, v - 0.25f));
        return mix(col, rgb(0xFFFFFF), glint);
    });
    return c;
}

// --- Uniforms: x = u x 64 around the body (48 the front, 16 the back), y = v x 64 from the top.

constexpr float kU = float(kUniformSize);
// Columns 48 and 16 of 64, half a turn apart.
constexpr float kFront = 0.75f * kU;
constexpr float kBack = 0.25f * kU;

// The picture closes on itself, so the shorter way round counts: from x = 2 to the front at 48 it
// is min(46, 18) = 18. Marks on the front need this where they cross the right border. It holds
// for distances up to one full turn.
float aroundDistance(float x, float centre) {
    const float d = std::fabs(x - centre);
    return std::min(d, kU - d);
}

// Works like solidSkin(): base doubles as the noise seed, and trim colours the stripes, the band
// and the number.
Canvas colourUniform(std::uint32_t base, std::uint32_t trim, int number) {
    Canvas c(kUniformSize, kUniformSize);
    c.fill([&](float u, float v, int, int) {
        return scaled(rgb(base), 0.9f + 0.1f * fbm(u * 8.0f, v * 8.0f, 8, base, 2));
    });
    // Crown stripes over the helmet front to back, a chest band, and the number on the back.
    for (const float centre : {kFront, kBack})
        c.paint(
            [=](float x, float y) { return std::max(aroundDistance(x, centre) - 3.0f, y - 26.0f); },
            rgb(trim));
    // Rows 35 to 41. The number below it is 12 high around row 50, so the two do not touch.
    c.paint([](float, float y) { return std::fabs(y - 38.0f) - 3.0f; }, rgb(trim));
    c.paint([=](float x, float y) { return digitDistance(x, y, kBack, 50.0f, 12.0f, number); },
            rgb(trim));
    return c;
}

Canvas westernUniform() {
    Canvas c(kUniformSize, kUniformSize);
    // A red and cream checked shirt under a leather waistcoat open at the front.
    c.fill([](float, float, int x, int y) {
        // Two sets of 4 pixel bands cross like woven cloth: cream where both are even, red where
        // one is, dark red where neither is. The pattern repeats every 8 pixels, which divides 64,
        // so it closes round the body.
        const bool a = (x / 4) % 2 == 0;
        const bool b = (y / 4) % 2 == 0;
        const Rgb shirt = a && b ? rgb(0xF0E4C8) : (a || b ? rgb(0xB83028) : rgb(0x7A1C18));
        return shirt;
    });
    // The larger of two distances keeps what is both more than 9 from the front and below row 18,
    // which leaves the waistcoat open.
    c.paint([](float x, float y) { return std::max(9.0f - aroundDistance(x, kFront), 18.0f - y); },
            rgb(0x6A4022));
    // The same shape drawn in by 1.5, so the darker leather stays visible as a border along the
    // opening and the top.
    c.paint([](float x,
               float y) { return std::max(9.0f - aroundDistance(x, kFront), 18.0f - y) + 1.5f; },
            rgb(0x8A5A30));
    // A wide-brimmed look for the helmet: a brown crown with a dark band.
    c.paint([](float, float y) { return y - 18.0f; }, rgb(0x7A5030));
    // Rows 13 to 17, just inside the lower edge of the brown crown, which has to be painted first.
    c.paint([](float, float y) { return std::fabs(y - 15.0f) - 2.0f; }, rgb(0x2A1A10));
    c.paint(
        [](float x, float y) { return starDistance(x, y, kFront + 8.0f, 30.0f, 5.0f, 2.2f, 5); },
        rgb(0xF0C850));
    return c;
}

Canvas orientalUniform() {
    Canvas c(kUniformSize, kUniformSize);
    c.fill([](float u, float v, int, int) {
        return scaled(rgb(0xB81A1A), 0.85f + 0.15f * fbm(u * 8.0f, v * 8.0f, 8, 101, 3));
    });
    // Gold cloud scrolls, a black sash and a gold collar.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            // The second row is shifted by 8, half the spacing, so its scrolls stand between those
            // of the first.
            const float cx = 8.0f + float(i) * 16.0f + float(j) * 8.0f;
            const float cy = 24.0f + float(j) * 22.0f;
            c.paint([=](float x,
                        float y) { return std::fabs(circleDistance(x, y, cx, cy, 4.5f)) - 1.0f; },
                    rgb(0xE8B840));
        }
    // The sash covers rows 36.5 to 43.5 and so hides the tops of the lower scrolls, which is why
    // it follows them.
    c.paint([](float, float y) { return std::fabs(y - 40.0f) - 3.5f; }, rgb(0x141010));
    c.paint([](float, float y) { return std::fabs(y - 14.0f) - 2.0f; }, rgb(0xE8B840));
    return c;
}

Canvas spaceUniform() {
    Canvas c(kUniformSize, kUniformSize);
    c.fill([](float u, float v, int, int) {
        return scaled(rgb(0xEEF0F4), 0.88f + 0.12f * fbm(u * 6.0f, v * 6.0f, 6, 111, 2));
    });
    for (const float y0 : {12.0f, 36.0f, 56.0f})
        c.paint([=](float, float y) { return std::fabs(y - y0) - 2.5f; }, rgb(0x1E50C8));
    // The orange box at the front and the blue disc at the back share row 26, in the clear space
    // between the bands at rows 12 and 36.
    c.paint([](float x, float y) { return boxDistance(x, y, kFront, 26.0f, 5.0f, 4.0f, 1.5f); },
            rgb(0xF07818));
    c.paint([](float x, float y) { return circleDistance(x, y, kBack, 26.0f, 6.0f); },
            rgb(0x1E50C8));
    return c;
}

Canvas dinoUniform() {
    Canvas c(kUniformSize, kUniformSize);
    // A hide of tan fur with dark rosettes, tied with a bone-white cord.
    c.fill([](float u, float v, int x, int y) {
        // 64 / 9 + 1 = 8 columns of cells to cover the width, counted as in dinoSkin().
        const float e = cellular(float(x), float(y), 9.0f, 121, kUniformSize / 9 + 1);
        const Rgb fur = mix(rgb(0xC08A48), rgb(0xD8A860), fbm(u * 8.0f, v * 8.0f, 8, 123, 3));
        // Low e marks the borders between cells, so the dark colour forms a net and the fur shows
        // in the middle of each patch.
        return mix(rgb(0x3A2410), fur, smooth(0.12f, 0.3f, e));
    });
    // One full wave over 64 columns, so the cord meets itself at the seam. It swings between rows
    // 34 and 46.
    c.paint([](float x,
               float y) { return std::fabs(y - 40.0f - 6.0f * std::sin(x * kPi / 32.0f)) - 1.5f; },
            rgb(0xF0E8D0));
    return c;
}

Canvas egyptUniform() {
    Canvas c(kUniformSize, kUniformSize);
    c.fill([](float u, float v, int, int) {
        return scaled(rgb(0xF2ECDC), 0.9f + 0.1f * fbm(u * 16.0f, v * 4.0f, 16, 131, 2));
    });
    // The broad collar: gold and lapis rings at the neck; a striped headdress for the helmet.
    for (int i = 0; i < 4; ++i) {
        // Rings at rows 4, 8, 12 and 16, each 3.2 thick, so a thin line of linen shows between
        // them. Gold comes first and then alternates with blue.
        const float y0 = 4.0f + float(i) * 4.0f;
        c.paint([=](float, float y) { return std::fabs(y - y0) - 1.6f; },
                rgb(i % 2 == 0 ? 0xD8A830 : 0x1A3C8A));
    }
    c.paint([](float, float y) { return std::fabs(y - 44.0f) - 2.5f; }, rgb(0xD8A830));
    // A strip 6 wide hanging at the front from row 46 to 58. Its top meets the gold belt, which
    // ends at row 46.5.
    c.paint(
        [](float x, float y) {
            return std::max(aroundDistance(x, kFront) - 3.0f, std::fabs(y - 52.0f) - 6.0f);
        },
        rgb(0x1A3C8A));
    return c;
}

Canvas ghostUniform() {
    Canvas c(kUniformSize, kUniformSize);
    c.fill([](float u, float v, int, int) {
        return mix(rgb(0x1E1A2A), rgb(0x3A3050), fbm(u * 6.0f, v * 6.0f, 6, 141, 3));
    });
    // Bones: a spine down the front, ribs curving to the sides, and a skull's eye holes up top.
    c.paint(
        [](float x, float y) {
            // Bounds the spine in both directions: 3.2 wide at the front, from row 26 to 54.
            return std::max(aroundDistance(x, kFront) - 1.6f, std::fabs(y - 40.0f) - 14.0f);
        },
        rgb(0xE8E8DC));
    for (int i = 0; i < 4; ++i) {
        const float y0 = 30.0f + float(i) * 5.0f;
        c.paint(
            [=](float x, float y) {
                // Using the distance from the front in place of x bends both halves of a rib
                // alike.
                const float d = aroundDistance(x, kFront);
                // The rib moves with the square of the distance, 0.02 * 13 * 13 = 3.4 rows by its
                // end, and the second part cuts it off there.
                return std::max(std::fabs(y - y0 - 0.08f * d * d / 4.0f) - 1.2f, d - 13.0f);
            },
            rgb(0xE8E8DC));
    }
    for (const float side : {-5.0f, 5.0f})
        c.paint([=](float x, float y) { return circleDistance(x, y, kFront + side, 14.0f, 3.0f); },
                rgb(0x80F0A0));
    return c;
}

Canvas seaUniform() {
    Canvas c(kUniformSize, kUniformSize);
    // Sailor's stripes, a red neckerchief at the front and a white cap crown.
    c.fill(
        [](float, float, int, int y) { return (y / 4) % 2 == 0 ? rgb(0xF4F8FC) : rgb(0x1A3A8A); });
    c.paint([](float, float y) { return y - 16.0f; }, rgb(0xF4F8FC));
    // Painted after the cap so that it covers the cap's lower edge at row 16.
    c.paint([](float, float y) { return std::fabs(y - 17.0f) - 2.0f; }, rgb(0x1A3A8A));
    c.paint(
        [](float x, float y) {
            const float d = aroundDistance(x, kFront);
            // A triangle that narrows with the row: 7.8 to each side at row 21 and only 0.6 at row
            // 33, where the second part ends it.
            return std::max(d - (34.0f - y) * 0.6f, std::fabs(y - 27.0f) - 6.0f);
        },
        rgb(0xD02020));
    return c;
}

// --- Balls: x = u x 128 around, y = v x 64 from pole to pole.

Canvas sideshowBall() {
    Canvas c(kBallWidth, kBallHeight);
    // Candy stripes spiralling from pole to pole.
    c.fill([](float u, float v, int, int) {
        // The factor 6 must stay whole for the stripes to join where u wraps. The v term shifts
        // them by one and a half stripes from pole to pole, which makes the spiral.
        const float s = std::sin(2.0f * kPi * (u * 6.0f + v * 1.5f));
        // The narrow ramp around zero gives nearly flat colours with a soft border.
        const Rgb col = mix(rgb(0xF4F0F0), rgb(0xE01A3A), smooth(-0.15f, 0.15f, s));
        return scaled(col, 0.9f + 0.1f * std::sin(kPi * v));
    });
    return c;
}

Canvas westernBall() {
    Canvas c(kBallWidth, kBallHeight);
    c.fill([](float u, float v, int, int) {
        return mix(rgb(0x7A4420), rgb(0xA0643A), fbm(u * 8.0f, v * 4.0f, 8, 151, 4));
    });
    // Two seams of red stitching winding around, as on a leather ball.
    for (const float phase : {0.0f, kPi})
        c.paint(
            [=](float x, float y) {
                // Two whole waves around the ball. The phases 0 and pi give mirrored curves that
                // cross on the middle row.
                return std::fabs(y - 32.0f -
                                 14.0f * std::sin(2.0f * kPi * x / kBallWidth * 2.0f + phase)) -
                       1.0f;
            },
            rgb(0xF0E8D8));
    for (int i = 0; i < 32; ++i) {
        // 32 stitches, 4 pixels apart, go exactly once round the width of 128.
        const float x0 = float(i) * 4.0f;
        for (const float phase : {0.0f, kPi}) {
            // The same curve as the seam above. Any change to its height, wave count or phase has
            // to be made in both places, or the stitches leave the seam.
            const float y0 = 32.0f + 14.0f * std::sin(2.0f * kPi * x0 / kBallWidth * 2.0f + phase);
            c.paint(
                [=](float x, float y) {
                    return segmentDistance(x, y, x0 - 1.0f, y0 - 2.5f, x0 + 1.0f, y0 + 2.5f, 0.6f);
                },
                rgb(0xC02020));
        }
    }
    return c;
}

Canvas orientalBall() {
    Canvas c(kBallWidth, kBallHeight);
    c.fill([](float u, float v, int, int) {
        // Running noise through a sine turns its level lines into bands, and squaring below thins
        // the dark parts less than the light ones. This gives the veins of polished stone.
        const float veins =
            std::fabs(std::sin(2.0f * kPi * (fbm(u * 4.0f, v * 2.0f, 4, 161, 4) * 3.0f)));
        return mix(rgb(0x1E7A4A), rgb(0x8AE0B0), 0.25f + 0.6f * veins * veins);
    });
    // A gold band round the middle with a lattice.
    c.paint([](float, float y) { return std::fabs(y - 32.0f) - 4.0f; }, rgb(0xE8B840));
    c.paint(
        [](float x, float y) {
            // Depends on x + y, so the lines run diagonally, one every 8 pixels. 8 divides the
            // width of 128, so they join round the ball.
            const float m = std::fabs(std::fmod(x + y + 128.0f, 8.0f) - 4.0f) - 0.8f;
            // Limited to 3 rows from the middle, inside the gold band of 4, so a plain gold border
            // remains.
            return std::max(m, std::fabs(y - 32.0f) - 3.0f);
        },
        rgb(0x8A5A10));
    return c;
}

Canvas spaceBall() {
    Canvas c(kBallWidth, kBallHeight);
    c.fill([](float u, float v, int, int) {
        return scaled(rgb(0xB8BCC4), 0.75f + 0.3f * fbm(u * 8.0f, v * 4.0f, 8, 171, 4));
    });
    // Craters with a lit rim and a shadowed floor.
    for (int i = 0; i < 14; ++i) {
        // The three hashes differ only in their second argument, which gives each crater its own
        // place and size, the same on every run.
        const float cx = hash01(i, 0, 173) * kBallWidth;
        // Between rows 10 and 54, which keeps the centres away from the poles, where the picture
        // is pinched together.
        const float cy = 10.0f + hash01(i, 1, 173) * 44.0f;
        const float r = 2.5f + 5.0f * hash01(i, 2, 173);
        c.paint([=](float x, float y) { return std::fabs(circleDistance(x, y, cx, cy, r)) - 0.9f; },
                rgb(0xE0E4EA), 1.0f, true);
        // The floor follows the rim and is smaller and moved by 0.6 to the lower right. It covers
        // more of the rim on that side, so the upper left looks lit.
        c.paint(
            [=](float x, float y) { return circleDistance(x, y, cx + 0.6f, cy + 0.6f, r - 1.0f); },
            rgb(0x70747C), 1.0f, true);
    }
    return c;
}

Canvas dinoBall() {
    Canvas c(kBallWidth, kBallHeight);
    // A speckled egg.
    c.fill([](float u, float v, int x, int y) {
        // One test per pixel, so specks are single dots, on roughly 7 percent of the shell if the
        // hash is even.
        const float speck = hash01(x, y, 181) > 0.93f ? 1.0f : 0.0f;
        const float blotch = smooth(0.6f, 0.68f, fbm(u * 6.0f, v * 3.0f, 6, 183, 3));
        Rgb col = mix(rgb(0xE8DCB8), rgb(0xF4ECD4), fbm(u * 4.0f, v * 2.0f, 4, 185, 2));
        // The maximum keeps a speck inside a blotch from darkening twice, and 0.8 lets some of the
        // shell show through.
        col = mix(col, rgb(0x6A5030), 0.8f * std::max(speck, blotch));
        return col;
    });
    return c;
}

Canvas egyptBall() {
    Canvas c(kBallWidth, kBallHeight);
    c.fill([](float u, float v, int, int) {
        // Eight bands from pole to pole. Bands 3 and 4 lie on either side of the middle and form
        // the blue belt, rows 24 to 39.
        const int band = int(v * 8.0f);
        const Rgb gold = mix(rgb(0xC89830), rgb(0xF0D070), fbm(u * 8.0f, v * 4.0f, 8, 191, 2));
        return band == 3 || band == 4 ? rgb(0x1A3C8A) : gold;
    });
    // Ankh-like marks on the blue belt.
    for (int i = 0; i < 8; ++i) {
        const float cx = 8.0f + float(i) * 16.0f;
        c.paint(
            [=](float x, float y) {
                // A ring around row 27.5. The stem starts at row 30, where it touches the ring,
                // and ends inside the belt, so the three parts read as one mark.
                const float loop = std::fabs(circleDistance(x, y, cx, 27.5f, 2.6f)) - 0.9f;
                const float stem = segmentDistance(x, y, cx, 30.0f, cx, 37.0f, 0.9f);
                const float arm = segmentDistance(x, y, cx - 3.5f, 31.5f, cx + 3.5f, 31.5f, 0.9f);
                return std::min(loop, std::min(stem, arm));
            },
            rgb(0xF0D070));
    }
    return c;
}

Canvas seaBall() {
    Canvas c(kBallWidth, kBallHeight);
    // A beach ball: six gores of colour meeting at white pole caps.
    const std::uint32_t gores[6] = {0xE02828, 0xF4F4F4, 0x1A66D0, 0xF0D020, 0xF4F4F4, 0x20A050};
    c.fill([&](float u, float v, int, int) {
        // The remainder keeps the index in the table even if u * 6 should reach 6.
        const int gore = int(u * 6.0f) % 6;
        Rgb col = rgb(gores[gore]);
        if (v < 0.12f || v > 0.88f)
            col = rgb(0xF8F8F8);
        return col;
    });
    return c;
}

} // namespace

// The list begins with the chrome reflection, which is 64 x 64, unlike the skins after it. The
// four plain skins are numbered 1 to 4.
std::vector<EffectImage> makeCarPictures() {
    std::vector<EffectImage> out;
    out.push_back(imageOf("cars\\_car_env.png", chromeReflection()));
    out.push_back(imageOf("cars\\_car_blue.png", solidSkin(0x1C4CC8, 0xF4F4F4, 1)));
    out.push_back(imageOf("cars\\_car_green.png", solidSkin(0x1C9A3A, 0xF4F4F4, 2)));
    out.push_back(imageOf("cars\\_car_red.png", solidSkin(0xD01C1C, 0xF4F4F4, 3)));
    out.push_back(imageOf("cars\\_car_yellow.png", solidSkin(0xF0C818, 0x181818, 4)));
    out.push_back(imageOf("cars\\_car_flame1.png", flameSkin()));
    out.push_back(imageOf("cars\\car_western.png", westernSkin()));
    out.push_back(imageOf("cars\\car_oriental.png", orientalSkin()));
    out.push_back(imageOf("cars\\car_space.png", spaceSkin()));
    out.push_back(imageOf("cars\\car_dino.png", dinoSkin()));
    out.push_back(imageOf("cars\\car_egypt.png", egyptSkin()));
    out.push_back(imageOf("cars\\car_ghost.png", ghostSkin()));
    out.push_back(imageOf("cars\\car_medieval.png", medievalSkin()));
    out.push_back(imageOf("cars\\car_sea.png", seaSkin()));
    out.push_back(imageOf("cars\\_car_tiger.png", tigerSkin()));
    return out;
}

// The plain uniforms repeat the colours and numbers of the plain car skins, so blue is 1 in both
// lists. Change them together to keep car and driver matching.
std::vector<EffectImage> makeUniformPictures() {
    std::vector<EffectImage> out;
    out.push_back(imageOf("uniforms\\_uniform_blue.png", colourUniform(0x1C4CC8, 0xF4F4F4, 1)));
    out.push_back(imageOf("uniforms\\_uniform_green.png", colourUniform(0x1C9A3A, 0xF4F4F4, 2)));
    out.push_back(imageOf("uniforms\\_uniform_red.png", colourUniform(0xD01C1C, 0xF4F4F4, 3)));
    out.push_back(imageOf("uniforms\\_uniform_yellow.png", colourUniform(0xF0C818, 0x181818, 4)));
    out.push_back(imageOf("uniforms\\uniform_western.png", westernUniform()));
    out.push_back(imageOf("uniforms\\uniform_oriental.png", orientalUniform()));
    out.push_back(imageOf("uniforms\\uniform_space.png", spaceUniform()));
    out.push_back(imageOf("uniforms\\uniform_dino.png", dinoUniform()));
    out.push_back(imageOf("uniforms\\uniform_egypt.png", egyptUniform()));
    out.push_back(imageOf("uniforms\\uniform_ghost.png", ghostUniform()));
    out.push_back(imageOf("uniforms\\uniform_sea.png", seaUniform()));
    return out;
}

// These names begin with a capital letter, unlike the other folders, which matters to any search
// that compares them exactly.
std::vector<EffectImage> makeBallPictures() {
    std::vector<EffectImage> out;
    out.push_back(imageOf("Balls\\ball_sideshow.png", sideshowBall()));
    out.push_back(imageOf("Balls\\ball_western.png", westernBall()));
    out.push_back(imageOf("Balls\\ball_oriental.png", orientalBall()));
    out.push_back(imageOf("Balls\\ball_space.png", spaceBall()));
    out.push_back(imageOf("Balls\\ball_dino.png", dinoBall()));
    out.push_back(imageOf("Balls\\ball_egypt.png", egyptBall()));
    out.push_back(imageOf("Balls\\ball_sea.png", seaBall()));
    return out;
}

// Effects come first, then cars, uniforms and balls. makeEffectImage() searches only the effects,
// so the other pictures have to be found in this list or in their own.
std::vector<EffectImage> makeAllPictures() {
    std::vector<EffectImage> out = makeEffectImages();
    // Goes through the three functions by pointer. Each returned list lives until its inner loop
    // ends, so its images can be moved out without copying the pixels.
    for (std::vector<EffectImage> (*family)() :
         {&makeCarPictures, &makeUniformPictures, &makeBallPictures})
        for (EffectImage& image : family())
            out.push_back(std::move(image));
    return out;
}
