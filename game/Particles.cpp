/*
 * Holds and steps the fixed-size pools behind block debris, rings, streaks, sprites and floating
 * scores. An entry is copied in by add, waits out its delay, then moves each step until its life
 * runs out and the last entry takes its slot, so order in a list means nothing. The life recorded
 * on adding is what the drawing code later divides by to find each fade.
 */
#include "game/Particles.h"

#include "core/Random.h"
#include "game/ScorePopup.h"
#include "game/Particles_local.h"

#include <algorithm>
#include <cmath>

namespace {

// The wobble phases of new pop-ups: decoration only, never the gameplay stream.
RandomSource& popupRandom() {
    static RandomSource source(0x51EDu);
    return source;
}

} // namespace

// A pointer, so that adding a pop-up can measure its text without this code knowing the font or
// the renderer.
float (*gPopupTextMeasure)(const char16_t* text, float scale) = nullptr;

ParticleList::ParticleList(int capacity, int blendMode)
    : m_items(std::size_t(std::max(0, capacity))), m_blendMode(blendMode) {}

bool ParticleList::add(const Particle& p) {
    if (m_count >= capacity())
        return false;
    Particle& entry = m_items[std::size_t(m_count++)];
    entry = p;
    // Taken from life whatever the caller put in p, since the fades use life / lifeTotal as the
    // share still left.
    entry.lifeTotal = p.life;
    entry.spinX = 0.0f;
    entry.spinZ = 0.0f;
    return true;
}

void ParticleList::removeAt(int i) {
    if (i < 0 || i >= m_count)
        return;
    m_items[std::size_t(i)] = m_items[std::size_t(m_count - 1)];
    --m_count;
}

void updateParticles(ParticleList& list, ParticleKind kind, float dt) {
    for (int i = 0; i < list.count();) {
        Particle& p = list.at(i);
        // The step that brings the delay to 0 or below does nothing else; the overshoot is not
        // taken off the life, and motion starts on the next step.
        if (p.delay > 0.0f) {
            p.delay -= dt;
            ++i;
            continue;
        }
        switch (kind) {
        case ParticleKind::Debris:
            p.life -= dt;
            if (p.life <= 0.0f) {
                // From here p names the particle moved into slot i, so the loop goes on without
                // raising i. With three entries, removing 0 puts entry 2 in slot 0, and it is
                // stepped next.
                list.removeAt(i);
                continue;
            }
            p.velocity.y -= 5.0f * dt;
            p.position = vec3Add(p.position, vec3Scaled(p.velocity, dt));
            // Lifting the piece back to rest height before turning it keeps it from sinking
            // through: a fall at -10 leaves at 7, and each bounce is lower.
            if (p.position.y < p.size) {
                p.position.y = p.size;
                p.velocity.y *= -0.7f;
            }
            if (p.position.x < -8.0f) {
                p.position.x = -8.0f;
                p.velocity.x *= -1.0f;
            } else if (p.position.x > 8.0f) {
                p.position.x = 8.0f;
                p.velocity.x *= -1.0f;
            }
            if (p.position.z > 8.0f) {
                p.position.z = 8.0f;
                p.velocity.z *= -1.0f;
            }
            p.spinX += dt * p.velocity.x * 4.0f;
            p.spinZ += dt * p.velocity.z * 4.0f;
            break;
        case ParticleKind::Ring:
        case ParticleKind::Streak:
            p.position = vec3Add(p.position, vec3Scaled(p.velocity, dt));
            p.life -= dt;
            if (p.life <= 0.0f) {
                list.removeAt(i);
                continue;
            }
            break;
        case ParticleKind::Sprite:
            p.life -= dt;
            if (p.life <= 0.0f) {
                list.removeAt(i);
                continue;
            }
            p.position = vec3Add(p.position, vec3Scaled(p.velocity, dt));
            // Scales the speed by 1 - dt x drag after the move: drag 2 with a dt of 0.016 keeps
            // 0.968 of it.
            p.velocity.x -= dt * p.velocity.x * p.drag;
            p.velocity.y -= dt * p.velocity.y * p.drag;
            p.velocity.z -= dt * p.velocity.z * p.drag;
            break;
        }
        ++i;
    }
}

// ---- score pop-ups ----

ScorePopupList::ScorePopupList(int capacity) : m_items(std::size_t(std::max(0, capacity))) {}

bool ScorePopupList::add(const ScorePopup& popup) {
    if (m_count >= capacity())
        return false;
    ScorePopup& entry = m_items[std::size_t(m_count++)];
    entry = popup;
    formatWithCommas(entry.text, popup.value);
    // Measured only here, so a pop-up added while no font is set keeps 0 and is drawn starting at
    // its position instead of centred on it.
    entry.halfWidth =
        gPopupTextMeasure ? gPopupTextMeasure(entry.text, popup.scale) * 0.5f : 0.0f;
    entry.phase = float(popupRandom().next()) / 32767.0f;
    entry.lifeTotal = popup.life;
    return true;
}

void ScorePopupList::removeAt(int i) {
    if (i < 0 || i >= m_count)
        return;
    m_items[std::size_t(i)] = m_items[std::size_t(m_count - 1)];
    --m_count;
}

void updateScorePopups(ScorePopupList& list, float dt) {
    for (int i = 0; i < list.count();) {
        ScorePopup& p = list.at(i);
        if (p.delay > 0.0f) {
            p.delay -= dt;
            ++i;
            continue;
        }
        p.life -= dt;
        if (p.life <= 0.0f) {
            list.removeAt(i);
            continue;
        }
        p.position = vec3Add(p.position, vec3Scaled(p.velocity, dt));
        p.phase += dt;
        // Drops whole turns, so a long step also lands in 0..1; one sideways wobble takes a
        // second.
        p.phase -= std::floor(p.phase);
        ++i;
    }
}

