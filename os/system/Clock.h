#pragma once

#include <cstdint>

// Time for the rest of the program: a monotonic high-resolution counter and sleeping.
namespace os {

// The counter runs at exactly this many counts per second (microseconds), so its low 32 bits
// wrap about every 71.6 minutes and a difference of 2^31 counts is about 35.8 minutes.
constexpr std::uint64_t kCounterFrequency = 1000000;

// Counts since an arbitrary fixed point in the past; never goes backwards. Safe on any thread.
std::uint64_t readCounter();
// Counts per second of readCounter; false (and 0) when the counter is unusable. The system clock
// always gives kCounterFrequency.
bool counterFrequency(std::uint64_t& countsPerSecond);

// Sleeps at least ms milliseconds (restarted when a signal interrupts it); 0 or less only yields
// the processor.
void sleepMs(int ms);

// Where time comes from. Tests install their own to drive loops with a counter they control;
// `counter` replaces readCounter, `frequency` replaces counterFrequency (0 = unusable) and
// `sleep` replaces sleepMs. The source must outlive its installation.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual std::uint64_t counter() = 0;
    virtual std::uint64_t frequency() { return kCounterFrequency; }
    virtual void sleep(int ms) = 0;
};

// Installs a time source for every later call on any thread; null restores the system clock.
void setTimeSource(TimeSource* source);

} // namespace os
