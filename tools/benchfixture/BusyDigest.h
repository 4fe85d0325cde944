#pragma once

#include <cstdint>

class PlayField;

// A 64-bit digest of the moving state of a play field, exact to the bit: every ball (position,
// velocity, radius, mode, combo), every live block (position, rest height, fall speed) and
// every capsule in list order, the counts, and the particle and pop-up counts. Two runs that
// hash equal after every step played alike. `seed` chains the digests of successive steps.
std::uint64_t digestPlayField(const PlayField& field, std::uint64_t seed = 14695981039346656037u);
