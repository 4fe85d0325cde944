#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/meshlib/Canvas.h"

// The painters of every block texture and of the shared images (on the canvas of meshlib).

// One named picture.
struct NamedTexture {
    std::string path; // below the data folder, '/' separated
    Canvas canvas;
};

// One block texture by name (as blockTextureNames lists them); a magenta square for an unknown
// name. The theme grounds dress their floors and walls in the blocks' own pictures.
Canvas paintBlockTexture(const std::string& name);

// The 54 block textures ("block_textures/<name>.png", two-texture ones 128 x 64 with the side
// picture on the left and the top picture on the right) and the shared images
// "images/env1.png", "images/scrolly_water.png" and "images/slats.png".
std::vector<NamedTexture> paintAllTextures();
