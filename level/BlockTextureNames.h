#pragma once

#include <vector>

// The built-in block textures: materials 1..54 are textured by them.
constexpr int kBlockTextureCount = 54;

// The file names (without folder and extension) of the built-in block textures, in the order
// the loader loads them: texture i is the texture of block material i + 1. The one list of them:
// the built-in material table, the block catalogue, the texture generator and its data step
// (tools/blocktextures/CMakeLists.txt reads the names from this file's source) all take it from
// here.
const std::vector<const char*>& blockTextureNames();
