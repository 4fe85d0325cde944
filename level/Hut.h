#pragma once

#include "core/Math.h"
#include "level/HutPlayField.h"
#include "level/PathPointList.h"
#include "level/Pool.h"

#include <cstdint>
#include <memory>

class Stream;

// A hut with a door and a ball track that starts at the door (point 0) and ends at the last
// point, where the end kind decides what happens to a ball: 0 nothing, 1 a sparking hoop, 2 a
// pulsing hoop, 3 two hoops. Rail Target elements linked to the hut by their hutLink keep it
// locked while any of them stands. This is the level-model side: position, path, colours, end
// kind; the play side adds the door logic (through a HutPlayField), the track mesh and the model
// instance (HutVisuals, built by the hut drawing code) and the doorway effect.
class Hut {
    TW_POOLED_RECORD(Hut)

public:
    static constexpr std::uint8_t kMaxEndKind = 3;

    Hut() = default;
    // Ends the doorway effect and frees the visuals.
    ~Hut();
    Hut(const Hut&) = delete;
    Hut& operator=(const Hut&) = delete;

    // A new hut with the same position, colours, path and end kind.
    std::unique_ptr<Hut> clone() const;
    // The door: position + point 0, and point 0's heading in degrees.
    Vec3 doorPosition() const;
    float doorHeading() const;
    // Moves the hut towards target, cut back so every point stays within -10..10.
    void moveTo(const Vec3& target) { position = path.ownerMoveTarget(position, target); }

    // Chunk 0x3002. write stores the end kind in the last point's kind byte; read takes it back
    // from there (a kind above 3 reads as 0). Both throw IOException.
    void write(Stream& stream) const;
    void read(Stream& stream);

    // Play. The play-field builder calls preparePlay (through the drawing code that also builds
    // the visuals), then addTarget once per Rail Target brick linked to the hut; a hut left with
    // no target gets addBody(false) and openDoorway at once.
    //
    // Takes the entry and exit points from the path and sets targetCount to 0.
    void preparePlay();
    // One more live Rail Target; the first one adds the hut's solid body (door closing).
    void addTarget(HutPlayField& field);
    // A linked Rail Target was destroyed; the last one opens the door (door sound, doorway).
    // Nothing when no target is counted.
    void removeTarget(HutPlayField& field);
    // Adds the hut's solid body (1.25 x 1.75 x 1.25 at the door, turned by its heading). With
    // closing the door-closing animation plays and the doorway effect ends.
    void addBody(HutPlayField& field, bool closing);
    // Opens the doorway: the doorway body 0.675 in front of the door (the blocks-left count
    // lowered by one), the door-opening animation, a new doorway effect and a ring flash.
    void openDoorway(HutPlayField& field);
    // One step of dt seconds: keeps the end kind in the last point (other points' kinds 0),
    // advances the hoop pulse, and for end kind 1 emits a spark every 0.2 s (taking six numbers
    // of the gameplay random stream per spark).
    void update(float dt, HutPlayField& field);
    // The scale of the kind-2 hoop: 1 + 0.5 x the pulse, folded at 0.5 (1..1.25).
    float pulseScale() const;

    std::uint8_t endKind = 0;
    Vec3 position;
    PathPointList path; // hut curve: tangent lengths from the chords
    Hut* next = nullptr;
    std::uint32_t colourA = 0xFFFFFFFFu; // track rails, 0xAARRGGBB
    std::uint32_t colourB = 0xFFFFFFFFu; // track slats

    // Play state.
    Vec3 entryPoint; // copies of the first and last path points (relative), from preparePlay
    Vec3 exitPoint;
    int targetCount = 0;                  // live Rail Targets linked to the hut
    std::unique_ptr<HutVisuals> visuals;  // track mesh and model instance; null while editing
    std::unique_ptr<HutDoorwayEffect> doorwayEffect; // while the doorway is open, or null
    float pulse = 0.0f;      // 0..1, drives the pulsing hoop
    float sparkTimer = 0.0f; // seconds
};
