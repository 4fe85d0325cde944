/*
 * Walks a play field's lists in order and folds each value, byte by byte, into one running 64-bit
 * hash. The order of the add calls is part of the result, so moving one changes every digest.
 */
#include "tools/benchfixture/BusyDigest.h"

#include "game/Ball.h"
#include "game/Capsule.h"
#include "game/PlayField.h"

#include <cstring>

namespace {

// FNV-1a over the bytes of each value.
class Digest {
public:
    explicit Digest(std::uint64_t seed) : m_hash(seed) {}
    // Hashes the stored bytes, so 0.0 and -0.0 give different digests although they compare equal.
    template <typename T> void add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (const unsigned char b : bytes) {
            m_hash ^= b;
            m_hash *= 1099511628211u;
        }
    }
    // Goes field by field, so only the three coordinates enter the hash.
    void add(const Vec3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash;
};

} // namespace

std::uint64_t digestPlayField(const PlayField& field, std::uint64_t seed) {
    Digest d(seed);
    for (const Ball* b = field.balls.head; b; b = b->next) {
        d.add(b->position);
        d.add(b->velocity);
        d.add(b->radius);
        // Cast to a fixed width so the mode feeds four bytes whatever its own type is.
        d.add(std::int32_t(b->mode));
        d.add(b->combo);
    }
    for (const BlockBody* block = field.blocks.head; block; block = block->next) {
        d.add(block->position);
        d.add(block->restHeight);
        d.add(block->velocity.y);
    }
    for (const PowerUpCapsule* c = field.capsules.head; c; c = c->next) {
        d.add(c->position);
        d.add(c->type);
    }
    d.add(field.ballCount);
    d.add(field.breakableCount);
    d.add(field.blockCount);
    d.add(field.dyingBlocks.count);
    d.add(field.debrisParticles.count());
    d.add(field.explosionParticles.count());
    d.add(field.fireParticles.count());
    d.add(field.streakParticles.count());
    d.add(field.ringParticles.count());
    d.add(field.scorePopups.count());
    return d.value();
}
