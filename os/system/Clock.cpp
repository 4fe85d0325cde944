/*
 * Each call here loads one process-wide pointer and goes to the installed source, or to the
 * system's monotonic clock and nanosleep when it is null.
 */
#include "os/system/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

namespace os {
namespace {

std::atomic<TimeSource*> sTimeSource{nullptr};

std::uint64_t systemCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole microseconds: 2 s and 5999 ns give 2000005.
    return std::uint64_t(now.tv_sec) * kCounterFrequency + std::uint64_t(now.tv_nsec) / 1000u;
}

void systemSleep(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec wanted{};
    wanted.tv_sec = ms / 1000;
    wanted.tv_nsec = long(ms % 1000) * 1000000L;
    timespec left{};
    // nanosleep leaves the unslept time in left, so a signal splits the wait without shortening
    // it.
    while (nanosleep(&wanted, &left) != 0 && errno == EINTR) {
        wanted = left;
    }
}

} // namespace

std::uint64_t readCounter() {
    TimeSource* const source = sTimeSource.load(std::memory_order_acquire);
    return source ? source->counter() : systemCounter();
}

bool counterFrequency(std::uint64_t& countsPerSecond) {
    TimeSource* const source = sTimeSource.load(std::memory_order_acquire);
    countsPerSecond = source ? source->frequency() : kCounterFrequency;
    return countsPerSecond != 0;
}

void sleepMs(int ms) {
    TimeSource* const source = sTimeSource.load(std::memory_order_acquire);
    if (source) {
        source->sleep(ms);
    } else {
        systemSleep(ms);
    }
}

void setTimeSource(TimeSource* source) {
    // Pairs with the acquire loads: a thread that sees the pointer also sees the source as
    // constructed.
    sTimeSource.store(source, std::memory_order_release);
}

} // namespace os
