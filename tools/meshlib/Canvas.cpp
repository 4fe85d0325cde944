/*
 * Paints pictures by arithmetic: hashed value noise and distance functions supply values, and a
 * Canvas keeps colour and alpha in two row-major arrays of equal size. fill sets the pixels from a
 * callback, while paint turns a signed distance into coverage and hands it to blend. Colours stay
 * unclamped floats until pixels or packedColour converts them to bytes.
 */
#include "tools/meshlib/Canvas.h"

#include <algorithm>
#include <cmath>

Rgb rgb(std::uint32_t hex) {
    return Rgb{float(hex >> 16 & 0xFF) / 255.0f, float(hex >> 8 & 0xFF) / 255.0f,
               float(hex & 0xFF) / 255.0f};
}

Rgb mix(const Rgb& a, const Rgb& b, float t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scaled(const Rgb& c, float k) {
    return Rgb{c.r * k, c.g * k, c.b * k};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

ColorRGBA packedColour(const Rgb& c, float alpha) {
    // Clamping first keeps a channel from spilling into its neighbour; 0.5 gives 127.5 and rounds
    // to 128. Red sits in bits 16 to 23 here, but in the lowest byte in Canvas::pixels.
    auto byte = [](float v) { return std::uint32_t(std::lround(clamp01(v) * 255.0f)); };
    return byte(alpha) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

float smooth(float e0, float e1, float x) {
    // The divisor's sign reverses the ramp: smooth(1, 0, 0.25) gets t = 0.75 and returns 0.84375.
    // The two edges must differ.
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

std::uint32_t hash32(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    // Unsigned products wrap. The shifts fold high bits downwards, which matters because hash01
    // keeps just the low 16.
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float hash01(int x, int y, std::uint32_t seed) {
    return float(hash32(std::uint32_t(x), std::uint32_t(y), seed) & 0xFFFFu) / 65535.0f;
}

float tileNoise(float x, float y, int period, std::uint32_t seed) {
    const int p = std::max(1, period);
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const float fx = x - float(x0);
    const float fy = y - float(y0);
    auto corner = [&](int cx, int cy) {
        // % keeps the sign, so negative cells need the second modulo: with p = 4, cell -1 becomes
        // 3. Cell 4 becomes 0, which joins the far edge to the near one.
        return hash01(((cx % p) + p) % p, ((cy % p) + p) % p, seed);
    };
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * sx;
    const float bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

float fbm(float x, float y, int period, std::uint32_t seed, int octaves) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const int scale = 1 << i;
        // The period grows with the frequency, so the sum still repeats after the caller's period:
        // 4 becomes 8 at doubled coordinates.
        sum += amplitude * tileNoise(x * float(scale), y * float(scale), period * scale,
                                     seed + std::uint32_t(i));
        total += amplitude;
        amplitude *= 0.5f;
    }
    // Brings the sum back to 0..1, as three octaves weigh 0.875 in total. With no octaves this
    // would be 0 / 0, so at least one is needed.
    return sum / total;
}

float spaceNoise(float x, float y, float z, std::uint32_t seed) {
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const int z0 = int(std::floor(z));
    const float fx = x - float(x0);
    const float fy = y - float(y0);
    const float fz = z - float(z0);
    auto corner = [&](int i, int j, int k) {
        // hash01 takes two coordinates, so the z layer enters through the seed; negative layers
        // wrap as unsigned values.
        return hash01(x0 + i, y0 + j, seed + std::uint32_t(z0 + k) * 977u);
    };
    auto ease = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float sx = ease(fx), sy = ease(fy), sz = ease(fz);
    float layer[2];
    for (int k = 0; k < 2; ++k) {
        const float a = corner(0, 0, k) + (corner(1, 0, k) - corner(0, 0, k)) * sx;
        const float b = corner(0, 1, k) + (corner(1, 1, k) - corner(0, 1, k)) * sx;
        layer[k] = a + (b - a) * sy;
    }
    return layer[0] + (layer[1] - layer[0]) * sz;
}

float spaceFbm(float x, float y, float z, std::uint32_t seed, int octaves) {
    float sum = 0.0f;
    float amplitude = 0.5f;
    float total = 0.0f;
    float scale = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        sum +=
            amplitude * spaceNoise(x * scale, y * scale, z * scale, seed + std::uint32_t(i) * 31u);
        total += amplitude;
        amplitude *= 0.5f;
        scale *= 2.0f;
    }
    return sum / total;
}

// Pixels start black and opaque. blend cannot lower alpha, so transparent areas need set with
// alpha 0 before shapes are painted.
Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_colours(std::size_t(width * height)),
      m_alpha(std::size_t(width * height), 1.0f) {}

void Canvas::set(int x, int y, const Rgb& c, float alpha) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_colours[std::size_t(y * m_width + x)] = c;
    m_alpha[std::size_t(y * m_width + x)] = alpha;
}

// Unlike set and blend, the two readers check no bounds; cropped relies on them, so its rectangle
// must lie inside the source.
Rgb Canvas::at(int x, int y) const {
    return m_colours[std::size_t(y * m_width + x)];
}
float Canvas::alphaAt(int x, int y) const {
    return m_alpha[std::size_t(y * m_width + x)];
}

void Canvas::fill(const std::function<Rgb(float u, float v, int x, int y)>& f) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            set(x, y, f(float(x) / float(m_width), float(y) / float(m_height), x, y));
}

void Canvas::blend(int x, int y, const Rgb& c, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0.0f)
        return;
    const std::size_t i = std::size_t(y * m_width + x);
    const float k = clamp01(coverage);
    m_colours[i] = mix(m_colours[i], c, k);
    // Alpha takes the maximum and does not add up: two layers of coverage 0.5 leave a clear pixel
    // at 0.5.
    m_alpha[i] = std::max(m_alpha[i], k);
}

