#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Procedural pictures for the block textures and the shared images: a small canvas of float
// colours with tileable value noise, and the painters of every named texture.

struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Rgb rgb(std::uint32_t hex); // 0xRRGGBB
Rgb mix(const Rgb& a, const Rgb& b, float t);
Rgb scaled(const Rgb& c, float k);

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    void set(int x, int y, const Rgb& c, float alpha = 1.0f);
    Rgb at(int x, int y) const;
    float alphaAt(int x, int y) const;
    // Pixels as the texture layout wants them: bytes R, G, B, A (A << 24 | B << 16 | G << 8 | R).
    std::vector<std::uint32_t> pixels() const;

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_colours;
    std::vector<float> m_alpha;
};

// Value noise in [0, 1] that repeats every `period` units in x and y; fbm adds octaves.
float tileNoise(float x, float y, int period, std::uint32_t seed);
float fbm(float x, float y, int period, std::uint32_t seed, int octaves);

// One named picture.
struct NamedTexture {
    std::string path; // below the data folder, '/' separated
    Canvas canvas;
};

// The 54 block textures ("block_textures/<name>.png", two-texture ones 128 x 64 with the side
// picture on the left and the top picture on the right) and the shared images
// "images/env1.png", "images/scrolly_water.png" and "images/slats.png".
std::vector<NamedTexture> paintAllTextures();
