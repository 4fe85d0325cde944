#pragma once

#include <string>
#include <vector>

// The textures alive now (gTextureList).
int textureCount();

// One entry of the game resources, by name.
struct ResourceEntry {
    std::string name;
    const void* pointer;
};
// Every entry that a complete load sets (table entries one by one; the power-up sounds only for
// the types that have one, the name lists without their terminators).
std::vector<ResourceEntry> resourceEntries();
