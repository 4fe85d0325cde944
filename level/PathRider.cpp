/*
 * Walks a point along a hut's curve by spending a given distance on straight chords. Attaching
 * puts the rider at the door with the first chord ready; each advance then uses up chords until
 * the distance is gone or the track ends. Chords are relative to the hut, whose position is added
 * whenever the world position is set.
 */
#include "level/PathRider.h"

#include "level/Hut.h"

TW_DEFINE_POOLED_RECORD(PathRider, 32)

void PathRider::beginChord(const Vec3& start, const Vec3& end) {
    chordStart = start;
    chordEnd = end;
    travelled = 0.0f;
    chordLength = vec3Length(vec3Sub(chordEnd, chordStart));
}

void PathRider::attach(const Hut& onHut) {
    hut = &onHut;
    segment = 0;
    subStep = 1;
    const Vec3 door = onHut.path.count > 0 ? onHut.path.points[0].vec() : Vec3{};
    worldPosition = previousPosition = vec3Add(onHut.position, door);
    beginChord(door, onHut.path.curvePoint(0, 1.0f / float(kHutChordsPerSegment)));
}

bool PathRider::advance(float distance) {
    if (!hut)
        return false;
    const PathPointList& path = hut->path;
    const int last = path.segments > 0 ? path.segments - 1 : 0;
    const Vec3 remembered = worldPosition;
    const auto markMoved = [&] {
        if (vec3NotEqual(worldPosition, remembered.x, remembered.y, remembered.z))
            previousPosition = remembered;
    };
    while (distance > 0.0f) {
        // With 0.5 units left on the chord and 0.8 to go, the rider takes the chord's end and
        // carries 0.3 into the next. distance is positive here, so a chord of no length skips this
        // branch and the division never has a zero divisor.
        if (distance <= chordLength - travelled) {
            travelled += distance;
            worldPosition =
                vec3Add(hut->position, vec3Add(chordStart, vec3Scaled(vec3Sub(chordEnd, chordStart),
                                                                      travelled / chordLength)));
            break;
        }
        worldPosition = vec3Add(hut->position, chordEnd);
        distance -= chordLength - travelled;
        if (subStep < kHutChordsPerSegment) {
            ++subStep;
            beginChord(chordEnd,
                       path.curvePoint(segment, float(subStep) / float(kHutChordsPerSegment)));
        } else if (segment >= last) {
            markMoved();
            return false;
        } else {
            ++segment;
            subStep = 1;
            beginChord(path.points[segment].vec(),
                       path.curvePoint(segment, 1.0f / float(kHutChordsPerSegment)));
        }
    }
    markMoved();
    return true;
}
