#pragma once

#include "core/Math.h"
#include "level/Pool.h"

#include <cstdint>

class Hut;

// Number of chords into which a rider cuts each hut path segment.
constexpr int kHutChordsPerSegment = 8;

// Carries a ball along the track of a hut, from the door (point 0) to the last point, in
// straight chords of an eighth of a segment.
class PathRider {
    TW_POOLED_RECORD(PathRider)

public:
    // Starts at the door of the hut (not owned; it must keep its path while the rider runs).
    void attach(const Hut& onHut);
    // Moves distance units along the track. Returns false in the call that reaches the end of
    // the track (the rider then stands on the last point), true otherwise. A distance that ends
    // exactly at the end of a chord leaves the rider on that chord.
    bool advance(float distance);

    const Hut* hut = nullptr; // not owned
    int segment = 0;
    int subStep = 1;        // 1..8: the end of the current chord in eighths of the segment
    float travelled = 0.0f; // distance covered on the current chord
    float chordLength = 0.0f;
    Vec3 previousPosition; // world position before the last advance that moved the rider
    Vec3 worldPosition;
    Vec3 chordStart; // relative to the hut
    Vec3 chordEnd;

private:
    void beginChord(const Vec3& start, const Vec3& end);
};
