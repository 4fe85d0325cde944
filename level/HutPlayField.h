#pragma once

#include "core/Math.h"

#include <cstdint>
#include <memory>

class Hut;

// The hut's door logic calls the play field through this interface; gameplay implements it
// over its own bodies, effects, particles and sounds. Every call comes from the main thread
// while a level is played.

// The kinds of body a hut adds to the play field.
enum class HutBodyKind : std::uint8_t {
    // The hut itself: solid, block material 1, no block type, not breakable, not counted among
    // the blocks to break.
    Solid,
    // The open doorway a ball enters: no block type, no material, the body's default
    // breakable flag.
    Doorway,
};

// A play-field effect that a hut keeps while its doorway is open; deleting it ends the effect.
class HutDoorwayEffect {
public:
    virtual ~HutDoorwayEffect() = default;
};

class HutPlayField {
public:
    virtual ~HutPlayField() = default;

    // Adds a block body with block type 1's hull scaled to size (x, height, z), the centre of its
    // bottom at position, turned by heading degrees about the vertical axis (heading h points
    // along (sin h, 0, cos h)), linked back to the hut.
    virtual void addHutBody(Hut& hut, HutBodyKind kind, const Vec3& position, const Vec3& size,
                            float heading) = 0;
    // Lowers the count of blocks left to break by one (the doorway body is counted when added
    // but is not needed to finish the level).
    virtual void lowerBlocksLeft() = 0;
    // Plays the door-opening sound.
    virtual void playDoorSound() = 0;
    // Starts a doorway effect at position facing the unit direction `facing` with size 2, and a
    // ring flash there with size 1. Returns the doorway effect (null when effects are off); the
    // flash ends by itself.
    virtual std::unique_ptr<HutDoorwayEffect> startDoorwayEffects(const Vec3& position,
                                                                  const Vec3& facing) = 0;
    // Adds one spark to the play field's first (list 0) or second (list 1) additive particle
    // list: position and velocity in world units, size in units, lifetime in seconds.
    virtual void addSpark(int list, const Vec3& position, const Vec3& velocity, float size,
                          float lifetime, ColorRGBA colour) = 0;
};

// The drawing side of a hut in play (its track mesh and its instance of the hut model with the
// door animation), built by the hut drawing code when a level is played and owned by the hut.
class HutVisuals {
public:
    virtual ~HutVisuals() = default;

    // Plays the door-opening (opening true) or door-closing animation of the hut's model.
    virtual void playDoorAnimation(bool opening) = 0;
};
