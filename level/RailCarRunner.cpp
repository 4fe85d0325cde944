/*
 * Drives one rail car along its curve in short straight chords and takes the carried blocks with
 * it. Starting sets the place, direction and speed; blocks are attached after that, because their
 * offsets are measured from the runner's current place and starting drops earlier ones. Each
 * update spends time multiplied by speed on chords, fetches the next chord when one is used up,
 * and then places the blocks. The rail is read through a pointer on each update, so it has to stay
 * alive while the runner is in use.
 */
#include "level/RailCarRunner.h"

#include "level/Rail.h"

#include <cmath>

TW_DEFINE_POOLED_RECORD(CarriedBlock, 32)
TW_DEFINE_POOLED_RECORD(RailCarRunner, 32)

namespace {

constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

Vec3 pathPoint(const PathPointList& path, int i) {
    return path.points[i].vec();
}

} // namespace

float railCarParameter(float p, int segments, bool* onWayBack) {
    const float s = float(segments < 0 ? 0 : segments);
    bool back = false;
    float u = 0.0f;
    // With 4 segments, -1.5 gives 1.5 and 5 gives 3, both on the way back. A position that is not
    // finite gives 0.
    if (std::isfinite(p)) {
        if (p < 0.0f) {
            u = -p;
            back = true;
        } else if (p <= s) {
            u = p;
        } else {
            u = s - (p - s);
            back = true;
        }
    }
    // A position beyond twice the path (damaged data, or a path that lost points) would give a
    // negative parameter; keep it on the path.
    if (u < 0.0f)
        u = 0.0f;
    else if (u > s)
        u = s;
    if (onWayBack)
        *onWayBack = back;
    return u;
}

