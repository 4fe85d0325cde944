/*
 * Connects the play field's effect requests to the effect classes and to the free functions that
 * run them. Effects that simply play out are created with a bare new and no pointer to them is
 * kept here, while effects that an owner must steer or end come back wrapped in a handle. A handle
 * gives the effect the address of its own pointer through holdIn, and its methods test that
 * pointer before use. Per-frame updates are passed straight on to free functions.
 */
#include "game/Effect.h"
#include "game/EffectDrawing.h"
#include "game/Particles.h"
#include "game/PlayField.h"
#include "game/Water.h"
#include "level/HutPlayField.h"
#include "scene/SceneNode.h"

namespace {

// An open hut doorway's effect: deleting the handle fades the rings out. The handle learns
// when the effect is gone (deleteAllEffects between levels), so it never touches a freed one.
class DoorwayHandle final : public HutDoorwayEffect {
public:
    // The effect is given the address of m_effect, not its value, so the handle must stay at one
    // address for its whole life.
    explicit DoorwayHandle(Effect* effect) : m_effect(effect) { m_effect->holdIn(&m_effect); }
    ~DoorwayHandle() override {
        if (m_effect) {
            // Unregister before kill: the effect lives on while it fades and must not later write
            // to a member of a handle that is gone.
            m_effect->holdIn(nullptr);
            m_effect->kill();
        }
    }

private:
    Effect* m_effect;
};

// The handle of an effect that an owner follows or controls: moveTo places its node,
// setRunning starts or kills it. Deleting the handle kills the effect (it fades out), or deletes
// it at once when `deleteWithHandle` (the catch fan, which never ends by itself).
class EffectHandle final : public PlayEffectHandle {
public:
    EffectHandle(Effect* effect, bool deleteWithHandle)
        : m_effect(effect), m_deleteWithHandle(deleteWithHandle) {
        m_effect->holdIn(&m_effect);
    }
    ~EffectHandle() override {
        if (!m_effect)
            return;
        m_effect->holdIn(nullptr);
        if (m_deleteWithHandle)
            delete m_effect;
        else
            m_effect->kill();
    }
    void moveTo(const Vec3& at) override {
        if (m_effect && m_effect->node)
            m_effect->node->transform.translation = at;
    }
    void orient(const Mat3& rotation) override {
        if (m_effect && m_effect->node)
            m_effect->node->transform.rotation = rotation;
    }
    void setRunning(bool running) override {
        if (!m_effect)
            return;
        if (running)
            m_effect->start();
        else
            m_effect->kill();
    }

private:
    Effect* m_effect;
    bool m_deleteWithHandle;
};

// A null effect gives a null handle, because the EffectHandle constructor calls through the
// pointer unchecked.
std::unique_ptr<PlayEffectHandle> handleFor(Effect* effect, bool deleteWithHandle) {
    if (!effect)
        return nullptr;
    return std::make_unique<EffectHandle>(effect, deleteWithHandle);
}

} // namespace

std::unique_ptr<PlayEffectHandle> GamePlayEffects::startCapsuleGlow(const Vec3& centre,
                                                                    ColorRGBA colour, float size) {
    return handleFor(new CapsuleGlowEffect(centre, colour, size), false);
}

std::unique_ptr<PlayEffectHandle> GamePlayEffects::startShield(const Vec3& centre, ColorRGBA colour,
                                                               float size, float thickness) {
    return handleFor(new ShieldEffect(centre, colour, size, thickness, nullptr), false);
}

std::unique_ptr<PlayEffectHandle> GamePlayEffects::startCatchFan() {
    return handleFor(new CatchFanEffect, true);
}

void GamePlayEffects::startRepeatingRingFlash(const Vec3& centre, float size) {
    // The caller gets no handle, so it cannot move or stop this effect itself.
    new RepeatingRingFlashEffect(centre, size);
}

// The leading :: is needed here and in the forwarding methods below: without it the name would
// find this member first and call itself without end.
void GamePlayEffects::dropOnWater(float x, float z) {
    ::dropOnWater(x, z);
}

void GamePlayEffects::startBurst(const Vec3& centre, ColorRGBA colour, float size) {
    new BurstEffect(centre, colour, size);
}

void GamePlayEffects::startRingFlash(const Vec3& centre, float size) {
    new RingFlashEffect(centre, size);
}

std::unique_ptr<HutDoorwayEffect> GamePlayEffects::startDoorway(const Vec3& centre,
                                                                const Vec3& facing, float size) {
    Effect* const effect = new DoorwayEffect(centre, facing, size);
    if (!effect)
        return nullptr;
    return std::make_unique<DoorwayHandle>(effect);
}

// Each list is paired with the kind that governs its motion, and GamePlayDrawing::drawEffects has
// to pair the same list with the same kind. Explosions and fire share Sprite.
void GamePlayEffects::updateParticles(PlayField& field, float dt) {
    ::updateParticles(field.debrisParticles, ParticleKind::Debris, dt);
    ::updateParticles(field.ringParticles, ParticleKind::Ring, dt);
    ::updateParticles(field.streakParticles, ParticleKind::Streak, dt);
    ::updateParticles(field.explosionParticles, ParticleKind::Sprite, dt);
    ::updateParticles(field.fireParticles, ParticleKind::Sprite, dt);
    updateScorePopups(field.scorePopups, dt);
}

void GamePlayEffects::stopScrolling() {
    stopNoiseScrolling();
}

void GamePlayEffects::updateAllEffects(float dt) {
    ::updateAllEffects(dt);
}

void GamePlayEffects::deleteAllEffects() {
    ::deleteAllEffects();
}
