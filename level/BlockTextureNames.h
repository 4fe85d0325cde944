#pragma once

#include <vector>

// The file names (without folder and extension) of the 54 built-in block textures, in the order
// the loader loads them: texture i is the texture of block material i + 1. Shared by the block
// catalogue and the texture generator, so the two never disagree.
const std::vector<const char*>& blockTextureNames();
