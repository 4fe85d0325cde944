#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Math.h"

// Camera-path files (".gcp"): s32 key count, then per key a name (u8 length and bytes, which the
// reader skips), a pad byte 0 and nine floats: tangent, position, target. Little-endian. The
// follower starts at key 1, so a usable path has at least three keys; key 0 is a lead-in that
// is never flown.
struct GcpKey {
    std::string name;
    Vec3 tangent;
    Vec3 position;
    Vec3 target;
};

std::vector<std::uint8_t> writeGcp(const std::vector<GcpKey>& keys);
