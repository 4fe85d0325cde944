#pragma once

#include <cstdint>
#include <vector>

#include "os/system/Clock.h"

// A time source whose counter moves only when its owner moves it. Tests drive the game loop and
// the animated parts of the scene with one; the drawing tools keep it still, or move it by fixed
// steps, so that a picture is the same on every run.
//
// It is installed for every clock reading (os::setTimeSource) while it lives, and the millisecond
// clock (initMsClock) starts on it; the system clock comes back when it goes. One at a time, on
// the thread that reads the clock.
class ManualClock final : public os::TimeSource {
public:
    // The counter starts at start counts and runs at countsPerSecond (by default the system
    // counter's microseconds); countsPerSecond must be a multiple of 1000.
    explicit ManualClock(std::uint64_t start = 1000000,
                         std::uint64_t countsPerSecond = os::kCounterFrequency);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    std::uint64_t counter() override { return now; }
    std::uint64_t frequency() override { return countsPerSecond; }
    // Records ms in sleeps and moves the counter on by it (nothing for 0 or less), as a real sleep
    // would.
    void sleep(int ms) override;
    // Moves the counter ms milliseconds on at the rate it was made with (a later change of
    // countsPerSecond does not change the step).
    void advanceMs(int ms) { now += std::uint64_t(ms) * m_countsPerMs; }

    std::uint64_t now;             // the counter; tests may set it directly
    std::uint64_t countsPerSecond; // what frequency() reports; 0 makes the counter unusable
    std::vector<int> sleeps;       // every sleep asked for, oldest first

private:
    std::uint64_t m_countsPerMs;
};