// Degrees count from +x towards -z, so a chord along -z has heading 90; path point headings start
// at +z instead. A chord without horizontal length keeps the previous heading.
float railChordHeading(const Vec3& s, const Vec3& e, float previous) {
    const float dx = e.x - s.x;
    const float dz = s.z - e.z;
    if (dx == 0.0f && dz == 0.0f)
        return previous;
    float h = std::atan2(dz, dx) * kRadToDeg;
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

RailCarRunner::~RailCarRunner() {
    releaseBlocks();
}

void RailCarRunner::beginChord(const Vec3& start, const Vec3& end) {
    chordStart = start;
    chordEnd = end;
    travelled = 0.0f;
    chordLength = vec3Length(vec3Sub(chordEnd, chordStart));
}

void RailCarRunner::start(const Rail& onRail, const RailCar& fromCar) {
    releaseBlocks();
    rail = &onRail;
    car = &fromCar;
    direction = fromCar.direction != 0 ? 1u : 0u;
    // Rail speed 0 gives 0.5 units per unit of dt, 7 about 1.43 and 15 gives 2.5.
    speedFactor = float(onRail.speed) / 15.0f * 2.0f + 0.5f;
    const PathPointList& path = onRail.path;
    if (path.segments < 1) {
        // Nothing to travel along: the car stands on its only point (or the rail's position).
        segment = 0;
        subStep = 0;
        const Vec3 at = path.count > 0 ? pathPoint(path, 0) : Vec3{};
        beginChord(at, at);
        worldPosition = previousPosition = vec3Add(onRail.position, at);
        heading = previousHeading = 0.0f;
        return;
    }
    const float u = railCarParameter(fromCar.position, path.segments);
    segment = int(u);
    float f = u - float(segment);
    // No segment starts at the very end, so the car is placed at the end of the last one.
    if (segment >= path.segments) {
        segment = path.segments - 1;
        f = 1.0f;
    }
    const Vec3 start = path.bezierPoint(segment, f);
    worldPosition = previousPosition = vec3Add(onRail.position, start);
    // subStep names the end of the chord, not its start. With 32 chords and f = 0.51 the product
    // is 16.32: a backward car heads for 16, a forward car for 17.
    subStep = int(f * float(kRailChordsPerSegment));
    if (direction == 0 && f < 1.0f)
        ++subStep;
    if (subStep > kRailChordsPerSegment)
        subStep = kRailChordsPerSegment;
    beginChord(start, path.bezierPoint(segment, float(subStep) / float(kRailChordsPerSegment)));
    heading = previousHeading = railChordHeading(chordStart, chordEnd, 0.0f);
}

// Going forward, subStep counts up to the chords per segment; going backward, down to 0. At the
// end of the track a back-and-forth car reverses. Otherwise the new chord starts at the opposite
// end, and that jump uses none of the distance budget.
void RailCarRunner::nextChord() {
    const PathPointList& path = rail->path;
    const int last = path.segments - 1;
    const float step = 1.0f / float(kRailChordsPerSegment);
    const auto at = [&](int i, int sub) { return path.bezierPoint(i, float(sub) * step); };
    if (direction == 0) {
        if (subStep < kRailChordsPerSegment) {
            ++subStep;
            beginChord(chordEnd, at(segment, subStep));
        } else if (segment < last) {
            ++segment;
            subStep = 1;
            beginChord(pathPoint(path, segment), at(segment, 1));
        } else if (rail->backAndForth) {
            direction = 1;
            subStep = kRailChordsPerSegment - 1;
            beginChord(pathPoint(path, path.count - 1), at(segment, subStep));
        } else {
            segment = 0;
            subStep = 1;
            beginChord(pathPoint(path, 0), at(0, 1));
        }
    } else {
        if (subStep > 0) {
            --subStep;
            beginChord(chordEnd, at(segment, subStep));
        } else if (segment > 0) {
            const Vec3 start = pathPoint(path, segment);
            --segment;
            subStep = kRailChordsPerSegment - 1;
            beginChord(start, at(segment, subStep));
        } else if (rail->backAndForth) {
            direction = 0;
            subStep = 1;
            beginChord(pathPoint(path, 0), at(0, 1));
        } else {
            segment = last;
            subStep = kRailChordsPerSegment - 1;
            beginChord(pathPoint(path, path.count - 1), at(segment, subStep));
        }
    }
    // The old heading is saved first, because blendedHeading turns from it to the new one over the
    // length of the chord.
    previousHeading = heading;
    heading = railChordHeading(chordStart, chordEnd, heading);
}

void RailCarRunner::update(float dt) {
    if (!rail || rail->path.segments < 1)
        return;
    const Vec3 remembered = worldPosition;
    float budget = dt * speedFactor;
    // A round trip of a back-and-forth rail is 64 chords per segment; a path whose chords have no
    // length would otherwise never use up the budget.
    int chordsLeft = 2 * kRailChordsPerSegment * rail->path.segments + 2;
    while (budget > 0.0f) {
        // budget is positive here, so a chord of no length skips this branch and cannot become the
        // divisor.
        if (chordLength - travelled >= budget) {
            travelled += budget;
            worldPosition = vec3Add(rail->position,
                                    vec3Add(chordStart, vec3Scaled(vec3Sub(chordEnd, chordStart),
                                                                   travelled / chordLength)));
            break;
        }
        worldPosition = vec3Add(rail->position, chordEnd);
        budget -= chordLength - travelled;
        if (--chordsLeft < 0)
            break;
        nextChord();
    }
    if (vec3NotEqual(worldPosition, remembered.x, remembered.y, remembered.z))
        previousPosition = remembered;
    moveBlocks();
}

float RailCarRunner::blendedHeading() const {
    const float t = chordLength > 0.0f ? travelled / chordLength : 0.0f;
    // Turns the short way round: from 350 to 10 the blend adds up to 20, from 10 to 350 it takes
    // off up to 20. The result can therefore leave 0..360.
    if (std::fabs(previousHeading - heading) < 180.0f)
        return previousHeading + t * (heading - previousHeading);
    if (previousHeading > heading)
        return previousHeading + t * (heading + 360.0f - previousHeading);
    return previousHeading + t * (heading - 360.0f - previousHeading);
}

void RailCarRunner::moveBlocks() {
    if (!blocks || !rail)
        return;
    // With a fixed orientation the offset stays in world axes and the block's heading is left
    // alone. Neither mode passes on a height.
    if (rail->fixedOrientation) {
        for (CarriedBlock* b = blocks; b; b = b->next)
            b->block->setCarriedPlace(worldPosition.x + b->offset.x, worldPosition.z + b->offset.z);
        return;
    }
    const float h = blendedHeading();
    const float c = std::cos(h * kDegToRad);
    const float s = std::sin(h * kDegToRad);
    // At heading 90 an offset of 1 along x becomes 1 along -z, which matches the direction
    // railChordHeading gives for 90.
    for (CarriedBlock* b = blocks; b; b = b->next) {
        b->block->setCarriedPlace(worldPosition.x + b->offset.x * c + b->offset.z * s,
                                  worldPosition.z + b->offset.z * c - b->offset.x * s);
        b->block->setCarriedHeading(h + b->headingOffset);
    }
}

void RailCarRunner::attachBlock(RailCarriedBody* block) {
    if (!block)
        return;
    CarriedBlock* carried = new CarriedBlock();
    carried->block = block;
    const Vec3 d = vec3Sub(block->carriedPosition(), worldPosition);
    // For a turning rail the difference is rotated back by the heading, the inverse of the
    // rotation in moveBlocks, so a block attached straight after start keeps its place. The stored
    // offset suits only the current mode, so fixedOrientation must not change while blocks are
    // attached.
    if (!rail || rail->fixedOrientation) {
        carried->offset = d;
        carried->headingOffset = block->carriedHeading();
    } else {
        const float c = std::cos(heading * kDegToRad);
        const float s = std::sin(heading * kDegToRad);
        carried->offset = {c * d.x - s * d.z, d.y, s * d.x + c * d.z};
        carried->headingOffset = block->carriedHeading() - heading;
    }
    carried->next = blocks;
    blocks = carried;
    block->setCarrier(this);
}

void RailCarRunner::dropBlock(RailCarriedBody* block) {
    for (CarriedBlock** link = &blocks; *link; link = &(*link)->next) {
        // Only the runner's own record goes; the block is neither deleted nor notified here.
        if ((*link)->block == block) {
            CarriedBlock* carried = *link;
            *link = carried->next;
            delete carried;
            return;
        }
    }
}

void RailCarRunner::releaseBlocks() {
    while (blocks) {
        CarriedBlock* following = blocks->next;
        delete blocks;
        blocks = following;
    }
}

int RailCarRunner::blockCount() const {
    int n = 0;
    for (const CarriedBlock* b = blocks; b; b = b->next)
        ++n;
    return n;
}
