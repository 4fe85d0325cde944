/*
 * Runs the play side of a hut. A count of live targets works as the lock: the first one added
 * brings in the solid body and the last one removed opens the doorway. preparePlay zeroes that
 * count, so it has to come before the first addTarget. update does not look at the lock; it drives
 * the hoop pulse and the sparks at the track's end.
 */
#include "level/Hut.h"

#include "core/Random.h"

#include <cmath>

TW_DEFINE_POOLED_RECORD(Hut, 32)

namespace {

constexpr float kDegToRad = kPi / 180.0f;
constexpr float kSparkInterval = 0.2f; // seconds
const Vec3 kHutBodySize{1.25f, 1.75f, 1.25f};
const Vec3 kDoorwayBodySize{1.25f, 1.75f, 0.1f};
constexpr float kDoorwayDistance = 0.675f; // in front of the door

// rand15() / 32768: a fresh number in [0, 1).
float unitRandom() {
    return float(rand15()) / 32768.0f;
}

} // namespace

Hut::~Hut() = default;

// Play state, visuals and the next link keep their defaults, so the copy is on no list yet.
std::unique_ptr<Hut> Hut::clone() const {
    std::unique_ptr<Hut> copy(new Hut());
    copy->endKind = endKind;
    copy->position = position;
    copy->path = path;
    copy->colourA = colourA;
    copy->colourB = colourB;
    return copy;
}

Vec3 Hut::doorPosition() const {
    return path.count > 0 ? vec3Add(position, path.points[0].vec()) : position;
}

float Hut::doorHeading() const {
    return path.count > 0 ? float(path.points[0].heading) : 0.0f;
}

void Hut::preparePlay() {
    entryPoint = path.count > 0 ? path.points[0].vec() : Vec3{};
    exitPoint = path.count > 0 ? path.points[path.count - 1].vec() : Vec3{};
    targetCount = 0;
}

void Hut::addTarget(HutPlayField& field) {
    if (targetCount == 0)
        addBody(field, true);
    ++targetCount;
}

void Hut::removeTarget(HutPlayField& field) {
    if (targetCount <= 0)
        return;
    if (--targetCount == 0) {
        field.playDoorSound();
        openDoorway(field);
    }
}

void Hut::addBody(HutPlayField& field, bool closing) {
    field.addHutBody(*this, HutBodyKind::Solid, doorPosition(), kHutBodySize, doorHeading());
    if (closing) {
        if (visuals)
            visuals->playDoorAnimation(false);
        doorwayEffect.reset();
    }
}

void Hut::openDoorway(HutPlayField& field) {
    const float h = doorHeading() * kDegToRad;
    // At heading 90 this is (1, 0, 0), so the doorway body lands 0.675 below the door in x and the
    // effect faces -x.
    const Vec3 along{std::sin(h), 0.0f, std::cos(h)};
    const Vec3 door = doorPosition();
    field.addHutBody(*this, HutBodyKind::Doorway,
                     vec3Sub(door, vec3Scaled(along, kDoorwayDistance)), kDoorwayBodySize,
                     doorHeading());
    field.lowerBlocksLeft();
    if (visuals)
        visuals->playDoorAnimation(true);
    // Ends a running effect before its successor starts; the assignment alone would start the new
    // one first.
    doorwayEffect.reset();
    doorwayEffect =
        field.startDoorwayEffects(vec3Add(door, Vec3{0.0f, 0.5f, 0.0f}), vec3Scaled(along, -1.0f));
}

void Hut::update(float dt, HutPlayField& field) {
    // Starts at 1, so point 0 keeps its kind unless it is also the last point.
    for (int i = 1; i < path.count; ++i)
        path.points[i].kind = 0;
    if (path.count > 0)
        path.points[path.count - 1].kind = endKind;
    pulse += dt;
    while (pulse > 1.0f)
        pulse -= 1.0f;
    sparkTimer += dt;
    if (sparkTimer > kSparkInterval) {
        // Subtracting keeps the remainder: at 0.25 s one spark goes out and 0.05 s carries over.
        sparkTimer -= kSparkInterval;
        if (endKind == 1) {
            // The order and number of draws matter, because they advance the shared gameplay
            // random stream.
            const float r1 = unitRandom();
            const float r2 = unitRandom();
            const Vec3 velocity{r1 - 0.5f, 1.0f, r2 - 0.5f};
            rand15(); // drawn and dropped
            const bool second = int(2.0f * unitRandom()) == 1;
            const Vec3 last = path.count > 0 ? path.points[path.count - 1].vec() : Vec3{};
            const Vec3 at = vec3Add(vec3Add(position, last), Vec3{0.0f, 0.25f, 0.0f});
            const float size = (unitRandom() + 3.0f) * 0.25f;
            const float lifetime = unitRandom() * 1.5f + 2.0f;
            field.addSpark(second ? 1 : 0, at, velocity, size, lifetime,
                           second ? 0x80FFC0C0u : 0x40FFC0C0u);
        }
    }
}

// A pulse of 0.25 gives 1.125, 0.5 gives the peak of 1.25, and 0.8 folds to 0.2 and gives 1.1.
float Hut::pulseScale() const {
    return 1.0f + 0.5f * (pulse <= 0.5f ? pulse : 1.0f - pulse);
}
