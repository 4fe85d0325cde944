#pragma once

#include "core/Math.h"
#include "level/PathPointList.h"
#include "level/Pool.h"

#include <cstdint>
#include <memory>

class Stream;

// A hut with a door and a ball track that starts at the door (point 0) and ends at the last
// point, where the end kind decides what happens to a ball: 0 nothing, 1 a sparking hoop, 2 a
// pulsing hoop, 3 two hoops. Rail Target elements linked to the hut by their hutLink keep it
// locked while any of them stands. This is the level-model side: position, path, colours, end
// kind; the play side adds the track mesh, bodies and effects.
class Hut {
    TW_POOLED_RECORD(Hut)

public:
    static constexpr std::uint8_t kMaxEndKind = 3;

    Hut() = default;
    Hut(const Hut&) = delete;
    Hut& operator=(const Hut&) = delete;

    // A new hut with the same position, colours, path and end kind.
    std::unique_ptr<Hut> clone() const;
    // Moves the hut towards target, cut back so every point stays within -10..10.
    void moveTo(const Vec3& target) { position = path.ownerMoveTarget(position, target); }

    // Chunk 0x3002. write stores the end kind in the last point's kind byte; read takes it back
    // from there (a kind above 3 reads as 0). Both throw IOException.
    void write(Stream& stream) const;
    void read(Stream& stream);

    std::uint8_t endKind = 0;
    Vec3 position;
    PathPointList path; // hut curve: tangent lengths from the chords
    Hut* next = nullptr;
    std::uint32_t colourA = 0xFFFFFFFFu; // track rails, 0xAARRGGBB
    std::uint32_t colourB = 0xFFFFFFFFu; // track slats
};
