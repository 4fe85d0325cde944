#pragma once

#include <cstdint>
#include <vector>

// The level records value ("scData") of the game's settings store, byte for byte, as the last
// save left it; empty when there is none.
std::vector<std::uint8_t> storedLevelRecords();
