#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pictures of play's effects, particles, shadows and water, painted in code. Each is the
// same on every run. Pixels are 32-bit values whose bytes are R, G, B, A (A << 24 | B << 16 |
// G << 8 | R), rows top to bottom.
struct EffectImage {
    std::string name; // archive path, for example "images\\debris.png"
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Every image in a fixed order: debris, explode, laser_ring, rainbow, water, shadow_rnd,
// shadow_sq, shadow_tri, green_additive, sprites_additive.
std::vector<EffectImage> makeEffectImages();
// One image by its archive path; an empty image (width 0) for an unknown name.
EffectImage makeEffectImage(const std::string& name);