void Canvas::paint(const std::function<float(float x, float y)>& distance, const Rgb& c,
                   float opacity, bool wrapX) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            float d = distance(px, py);
            if (wrapX) {
                // Sampling one width to either side joins the copies into one shape. On a canvas
                // 64 wide, a circle centred at x = 64 also covers pixel 0, which is sampled at
                // 64.5 too.
                d = std::min(d, distance(px - float(m_width), py));
                d = std::min(d, distance(px + float(m_width), py));
            }
            // The edge is one pixel wide: distance -0.5 or less covers fully, 0 covers half, 0.5
            // or more not at all.
            blend(x, y, c, opacity * clamp01(0.5f - d));
        }
}

std::vector<std::uint32_t> Canvas::pixels() const {
    std::vector<std::uint32_t> out(m_colours.size());
    auto byte = [](float v) { return std::uint32_t(std::lround(clamp01(v) * 255.0f)); };
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = byte(m_alpha[i]) << 24 | byte(m_colours[i].b) << 16 | byte(m_colours[i].g) << 8 |
                 byte(m_colours[i].r);
    return out;
}

Canvas cropped(const Canvas& source, int x, int y, int w, int h) {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.set(i, j, source.at(x + i, y + j), source.alphaAt(x + i, y + j));
    return out;
}

float circleDistance(float x, float y, float cx, float cy, float radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

// Measures to a box shrunk by radius, then grows it back. With hw 10, hh 4 and radius 2, a point
// 12 right of the centre has qx = 4 and a distance of 2; the centre itself gives -4. The radius
// should not exceed the smaller half size.
float boxDistance(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    const float qx = std::fabs(x - cx) - (hw - radius);
    const float qy = std::fabs(y - cy) - (hh - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    // Clamping to the end points gives round caps; a segment of zero length becomes a circle
    // around its start.
    const float t = length2 > 0.0f ? clamp01(((x - ax) * dx + (y - ay) * dy) / length2) : 0.0f;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - halfWidth;
}

float starDistance(float x, float y, float cx, float cy, float outer, float inner, int points) {
    // The distance to the polygon of alternating tips and notches, signed by the winding test.
    const int corners = 2 * points;
    float best = 1e9f;
    bool inside = false;
    auto corner = [&](int i, float& px, float& py) {
        // Even corners are tips. The first angle is -90 degrees, which is up because y grows
        // downwards; five points give ten corners 36 degrees apart.
        const float a = -kPi / 2.0f + kPi * float(i) / float(points);
        const float r = i % 2 == 0 ? outer : inner;
        px = cx + r * std::cos(a);
        py = cy + r * std::sin(a);
    };
    for (int i = 0; i < corners; ++i) {
        float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
        corner(i, ax, ay);
        corner((i + 1) % corners, bx, by);
        best = std::min(best, segmentDistance(x, y, ax, ay, bx, by, 0.0f));
        // Flips for each edge crossed by a ray towards greater x. Comparing with > on both ends
        // counts a shared corner once and skips horizontal edges, so by - ay is not zero here.
        if ((ay > y) != (by > y) && x < ax + (bx - ax) * (y - ay) / (by - ay))
            inside = !inside;
    }
    return inside ? -best : best;
}
