/*
 * Advances a single shared linear congruence and scales its output into float or integer ranges.
 */
#include "core/Random.h"

int RandomSource::next() {
    // Unsigned wraparound is intended; state 1 becomes 1103527590, which returns 16838.
    m_next = m_next * 1103515245u + 12345u;
    return int((m_next / 65536u) % 32768u);
}

namespace {

RandomSource gGameplayRandom;

} // namespace

int rand15() { return gGameplayRandom.next(); }

void resetRand15() { gGameplayRandom.reset(); }

float randomFloat(float a) { return float(rand15()) / 32768.0f * a; }

int randomInt(int a) { return int(float(rand15()) / 32768.0f * float(a)); }
