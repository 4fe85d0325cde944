#pragma once

#include "core/Math.h"

#include <cstdint>
#include <memory>

class PlayEffectHandle;

// A falling power-up capsule: it falls under gravity 10, bounces while in front of the bat
// line, drifts towards the player at 2 units per second and is gone behind z -16. The play field
// owns it on its capsule list and catches it with the bat.
class PowerUpCapsule {
public:
    // Vertical speed -10, spin 0, the glow effect at the position; the type's capsules-in-play
    // count + 1.
    PowerUpCapsule(int type, const Vec3& at);
    // release().
    ~PowerUpCapsule();
    PowerUpCapsule(const PowerUpCapsule&) = delete;
    PowerUpCapsule& operator=(const PowerUpCapsule&) = delete;

    // Puts the capsule (and its glow) at a new place.
    void placeAt(const Vec3& at);
    // Ends the glow and takes the capsule off its type's count (floored at 0). Once only.
    void release();
    // One step; false when the capsule is gone (z < -16).
    bool update(float dt);
    // Strictly inside the rectangle widened by 0.25 on every side.
    bool isCaught(float xMin, float zMin, float xMax, float zMax) const;
    bool hasGlow() const { return m_glow != nullptr; }

    std::int32_t type = 0;
    Vec3 position;
    float verticalSpeed = -10.0f;
    float spin = 0.0f; // radians
    PowerUpCapsule* next = nullptr;
    PowerUpCapsule* previous = nullptr;

private:
    std::unique_ptr<PlayEffectHandle> m_glow;
    bool m_released = false;
};
