/*
 * Carries one capsule from start to end: the constructor raises the in-play count of its type and
 * asks for a glow, update() moves both a step at a time, and release() undoes the two. A type
 * outside the gPowerUpTypes table is accepted but not counted.
 */
#include "game/Capsule.h"

#include "game/PlaySeams.h"
#include "game/PowerUp.h"

PowerUpCapsule::PowerUpCapsule(int capsuleType, const Vec3& at) : type(capsuleType), position(at) {
    if (PlayEffects* effects = playSeams().effects)
        m_glow = effects->startCapsuleGlow(at, 0xFF80FF80u, 1.0f);
    if (type >= 0 && type < kPowerUpTypeCount)
        ++gPowerUpTypes[type].capsulesInPlay;
}

PowerUpCapsule::~PowerUpCapsule() {
    release();
}

void PowerUpCapsule::placeAt(const Vec3& at) {
    position = at;
    if (m_glow)
        m_glow->moveTo(Vec3{at.x, 0.0f, at.z});
}

void PowerUpCapsule::release() {
    if (m_released)
        return;
    // Set first, so the destructor's call after an explicit release does not lower the count
    // twice.
    m_released = true;
    m_glow.reset();
    if (type >= 0 && type < kPowerUpTypeCount) {
        std::int32_t& count = gPowerUpTypes[type].capsulesInPlay;
        if (count > 0)
            --count;
    }
}

bool PowerUpCapsule::update(float dt) {
    verticalSpeed -= 10.0f * dt;
    position.y += dt * verticalSpeed;
    // Past z -8.5 there is no floor and the capsule falls on below 0. Before that, landing at
    // speed -10 sends it up at 8.
    if (position.z > -8.5f && position.y < 0.0f) {
        position.y = 0.0f;
        verticalSpeed = -0.8f * verticalSpeed;
    }
    position.z -= 2.0f * dt;
    spin += 3.0f * dt;
    // The glow follows on the floor until the capsule passes the bat line; then it is ended
    // once, and the capsule keeps no pointer to it.
    if (m_glow) {
        if (position.z < -8.0f)
            m_glow.reset();
        else
            m_glow->moveTo(Vec3{position.x, 0.0f, position.z});
    }
    return !(position.z < -16.0f);
}

bool PowerUpCapsule::isCaught(float xMin, float zMin, float xMax, float zMax) const {
    return position.x > xMin - 0.25f && position.x < xMax + 0.25f && position.z > zMin - 0.25f &&
           position.z < zMax + 0.25f;
}
