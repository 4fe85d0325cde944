#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/Math.h"

// Procedural pictures for the content generators: a canvas of float colours with alpha,
// tileable value noise, and anti-aliased shapes drawn from signed distances. Everything is
// deterministic: the same calls paint the same pixels on every run.

struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Rgb rgb(std::uint32_t hex); // 0xRRGGBB
Rgb mix(const Rgb& a, const Rgb& b, float t);
Rgb scaled(const Rgb& c, float k);
// The colour as a vertex colour 0xAARRGGBB, channels clamped to 0..1.
ColorRGBA packedColour(const Rgb& c, float alpha = 1.0f);

float clamp01(float v);
// 0 below e0, 1 above e1 (or the reverse when e0 > e1), smooth in between.
float smooth(float e0, float e1, float x);

// A hash of two integer coordinates and a seed; hash01 maps it to [0, 1].
std::uint32_t hash32(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
float hash01(int x, int y, std::uint32_t seed);

// Value noise in [0, 1] that repeats every `period` units in x and y; fbm adds octaves.
float tileNoise(float x, float y, int period, std::uint32_t seed);
float fbm(float x, float y, int period, std::uint32_t seed, int octaves);
// Value noise in [0, 1] over space (no period), for shapes and pictures on spheres.
float spaceNoise(float x, float y, float z, std::uint32_t seed);
float spaceFbm(float x, float y, float z, std::uint32_t seed, int octaves);

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Out-of-range coordinates are ignored.
    void set(int x, int y, const Rgb& c, float alpha = 1.0f);
    Rgb at(int x, int y) const;
    float alphaAt(int x, int y) const;
    // Every pixel from f(u, v, x, y), u and v in [0, 1) at the pixel's top-left corner.
    void fill(const std::function<Rgb(float u, float v, int x, int y)>& f);
    // Lays c over the pixel with the given coverage (0 leaves it, 1 replaces its colour); the
    // pixel's alpha becomes at least the coverage.
    void blend(int x, int y, const Rgb& c, float coverage);
    // An anti-aliased shape: distance(x, y) is the signed distance in pixels from the pixel
    // centre (x + 0.5, y + 0.5) to the shape's edge, negative inside. With wrapX the shape also
    // covers the pixels one canvas width to either side, for pictures wrapped around a body.
    void paint(const std::function<float(float x, float y)>& distance, const Rgb& c,
               float opacity = 1.0f, bool wrapX = false);
    // Pixels as the texture layout wants them: bytes R, G, B, A (A << 24 | B << 16 | G << 8 | R).
    std::vector<std::uint32_t> pixels() const;

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_colours;
    std::vector<float> m_alpha;
};

// The w x h part of a canvas whose top-left pixel is (x, y).
Canvas cropped(const Canvas& source, int x, int y, int w, int h);

// Signed distances in the canvas's pixel units, negative inside.
float circleDistance(float x, float y, float cx, float cy, float radius);
// An axis-aligned box of half sizes hw, hh, corners rounded by radius.
float boxDistance(float x, float y, float cx, float cy, float hw, float hh, float radius = 0.0f);
// A line segment from (ax, ay) to (bx, by) of the given half thickness.
float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
// A star of `points` tips between an inner and an outer radius, one tip straight up.
float starDistance(float x, float y, float cx, float cy, float outer, float inner, int points);
