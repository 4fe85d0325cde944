#pragma once

#include <cstdint>

// Random numbers. Gameplay uses one process-wide 15-bit generator, the classic linear congruence
// next = next * 1103515245 + 12345, value (next / 65536) % 32768, starting from 1 and never
// seeded otherwise, so a simulated level runs the same on every build. The C library's rand() is
// never called. Drawing that only decorates a frame takes its numbers from its own `RandomSource`,
// never from the gameplay stream. The gameplay generator belongs to the main thread.

class RandomSource {
public:
    static constexpr int kMax = 32767;

    explicit RandomSource(std::uint32_t seed = 1) : m_next(seed) {}
    // The next value in 0..32767.
    int next();
    void reset(std::uint32_t seed = 1) { m_next = seed; }

private:
    std::uint32_t m_next;
};

// The gameplay stream: the next value in 0..32767.
int rand15();
// Restarts the gameplay stream from its initial state (tests and the headless harness only).
void resetRand15();

// rand15() / 32768 * a, in [0, a).
float randomFloat(float a);
// trunc(rand15() / 32768 * a), in [0, a).
int randomInt(int a);
