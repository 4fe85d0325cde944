#pragma once

#include <cstdint>
#include <memory>

class Level;

// Stand-ins for the built-in world sets when the data in use has none: nine sets of ten loaded
// levels, each level named after its world and given a preview painted in the world's colours
// (a sky, a wall of blocks, the bat), so that the panels show what a player would see.

// A loaded level named name whose 128 x 92 preview is painted for world bank (0..8) with a wall
// chosen by pattern.
std::unique_ptr<Level> makeShowLevel(const char16_t* name, int bank, int pattern);
// Fills every world bank without levels with such a set (handed to the game resources, which free them
// with the rest). Returns the number of banks filled.
int fillMissingWorldSets();
