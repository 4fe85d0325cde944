/*
 * Puts a hand-moved counter in place of the system clock, installing it before initMsClock so the
 * first reading comes from it.
 */
#include "platform/ManualClock.h"

#include "platform/GameLoop.h"

ManualClock::ManualClock(std::uint64_t start, std::uint64_t rate)
    : now(start), countsPerSecond(rate), m_countsPerMs(rate / 1000) {
    os::setTimeSource(this);
    initMsClock();
}

ManualClock::~ManualClock() {
    os::setTimeSource(nullptr);
}

void ManualClock::sleep(int ms) {
    sleeps.push_back(ms);
    if (ms > 0) {
        advanceMs(ms);
    }
}
