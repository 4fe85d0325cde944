#pragma once

#include "core/Math.h"
#include "level/PathPointList.h"
#include "level/Pool.h"

#include <cstdint>
#include <memory>

class Level;
class LevelElement;
class Stream;

// One element or group carried by a rail car.
struct CarriedElementRef {
    TW_POOLED_RECORD(CarriedElementRef)

public:
    LevelElement* element = nullptr; // an element or group of the same level, not owned
    CarriedElementRef* next = nullptr;
};

// A start position, a direction and the elements one car carries. The position p is the path
// parameter in segment units: p in 0..segments is the place on the way out; a negative p stands
// for the place -p on the way back, and p above segments for segments - (p - segments).
struct RailCar {
    TW_POOLED_RECORD(RailCar)

public:
    RailCar() = default;
    ~RailCar();
    RailCar(const RailCar&) = delete;
    RailCar& operator=(const RailCar&) = delete;

    // Adds an element at the end of the carried list unless it is already there.
    void attach(LevelElement* element);
    // Removes an element from the carried list; false when it was not carried.
    bool detach(LevelElement* element);
    bool carries(const LevelElement* element) const;
    int carriedCount() const;

    std::uint32_t direction = 0; // 0 forward along the path, 1 backward
    float position = 0.0f;
    CarriedElementRef* carried = nullptr; // owned list
    RailCar* next = nullptr;
};

// A curved track with cars that move level elements. Path points are relative to `position`, and
// the curve takes each point's own tangent length.
class Rail {
    TW_POOLED_RECORD(Rail)

public:
    // Position 0, empty path, speed 7, back-and-forth, fixed orientation, no cars.
    Rail() = default;
    // Gives every car and carried reference back to their free lists.
    ~Rail();
    Rail(const Rail&) = delete;
    Rail& operator=(const Rail&) = delete;

    // A copy with the same position, path, speed and flags; each source car (in list order)
    // becomes a new car at the front of the copy's list, so the copy holds the cars in reverse.
    // Carried elements are mapped by their 1-based position in sourceLevel's element list (or
    // group list) to the element at the same position of targetLevel; duplicates are skipped and
    // each reference goes to the front. An element with no counterpart is dropped.
    std::unique_ptr<Rail> clone(const Level& sourceLevel, const Level& targetLevel) const;

    // A new car, direction 0 at position segments / 2, at the front of the list.
    RailCar* addCar();
    // Unlinks and deletes the i-th car (0-based list order); false outside the list.
    bool removeCar(int i);
    RailCar* carAt(int i) const;
    // Adds amount to car i's position with the wrap rules of the travel mode.
    void moveCar(int i, float amount);
    // Adds an element to car i (no duplicate); false outside the list.
    bool attachToCar(int i, LevelElement* element);
    // Removes an element from every car.
    void detachElement(const LevelElement* element);
    // 1-based index of the first car that carries the element, 0 when none.
    int carIndexOf(const LevelElement* element) const;
    // Deletes path point i; when one was removed, cars above it move back by 1 and every car is
    // clamped to 0..segments. Returns the index to select next.
    int deletePoint(int i);
    void toggleLoop() { backAndForth = !backAndForth; }
    void toggleRotate() { fixedOrientation = !fixedOrientation; }
    // Moves the rail towards target, cut back so every point stays within -10..10.
    void moveTo(const Vec3& target) { position = path.ownerMoveTarget(position, target); }

    // The world position of a car on the curve: its stored position turned into the path
    // parameter and kept on the path; the first point (or the rail's position) on a path
    // without a segment.
    Vec3 carWorldPosition(const RailCar& car) const;
    // The index of the car nearest the mouse ray (squared distance below 0.0625, measured as for
    // path points), or -1; the best squared distance (10000 when none) goes to outDistance.
    int pickCar(const MouseRay& ray, float* outDistance) const;

    // Chunk 0x3005: throws IOException. The carried references need the level's element ids and
    // group positions; read resolves them against the elements and groups already in `level`.
    void write(Stream& stream, const Level& level) const;
    void read(Stream& stream, const Level& level);

    Vec3 position;
    PathPointList path;
    std::uint32_t speed = 7; // 0..15
    bool backAndForth = true;     // cars turn round at the ends; else they wrap
    bool fixedOrientation = true; // carried blocks keep their heading; else they turn with the car
    Rail* next = nullptr;
    int carCount = 0;
    RailCar* cars = nullptr; // owned list; new cars at the front

private:
    void clearCars();
};
