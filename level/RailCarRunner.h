#pragma once

#include "core/Math.h"
#include "level/Pool.h"

#include <cstdint>

class Rail;
struct RailCar;
class RailCarRunner;

// What a rail car needs of a play-field block that it carries: its place, its heading, and the
// link back to the runner (so that a destroyed block can leave the runner). The play field's
// block body implements it.
class RailCarriedBody {
public:
    virtual ~RailCarriedBody() = default;

    // The block's position (centre of the bottom of its box), world units.
    virtual Vec3 carriedPosition() const = 0;
    // The block's heading in degrees.
    virtual float carriedHeading() const = 0;
    // Moves the block in x and z; its height stays.
    virtual void setCarriedPlace(float x, float z) = 0;
    // Turns the block to a heading in degrees (its cosine and sine follow).
    virtual void setCarriedHeading(float degrees) = 0;
    // Sets the block's runner link (attachBlock). The runner never touches a block again once it
    // has let go of it, so a block may be destroyed right after dropBlock.
    virtual void setCarrier(RailCarRunner* runner) = 0;
};

// One block that a runner moves: its place in the car's frame and the block itself.
struct CarriedBlock {
    TW_POOLED_RECORD(CarriedBlock)

public:
    Vec3 offset;                      // the block's position relative to the car (in its frame when
                                      // the rail turns its blocks)
    float headingOffset = 0.0f;       // degrees
    RailCarriedBody* block = nullptr; // not owned
    CarriedBlock* next = nullptr;
};

// Number of chords into which a runner cuts each rail segment.
constexpr int kRailChordsPerSegment = 32;

// The path parameter u (segment index plus fraction) and the direction of a stored car position
// p on a path of `segments` segments: p < 0 is the place -p on the way back, p above segments
// the place segments - (p - segments) on the way back. The result is clamped to 0..segments; a
// position that is not finite gives u = 0.
float railCarParameter(float p, int segments, bool* onWayBack = nullptr);

// A rail car in play: travels along its rail at the rail's speed and moves the blocks built from
// the car's carried elements. Made by the play-field builder, one per car; updated every step.
class RailCarRunner {
    TW_POOLED_RECORD(RailCarRunner)

public:
    RailCarRunner() = default;
    // Releases the carried blocks.
    ~RailCarRunner();
    RailCarRunner(const RailCarRunner&) = delete;
    RailCarRunner& operator=(const RailCarRunner&) = delete;

    // Places the runner at the car's position on the rail, going in the car's direction, with
    // no blocks. The rail (not owned) must outlive the runner and keep its path while it runs.
    void start(const Rail& rail, const RailCar& car);
    // Advances the runner dt * speedFactor units along the chords of its track (dt in seconds),
    // turning or wrapping at the ends as the rail says, and moves its blocks in x and z (and
    // turns them when the rail turns its blocks). A rail without a segment, or whose chords have
    // no length, leaves the runner where it is; one update never walks more than one round
    // trip of chords.
    void update(float dt);
    // Carries a block from now on: its offset (and heading offset) from the car are taken as
    // they are now, and its runner link is set to this runner.
    void attachBlock(RailCarriedBody* block);
    // Lets go of a block (destroyed in play); the block itself is not touched. Nothing when the
    // block is not carried.
    void dropBlock(RailCarriedBody* block);
    // Lets go of every block (not touching them: the play field may have freed them already)
    // and empties the list.
    void releaseBlocks();
    // Number of carried blocks.
    int blockCount() const;

    const Rail* rail = nullptr;              // not owned
    const RailCar* car = nullptr;            // the car the runner was made from, not owned
    std::uint32_t direction = 0;             // 0 forward along the path, 1 backward
    float speedFactor = 0.0f;                // units per second: speed / 15 * 2 + 0.5
    CarriedBlock* blocks = nullptr;          // owned list
    RailCarRunner* previousRunner = nullptr; // the play field's runner list
    RailCarRunner* nextRunner = nullptr;
    int segment = 0;
    int subStep = 0;        // 0..32: the end of the current chord in 1/32 of the segment
    float travelled = 0.0f; // distance covered on the current chord
    float chordLength = 0.0f;
    Vec3 previousPosition; // world position before the last update that moved the car
    Vec3 worldPosition;
    Vec3 chordStart; // relative to the rail
    Vec3 chordEnd;
    float previousHeading = 0.0f; // degrees, of the previous chord
    float heading = 0.0f;         // degrees, of the current chord

    // The heading of the car between the previous and the current chord, blended the short way
    // round by how far along the current chord the car is (degrees).
    float blendedHeading() const;

private:
    void beginChord(const Vec3& start, const Vec3& end);
    void nextChord();
    void moveBlocks();
};

// The heading of a chord from s to e in the runner's convention: atan2(s.z - e.z, e.x - s.x) in
// degrees, 0..360; a chord of no length keeps `previous`.
float railChordHeading(const Vec3& s, const Vec3& e, float previous);
